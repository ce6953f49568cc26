// The text sources of the demo set (data/demo/offline/) and what the generator makes of them
// that is text: the tile legend, the level sources with the "KLEVNW01" level file and the
// loopback peer's scenario of each, and the launch image's description.
//
// Every reader returns false with "file:line: problem" in `error` when a line cannot be read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kdemo {

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
    uint8_t alpha = 255;
};

// One map symbol of tiles.txt: the tile code it stands for and how that tile is drawn.
struct TileKind {
    char symbol = 0;
    int tile = 0;
    std::string pattern;
    // A pattern of four tiles (a bush, a stump, a block) draws the quarter of its motif this
    // tile is: 0 top left, 1 top right, 2 bottom left, 3 bottom right; -1 for one-tile patterns.
    int quarter = -1;
    Colour first, second;
};

struct TileLegend {
    std::map<char, TileKind> kinds;
    // The two colours of the checks that fill every tile no symbol stands for.
    Colour unusedFirst, unusedSecond;
};

// The board's side in tiles, and the number of tile codes a level file can hold (64 x 64 codes
// of 0 to 4095).
constexpr int boardSide = 64;
constexpr int tileCodes = 4096;

struct LevelSource {
    std::string name;        // the level file's name, e.g. "offlinetutorial_b-2.kelno"
    std::vector<int> tiles;  // boardSide x boardSide tile codes, row by row
    // The lines after the board, as they go into the level file.
    std::vector<std::string> records;
};

// A world map of the demo set: `<name>.kmap` among the sources is the kmap text with comment
// lines ("#") and blank lines, which are dropped from the written file. Its first line is
// "KLMAP001"; WIDTH and HEIGHT (1 to 25 and 1 to 9) come before GENERATED, whose template
// names the members as the engine's reader does (prefix "_" letter "-" row number, extension).
struct MapSource {
    std::string name;  // the kmap's file name, e.g. "offlinetutorial.kmap"
    std::string text;  // the kmap as the data folder gets it
    int width = 0, height = 0;
    std::vector<std::string> members;  // the member level names, row by row
};

bool readMapSource(const std::string& path, const std::string& text, const std::string& name, MapSource& map,
                   std::string& error);

// A block of symbols drawn at (left, top), scale x scale pixels per symbol.
struct Picture {
    int left = 0, top = 0, scale = 1;
    std::vector<std::string> rows;
};

struct LaunchImage {
    int width = 0, height = 0;
    // The game is played in landscape: the gradient and pictures are laid out on the turned screen
    // (height x width) and the picture is stored turned back into the portrait file, so that the
    // window, which shows the device's picture turned, shows it upright.
    bool landscape = false;
    Colour top, bottom;
    std::map<char, Colour> colours;
    std::vector<Picture> pictures;
};

// "#rrggbb", or "#rrggbbaa" with an alpha.
bool parseColour(const std::string& text, Colour& colour);

bool readTileLegend(const std::string& path, const std::string& text, TileLegend& legend, std::string& error);
// The level source at path; name is the level file's name.
bool readLevelSource(const std::string& path, const std::string& text, const TileLegend& legend,
                     const std::string& name, LevelSource& level, std::string& error);
bool readLaunchImage(const std::string& path, const std::string& text, LaunchImage& image,
                     std::string& error);

// A picture sheet (the sprite sheet, the status image, the body and head images): shapes on a
// transparent image. `<name>.sheet` becomes `<name>.png`.
//
//   size WIDTH HEIGHT
//   cell WIDTH HEIGHT             the grid that "in" counts in (default: the whole image)
//   in COLUMN ROW                 the origin of the shape lines that follow; "*" repeats them
//                                 in every column (or row) of the grid
//   shape KIND X Y W H COLOUR [SECOND]
//   sprite NUMBER KIND COLOUR [SECOND]   the shape over the built-in sprite's rectangle
//
// Kinds: fill, frame (an outline, filled with SECOND when given), ellipse (outlined in SECOND
// when given), ring, heart, halfheart (the right half in SECOND), diamond, tufts (grass
// blades), ripple (two rings), digits (0 to 9 in ten cells), bar (a lit top line in SECOND),
// letters (the letters image's characters, one 16 x 32 cell each in its order, the small
// letters in SECOND).
struct Shape {
    std::string kind;
    int x = 0, y = 0, width = 0, height = 0;
    Colour first, second;
    bool hasSecond = false;
};

struct SheetSource {
    int width = 0, height = 0;
    std::vector<Shape> shapes;
};

bool readSheet(const std::string& path, const std::string& text, SheetSource& sheet, std::string& error);

// The built-in sprites' row table as text, written beside the sprite sheet ("sprites.rows"): a
// comment line, then "NUMBER X Y WIDTH HEIGHT" for each of the 356 numbers.
std::string spriteRowsText();

