#include "tools/kdemo/DemoImages.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kdemo {

namespace {

// A fixed pseudo-random value 0..255 per pixel and tile, so that every build draws the same.
int noise(int x, int y, int salt) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

Colour shade(Colour colour, double factor) {
    auto scale = [factor](uint8_t part) {
        const double value = part * factor;
        return static_cast<uint8_t>(value > 255 ? 255 : value);
    };
    return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

Colour mix(Colour a, Colour b, double t) {
    auto blend = [t](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(std::lround(from + (to - from) * t));
    };
    return {blend(a.red, b.red), blend(a.green, b.green), blend(a.blue, b.blue)};
}

// One 16 x 16 tile at (left, top) in the kind's pattern; (x, y) are pixels within the tile.
void drawTile(Image& image, int left, int top, const TileKind& kind) {
    const Colour a = kind.first, b = kind.second;
    for (int y = 0; y < tileSize; ++y) {
        for (int x = 0; x < tileSize; ++x) {
            const int n = noise(x, y, kind.tile);
            Colour c = a;
            if (kind.pattern == "speckle") {
                c = n < 48 ? b : a;
            } else if (kind.pattern == "flowers") {
                c = n < 40 ? shade(a, 0.88) : a;
                // Four small blossoms in the second colour.
                static const int spots[4][2] = {{3, 3}, {11, 2}, {6, 10}, {12, 12}};
                for (const auto& spot : spots) {
                    if (x >= spot[0] && x < spot[0] + 2 && y >= spot[1] && y < spot[1] + 2) c = b;
                }
            } else if (kind.pattern == "bricks") {
                // Bricks 8 x 4 with a mortar line, every other row shifted by half a brick.
                const int shift = (y / 4) % 2 ? 4 : 0;
                const bool mortar = y % 4 == 3 || (x + shift) % 8 == 7;
                c = mortar ? b : shade(a, 0.92 + (n % 16) / 100.0);
            } else if (kind.pattern == "waves") {
                // Short crests, two bands per tile.
                const int band = y % 8;
                const int crest = (x + (y / 8) * 4) % 8;
                c = (band == 2 && crest < 4) || (band == 3 && crest >= 4 && crest < 6) ? b : a;
            } else if (kind.pattern == "planks") {
                const bool gap = y % 4 == 3;
                const bool nail = (y % 4 == 1) && (x == 2 || x == 13);
                c = gap || nail ? b : shade(a, 0.95 + (n % 10) / 100.0);
            } else if (kind.pattern == "tree") {
                // A round crown on ground of the first colour, lit from the top left.
                const double dx = x - 7.5, dy = y - 7.5;
                const double distance = std::sqrt(dx * dx + dy * dy);
                if (distance <= 7.2)
                    c = distance < 4 && dx + dy < -2 ? shade(b, 1.35) : b;
                else
                    c = n < 48 ? shade(a, 0.88) : a;
            } else if (kind.pattern == "seat") {
                // A bench: seat board and two legs in the second colour.
                const bool board = y >= 5 && y <= 8 && x >= 1 && x <= 14;
                const bool legs = y > 8 && y <= 12 && (x == 3 || x == 12);
                c = board ? shade(b, y == 5 ? 1.25 : 1.0) : legs ? shade(b, 0.8) : a;
            }
            image.set(left + x, top + y, c);
        }
    }
}

// One quarter of a motif of 2 x 2 tiles, drawn as if the whole 32 x 32 motif stood at the tile's
// place less the quarter's offset: (mx, my) are pixels within the motif.
void drawQuarter(Image& image, int left, int top, const TileKind& kind) {
    const Colour a = kind.first, b = kind.second;
    const int motif = 2 * tileSize;
    const int offsetX = (kind.quarter % 2) * tileSize;
    const int offsetY = (kind.quarter / 2) * tileSize;
    const double centre = (motif - 1) / 2.0;
    for (int y = 0; y < tileSize; ++y) {
        for (int x = 0; x < tileSize; ++x) {
            const int mx = offsetX + x, my = offsetY + y;
            // The noise follows the motif, not the tile, so that the quarters join.
            const int n = noise(mx, my, kind.pattern.size() * 977);
            const double dx = mx - centre, dy = my - centre;
            const double distance = std::sqrt(dx * dx + dy * dy);
            const Colour ground = n < 48 ? shade(a, 0.9) : a;
            Colour c = ground;
            if (kind.pattern == "bush") {
                // A round shrub lit from the top left, its rim darker, leaves as dark flecks.
                if (distance <= 14.5) {
                    const bool lit = dx + dy < -8 && distance < 10;
                    c = distance > 12.5 ? shade(b, 0.7) : lit ? shade(b, 1.3) : n < 40 ? shade(b, 0.8) : b;
                }
            } else if (kind.pattern == "stump") {
                // The cut stem with its rings on the ground, cut leaves around it.
                if (distance <= 5.5)
                    c = distance > 4.5 ? shade(b, 0.7) : int(distance) % 2 ? shade(b, 1.2) : b;
                else if (distance < 13 && n < 14)
                    c = shade(b, 0.85);
            } else if (kind.pattern == "block") {
                // A squared stone: light top and left faces, dark bottom and right, a seam round it.
                const bool seam = mx == 0 || my == 0 || mx == motif - 1 || my == motif - 1;
                const bool light = mx < 3 || my < 3;
                const bool dark = mx >= motif - 3 || my >= motif - 3;
                c = seam             ? b
                    : light && !dark ? shade(a, 1.2)
                    : dark           ? shade(a, 0.75)
                                     : shade(a, 0.95 + (n % 12) / 100.0);
            }
            image.set(left + x, top + y, c);
        }
    }
}

}  // namespace

void Image::set(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* pixel = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
    pixel[3] = colour.alpha;
}

Colour Image::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* pixel = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void tilePosition(int code, int& x, int& y) {
    x = ((code % 16) + (code / 512) * 16) * tileSize;
    y = ((code / 16) % 32) * tileSize;
}

Image drawTileset(const TileLegend& legend) {
    Image image(tilesetWidth, tilesetHeight);
    // Checks of 8 x 8 pixels, so that a tile no symbol stands for shows as such.
    for (int y = 0; y < tilesetHeight; ++y) {
        for (int x = 0; x < tilesetWidth; ++x) {
            image.set(x, y, ((x / 8) + (y / 8)) % 2 ? legend.unusedSecond : legend.unusedFirst);
        }
    }
    for (const auto& [symbol, kind] : legend.kinds) {
        int left = 0, top = 0;
        tilePosition(kind.tile, left, top);
        if (kind.quarter >= 0)
            drawQuarter(image, left, top, kind);
        else
            drawTile(image, left, top, kind);
    }
    return image;
}

Image drawLaunchImage(const LaunchImage& description) {
    if (description.landscape) {
        LaunchImage upright = description;
        upright.landscape = false;
        std::swap(upright.width, upright.height);
        const Image screen = drawLaunchImage(upright);
        // The device's pixel (x, y) is the landscape screen's (y, W - 1 - x), W the device's width.
        Image turned(description.width, description.height);
        for (int y = 0; y < turned.height; ++y) {
            for (int x = 0; x < turned.width; ++x) turned.set(x, y, screen.get(y, turned.width - 1 - x));
        }
        return turned;
    }
    Image image(description.width, description.height);
    for (int y = 0; y < image.height; ++y) {
        const double t = image.height > 1 ? double(y) / (image.height - 1) : 0;
        const Colour row = mix(description.top, description.bottom, t);
        for (int x = 0; x < image.width; ++x) image.set(x, y, row);
    }
    for (const Picture& picture : description.pictures) {
        for (size_t r = 0; r < picture.rows.size(); ++r) {
            const std::string& row = picture.rows[r];
            for (size_t s = 0; s < row.size(); ++s) {
                auto found = description.colours.find(row[s]);
                if (found == description.colours.end()) continue;
                const int left = picture.left + int(s) * picture.scale;
                const int top = picture.top + int(r) * picture.scale;
                for (int y = 0; y < picture.scale; ++y) {
                    for (int x = 0; x < picture.scale; ++x) image.set(left + x, top + y, found->second);
                }
            }
        }
    }
    return image;
}

namespace {

// 3 x 5 glyphs of the digits, a row a string.
constexpr const char* digitGlyphs[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"}, {"###", "..#", ".##", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "###"}};

// 3 x 5 glyphs of the letters image's characters (capitals stand for the small letters too).
struct Glyph {
    char character;
    const char* rows[5];
};
constexpr Glyph letterGlyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},  {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}},  {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}},  {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}},  {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}},  {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},  {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}},  {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},  {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}},  {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}},  {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},  {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}},  {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},  {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'!', {".#.", ".#.", ".#.", "...", ".#."}},  {'?', {"##.", "..#", ".#.", "...", ".#."}},
    {'-', {"...", "...", "###", "...", "..."}},  {'.', {"...", "...", "...", "...", ".#."}},
    {',', {"...", "...", "...", ".#.", "#.."}},  {'#', {"#.#", "###", "#.#", "###", "#.#"}},
    {'>', {"#..", ".#.", "..#", ".#.", "#.."}},  {'(', {".#.", "#..", "#..", "#..", ".#."}},
    {')', {".#.", "..#", "..#", "..#", ".#."}},  {'"', {"#.#", "#.#", "...", "...", "..."}},
    {'\'', {".#.", ".#.", "...", "...", "..."}}, {':', {"...", ".#.", "...", ".#.", "..."}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}},  {'~', {"...", "##.", "#.#", ".##", "..."}},
    {'&', {".#.", "#.#", ".#.", "#.#", ".##"}},  {'<', {"..#", ".#.", "#..", ".#.", "..#"}},
    {';', {"...", ".#.", "...", ".#.", "#.."}},
};
// The characters in the order of the letters image's cells; "*" marks the cells of the sign
// codes, which the sheet draws itself.
constexpr const char letterCells[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?-.,#>()*****\"****':/~&*** <****;";

const char* const* glyphRows(char c) {
    if (c >= '0' && c <= '9') return digitGlyphs[c - '0'];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& glyph : letterGlyphs) {
        if (glyph.character == c) return glyph.rows;
    }
    return nullptr;
}

