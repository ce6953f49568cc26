#include "tools/kdemo/PoolBombAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/kdemo/DemoSounds.h"

namespace kdemo {

namespace {

Colour rgb(int r, int g, int b, int a = 255) {
    return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// The colour laid over the pixel with its alpha scaled by cover (0 to 1).
void blend(Image& image, int x, int y, Colour colour, double cover = 1.0) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || cover <= 0) return;
    const double a = std::min(1.0, cover) * colour.alpha / 255.0;
    const Colour under = image.get(x, y);
    const double underA = under.alpha / 255.0;
    const double outA = a + underA * (1 - a);
    if (outA <= 0) return;
    auto mix = [&](uint8_t top, uint8_t bottom) {
        return uint8_t(std::lround((top * a + bottom * underA * (1 - a)) / outA));
    };
    image.set(x, y,
              {mix(colour.red, under.red), mix(colour.green, under.green), mix(colour.blue, under.blue),
               uint8_t(std::lround(outA * 255))});
}

void fillRect(Image& image, int x0, int y0, int w, int h, Colour colour) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) blend(image, x, y, colour);
}

// An ellipse with a soft one-pixel edge; its centre and radii in pixels.
void fillEllipse(Image& image, double cx, double cy, double rx, double ry, Colour colour) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y) {
        for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
            blend(image, x, y, colour, std::clamp(edge + 0.5, 0.0, 1.0));
        }
    }
}

void fillCircle(Image& image, double cx, double cy, double r, Colour colour) {
    fillEllipse(image, cx, cy, r, r, colour);
}

// Digits 0-9 of a 3 x 5 pixel font, a row per byte, the left column in bit 2.
const uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2},
                                {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// The number's digits with their top left at (x, y), each font pixel scale pixels wide.
void drawNumber(Image& image, int x, int y, int number, int scale, Colour colour) {
    const std::string digits = std::to_string(number);
    for (char d : digits) {
        const uint8_t* rows = kDigits[d - '0'];
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                if (rows[row] & (4 >> column))
                    fillRect(image, x + column * scale, y + row * scale, scale, scale, colour);
        x += 4 * scale;
    }
}

int numberWidth(int number, int scale) {
    return int(std::to_string(number).size()) * 4 * scale - scale;
}

// --- pool ---------------------------------------------------------------------------------------

// The table: its size, and the cushion lines the physics and the control are given.
constexpr int kTableWidth = 472, kTableHeight = 290, kCushion = 16;
// The white ball's spot and the rack's apex.
constexpr double kHeadSpotX = 120, kFootSpotX = 320, kSpotY = 145;

Image drawTable() {
    Image table(kTableWidth, kTableHeight);
    // The wooden rim, darker at its outer edge, then the cushions and the cloth.
    fillRect(table, 0, 0, kTableWidth, kTableHeight, rgb(92, 52, 24));
    fillRect(table, 3, 3, kTableWidth - 6, kTableHeight - 6, rgb(128, 76, 36));
    fillRect(table, kCushion - 6, kCushion - 6, kTableWidth - 2 * (kCushion - 6),
             kTableHeight - 2 * (kCushion - 6), rgb(22, 98, 48));
    fillRect(table, kCushion, kCushion, kTableWidth - 2 * kCushion, kTableHeight - 2 * kCushion,
             rgb(34, 128, 64));
    // Sights along the rim, every eighth of the length and every quarter of the width.
    for (int i = 1; i < 8; ++i) {
        if (i == 4) continue;
        const double x = kCushion + (kTableWidth - 2 * kCushion) * i / 8.0;
        fillCircle(table, x, 5, 1.5, rgb(236, 224, 190));
        fillCircle(table, x, kTableHeight - 5, 1.5, rgb(236, 224, 190));
    }
    for (int i = 1; i < 4; ++i) {
        const double y = kCushion + (kTableHeight - 2 * kCushion) * i / 4.0;
        fillCircle(table, 5, y, 1.5, rgb(236, 224, 190));
        fillCircle(table, kTableWidth - 5, y, 1.5, rgb(236, 224, 190));
    }
    // The head string and the white ball's spot.
    for (int y = kCushion; y < kTableHeight - kCushion; y += 2)
        blend(table, int(kHeadSpotX), y, rgb(255, 255, 255, 60));
    fillCircle(table, kHeadSpotX, kSpotY, 1.5, rgb(255, 255, 255, 140));
    fillCircle(table, kFootSpotX, kSpotY, 1.5, rgb(255, 255, 255, 140));
    // The six pockets, wide enough for a ball.
    const double pockets[6][2] = {{kCushion + 2, kCushion + 2},
                                  {kTableWidth / 2.0, kCushion - 2},
                                  {kTableWidth - kCushion - 2, kCushion + 2},
                                  {kCushion + 2, kTableHeight - kCushion - 2},
                                  {kTableWidth / 2.0, kTableHeight - kCushion + 2},
                                  {kTableWidth - kCushion - 2, kTableHeight - kCushion - 2}};
    for (const auto& p : pockets) {
        fillCircle(table, p[0], p[1], 19, rgb(60, 40, 20));
        fillCircle(table, p[0], p[1], 17, rgb(8, 8, 8));
    }
    return table;
}

// A soft dark disc that fades out toward its edge.
Image drawShadow() {
    Image shadow(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32) / 32;
            if (r < 1) shadow.set(x, y, rgb(0, 0, 0, int(170 * std::pow(1 - r, 1.2))));
        }
    }
    return shadow;
}