// An animation source `<name>.anim` is the ".kani" text itself, checked before it is copied:
// the "GANI" first line, an ANI block closed by ANIEND, and SPRITE lines before it.
bool checkAnimation(const std::string& path, const std::string& text, std::string& error);

// The "KLEVNW01" text level: the first line, one BOARD line per row of layer 0, the records.
std::string levelFileText(const LevelSource& level);
// The level offline play starts in, which the scenario of actions is made from.
inline constexpr const char* demoStartLevel = "offlinetutorial_b-2.kelno";
// Where the online demo's game server puts the player, and the modification time it gives the
// level (a fixed time: the build's output does not change with the clock).
inline constexpr double demoStartX = 30.5;
inline constexpr double demoStartY = 40.0;
inline constexpr uint64_t demoLevelTime = 1765000000;
// What the online demo's game server tells the player of itself (packet 9) once it is logged in:
// its nickname and its hearts, all of them full.
inline constexpr const char* demoNickname = "Demo";
// The one player-list icon the online demo's game server names (packet 180), after the level.
inline constexpr const char* demoPlayerListIcon = "Online";
inline constexpr int demoHearts = 5;

// The scripted NPC that the online demo's game server puts in the level: a level NPC (ids 1 to
// 999 belong to the level the server names with packet 156) drawn with the sign image, at a
// position in tiles that packet 3 can carry (half tiles, 0 to 111.5).
inline constexpr int demoNpcId = 5;
inline constexpr const char* demoNpcImage = "sign.png";
inline constexpr double demoNpcX = 30;
inline constexpr double demoNpcY = 32;

// What the online demo's game server later does with the sign (after the second player's delay,
// when the sign's own move has ended): gives it a show-image (packet 166: the NPC's id, then a
// show-image record: index, the image as attribute 0, x and y in half tiles as attributes 1 and
// 2) beside it, and moves it back to where it began (packet 165: start x and y in half tiles, dx
// and dy in half tiles + 50, the time in twentieths of a second as a two-character number, the
// options: 8 tells its script when it arrives).
inline constexpr int demoSignShowImgIndex = 1;
inline constexpr const char* demoSignShowImgImage = "bow.png";
inline constexpr double demoSignShowImgX = 33;
inline constexpr double demoSignShowImgY = 32.5;
inline constexpr double demoSignMovedX = 31;
inline constexpr double demoSignMoveBackSeconds = 0.5;
inline constexpr int demoSignMoveOptions = 8;

// A second player in the online demo: a while after the level, the game server brings it into
// the level beside the player (packet 8: its id, then its records), walks it a few steps to the
// right, and it says hello to everybody (packet 13) and sends the player a private message
// (packet 37).
inline constexpr int demoFriendId = 7;
inline constexpr const char* demoFriendNick = "Ann";
inline constexpr const char* demoFriendAccount = "ann";
inline constexpr int demoFriendHead = 26;
inline constexpr double demoFriendX = 34;
inline constexpr double demoFriendY = 40;
inline constexpr int demoFriendSteps = 8;
inline constexpr double demoFriendDelay = 1.5;
inline constexpr double demoFriendStepSeconds = 0.2;
inline constexpr const char* demoFriendToall = "Hello, everybody!";
// The message ends in a smiley code of the game server's smiley table (below).
inline constexpr const char* demoFriendMessage = "Welcome to the demo! :)";

// A second sign NPC, whose image is not in the data folder: the game server sends it right after
// the NPC, unasked (a client that has it from an earlier run asks for nothing), as a file in
// chunks: its start (68), its size (84), the chunks (102: the time, the name's length + 32, the
// name, the bytes) and its end (69). The image is drawn from served/demo_banner.sheet among the
// sources.
inline constexpr int demoBannerNpcId = 6;
inline constexpr const char* demoBannerImage = "demo_banner.png";
inline constexpr double demoBannerX = 34;
inline constexpr double demoBannerY = 32;
inline constexpr int demoBannerChunks = 2;

// The game server's smiley table, "code,image" a line: the message window shows each code of a
// private message as its image. The server sends the table and the image before the second
// player writes, unasked: a client reads the table once, at the first message, and a copy that
// arrives after it asked would be read only by the next run. The image is drawn from
// demoSmileySheet (the picture-sheet form of the sources, readSheet).
inline constexpr const char* demoSmileyTable = "smiliesdef.txt";
inline constexpr const char* demoSmileyCode = ":)";
inline constexpr const char* demoSmileyImage = "smiley_smile.png";
inline constexpr const char* demoSmileySheet =
    "size 16 16\n"
    "shape ellipse 0 0 16 16 #f2c12e\n"
    "shape fill 5 4 2 3 #3b2a12\n"
    "shape fill 9 4 2 3 #3b2a12\n"
    "shape fill 3 9 1 2 #3b2a12\n"
    "shape fill 12 9 1 2 #3b2a12\n"
    "shape fill 4 11 8 1 #3b2a12\n"
    "shape fill 5 12 6 1 #3b2a12\n";