// Whether the pixel (x, y) of a w x h shape lies inside it; u and v run -1 to 1 over the box.
bool insideShape(const std::string& kind, int x, int y, int w, int h) {
    const double u = (x + 0.5) / w * 2 - 1, v = (y + 0.5) / h * 2 - 1;
    if (kind == "ellipse" || kind == "ring") return u * u + v * v <= 1.0;
    if (kind == "diamond") return std::fabs(u) + std::fabs(v) <= 1.0;
    if (kind == "heart" || kind == "halfheart") {
        // Two lobes on top, a point at the bottom.
        const double lobe = 0.52;
        const double left = (u + 0.48) * (u + 0.48) + (v + 0.42) * (v + 0.42);
        const double right = (u - 0.48) * (u - 0.48) + (v + 0.42) * (v + 0.42);
        if (left <= lobe * lobe || right <= lobe * lobe) return true;
        return v >= -0.42 && std::fabs(u) <= 1.0 - (v + 0.42) / 1.42;
    }
    return true;
}

// Inside, with a 4-neighbour outside: the shape's rim.
bool onRim(const std::string& kind, int x, int y, int w, int h) {
    if (!insideShape(kind, x, y, w, h)) return false;
    const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : around) {
        const int nx = x + step[0], ny = y + step[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !insideShape(kind, nx, ny, w, h)) return true;
    }
    return false;
}