// The highlight added over each ball: a bright spot up and to the left, a faint rim light below.
Image drawSphereMap() {
    Image map(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32) / 32;
            if (r >= 1) continue;
            const double spot = std::max(0.0, 1 - std::hypot(x + 0.5 - 23, y + 0.5 - 20) / 15);
            const double rim = r > 0.8 && y > 36 ? (r - 0.8) * 2 : 0;
            const int a = int(std::min(255.0, 255 * spot * spot + 90 * rim));
            if (a > 0) map.set(x, y, rgb(255, 255, 255, a));
        }
    }
    return map;
}

struct NamedColour {
    const char* name;
    Colour colour;
};

// Every name the ball colour lists hold, with the colour the pictures get.
const NamedColour kBallColours[] = {
    {"white", {250, 250, 244, 255}}, {"red", {220, 30, 30, 255}},   {"orange", {250, 140, 20, 255}},
    {"yellow", {250, 210, 20, 255}}, {"green", {20, 150, 60, 255}}, {"blue", {30, 60, 200, 255}},
    {"purple", {128, 30, 128, 255}}, {"black", {20, 20, 20, 255}},  {"brown", {130, 60, 20, 255}},
    {"pink", {250, 150, 180, 255}},
};

// The plain look's ball body, 36.5 x 32 on screen.
Image drawBallBody(Colour colour) {
    Image body(37, 32);
    fillEllipse(body, 18.5, 16, 17, 15, colour);
    return body;
}

// The plain look's stripe band, turned with the ball's direction.
Image drawStripe(Colour colour) {
    Image stripe(20, 34);
    fillEllipse(stripe, 10, 17, 9, 16.5, colour);
    return stripe;
}

// A number label: a white disc with the number in black; the ball texture takes it mirrored.
Image drawBallNumber(int number) {
    Image label(32, 32);
    fillCircle(label, 16, 16, 14, rgb(250, 250, 244));
    const int scale = number >= 10 ? 2 : 3;
    drawNumber(label, 16 - numberWidth(number, scale) / 2, 16 - 5 * scale / 2, number, scale,
               rgb(10, 10, 10));
    return label;
}

// A five-pointed star in the top left 14 x 14 pixels (the white ball's mark).
Image drawStar() {
    Image star(16, 16);
    const double cx = 7, cy = 7.5, outer = 6.8, inner = 2.8;
    const double pi = 3.14159265358979;
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) {
            // Inside when the pixel's distance is below the star's outline at that angle.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double angle = std::atan2(dx, -dy);
            const double sector = std::fmod(angle + 2 * pi, 2 * pi / 5) / (2 * pi / 5);
            const double t = std::abs(sector - 0.5) * 2;
            const double limit = inner + (outer - inner) * t;
            if (std::hypot(dx, dy) < limit) star.set(x, y, rgb(200, 30, 30));
        }
    }
    return star;
}

// --- bomb maze ------------------------------------------------------------------------------------

