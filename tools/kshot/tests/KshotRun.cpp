/*
 * Runs the kshot program from a test, turns the PNG it wrote into plain RGB bytes, and measures
 * those bytes against colours or against what a board's tiles should draw. Expected pixels come
 * from the tileset image and a view origin computed here, so a picture can be checked without the
 * client's drawing code. The second half builds scenario text for the client to play and reads a
 * level back out of such text; the two directions share one byte encoding and must change
 * together.
 */
#include "tools/kshot/tests/KshotRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/MemStream.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "testing/RunProgram.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/peer/PeerScenario.h"

namespace kshot_test {

namespace {

constexpr int kTile = 16;
constexpr int kViewTilesWide = kPictureWidth / kTile;
constexpr int kViewTilesHigh = kPictureHeight / kTile;

std::unique_ptr<TBitmap> decodePng(const std::string& path) {
    std::string bytes = testing_support::readFileBytes(path);
    if (bytes.empty()) return nullptr;
    MemStream stream(static_cast<uint32_t>(bytes.size()), bytes.data(), true, false, false);
    return std::unique_ptr<TBitmap>(decodeImage(TString(path.c_str()), &stream));
}

Rgb bitmapPixel(const TBitmap& bitmap, int x, int y) {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    const_cast<TBitmap&>(bitmap).getPixel(unsigned(x), unsigned(y), r, g, b, a);
    return {r, g, b};
}

// One view axis: the player's middle in the centre, on the pixel grid, inside the level.
int originAxis(double position, int viewTiles) {
    // The added 0.0001 keeps a product that lands a hair under a whole pixel from being floored to
    // the one before. With 30 tiles across, position 30.5 gives (30.5 + 1.5 - 15) * 16 = 272; the
    // clamp's upper end is (64 - 30) * 16 = 544.
    const double wanted = std::floor((position + 1.5 - viewTiles / 2.0) * kTile + 0.0001);
    return static_cast<int>(std::clamp(wanted, 0.0, double((kBoardSide - viewTiles) * kTile)));
}

int smallNumber(char c) {
    // Undoes the + 32 of warpData. The cast keeps bytes above 127 from turning negative where char
    // is signed.
    return static_cast<unsigned char>(c) - 32;
}

}  // namespace

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgb Picture::at(int x, int y) const {
    // Rows are stored top to bottom, three bytes a pixel, so (2, 1) in a 480-wide picture starts
    // at (480 + 2) * 3 = 1446. There is no bounds check: callers clip first.
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

int runKshot(const std::vector<std::string>& arguments, const std::string& log) {
    return testing_support::runProgram(KSHOT_PROGRAM, arguments, log);
}

Picture readPicture(const std::string& path) {
    const std::unique_ptr<TBitmap> bitmap = decodePng(path);
    // A picture of another size counts as unreadable, so a non-empty result has exactly the
    // expected dimensions.
    if (!bitmap || bitmap->width != kPictureWidth || bitmap->height != kPictureHeight) return {};
    Picture picture{kPictureWidth, kPictureHeight, {}};
    picture.rgb.reserve(size_t(kPictureWidth) * kPictureHeight * 3);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const Rgb pixel = bitmapPixel(*bitmap, x, y);
            picture.rgb.insert(picture.rgb.end(), {uint8_t(pixel.r), uint8_t(pixel.g), uint8_t(pixel.b)});
        }
    }
    return picture;
}

void writeForALook(const std::string& name, const Picture& picture) {
    std::vector<uint8_t> rgba;
    rgba.reserve(picture.rgb.size() / 3 * 4);
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2], 255});
    }
    testing_support::writePng(name, rgba.data(), picture.width, picture.height, 4);
}

Picture runShot(const testing_support::TempDir& folder, const std::string& name,
                std::vector<std::string> arguments, const std::string& lookName) {
    // The list was taken by value, so adding the output option leaves the caller's arguments
    // alone.
    arguments.push_back("-o");
    arguments.push_back(folder.file(name + ".png"));
    const int status = runKshot(arguments, folder.file(name + ".log"));
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void;
    // the picture is still read after a bad status.
    EXPECT_EQ(status, 0) << folder.read(name + ".log");
    Picture picture = readPicture(folder.file(name + ".png"));
    if (!picture.empty()) writeForALook(lookName.empty() ? name : lookName, picture);
    return picture;
}