void drawShape(Image& image, const Shape& shape) {
    const int w = shape.width, h = shape.height;
    auto put = [&](int x, int y, Colour c) { image.set(shape.x + x, shape.y + y, c); };
    if (shape.kind == "letters") {
        // One glyph a 16 x 32 cell, cells row by row in letter order from the shape's corner,
        // twice the glyph's size, standing on the cell's row 22; small letters a row lower and
        // in the second colour when one is given.
        constexpr int cellWidth = 16, cellHeight = 32, scale = 2;
        const int columns = std::max(1, w / cellWidth);
        for (int i = 0; letterCells[i] != 0; ++i) {
            const char c = letterCells[i];
            const char* const* rows = c == '*' ? nullptr : glyphRows(c);
            if (!rows) continue;
            const bool small = c >= 'a' && c <= 'z';
            const Colour colour = small && shape.hasSecond ? shape.second : shape.first;
            const int left = (i % columns) * cellWidth + 4;
            const int top = (i / columns) * cellHeight + 12 + (small ? 2 : 0);
            if (top + 5 * scale > h) break;
            for (int gy = 0; gy < 5; ++gy) {
                for (int gx = 0; gx < 3; ++gx) {
                    if (rows[gy][gx] != '#') continue;
                    for (int py = 0; py < scale; ++py) {
                        for (int px = 0; px < scale; ++px)
                            put(left + gx * scale + px, top + gy * scale + py, colour);
                    }
                }
            }
        }
        return;
    }
    if (shape.kind == "digits") {
        const int cell = w / 10;
        const int scale = std::max(1, std::min(cell / 4, h / 6));
        const int left = (cell - 3 * scale) / 2, top = (h - 5 * scale) / 2;
        for (int d = 0; d < 10; ++d) {
            for (int gy = 0; gy < 5; ++gy) {
                for (int gx = 0; gx < 3; ++gx) {
                    if (digitGlyphs[d][gy][gx] != '#') continue;
                    for (int py = 0; py < scale; ++py) {
                        for (int px = 0; px < scale; ++px) {
                            const int x = d * cell + left + gx * scale + px, y = top + gy * scale + py;
                            if (shape.hasSecond) put(x + 1, y + 1, shape.second);
                            put(x, y, shape.first);
                        }
                    }
                }
            }
        }
        return;
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (shape.kind == "fill") {
                put(x, y, shape.first);
            } else if (shape.kind == "frame") {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                if (edge)
                    put(x, y, shape.first);
                else if (shape.hasSecond)
                    put(x, y, shape.second);
            } else if (shape.kind == "bar") {
                put(x, y, y == 0 && shape.hasSecond ? shape.second : shape.first);
            } else if (shape.kind == "ring") {
                if (onRim(shape.kind, x, y, w, h)) put(x, y, shape.first);
            } else if (shape.kind == "ripple") {
                // An outer ring and one at 60 %, centred.
                const int iw = std::max(1, w * 6 / 10), ih = std::max(1, h * 6 / 10);
                const int ix = x - (w - iw) / 2, iy = y - (h - ih) / 2;
                const bool inner = ix >= 0 && iy >= 0 && ix < iw && iy < ih && onRim("ring", ix, iy, iw, ih);
                if (onRim("ring", x, y, w, h) || inner) put(x, y, shape.first);
            } else if (shape.kind == "tufts") {
                // Blades two pixels apart, of fixed pseudo-random heights, tips in the second colour.
                if (x % 3 == 2) continue;
                const int blade = h / 3 + noise(x / 3, 0, w) % (h - h / 3 + 1);
                if (y < h - blade) continue;
                put(x, y, y == h - blade && shape.hasSecond ? shape.second : shape.first);
            } else if (shape.kind == "halfheart") {
                if (!insideShape(shape.kind, x, y, w, h)) continue;
                const bool right = (x + 0.5) * 2 > w;
                if (!right)
                    put(x, y, shape.first);
                else if (shape.hasSecond)
                    put(x, y, shape.second);
            } else if (insideShape(shape.kind, x, y, w, h)) {
                put(x, y, shape.hasSecond && onRim(shape.kind, x, y, w, h) ? shape.second : shape.first);
            }
        }
    }
}

}  // namespace

Image drawSheet(const SheetSource& sheet) {
    Image image(sheet.width, sheet.height);
    for (const Shape& shape : sheet.shapes) drawShape(image, shape);
    return image;
}

namespace {

// The PNG stream into an open file. libpng reports its errors by a long jump back to the
// setjmp here, so this frame holds only plain C state.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// The image as PNG: into the file when one is given, else appended to bytes.
bool writePngStream(FILE* file, std::string* bytes, const Image& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (file)
        png_init_io(png, file);
    else
        png_set_write_fn(png, bytes, appendToString, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, &image.rgba[size_t(y) * size_t(image.width) * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const Image& image, const std::string& path, std::string& error) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = writePngStream(file, nullptr, image);
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(temporary.c_str());
        error = path + ": the PNG could not be written";
    }
    return ok;
}

bool encodePng(const Image& image, std::string& bytes, std::string& error) {
    bytes.clear();
    if (writePngStream(nullptr, &bytes, image)) return true;
    error = "the PNG could not be encoded";
    return false;
}

}  // namespace kdemo