constexpr int kCellWidth = 32, kCellHeight = 30;
// A player picture's cell: a column per direction (up, left, down, right), a row per pose.
constexpr int kFigureWidth = 32, kFigureHeight = 40;
enum Pose { walk1, walk2, kick, dead1, dead2, poseCount };

// Floor (the open code 2), wall (1) and block (3), side by side.
Image drawTiles() {
    Image tiles(3 * kCellWidth, kCellHeight);
    fillRect(tiles, 0, 0, kCellWidth, kCellHeight, rgb(112, 168, 88));
    fillRect(tiles, 1, 1, kCellWidth - 2, kCellHeight - 2, rgb(124, 180, 98));
    const int wall = kCellWidth;
    fillRect(tiles, wall, 0, kCellWidth, kCellHeight, rgb(70, 70, 82));
    fillRect(tiles, wall + 2, 2, kCellWidth - 4, kCellHeight - 4, rgb(128, 128, 142));
    fillRect(tiles, wall + 4, 4, kCellWidth - 8, kCellHeight - 8, rgb(150, 150, 166));
    const int block = 2 * kCellWidth;
    fillRect(tiles, block, 0, kCellWidth, kCellHeight, rgb(96, 56, 22));
    fillRect(tiles, block + 2, 2, kCellWidth - 4, kCellHeight - 4, rgb(176, 112, 52));
    for (int i = 0; i < kCellWidth - 4; ++i) {
        // The crate's cross braces.
        const int y = 2 + i * (kCellHeight - 4) / (kCellWidth - 4);
        fillRect(tiles, block + 2 + i, y, 1, 2, rgb(120, 72, 30));
        fillRect(tiles, block + kCellWidth - 3 - i, y, 1, 2, rgb(120, 72, 30));
    }
    return tiles;
}

void drawFigure(Image& sheet, int dir, Pose pose, Colour suit, Colour trim) {
    const int x0 = dir * kFigureWidth, y0 = pose * kFigureHeight;
    const Colour skin = rgb(244, 200, 160), dark = rgb(30, 30, 40);
    const double cx = x0 + 16;
    if (pose == dead1 || pose == dead2) {
        // Lying down and fading, with crossed-out eyes.
        const int alpha = pose == dead1 ? 255 : 120;
        fillEllipse(sheet, cx, y0 + 33, 13, 5, rgb(suit.red, suit.green, suit.blue, alpha));
        fillCircle(sheet, cx - 12, y0 + 31, 6, rgb(skin.red, skin.green, skin.blue, alpha));
        for (int i = -2; i <= 2; ++i) {
            blend(sheet, int(cx) - 14 + i, y0 + 30 + i, rgb(0, 0, 0, alpha));
            blend(sheet, int(cx) - 14 + i, y0 + 30 - i, rgb(0, 0, 0, alpha));
        }
        return;
    }
    // Feet: the walking poses swap which one is forward; the kick puts one far out.
    const int step = pose == walk1 ? 2 : pose == walk2 ? -2 : 0;
    fillEllipse(sheet, cx - 5, y0 + 37 + (dir % 2 ? 0 : step), 4, 2.5, dark);
    fillEllipse(sheet, cx + 5 + (pose == kick ? (dir == 1 ? -14 : 8) : 0), y0 + 37 - (dir % 2 ? 0 : step), 4,
                2.5, dark);
    // Body, belt, head, and the face toward the direction.
    fillEllipse(sheet, cx, y0 + 27, 10, 9, suit);
    fillRect(sheet, int(cx) - 9, y0 + 27, 18, 2, trim);
    fillCircle(sheet, cx, y0 + 12, 9, skin);
    fillEllipse(sheet, cx, y0 + 6, 9, 4, trim);
    if (dir == 0) return;
    const double look = dir == 1 ? -3 : dir == 3 ? 3 : 0;
    fillCircle(sheet, cx - 3 + look, y0 + 13, 1.4, dark);
    fillCircle(sheet, cx + 3 + look, y0 + 13, 1.4, dark);
}

Image drawPlayer(Colour suit, Colour trim) {
    Image sheet(4 * kFigureWidth, poseCount * kFigureHeight);
    for (int pose = 0; pose < poseCount; ++pose)
        for (int dir = 0; dir < 4; ++dir) drawFigure(sheet, dir, Pose(pose), suit, trim);
    return sheet;
}

