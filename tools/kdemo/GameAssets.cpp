#include "tools/kdemo/GameAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <utility>

namespace kdemo {

namespace {

// The shooter turns an alien's picture in steps of 15 degrees.
constexpr int kAlienTurns = 24;
constexpr int kSmallExplosionFrames = 14;
constexpr int kLargeExplosionFrames = 13;
// The game scales every path by this when it loads it.
constexpr double kPathScale = 0.666;
constexpr int kPathHeader = 64;

// A fixed pseudo-random value 0..255, so that every build draws the same.
int hashed(int x, int y, int salt) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

// Draws the colour over what is there (source-over), for pixels inside the image.
void blendOver(Image& image, int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || c.alpha == 0) return;
    const Colour under = image.get(x, y);
    const double a = c.alpha / 255.0, b = under.alpha / 255.0 * (1 - a);
    const double out = a + b;
    auto mixPart = [&](uint8_t top, uint8_t bottom) {
        return static_cast<uint8_t>(std::lround((top * a + bottom * b) / out));
    };
    image.set(x, y,
              {mixPart(c.red, under.red), mixPart(c.green, under.green), mixPart(c.blue, under.blue),
               static_cast<uint8_t>(std::lround(out * 255))});
}

// Every pixel whose centre the test accepts.
void fill(Image& image, const std::function<bool(double, double)>& inside, Colour c) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (inside(x + 0.5, y + 0.5)) blendOver(image, x, y, c);
}

void disc(Image& image, double cx, double cy, double r, Colour c) {
    fill(
        image, [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c);
}

void ellipse(Image& image, double cx, double cy, double rx, double ry, Colour c) {
    fill(
        image,
        [=](double x, double y) {
            return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1;
        },
        c);
}

void ring(Image& image, double cx, double cy, double inner, double outer, Colour c) {
    fill(
        image,
        [=](double x, double y) {
            const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            return d <= outer * outer && d >= inner * inner;
        },
        c);
}

struct P {
    double x, y;
};

// A convex or concave polygon by the even-odd rule.
void polygon(Image& image, const std::vector<P>& points, Colour c) {
    fill(
        image,
        [&points](double x, double y) {
            bool inside = false;
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const P& a = points[i];
                const P& b = points[j];
                if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            return inside;
        },
        c);
}

void rect(Image& image, int left, int top, int width, int height, Colour c) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) blendOver(image, x, y, c);
}

// --- the shooter ------------------------------------------------------------------------------

Image background() {
    // Two tiles side by side and three above each other cover the control: 496 x 314 each.
    Image image(496, 314);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            // One even colour: the tiles scroll over each other without a seam.
            image.set(x, y, {6, 8, 30, 255});
    for (int i = 0; i < 220; ++i) {
        const int x = hashed(i, 1, 7) * 496 / 256 + hashed(i, 2, 7) % 2;
        const int y = hashed(i, 3, 7) * 314 / 256 + hashed(i, 4, 7) % 2;
        const int bright = 120 + hashed(i, 5, 7) % 136;
        const int tint = hashed(i, 6, 7) % 3;
        const Colour star{uint8_t(tint == 1 ? bright * 3 / 4 : bright), uint8_t(bright),
                          uint8_t(tint == 2 ? bright * 3 / 4 : bright), 255};
        image.set(x, y, star);
        if (i % 9 == 0) {
            // A few larger stars with a small glow.
            for (const P& d : {P{1, 0}, P{-1, 0}, P{0, 1}, P{0, -1}})
                blendOver(image, x + int(d.x), y + int(d.y), {star.red, star.green, star.blue, 110});
        }
    }
    return image;
}

// The ship, 32 x 32, nose up; bank -1 leans left (moving left), 1 right, 0 level.
Image ship(int bank) {
    Image image(32, 32);
    const double s = bank * 3.0;
    const Colour hull{210, 220, 235, 255}, wing{70, 120, 220, 255}, glow{255, 170, 40, 255};
    // Wings: the one on the side of the turn drawn shorter.
    const double leftTip = bank < 0 ? 7 : 2, rightTip = bank > 0 ? 25 : 30;
    polygon(image, {{16, 10}, {leftTip, 26}, {13, 23}}, wing);
    polygon(image, {{16, 10}, {rightTip, 26}, {19, 23}}, wing);
    polygon(image, {{16 + s, 1}, {21, 24}, {16, 28}, {11, 24}}, hull);
    ellipse(image, 16 + s * 0.6, 11, 2.2, 4, {60, 200, 255, 255});
    disc(image, 13, 29, 1.8, glow);
    disc(image, 19, 29, 1.8, glow);
    return image;
}

