// What the kshot tests share: running kshot as a process, reading its picture back, and what the
// world view should show there, worked out from the build's tileset image and a board rather
// than from the client's own drawing code.
//
// The world view is 480 x 320 pixels, 30 x 20 tiles of 16 x 16 pixels. It centres on the
// player's middle, 1.5 tiles right of and below its position, on the pixel grid, and stops at the
// level's edges (a level without neighbours): so viewOriginFor below. The tileset image
// "pics1.png" holds tile code c at x ((c % 16) + (c / 512) * 16) * 16, y ((c / 16) % 32) * 16,
// as the demo's tiles.txt describes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;

namespace testing_support {
class TempDir;
}

namespace kshot_test {

constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 320;
constexpr int kBoardSide = 64;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Whether two colours agree within `tolerance` per field (one 5-6-5 step is 8 in red and blue).
bool near(Rgb a, Rgb b, int tolerance = 8);

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A picture kshot wrote, as RGB bytes; empty when it could not be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool empty() const { return rgb.empty(); }
    Rgb at(int x, int y) const;
};

// Runs kshot with the arguments, what it prints going to `log`; its exit status, -1 when it did
// not run or did not end by itself.
int runKshot(const std::vector<std::string>& arguments, const std::string& log);
Picture readPicture(const std::string& path);
// Writes the picture under $KELNO_TEST_PNG_DIR as NAME.png, for a look.
void writeForALook(const std::string& name, const Picture& picture);
// Runs kshot with the arguments and "-o NAME.png" in the folder (a test failure unless it ends
// with status 0, its log shown) and gives its picture, written for a look as LOOKNAME.png (NAME
// when empty); an empty picture when there is none.
Picture runShot(const testing_support::TempDir& folder, const std::string& name,
                std::vector<std::string> arguments, const std::string& lookName = {});

// The pixels in `area` that `wanted` says yes to.
int countPixels(const Picture& picture, Rect area, bool (*wanted)(Rgb));
// The mean colour of `area`.
Rgb meanColour(const Picture& picture, Rect area);
// The pixels in `area` near one of the colours.
int countNear(const Picture& picture, Rect area, const std::vector<Rgb>& colours);
// The distinct opaque colours of an image of the build's data folder ("body.png").
std::vector<Rgb> imageColours(const std::string& name);

// The build's tileset image.
class Tileset {
public:
    Tileset();
    ~Tileset();
    bool ok() const { return image_ != nullptr; }
    // The pixel (x, y) of the tile `code` (0..15 each).
    Rgb pixel(int code, int x, int y) const;
    Rgb mean(int code) const;

private:
    std::unique_ptr<TBitmap> image_;
};

// A 64 x 64 board of tile codes, row by row.
struct Board {
    std::vector<int> codes = std::vector<int>(kBoardSide * kBoardSide, 0);
    int at(int x, int y) const { return codes[size_t(y) * kBoardSide + size_t(x)]; }
};

// The world pixel shown at the picture's top-left corner, for a player standing at (x, y) tiles.
struct Origin {
    int x = 0, y = 0;
};
Origin viewOriginFor(double playerX, double playerY);

// The share (0 to 1) of the pixels of `area` that show what the board's tiles draw there when
// the view starts at `origin`.
double tileMatch(const Picture& picture, const Board& board, const Tileset& tileset, Origin origin,
                 Rect area);
// The screen rectangle of the board's tile (x, y).
Rect tileRect(Origin origin, int x, int y);

// --- scenarios -----------------------------------------------------------------------------------

// The bytes as scenario text: every byte a \xHH escape.
std::string escaped(const std::string& bytes);
// The data of packet 101 for the board: 4096 codes of two bytes, low byte first, escaped.
std::string rawBoardData(const Board& board);
// The data of packet 14: the position in half tiles, then the level's name, escaped.
std::string warpData(double x, double y, const std::string& level);
// The board of a scenario's last packet 101 to the game server's client, and the position of its
// last packet 14; false when the scenario has none.
bool readScenarioLevel(const std::string& scenario, Board& board, double& x, double& y);
// A login server that sends the client on to the game server, then the game server's steps.
std::string scenarioWithGame(const std::string& gameSteps);
// The game server's steps that put the player at (x, y) of a level with this board.
std::string levelSteps(const std::string& level, double x, double y, const Board& board);

// The text of a file; empty when it cannot be read.
std::string fileText(const std::string& path);

}  // namespace kshot_test