// Two frames of the bomb in a row; the second row is the big bomb.
Image drawBombs() {
    Image bombs(2 * kCellWidth, 2 * kCellHeight);
    for (int big = 0; big < 2; ++big) {
        for (int frame = 0; frame < 2; ++frame) {
            const double cx = frame * kCellWidth + 16, cy = big * kCellHeight + 17;
            const double r = (big ? 11 : 9) + frame * 0.8;
            fillCircle(bombs, cx, cy, r, big ? rgb(110, 20, 20) : rgb(24, 24, 30));
            fillCircle(bombs, cx - r / 3, cy - r / 3, r / 3.5, rgb(255, 255, 255, 90));
            fillRect(bombs, int(cx) + 2, int(cy - r) - 3, 3, 4, rgb(150, 120, 80));
            fillCircle(bombs, cx + 4, cy - r - 4, frame ? 3.2 : 2.2, rgb(255, 200, 40));
        }
    }
    return bombs;
}

// The monster looking each way: a purple blob with big eyes.
Image drawMonster() {
    Image sheet(4 * kCellWidth, kCellHeight);
    for (int dir = 0; dir < 4; ++dir) {
        const double cx = dir * kCellWidth + 16, cy = 16;
        fillEllipse(sheet, cx, cy + 2, 13, 12, rgb(120, 40, 150));
        for (int i = -1; i <= 1; ++i) fillCircle(sheet, cx + i * 8, cy + 13, 3, rgb(120, 40, 150));
        const double lx = dir == 1 ? -3 : dir == 3 ? 3 : 0, ly = dir == 0 ? -3 : dir == 2 ? 2 : 0;
        for (int side = -1; side <= 1; side += 2) {
            fillCircle(sheet, cx + side * 5 + lx * 0.5, cy - 1 + ly * 0.5, 4, rgb(255, 255, 255));
            fillCircle(sheet, cx + side * 5 + lx, cy - 1 + ly, 1.8, rgb(10, 10, 10));
        }
    }
    return sheet;
}

// A flame for the explosion's particles.
Image drawFire() {
    Image fire(16, 16);
    fillCircle(fire, 8, 8, 7.5, rgb(240, 90, 20, 200));
    fillCircle(fire, 8, 8, 5, rgb(255, 190, 40, 230));
    fillCircle(fire, 8, 8, 2.5, rgb(255, 250, 200));
    return fire;
}

// The two effects over a player: sickness (a green cloud) and kamikaze (a red flame).
Image drawEffects() {
    Image effects(32, 16);
    fillCircle(effects, 6, 9, 4, rgb(90, 200, 60, 200));
    fillCircle(effects, 10, 7, 5, rgb(110, 220, 70, 200));
    fillEllipse(effects, 24, 9, 5, 7, rgb(230, 40, 20, 220));
    fillEllipse(effects, 24, 11, 3, 4, rgb(255, 200, 40));
    return effects;
}

// A player animation: one frame, a line per direction, each direction's picture placed so that
// the figure's feet stand at the bottom of the cell whose top left is the animation's origin.
std::string figureAnimation(Pose pose) {
    std::string text = "GANI0001\n";
    char line[96];
    for (int dir = 0; dir < 4; ++dir) {
        std::snprintf(line, sizeof line, "SPRITE %d PARAM1 %d %d %d %d\n", dir + 1, dir * kFigureWidth,
                      pose * kFigureHeight, kFigureWidth, kFigureHeight);
        text += line;
    }
    text += "DEFAULTPARAM1 blastomat_player0.png\n\nANI\n";
    for (int dir = 0; dir < 4; ++dir) {
        std::snprintf(line, sizeof line, "%d 0 %d\n", dir + 1, kCellHeight - kFigureHeight);
        text += line;
    }
    return text + "ANIEND\n";
}

// The bomb's fuse flickering between its two frames, looped.
std::string bombAnimation(int row) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "GANI0001\nSPRITE 1 blastomat_bomb.png 0 %d 32 30\nSPRITE 2 blastomat_bomb.png 32 %d 32 30\n"
        "SINGLEDIRECTION\nLOOP\n\nANI\n1 0 0\nWAIT 2\n\n2 0 0\nWAIT 2\nANIEND\n",
        row * kCellHeight, row * kCellHeight);
    return text;
}