Image shield() {
    Image image(44, 44);
    ring(image, 22, 22, 17, 21, {90, 220, 255, 110});
    ring(image, 22, 22, 19, 20, {200, 250, 255, 170});
    return image;
}

// An alien of the kind facing the turn's direction: 15 degrees a turn, counter-clockwise from
// facing right, on a screen whose y grows downwards.
Image alien(int kind, int turn) {
    Image image(24, 24);
    const double a = turn * 2 * std::numbers::pi / kAlienTurns;
    const double fx = std::cos(a), fy = -std::sin(a);  // forward
    const double sx = -fy, sy = fx;                    // to its side
    auto at = [&](double forward, double side) {
        return P{12 + fx * forward + sx * side, 12 + fy * forward + sy * side};
    };
    const Colour body = kind == 0 ? Colour{70, 210, 90, 255} : Colour{230, 90, 200, 255};
    const Colour wing = kind == 0 ? Colour{30, 130, 60, 255} : Colour{150, 40, 160, 255};
    polygon(image, {at(2, 0), at(-8, 10), at(-4, 0), at(-8, -10)}, wing);
    polygon(image, {at(10, 0), at(3, 5), at(-7, 3), at(-7, -3), at(3, -5)}, body);
    const P eye1 = at(5, 2.5), eye2 = at(5, -2.5);
    disc(image, eye1.x, eye1.y, 1.5, {255, 240, 80, 255});
    disc(image, eye2.x, eye2.y, 1.5, {255, 240, 80, 255});
    return image;
}

Image largeAlien() {
    Image image(72, 48);
    ellipse(image, 36, 28, 34, 12, {120, 130, 150, 255});
    ellipse(image, 36, 24, 30, 8, {170, 180, 200, 255});
    ellipse(image, 36, 17, 14, 12, {90, 230, 160, 200});
    for (int i = 0; i < 6; ++i) disc(image, 11 + i * 10, 30, 2.5, {255, uint8_t(90 + i * 25), 60, 255});
    return image;
}

Image explosion(int size, int frame, int frames) {
    const int side = size == 0 ? 24 : 64;
    Image image(side, side);
    const double t = (frame + 1.0) / frames;
    const double c = side / 2.0, r = c * (0.25 + 0.75 * t);
    const uint8_t fade = uint8_t(std::lround(255 * (1 - t * t)));
    disc(image, c, c, r, {255, uint8_t(200 - 150 * t), 40, uint8_t(fade * 0.8)});
    disc(image, c, c, r * (1 - t) * 0.8, {255, 250, 210, fade});
    // Sparks thrown outwards.
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4 + hashed(i, size, 3) / 255.0;
        disc(image, c + std::cos(a) * r * 1.05, c + std::sin(a) * r * 1.05, side / 24.0 + 0.6,
             {255, 160, 60, fade});
    }
    return image;
}