// The base package of the online demo: its manifest lists one file, the banner's image under
// another name, in a folder of its own below the user folder. The game server sends both right
// after the level, as the answer to the client's request for the manifest at the connect.
inline constexpr const char* demoPackageManifest = "basepackage.kupd";
inline constexpr const char* demoPackageFolder = "images/";
inline constexpr const char* demoPackageFile = "demo_package.png";

// The weapon the online demo's game server gives for private messages (its script is
// PMWindow.kasm among the sources): hidden from the weapon selection by its "-", it shows what
// another player writes in a message window with a reply input and a "Send" button.
inline constexpr const char* demoPMWindowWeapon = "-PMWindow";

// The weapon a game server gives, its image (an attribute of the online demo's packet 33) and the
// key its code is cached under: two five-character numbers, as the code packets carry them.
inline constexpr const char* demoWeaponName = "Bow";
inline constexpr const char* demoWeaponImage = "bow.png";
inline constexpr const char* demoWeaponKeyText = "abcdefghij";
// The parameter of the client-side action the online demo's game server sends the weapon.
inline constexpr const char* demoClientSideText = "hello";
// The 8 bytes the key text stands for: each five characters as a number (groups of 7 bits, each
// + 32), least significant byte first.
void demoWeaponKey(uint8_t key[8]);

// The online demo as the loopback peer's scenario (testing/peer/PeerScenario.h): a "login"
// listener that answers the login (packets 25 and 190) and sends the client on to the "game"
// listener (packet 178 with its port), which sends the player's attributes (9), the warp to the
// level (14), then the level as a game server does: its name (6), its board as a raw board (101,
// 4096 codes of two bytes, low byte first), each LINK record (1) and its modification time (39),
// the player-list icons (180) and the base package (two whole files, 102: the manifest and its
// file, bannerPng's bytes).
// Then the level's NPC: the level as the packet level (156), the NPC's attributes (3: its id,
// then the records image, x and y) and its compiled script (131: the id, then npcScript's bytes,
// each written as an escape, so any byte passes), the banner NPC (3) and right after it the
// banner's image bannerPng. With weaponCode, the weapon below and its code
// come between the level's time and its NPC (33 with the image, and 140); with pmWindowCode,
// after them, the message window's weapon demoPMWindowWeapon (33 without an image, and 140).
// With smileyPng, the smiley table and its image (each a file: 68, 84, one chunk 102, 69) come
// right after the banner's image. Then, after a pause, the second player above.
//
// With a map the level is a member of, the game server sends the kmap as a file right after the
// level (68, 84, one chunk 102, 69), then the map's other members the client asks for as their
// neighbour: each one's name (6), board (101) and time (39); then it names the start level again
// (6).
struct ScenarioMap {
    const MapSource* map = nullptr;
    std::vector<const LevelSource*> neighbours;
};
std::string peerScenarioText(const LevelSource& level, const std::string& npcScript,
                             const std::string& bannerPng, const std::string& weaponCode = std::string(),
                             const ScenarioMap& map = ScenarioMap(),
                             const std::string& pmWindowCode = std::string(),
                             const std::string& smileyPng = std::string());

// Weapons from a game server, twice: "login" sends the client to "game", which gives the player
// the weapon (33: its name and image) and its code (140: header length, the header "weapon,
// name, length, key", the code) and, once the client has handled them, sends it on to "game2"
// under the same server name (178). That one first lets the client send what it sends by itself
// (freshness checks come when the client will). Each wait of both servers ends at the client's
// request (161) for a class it has no copy of and was told is current (197 of kind "class").
// Then "game2" gives the weapon again with its image, says its cached copy is current (197: the
// header with the CRC-32 of the copy's stored bytes) and names one more such class in the same
// frame, whose request must be the client's next packet: no weapon request (packet 158) came
// first. The client starts the weapon from its cache.
std::string weaponsScenarioText(const std::string& weaponCode, uint32_t storedCrc);

// The scenario "actions.peer": the start level sent as the online demo sends it (no NPCs, no
// other players), then the game server waits for a push: the player, walking up from the start,
// meets the stone block above it and pushes it; the server expects the trigger action "pushed"
// and right after it the board change. Empty, with the problem in `error`, when the level has no
// block in the start's path.
std::string actionsScenarioText(const LevelSource& level, std::string& error);

}  // namespace kdemo