std::string monsterAnimation() {
    std::string text = "GANI0001\n";
    char line[96];
    for (int dir = 0; dir < 4; ++dir) {
        std::snprintf(line, sizeof line, "SPRITE %d blastomat_monster.png %d 0 32 30\n", dir + 1,
                      dir * kCellWidth);
        text += line;
    }
    text += "\nANI\n";
    for (int dir = 0; dir < 4; ++dir) text += std::to_string(dir + 1) + " 0 0\n";
    return text + "ANIEND\n";
}

std::string effectAnimation(int column) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "GANI0001\nSPRITE 1 blastomat_effects.png %d 0 16 16\nSINGLEDIRECTION\nLOOP\n\nANI\n1 8 "
                  "-12\nANIEND\n",
                  column * 16);
    return text;
}

// The bytes at path, through a temporary file renamed over it.
bool writeText(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    const std::filesystem::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out) {
            error = path.string() + ": could not be written";
            return false;
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) error = path.string() + ": " + code.message();
    return !code;
}

}  // namespace

std::vector<std::pair<std::string, Image>> poolBombImages() {
    std::vector<std::pair<std::string, Image>> images;
    images.emplace_back("billiard_table.png", drawTable());
    images.emplace_back("billiard_ballshadow.png", drawShadow());
    images.emplace_back("billiard_spheremap.png", drawSphereMap());
    for (const NamedColour& colour : kBallColours) {
        images.emplace_back(std::string("billiard_ball_") + colour.name + ".png",
                            drawBallBody(colour.colour));
        images.emplace_back(std::string("billiard_strip_") + colour.name + ".png", drawStripe(colour.colour));
    }
    for (int number = 1; number <= 16; ++number)
        images.emplace_back("billiard_ballnumber" + std::to_string(number) + ".png", drawBallNumber(number));
    images.emplace_back("flashicon_star.png", drawStar());
    images.emplace_back("blastomat_tiles.png", drawTiles());
    images.emplace_back("blastomat_player0.png", drawPlayer(rgb(240, 240, 250), rgb(40, 90, 220)));
    images.emplace_back("blastomat_player1.png", drawPlayer(rgb(40, 40, 50), rgb(220, 40, 40)));
    images.emplace_back("blastomat_bomb.png", drawBombs());
    images.emplace_back("blastomat_monster.png", drawMonster());
    images.emplace_back("blastomat_fire.png", drawFire());
    images.emplace_back("blastomat_effects.png", drawEffects());
    return images;
}

std::vector<std::pair<std::string, std::string>> poolBombAnimations() {
    return {
        {"blastomat_walk1.kani", figureAnimation(walk1)},
        {"blastomat_walk2.kani", figureAnimation(walk2)},
        {"blastomat_kick.kani", figureAnimation(kick)},
        {"blastomat_dead1.kani", figureAnimation(dead1)},
        {"blastomat_dead2.kani", figureAnimation(dead2)},
        {"blastomat_bomb.kani", bombAnimation(0)},
        {"blastomat_bomb2.kani", bombAnimation(1)},
        {"blastomat_monster.kani", monsterAnimation()},
        {"blastomat_effect_sickness.kani", effectAnimation(0)},
        {"blastomat_effect_kamikaze.kani", effectAnimation(1)},
    };
}

std::vector<std::pair<std::string, std::string>> bombMazeSounds() {
    return {
        {"blastomat_laybomb.wav", bombLaySound()},
        {"blastomat_explosion.wav", bombBurstSound()},
        {"blastomat_death.wav", bombDeathSound()},
    };
}

bool writePoolBombAssets(const std::string& dataFolder, std::string& error) {
    const std::filesystem::path folder(dataFolder);
    for (const auto& [name, image] : poolBombImages()) {
        if (!writePng(image, (folder / name).string(), error)) return false;
    }
    for (const auto& [name, text] : poolBombAnimations()) {
        if (!writeText(folder / name, text, error)) return false;
    }
    for (const auto& [name, bytes] : bombMazeSounds()) {
        if (!writeText(folder / name, bytes, error)) return false;
    }
    return true;
}

}  // namespace kdemo