// Letters 5 x 7 of the game-over picture, rows top down, '#' set.
const char* const* letterRows(char c) {
    static const char* const g[] = {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."};
    static const char* const a[] = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const char* const m[] = {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
    static const char* const e[] = {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    static const char* const o[] = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static const char* const v[] = {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."};
    static const char* const r[] = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
    switch (c) {
        case 'G':
            return g;
        case 'A':
            return a;
        case 'M':
            return m;
        case 'E':
            return e;
        case 'O':
            return o;
        case 'V':
            return v;
        case 'R':
            return r;
        default:
            return nullptr;
    }
}

Image gameOver() {
    Image image(256, 64);
    rect(image, 0, 0, 256, 64, {0, 0, 0, 150});
    rect(image, 0, 0, 256, 2, {255, 80, 60, 255});
    rect(image, 0, 62, 256, 2, {255, 80, 60, 255});
    const std::string text = "GAME OVER";
    const int cell = 4, advance = 6 * cell;
    int x = (256 - int(text.size()) * advance + cell) / 2;
    for (char ch : text) {
        if (const char* const* rows = letterRows(ch)) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (rows[row][col] == '#') {
                        rect(image, x + col * cell + 2, 18 + row * cell + 2, cell, cell, {60, 0, 0, 200});
                        rect(image, x + col * cell, 18 + row * cell, cell, cell, {255, 220, 60, 255});
                    }
        }
        x += advance;
    }
    return image;
}

// --- tennis -----------------------------------------------------------------------------------

Image court(const TennisView& v) {
    Image image(v.width, v.height);
    const Colour surround{46, 110, 60, 255}, surface{52, 120, 190, 255}, line{245, 245, 240, 255};
    for (int py = 0; py < v.height; ++py) {
        // The court row drawn on this pixel row (the inverse of the vertical projection).
        const double screen = py + 0.5 - v.centreY - v.yOffset;
        const double y = screen > 0 ? screen / v.yFactorNear : screen / v.yFactorFar;
        const double k = y / v.courtDepth;
        const double scale = (k * v.xFactor0 + 1) * v.xFactor1;
        // How many court units one pixel row covers here, for lines of even thickness.
        const double rowUnits = 1 / (screen > 0 ? v.yFactorNear : v.yFactorFar);
        for (int px = 0; px < v.width; ++px) {
            const double x = (px + 0.5 - v.centreX) / scale;
            const bool onCourt = std::fabs(x) <= v.courtWidth + 12 && std::fabs(y) <= v.courtDepth + 20;
            Colour c = onCourt ? surface : surround;
            if (hashed(px, py, 11) < 24)
                c = {uint8_t(c.red * 0.94), uint8_t(c.green * 0.94), uint8_t(c.blue * 0.94), 255};
            const double lineX = 2.0 / scale;
            const bool inside =
                std::fabs(x) <= v.courtWidth + lineX && std::fabs(y) <= v.courtDepth + rowUnits;
            const bool sideLine = std::fabs(std::fabs(x) - v.courtWidth) <= lineX;
            const bool serviceSide = std::fabs(std::fabs(x) - v.courtWidth * 0.75) <= lineX;
            const bool baseLine = std::fabs(std::fabs(y) - v.courtDepth) <= rowUnits;
            const bool serviceLine = std::fabs(std::fabs(y) - v.courtDepth * 0.55) <= rowUnits;
            const bool centreLine = std::fabs(x) <= lineX && std::fabs(y) <= v.courtDepth * 0.55;
            if (inside && (sideLine || baseLine || serviceSide ||
                           (serviceLine && std::fabs(x) <= v.courtWidth * 0.75) || centreLine))
                c = line;
            image.set(px, py, c);
        }
    }
    // The net across y = 0, drawn as a band standing up from the ground.
    const double netRow = v.centreY + v.yOffset;
    const double half = v.courtWidth * v.xFactor1 + 16;
    for (int py = int(netRow) - 14; py <= int(netRow); ++py)
        for (int px = int(v.centreX - half); px <= int(v.centreX + half); ++px) {
            const bool mesh = (px + py) % 4 == 0 || (px - py) % 4 == 0;
            if (py == int(netRow) - 14 || py == int(netRow) - 13)
                blendOver(image, px, py, {250, 250, 250, 255});
            else if (mesh)
                blendOver(image, px, py, {20, 20, 20, 150});
        }
    for (int dx : {-1, 1})
        rect(image, int(v.centreX + dx * half) - 1, int(netRow) - 16, 3, 17, {60, 60, 60, 255});
    return image;
}

Image tennisBall() {
    Image image(12, 12);
    disc(image, 6, 6, 5.6, {80, 90, 20, 255});
    disc(image, 6, 6, 5, {220, 235, 60, 255});
    disc(image, 4.5, 4.5, 1.6, {250, 255, 200, 255});
    ring(image, 1, 6, 4.2, 5, {250, 250, 240, 220});
    return image;
}

Image ballShadow() {
    Image image(12, 6);
    ellipse(image, 6, 3, 5.5, 2.6, {0, 0, 0, 200});
    return image;
}

// --- paths ------------------------------------------------------------------------------------

// A path in screen pixels relative to its start (y down): the segments' control points, the
// first point shared.
struct ScreenPath {
    std::string name;
    std::vector<P> points;  // 3n + 1
};

ScreenPath mirrored(const std::string& name, const ScreenPath& path) {
    ScreenPath out{name, path.points};
    for (P& p : out.points) p.x = -p.x;
    return out;
}

std::vector<ScreenPath> screenPaths() {
    // Entries from the right, sweeping left into the field before the enemy homes in; the plain
    // names enter from the left, mirrored.
    const ScreenPath ec12a{"ec12a.path",
                           {{0, 0}, {-80, 0}, {-160, 40}, {-200, 0}, {-240, -40}, {-180, -90}, {-120, -60}}};
    const ScreenPath ec13a{
        "ec13a.path", {{0, 0}, {-100, 60}, {-220, 100}, {-300, 40}, {-360, -10}, {-300, -80}, {-220, -60}}};
    const ScreenPath ec10a{
        "ec10a.path", {{0, 0}, {-60, -40}, {-120, 30}, {-170, 0}, {-220, -30}, {-200, -70}, {-150, -60}}};
    // The large alien drifts down from the top with a sway.
    const ScreenPath entryb1{"entryb1.path", {{0, 0}, {30, 20}, {-30, 40}, {0, 60}}};
    // In formation: small loops that come back to where they began.
    const ScreenPath idle16{"idle16.path", {{0, 0}, {4, -4}, {8, -4}, {8, 0}, {8, 4}, {0, 4}, {0, 0}}};
    const ScreenPath idle8{"idle8.path", {{0, 0}, {-5, 4}, {5, 4}, {0, 0}}};
    const ScreenPath idleb1{"idleb1.path", {{0, 0}, {24, 0}, {24, 6}, {0, 6}, {-24, 6}, {-24, 0}, {0, 0}}};
    // Attacks: a loop up and out of the formation, then a dive down the field.
    const ScreenPath ac1{"ac1.path",
                         {{0, 0}, {0, -30}, {40, -20}, {40, 30}, {40, 100}, {-60, 140}, {-40, 220}}};
    const ScreenPath ac6{"ac6.path",
                         {{0, 0}, {-20, -30}, {-60, -10}, {-60, 40}, {-60, 120}, {40, 160}, {20, 240}}};
    const ScreenPath ac8a{"ac8a.path",
                          {{0, 0}, {-30, -25}, {-70, 0}, {-50, 60}, {-30, 120}, {60, 150}, {40, 230}}};
    // Second attacks: on down the field, most of them out at the bottom.
    const ScreenPath dc6{"dc6.path", {{0, 0}, {0, 40}, {-50, 60}, {-50, 130}}};
    const ScreenPath dc1{"dc1.path", {{0, 0}, {30, 30}, {30, 90}, {0, 140}}};
    return {ec12a,
            mirrored("ec12.path", ec12a),
            ec13a,
            mirrored("ec13.path", ec13a),
            ec10a,
            mirrored("ec10.path", ec10a),
            entryb1,
            idle16,
            idle8,
            idleb1,
            ac1,
            ac6,
            mirrored("ac8.path", ac6),
            ac8a,
            dc6,
            mirrored("dc6a.path", dc6),
            dc1};
}

// A coordinate to three decimals. The engine reads a zero only when it is written "0" ("0.000"
// reads as -1, its value for text that is no number).
std::string coordinate(double value) {
    const double rounded = std::round(value * 1000) / 1000;
    if (rounded == 0) return "0";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", rounded);
    return text;
}

std::string pathText(const ScreenPath& path) {
    std::string text =
        std::to_string(kPathHeader) + "\n" + std::to_string((path.points.size() - 1) / 3) + "\n";
    for (const P& p : path.points) {
        // The file's y axis points up, and the game scales what it reads by kPathScale.
        text += coordinate(p.x / kPathScale) + " " + coordinate(-p.y / kPathScale) + "\n";
    }
    return text;
}

}  // namespace

std::vector<GameImage> drawGameImages() {
    std::vector<GameImage> images;
    images.push_back({"starvex_background.png", background()});
    for (int bank : {0, -1, 1})
        images.push_back({"starvex_ship" +
                              std::to_string(bank == 0  ? 0
                                             : bank < 0 ? 1
                                                        : 2) +
                              ".png",
                          ship(bank)});
    images.push_back({"starvex_shield.png", shield()});
    for (int kind : {0, 1})
        for (int turn = 0; turn < kAlienTurns; ++turn)
            images.push_back({"starvex_alien" + std::to_string(kind) + "_" + std::to_string(turn) + ".png",
                              alien(kind, turn)});
    images.push_back({"starvex_alien4.png", largeAlien()});
    Image shot(4, 12);
    rect(shot, 1, 0, 2, 12, {255, 255, 160, 255});
    rect(shot, 0, 3, 4, 6, {255, 220, 60, 200});
    images.push_back({"starvex_shot0.png", shot});
    Image enemyShot(8, 8);
    disc(enemyShot, 4, 4, 3.6, {255, 60, 40, 255});
    disc(enemyShot, 4, 4, 1.6, {255, 220, 200, 255});
    images.push_back({"starvex_shot0_enemy.png", enemyShot});
    Image flash(16, 16);
    disc(flash, 8, 8, 7.5, {255, 150, 60, 120});
    disc(flash, 8, 8, 4, {255, 240, 200, 230});
    images.push_back({"starvex_shotfx.png", flash});
    for (int frame = 0; frame < kSmallExplosionFrames; ++frame)
        images.push_back({"starvex_explosion0_" + std::to_string(frame) + ".png",
                          explosion(0, frame, kSmallExplosionFrames)});
    for (int frame = 0; frame < kLargeExplosionFrames; ++frame)
        images.push_back({"starvex_explosion1_" + std::to_string(frame) + ".png",
                          explosion(1, frame, kLargeExplosionFrames)});
    Image full(12, 12), empty(12, 12);
    rect(full, 0, 0, 12, 12, {20, 60, 20, 255});
    rect(full, 2, 2, 8, 8, {80, 230, 80, 255});
    rect(empty, 0, 0, 12, 12, {60, 60, 60, 255});
    rect(empty, 2, 2, 8, 8, {20, 20, 20, 255});
    images.push_back({"starvex_hp0.png", full});
    images.push_back({"starvex_hp1.png", empty});
    images.push_back({"starvex_gameover.png", gameOver()});
    images.push_back({"skilltennis_court.png", court(TennisView{})});
    images.push_back({"skilltennis_ball.png", tennisBall()});
    images.push_back({"skilltennis_ballshadow.png", ballShadow()});
    return images;
}

std::vector<GameText> gamePathFiles() {
    std::vector<GameText> files;
    for (const ScreenPath& path : screenPaths()) files.push_back({path.name, pathText(path)});
    return files;
}

// --- sounds -----------------------------------------------------------------------------------

namespace {

// The rate the loopback and the sound card mix at, so no sound is resampled on its way out.
constexpr int kSoundRate = 44100;

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A canonical PCM WAV file: "RIFF", the 16-byte format chunk, the data chunk; 16-bit mono.
std::string monoWav(const std::vector<double>& wave) {
    std::string out = "RIFF";
    const auto bytes = static_cast<uint32_t>(wave.size() * 2);
    putLittleEndian(out, 36 + bytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);  // PCM
    putLittleEndian(out, 1, 2);  // mono
    putLittleEndian(out, kSoundRate, 4);
    putLittleEndian(out, kSoundRate * 2, 4);
    putLittleEndian(out, 2, 2);
    putLittleEndian(out, 16, 2);
    out += "data";
    putLittleEndian(out, bytes, 4);
    for (double v : wave) {
        const long s = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        putLittleEndian(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(s))), 2);
    }
    return out;
}

// A tone gliding from one pitch to another, rising in 3 ms (no click) and dying away at `decay`
// per second.
struct Glide {
    double start, from, to, seconds, level, decay;
};

std::vector<double> render(double seconds, const std::vector<Glide>& glides) {
    std::vector<double> wave(static_cast<size_t>(seconds * kSoundRate), 0.0);
    for (const Glide& g : glides) {
        double phase = 0;
        const auto first = static_cast<size_t>(g.start * kSoundRate);
        const auto count = static_cast<size_t>(g.seconds * kSoundRate);
        for (size_t i = 0; i < count && first + i < wave.size(); ++i) {
            const double t = static_cast<double>(i) / kSoundRate;
            phase += 2 * std::numbers::pi * (g.from + (g.to - g.from) * t / g.seconds) / kSoundRate;
            const double attack = std::min(1.0, t / 0.003);
            const double release = std::min(1.0, (g.seconds - t) / 0.005);
            wave[first + i] += g.level * std::sin(phase) * attack * release * std::exp(-t * g.decay);
        }
    }
    return wave;
}

// A low rumble: fixed-seed noise through two one-pole low-pass filters, fading out.
std::vector<double> rumble(double seconds, double level) {
    std::vector<double> wave(static_cast<size_t>(seconds * kSoundRate));
    uint32_t seed = 20261218u;
    double low = 0, lower = 0;
    const double k = 1 - std::exp(-2 * std::numbers::pi * 250.0 / kSoundRate);
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        seed = seed * 1103515245u + 12345u;
        const double noise = static_cast<double>((seed >> 16) & 0x7fff) / 16384.0 - 1.0;
        low += k * (noise - low);
        lower += k * (low - lower);
        wave[i] = level * 4 * lower * std::min(1.0, t / 0.004) * std::exp(-t * 5.0);
    }
    return wave;
}

}  // namespace