int countPixels(const Picture& picture, Rect area, bool (*wanted)(Rgb)) {
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            // The range tests come before at(), which would index outside the bytes; an area may
            // therefore hang over the picture's edge.
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && wanted(picture.at(x, y)))
                ++count;
        }
    }
    return count;
}

Rgb meanColour(const Picture& picture, Rect area) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y) {
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
            const Rgb pixel = picture.at(x, y);
            r += pixel.r;
            g += pixel.g;
            b += pixel.b;
            ++n;
        }
    }
    // An area wholly outside the picture yields black instead of a division by zero.
    if (n == 0) return {};
    return {int(r / n), int(g / n), int(b / n)};
}

int countNear(const Picture& picture, Rect area, const std::vector<Rgb>& colours) {
    int count = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y) {
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
            const Rgb pixel = picture.at(x, y);
            // A pixel close to several of the colours still counts once, and an empty colour list
            // counts nothing.
            if (std::any_of(colours.begin(), colours.end(), [&](Rgb colour) { return near(pixel, colour); }))
                ++count;
        }
    }
    return count;
}

std::vector<Rgb> imageColours(const std::string& name) {
    std::vector<Rgb> colours;
    const std::unique_ptr<TBitmap> image = decodePng(std::string(KELNO_BUILD_DATA_DIR) + "/" + name);
    if (!image) return colours;
    for (unsigned y = 0; y < unsigned(image->height); ++y) {
        for (unsigned x = 0; x < unsigned(image->width); ++x) {
            uint8_t r = 0, g = 0, b = 0, a = 0;
            // Pixels that are even partly transparent are left out, since blending would change
            // their colour on screen.
            if (!image->getPixel(x, y, r, g, b, a) || a < 255) continue;
            const Rgb colour{r, g, b};
            // Tolerance 0 makes this an exact comparison, so similar shades stay separate entries.
            if (std::none_of(colours.begin(), colours.end(),
                             [&](Rgb known) { return near(known, colour, 0); })) {
                colours.push_back(colour);
            }
        }
    }
    return colours;
}

// A failed load leaves the image null. Check ok() before calling pixel() or mean(), which
// dereference it.
Tileset::Tileset() : image_(decodePng(std::string(KELNO_BUILD_DATA_DIR) + "/pics1.png")) {}

// Defaulted here and not in the header, where TBitmap is only declared: unique_ptr needs the
// complete type to delete it.
Tileset::~Tileset() = default;

Rgb Tileset::pixel(int code, int x, int y) const {
    // Codes fill blocks 16 tiles wide and 32 high, set side by side. Code 530 is column 2 of block
    // 1, so left is (2 + 16) * 16 = 288, and row 33 % 32 = 1 puts top at 16.
    const int left = ((code % 16) + (code / 512) * 16) * kTile;
    const int top = ((code / 16) % 32) * kTile;
    return bitmapPixel(*image_, left + x, top + y);
}

Rgb Tileset::mean(int code) const {
    long r = 0, g = 0, b = 0;
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const Rgb p = pixel(code, x, y);
            r += p.r;
            g += p.g;
            b += p.b;
        }
    }
    constexpr int n = kTile * kTile;
    return {int(r / n), int(g / n), int(b / n)};
}

Origin viewOriginFor(double playerX, double playerY) {
    return {originAxis(playerX, kViewTilesWide), originAxis(playerY, kViewTilesHigh)};
}