std::vector<GameText> gameSounds() {
    std::vector<GameText> sounds;
    // A wave begins: a rising chime of three notes; the later waves two.
    sounds.push_back({"skills_enemyappear.wav", monoWav(render(0.42, {{0.0, 523, 523, 0.14, 0.3, 8},
                                                                      {0.12, 659, 659, 0.14, 0.3, 8},
                                                                      {0.24, 784, 784, 0.18, 0.3, 8}}))});
    sounds.push_back({"skills_enemyappear2.wav",
                      monoWav(render(0.3, {{0.0, 659, 659, 0.14, 0.3, 8}, {0.12, 880, 880, 0.18, 0.3, 8}}))});
    // The ship's laser: a quick fall from 1700 to 700 Hz.
    sounds.push_back({"zone_laser.wav", monoWav(render(0.12, {{0.0, 1700, 700, 0.12, 0.5, 12}}))});
    // An alien's shot: lower and slower.
    sounds.push_back({"skills_alienshoot2.wav", monoWav(render(0.16, {{0.0, 500, 250, 0.16, 0.5, 10}}))});
    // A shot strikes an alien: a bright ring over a short knock, one pitch per variant.
    for (int i = 0; i < 3; ++i)
        sounds.push_back({"zone_bulletfx" + std::to_string(i + 1) + ".wav",
                          monoWav(render(0.1, {{0.0, kShooterHitTones[i], kShooterHitTones[i], 0.1, 0.45, 18},
                                               {0.0, 180, 120, 0.05, 0.3, 40}}))});
    // An alien or the ship blows up.
    sounds.push_back({"zone_explosion3.wav", monoWav(rumble(0.6, 0.8))});
    // Tennis: the racket's pock and the ball's thud on the court.
    sounds.push_back({"skilltennis_hit.wav",
                      monoWav(render(0.1, {{0.0, kTennisHitTone, kTennisHitTone, 0.1, 0.5, 22},
                                           {0.0, 2 * kTennisHitTone, 2 * kTennisHitTone, 0.04, 0.15, 60}}))});
    sounds.push_back({"skilltennis_bounce.wav", monoWav(render(0.09, {{0.0, 220, 150, 0.09, 0.55, 30}}))});
    return sounds;
}

bool writeGameAssets(const std::string& dataFolder, std::string& error) {
    for (const GameImage& image : drawGameImages())
        if (!writePng(image.image, dataFolder + "/" + image.name, error)) return false;
    std::vector<GameText> files = gamePathFiles();
    for (GameText& sound : gameSounds()) files.push_back(std::move(sound));
    for (const GameText& file : files) {
        const std::string path = dataFolder + "/" + file.name;
        const std::string temporary = path + ".part";
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << file.text;
        out.close();
        if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
            std::remove(temporary.c_str());
            error = path + ": could not be written";
            return false;
        }
    }
    return true;
}

}  // namespace kdemo