double tileMatch(const Picture& picture, const Board& board, const Tileset& tileset, Origin origin,
                 Rect area) {
    int matched = 0, total = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y) {
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
            const int worldX = origin.x + x, worldY = origin.y + y;
            // Must precede the division: -1 / 16 is 0 in C++, which would pass for the first tile.
            // Pixels off the board count neither as matched nor in the total.
            if (worldX < 0 || worldY < 0 || worldX >= kBoardSide * kTile || worldY >= kBoardSide * kTile)
                continue;
            const int code = board.at(worldX / kTile, worldY / kTile);
            ++total;
            if (near(picture.at(x, y), tileset.pixel(code, worldX % kTile, worldY % kTile))) ++matched;
        }
    }
    // With nothing to compare the share is 0, so a misplaced area fails a minimum instead of
    // passing it.
    return total ? double(matched) / total : 0.0;
}

Rect tileRect(Origin origin, int x, int y) {
    // Not clipped, so a tile outside the view gets coordinates off the picture. From origin (272,
    // 504), tile (33, 36) lands at (256, 72).
    return {x * kTile - origin.x, y * kTile - origin.y, kTile, kTile};
}

std::string escaped(const std::string& bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 4);
    for (char c : bytes) {
        // Without the unsigned cast a high byte could shift to a negative index into the digits.
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

std::string rawBoardData(const Board& board) {
    std::string bytes;
    for (int code : board.codes) {
        // Code 530 is 0x212 and becomes \x12\x02.
        bytes += char(code & 0xFF);
        bytes += char((code >> 8) & 0xFF);
    }
    return escaped(bytes);
}

std::string warpData(double x, double y, const std::string& level) {
    std::string bytes;
    // Position 30.5 becomes 61 + 32 = 93. The conversion to int drops anything finer than half a
    // tile.
    bytes += char(int(x * 2) + 32);
    bytes += char(int(y * 2) + 32);
    return escaped(bytes + level);
}

// Takes the first board but the last warp. Outputs are filled while reading, so they may already
// be changed when the result is false.
bool readScenarioLevel(const std::string& scenario, Board& board, double& x, double& y) {
    std::istringstream lines(scenario);
    std::string line;
    bool haveBoard = false, haveWarp = false;
    while (std::getline(lines, line)) {
        const std::string boardStep = "send game 101 ", warpStep = "send game 14 ";
        // The first board is the level the warp names; a map's neighbours follow it.
        if (line.rfind(boardStep, 0) == 0 && !haveBoard) {
            const std::string bytes = testing_support::unescapeScenarioText(line.substr(boardStep.size()));
            // Requires all 8192 bytes before the loop indexes them; extra bytes are ignored.
            if (bytes.size() < size_t(kBoardSide * kBoardSide * 2)) return false;
            for (size_t i = 0; i < board.codes.size(); ++i) {
                // Low byte first, as rawBoardData writes it: 0x12 and 0x02 give 530 again.
                board.codes[i] = static_cast<unsigned char>(bytes[2 * i]) |
                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8;
            }
            haveBoard = true;
        } else if (line.rfind(warpStep, 0) == 0) {
            const std::string bytes = testing_support::unescapeScenarioText(line.substr(warpStep.size()));
            if (bytes.size() < 2) return false;
            x = smallNumber(bytes[0]) / 2.0;
            y = smallNumber(bytes[1]) / 2.0;
            haveWarp = true;
        }
    }
    return haveBoard && haveWarp;
}

std::string scenarioWithGame(const std::string& gameSteps) {
    // OfflineFallbackTest searches for the two listen lines word for word and replaces them; if
    // they are reworded, its find returns npos and replace throws.
    return "listen login\n"
           "listen game\n"
           "send login 25 1\n"
           "send login 190\n"
           "send login 178 x,Test,127.0.0.1,\\p{game}\n"
           "send game 9\n" +
           gameSteps;
}

std::string levelSteps(const std::string& level, double x, double y, const Board& board) {
    // The warp goes out ahead of the board. Packet 6 carries the level name unescaped, so a line
    // break in it would split the step.
    return "send game 14 " + warpData(x, y, level) + "\n" + "send game 6 " + level + "\n" + "send game 101 " +
           rawBoardData(board) + "\n";
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    // When the file did not open, nothing is inserted and the text stays empty.
    text << file.rdbuf();
    return text.str();
}

}  // namespace kshot_test
