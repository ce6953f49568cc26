/*
 * Turns the demo's text descriptions into checked structures and writes the level file and the
 * peer scenarios from them. The readers split a text into lines, skip blank and comment lines, and
 * stop at the first problem with a message of the form path:line: problem. The tile legend has to
 * be read before a level, since board symbols are turned into tile codes there, and the writers
 * then count on a full board of 64 x 64 codes stored row by row. The scenario writers build packet
 * data as raw bytes, mostly characters offset by 32, and escape them into text steps. The order of
 * those steps is the order in which the peer plays them, so moving an append changes what the
 * client sees.
 */
#include "tools/kdemo/DemoSources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "base/TString.h"
#include "base/TStringList.h"
#include "player/BuiltInSprites.h"

namespace kdemo {

namespace {

// The alphabet of the BOARD lines: a tile code c is written as the characters c / 64 and c % 64.
constexpr char boardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Blank lines are kept, so an index into the result plus one is the line number in the source,
// which fail relies on. A final newline adds no extra line: "a\n\nb\n" gives "a", "" and "b". An
// empty text gives no lines at all.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Drops the carriage return of a CRLF file. Without this, exact comparisons such as the
        // one with "end" and the test for 64 symbols in a board row would fail on such files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Runs of white space count as one separator and there is no quoting, so a value with a space in
// it becomes two words. A blank line gives an empty list; callers have to rule that out, by
// isComment or a test of their own, before they look at the first word.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

// Blank lines count as comments too, so a line that passes this test has at least one word. The
// test for an empty list comes first because a line without words has no first character to look
// up. As '#' opens a comment, it cannot be declared as a symbol in the tile legend.
bool isComment(const std::string& line) {
    const std::vector<std::string> parts = words(line);
    return parts.empty() || line[line.find_first_not_of(" \t")] == '#';
}

// A whole decimal number within [low, high].
bool parseInt(const std::string& text, int low, int high, int& value) {
    // strtol would read an empty text as 0 with nothing left over, so it has to be refused here.
    if (text.empty()) return false;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // Leftover characters refuse "12x", and a text without digits leaves the end pointer at its
    // first character, so it is refused as well. The range is checked on the long, before
    // narrowing. On failure the caller's value keeps what it had.
    if (*end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Takes the index of the line from 0 and reports it from 1. Passing the number of lines, as the
// checks after a reading loop do, names the line just past the end of the text. The result is
// false in every case, so that a reader can report and leave in one return statement.
bool fail(std::string& error, const std::string& path, size_t line, const std::string& problem) {
    error = path + ":" + std::to_string(line + 1) + ": " + problem;
    return false;
}

// Doubles backslashes, because a single one starts an escape such as \x21 in a scenario. Other
// characters go through unchanged, so this suits names and messages; binary data goes through
// escapedScenarioBytes instead.
std::string escapeScenarioText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Accepts "#rrggbb" and "#rrggbbaa" in either letter case. The colour is written after the last
// digit has been read, so a refused text leaves it untouched.
bool parseColour(const std::string& text, Colour& colour) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Seven characters give 3 parts and nine give 4. With 3, the fourth part keeps its preset 255,
    // so a colour without alpha is opaque.
    const size_t count = (text.size() - 1) / 2;
    uint8_t parts[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < count; ++i) {
        int value = 0;
        for (int j = 0; j < 2; ++j) {
            const char c = text[1 + 2 * i + size_t(j)];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            // Two digits make one part, high digit first: "1f" gives 1, then 1 * 16 + 15 = 31.
            value = value * 16 + digit;
        }
        parts[i] = static_cast<uint8_t>(value);
    }
    colour = {parts[0], parts[1], parts[2], parts[3]};
    return true;
}

// Adds to the legend it is given without clearing it, so symbols and tiles already there count as
// given twice. When it returns false, the lines before the faulty one have already been stored; a
// caller should not use the legend then.
bool readTileLegend(const std::string& path, const std::string& text, TileLegend& legend,
                    std::string& error) {
    static const char* const patterns[] = {"plain", "speckle", "flowers", "bricks",
                                           "waves", "planks",  "tree",    "seat"};
    static const char* const quarteredPatterns[] = {"bush", "stump", "block"};
    const std::vector<std::string> lines = splitLines(text);
    bool unusedSeen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isComment(lines[i])) continue;
        const std::vector<std::string> parts = words(lines[i]);
        if (parts[0] == "unused") {
            // A later "unused" line replaces the colours of an earlier one.
            if (parts.size() != 3 || !parseColour(parts[1], legend.unusedFirst) ||
                !parseColour(parts[2], legend.unusedSecond))
                return fail(error, path, i, "expected: unused COLOUR COLOUR");
            unusedSeen = true;
            continue;
        }
        TileKind kind;
        if (parts.size() < 4 || parts.size() > 5 || parts[0].size() != 1)
            return fail(error, path, i, "expected: SYMBOL TILE PATTERN COLOUR [COLOUR]");
        kind.symbol = parts[0][0];
        if (legend.kinds.count(kind.symbol))
            return fail(error, path, i, "symbol " + parts[0] + " given twice");
        if (!parseInt(parts[1], 0, tileCodes - 1, kind.tile))
            return fail(error, path, i, "tile code must be 0 to 4095: " + parts[1]);
        // The kinds are keyed by symbol, so a second symbol for the same tile code has to be
        // searched for. Refusing it leaves each tile code with one look.
        for (const auto& [symbol, other] : legend.kinds) {
            if (other.tile == kind.tile) return fail(error, path, i, "tile " + parts[1] + " given twice");
        }
        kind.pattern = parts[2];
        // A motif of 2 x 2 tiles is given a tile at a time: "bush/nw" is its top-left quarter.
        const size_t slash = kind.pattern.find('/');
        if (slash != std::string::npos) {
            static const char* const quarters[] = {"nw", "ne", "sw", "se"};
            const std::string quarter = kind.pattern.substr(slash + 1);
            kind.pattern.resize(slash);
            // The index of the matching name is kept: "bush/se" gives 3, where 1 stands for the
            // right half and 2 for the lower half. If no name matches, the quarter stays as
            // TileKind set it up, and the test below counts on that being negative.
            for (int q = 0; q < 4; ++q) kind.quarter = quarter == quarters[q] ? q : kind.quarter;
            if (kind.quarter < 0)
                return fail(error, path, i, "unknown quarter " + quarter + " (nw, ne, sw, se)");
        }
        bool known = false;
        for (const char* pattern : patterns) known = known || kind.pattern == pattern;
        bool fourTiles = false;
        for (const char* pattern : quarteredPatterns) fourTiles = fourTiles || kind.pattern == pattern;
        if (!known && !fourTiles) return fail(error, path, i, "unknown pattern " + kind.pattern);
        // The two sides differ in both wrong cases: "bush" alone is a four-tile pattern without a
        // quarter, and "plain/nw" is a one-tile pattern with one. The message is chosen by which
        // of the two it was.
        if (fourTiles != (kind.quarter >= 0))
            return fail(error, path, i,
                        fourTiles
                            ? kind.pattern + " needs a quarter: " + kind.pattern + "/nw, /ne, /sw or /se"
                            : kind.pattern + " is one tile and has no quarters");
        if (!parseColour(parts[3], kind.first)) return fail(error, path, i, "not a colour: " + parts[3]);
        // With one colour on the line the second equals the first, so a pattern can use both
        // without asking how many were given.
        kind.second = kind.first;
        if (parts.size() == 5 && !parseColour(parts[4], kind.second))
            return fail(error, path, i, "not a colour: " + parts[4]);
        legend.kinds[kind.symbol] = kind;
    }
    if (!unusedSeen) return fail(error, path, lines.size(), "no \"unused\" line");
    return true;
}

// Reads optional comments, the line "board", 64 rows, the line "end" and then the level's records.
// Both marker lines have to match exactly, without blanks around them. The level's old tiles and
// records are cleared once "board" is found, so a failure further on leaves it partly filled.
bool readLevelSource(const std::string& path, const std::string& text, const TileLegend& legend,
                     const std::string& name, LevelSource& level, std::string& error) {
    const std::vector<std::string> lines = splitLines(text);
    size_t i = 0;
    while (i < lines.size() && isComment(lines[i])) ++i;
    if (i >= lines.size() || lines[i] != "board") return fail(error, path, i, "expected the line \"board\"");
    level.name = name;
    level.tiles.clear();
    level.records.clear();
    for (int row = 0; row < boardSide; ++row) {
        // The rows follow the "board" line directly and are not tested for comments: with "board"
        // at index 4, row 0 is at index 5. A blank line among them is reported as a row of the
        // wrong length.
        const size_t at = i + 1 + size_t(row);
        // An early "end" is caught before the length test, so the message tells how many rows
        // there were instead of calling "end" a short row.
        if (at >= lines.size() || lines[at] == "end")
            return fail(error, path, at, "the board has " + std::to_string(row) + " rows, not 64");
        const std::string& symbols = lines[at];
        if (symbols.size() != size_t(boardSide))
            return fail(error, path, at,
                        "a board row has 64 symbols, this one " + std::to_string(symbols.size()));
        for (char symbol : symbols) {
            auto found = legend.kinds.find(symbol);
            if (found == legend.kinds.end())
                return fail(error, path, at,
                            std::string("symbol '") + symbol + "' is not in the tile legend");
            // Appending row by row puts the tile at (x, y) at index y * 64 + x, which
            // levelFileText, boardBytes and actionsScenarioText all depend on.
            level.tiles.push_back(found->second.tile);
        }
    }
    i += 1 + size_t(boardSide);
    if (i >= lines.size() || lines[i] != "end")
        return fail(error, path, i, "expected the line \"end\" after 64 rows");
    // The first increment steps over "end". Records are kept as written, apart from comments and
    // blank lines; their contents are not checked here.
    for (++i; i < lines.size(); ++i) {
        if (isComment(lines[i])) continue;
        level.records.push_back(lines[i]);
    }
    return true;
}

// Reads the map for two uses: the member names, size and map name for placing levels, and the text
// that mapSteps sends as the map file. The map is reset first, so nothing of an earlier one
// remains.
bool readMapSource(const std::string& path, const std::string& text, const std::string& name, MapSource& map,
                   std::string& error) {
    const std::vector<std::string> lines = splitLines(text);
    map = MapSource();
    map.name = name;
    bool first = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isComment(lines[i])) continue;
        // Lines are copied before they are interpreted, so those this reader does not know still
        // reach the map file. The copy has no comments and uses plain newlines, and its length is
        // the file size that is sent later.
        map.text += lines[i] + "\n";
        if (first) {
            if (lines[i] != "KLMAP001") return fail(error, path, i, "expected the line \"KLMAP001\"");
            first = false;
            continue;
        }
        const std::vector<std::string> parts = words(lines[i]);
        if ((parts[0] == "WIDTH" || parts[0] == "HEIGHT") && parts.size() == 2) {
            // These limits keep the generated names in shape: 25 columns run from the letter a to
            // y, and 9 rows need a single digit.
            const int most = parts[0] == "WIDTH" ? 25 : 9;
            int& size = parts[0] == "WIDTH" ? map.width : map.height;
            char* end = nullptr;
            const long value = std::strtol(parts[1].c_str(), &end, 10);
            if (*end != '\0' || value < 1 || value > most)
                return fail(error, path, i, parts[0] + " must be 1 to " + std::to_string(most));
            size = static_cast<int>(value);
        } else if (parts[0] == "GENERATED" && parts.size() == 2) {
            // The size must be known here because the names are made at once. A size that no line
            // has set yet is 0, which the range test above does not let a line set.
            if (map.width == 0 || map.height == 0)
                return fail(error, path, i, "GENERATED before WIDTH and HEIGHT");
            const std::string& pattern = parts[1];
            const size_t dot = pattern.find('.');
            const std::string extension = dot == std::string::npos ? std::string() : pattern.substr(dot);
            // The underscore is looked for before the first dot, and what stands between the two
            // is replaced. With a size of 2 by 2, "world_x.nw" gives "world_a-1.nw",
            // "world_b-1.nw", "world_a-2.nw" and "world_b-2.nw". Without a dot the whole name is
            // searched and no extension is added.
            const size_t underscore = pattern.substr(0, dot).find('_');
            if (underscore == std::string::npos)
                return fail(error, path, i, "a GENERATED name needs a \"_\"");
            // A later GENERATED line replaces the list of an earlier one. The names go in row by
            // row, so a member's index is row * width + column; peerScenarioText takes column and
            // row back out of that index.
            map.members.clear();
            for (int row = 0; row < map.height; ++row) {
                for (int column = 0; column < map.width; ++column) {
                    map.members.push_back(pattern.substr(0, underscore) + "_" + char('a' + column) + "-" +
                                          std::to_string(row + 1) + extension);
                }
            }
        }
    }
    if (first) return fail(error, path, lines.size(), "expected the line \"KLMAP001\"");
    if (map.members.empty()) return fail(error, path, lines.size(), "the map names no levels (GENERATED)");
    return true;
}

// The lines may come in any order, and a repeated size, gradient or colour symbol replaces the
// earlier one, while pictures add up in the order given. The image is not cleared first. Whether
// the symbols in a picture's rows have a colour is not checked here.
bool readLaunchImage(const std::string& path, const std::string& text, LaunchImage& image,
                     std::string& error) {
    const std::vector<std::string> lines = splitLines(text);
    bool sized = false, graded = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isComment(lines[i])) continue;
        const std::vector<std::string> parts = words(lines[i]);
        if (parts[0] == "size") {
            if (parts.size() != 3 || !parseInt(parts[1], 1, 4096, image.width) ||
                !parseInt(parts[2], 1, 4096, image.height))
                return fail(error, path, i, "expected: size WIDTH HEIGHT (1 to 4096)");
            sized = true;
        } else if (parts[0] == "landscape") {
            if (parts.size() != 1) return fail(error, path, i, "expected: landscape");
            image.landscape = true;
        } else if (parts[0] == "gradient") {
            if (parts.size() != 3 || !parseColour(parts[1], image.top) ||
                !parseColour(parts[2], image.bottom))
                return fail(error, path, i, "expected: gradient COLOUR COLOUR");
            graded = true;
        } else if (parts[0] == "colour") {
            Colour colour;
            if (parts.size() != 3 || parts[1].size() != 1 || !parseColour(parts[2], colour))
                return fail(error, path, i, "expected: colour SYMBOL COLOUR");
            image.colours[parts[1][0]] = colour;
        } else if (parts[0] == "picture") {
            Picture picture;
            if (parts.size() != 4 || !parseInt(parts[1], -4096, 4096, picture.left) ||
                !parseInt(parts[2], -4096, 4096, picture.top) || !parseInt(parts[3], 1, 256, picture.scale))
                return fail(error, path, i, "expected: picture LEFT TOP SCALE");
            // The loop below moves i to the end of the text when "end" is missing, so the start is
            // kept to let the message point at the picture line.
            const size_t start = i;
            // Rows are taken as they stand, blank lines and lines starting with '#' included, as
            // both can be part of a drawing. It stops on "end", which the outer loop's own
            // increment then steps over.
            for (++i; i < lines.size() && lines[i] != "end"; ++i) picture.rows.push_back(lines[i]);
            if (i >= lines.size()) return fail(error, path, start, "picture without its \"end\" line");
            image.pictures.push_back(picture);
        } else {
            return fail(error, path, i, "unknown line " + parts[0]);
        }
    }
    if (!sized || !graded)
        return fail(error, path, lines.size(), "the description needs a size and a gradient");
    return true;
}

// Reads a sheet as a list of shapes in the order of the lines. The "cell" and "in" lines draw
// nothing themselves; they set the grid and the origins for the "shape" lines after them. Shapes
// are appended without clearing the sheet, and a failure leaves those already placed.
bool readSheet(const std::string& path, const std::string& text, SheetSource& sheet, std::string& error) {
    static const char* const kinds[] = {"fill",    "frame", "ellipse", "ring",   "heart", "halfheart",
                                        "diamond", "tufts", "ripple",  "digits", "bar",   "letters"};
    const std::vector<std::string> lines = splitLines(text);
    // Zero means that no grid has been given; the whole sheet then counts as a single cell at (0,
    // 0).
    int cellWidth = 0, cellHeight = 0;
    // The origins the shape lines are repeated at.
    std::vector<std::pair<int, int>> origins{{0, 0}};
    bool sized = false;
    // The kind at parts[kindAt], the colour (and the second one, ending the line) from colourAt.
    auto readShape = [&](const std::vector<std::string>& parts, size_t kindAt, size_t colourAt,
                         Shape& shape) {
        bool known = false;
        for (const char* kind : kinds) known = known || parts[kindAt] == kind;
        // The line ends with one colour or two. A "shape" line has its first colour at word 6 and
        // so needs 7 or 8 words; a "sprite" line has it at word 3 and needs 4 or 5.
        if (!known || parts.size() < colourAt + 1 || parts.size() > colourAt + 2) return false;
        shape.kind = parts[kindAt];
        if (!parseColour(parts[colourAt], shape.first)) return false;
        shape.hasSecond = parts.size() == colourAt + 2;
        return !shape.hasSecond || parseColour(parts[colourAt + 1], shape.second);
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isComment(lines[i])) continue;
        const std::vector<std::string> parts = words(lines[i]);
        if (parts[0] == "size") {
            if (parts.size() != 3 || !parseInt(parts[1], 1, 4096, sheet.width) ||
                !parseInt(parts[2], 1, 4096, sheet.height))
                return fail(error, path, i, "expected: size WIDTH HEIGHT (1 to 4096)");
            sized = true;
        } else if (!sized) {
            // The bounds of a cell and the check that a sprite fits both use the size, so nothing
            // may come before it.
            return fail(error, path, i, "the size line comes first");
        } else if (parts[0] == "cell") {
            // A new grid alone moves nothing: the origins in use stay until the next "in" line
            // works them out again.
            if (parts.size() != 3 || !parseInt(parts[1], 1, sheet.width, cellWidth) ||
                !parseInt(parts[2], 1, sheet.height, cellHeight))
                return fail(error, path, i, "expected: cell WIDTH HEIGHT (within the size)");
        } else if (parts[0] == "in") {
            // Whole cells count, so a strip narrower than a cell at the right or lower edge cannot
            // be addressed: a width of 100 with cells of 32 gives 3 columns.
            const int columns = cellWidth ? sheet.width / cellWidth : 1;
            const int rows = cellHeight ? sheet.height / cellHeight : 1;
            int column = 0, row = 0;
            if (parts.size() != 3 || (parts[1] != "*" && !parseInt(parts[1], 0, columns - 1, column)) ||
                (parts[2] != "*" && !parseInt(parts[2], 0, rows - 1, row)))
                return fail(error, path, i, "expected: in COLUMN ROW (cells of the grid, or *)");
            // An "in" line replaces the origins instead of adding to them. On a 64 x 32 sheet with
            // 16 x 16 cells, "in * 1" gives (0, 16), (16, 16), (32, 16) and (48, 16).
            origins.clear();
            for (int r = 0; r < rows; ++r) {
                // The word itself is compared because a "*" leaves the parsed number at 0, which
                // would otherwise select the first row alone. The column test below works the same
                // way.
                if (parts[2] != "*" && r != row) continue;
                for (int c = 0; c < columns; ++c) {
                    if (parts[1] != "*" && c != column) continue;
                    origins.emplace_back(c * cellWidth, r * cellHeight);
                }
            }
        } else if (parts[0] == "shape") {
            Shape shape;
            // The word count is tested first, as the later conditions index up to word 6.
            // Positions may be negative or beyond the cell, so a shape can reach over its cell's
            // edges.
            if (parts.size() < 7 || !parseInt(parts[2], -4096, 4096, shape.x) ||
                !parseInt(parts[3], -4096, 4096, shape.y) || !parseInt(parts[4], 1, 4096, shape.width) ||
                !parseInt(parts[5], 1, 4096, shape.height) || !readShape(parts, 1, 6, shape))
                return fail(error, path, i, "expected: shape KIND X Y W H COLOUR [SECOND]");
            // One copy is stored for each origin: a shape at x 2 and y 3 with the origin (16, 16)
            // lands at (18, 19).
            for (const auto& [left, top] : origins) {
                Shape placed = shape;
                placed.x += left;
                placed.y += top;
                sheet.shapes.push_back(placed);
            }
        } else if (parts[0] == "sprite") {
            Shape shape;
            int number = 0;
            if (parts.size() < 4 || !parseInt(parts[1], 0, kBuiltInSpriteCount - 1, number) ||
                !readShape(parts, 2, 3, shape))
                return fail(error, path, i, "expected: sprite NUMBER KIND COLOUR [SECOND]");
            // The built-in rectangle is already a position on the whole sheet, so the origins of
            // an "in" line are not added.
            const SpriteRect& rect = builtInSprite(number);
            shape.x = rect.x;
            shape.y = rect.y;
            shape.width = rect.width;
            shape.height = rect.height;
            if (shape.x + shape.width > sheet.width || shape.y + shape.height > sheet.height)
                return fail(error, path, i, "sprite " + parts[1] + " lies outside the sheet");
            sheet.shapes.push_back(shape);
        } else {
            return fail(error, path, i, "unknown line " + parts[0]);
        }
    }
    if (!sized) return fail(error, path, lines.size(), "the sheet needs a size");
    return true;
}

// Each line starts with the sprite's number, the same number a "sprite" line of a sheet takes.
std::string spriteRowsText() {
    std::string out = "# The built-in sprites of sprites.png: NUMBER X Y WIDTH HEIGHT (pixels).\n";
    for (int n = 0; n < kBuiltInSpriteCount; ++n) {
        const SpriteRect& r = builtInSprite(n);
        out += std::to_string(n) + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
               std::to_string(r.width) + " " + std::to_string(r.height) + "\n";
    }
    return out;
}

// Checks the outline of an animation and not its contents: a first line beginning with GANI, a
// SPRITE line before the first ANI, and an ANIEND after an ANI. The frames between them and the
// fields of the sprites are not looked at.
bool checkAnimation(const std::string& path, const std::string& text, std::string& error) {
    const std::vector<std::string> lines = splitLines(text);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for a prefix; whatever follows GANI on the line is accepted.
    if (lines.empty() || lines[0].rfind("GANI", 0) != 0)
        return fail(error, path, 0, "the first line is not GANI…");
    bool sprites = false, inAni = false, closed = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> parts = words(lines[i]);
        if (parts.empty()) continue;
        if (!inAni && parts[0] == "SPRITE") sprites = true;
        if (parts[0] == "ANI") {
            if (!sprites) return fail(error, path, i, "ANI before any SPRITE line");
            inAni = true;
        } else if (parts[0] == "ANIEND") {
            if (!inAni) return fail(error, path, i, "ANIEND without ANI");
            closed = true;
        }
    }
    if (!closed) return fail(error, path, lines.size(), "no ANI block closed by ANIEND");
    return true;
}

// Writes one BOARD line per row and then the records as they were read. The level needs all 4096
// tiles, each from 0 to 4095, because the codes index the alphabet directly; readLevelSource gives
// such a board when the legend came from readTileLegend.
std::string levelFileText(const LevelSource& level) {
    std::string text = "KLEVNW01\n";
    for (int y = 0; y < boardSide; ++y) {
        text += "BOARD 0 " + std::to_string(y) + " " + std::to_string(boardSide) + " 0 ";
        for (int x = 0; x < boardSide; ++x) {
            const int code = level.tiles[size_t(y * boardSide + x)];
            // Two characters carry 6 bits each, high part first: code 1764 is 27 * 64 + 36,
            // written "bk".
            text += boardAlphabet[code / 64];
            text += boardAlphabet[code % 64];
        }
        text += "\n";
    }
    for (const std::string& record : level.records) text += record + "\n";
    return text;
}

namespace {

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

namespace {

// Writes the low 8 bits as \x and two hex digits, so 33 becomes \x21. Callers add the offset of 32
// themselves where the packet wants it.
std::string escapedScenarioByte(int byte) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\\x";
    out += hex[(byte >> 4) & 15];
    out += hex[byte & 15];
    return out;
}

// Escapes printable bytes as well, so a newline, a blank or a backslash in the data cannot be
// taken for part of the scenario's own syntax.
std::string escapedScenarioBytes(const std::string& bytes) {
    std::string out;
    for (char byte : bytes) out += escapedScenarioByte(static_cast<unsigned char>(byte));
    return out;
}

// The bytes of a number of n characters: groups of 7 bits, most significant first, each + 32.
std::string numberBytes(uint64_t value, int characters) {
    std::string out;
    for (int i = characters - 1; i >= 0; --i) {
        // The first group is not masked, so it takes whatever bits lie above the others and must
        // stay at or below 223 to fit a byte with its 32. For 300 in two characters the groups are
        // 2 and 44, giving the bytes 34 and 76. Two characters reach up to 28671, and five hold
        // any 32-bit value.
        const uint64_t group = i == characters - 1 ? value >> (7 * i) : (value >> (7 * i)) & 127;
        out += static_cast<char>(group + 32);
    }
    return out;
}

// The length has to fit one character after adding 32, so the text may have at most 223 bytes.
// "abc" becomes "#abc", as 3 + 32 is the code of '#'.
std::string shortTextBytes(const std::string& value) {
    return static_cast<char>(value.size() + 32) + value;
}

// A header as the engine's token lists join it.
std::string joinedTokens(const std::vector<std::string>& entries) {
    // The length travels with the bytes in both directions, so the result does not depend on a
    // terminating zero.
    TStringList list;
    for (const std::string& entry : entries) list.add(TString(entry.data(), static_cast<int>(entry.size())));
    const TString text = list.joinTokens();
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// The code header's entries before the checksum: kind, name, code length, key.
std::vector<std::string> weaponHeader(const std::string& weaponCode,
                                      const std::string& name = demoWeaponName) {
    // The code length is written as decimal text, unlike the numbers of numberBytes.
    // weaponCodeLine sends these four entries as they are, while weaponsScenarioText appends the
    // checksum as a fifth, so the order here has to stay the same for both.
    return {"weapon", name, std::to_string(weaponCode.size()), demoWeaponKeyText};
}

// Packet 33 for the peer: the weapon's name, then, when withImage, the NPC record of its image
// (id 0).
std::string weaponAddLine(const std::string& peer, bool withImage, const std::string& name = demoWeaponName) {
    // The name needs its length character because an image record may follow it. Without the image
    // the packet ends after the name.
    std::string data = shortTextBytes(name);
    if (withImage) data += static_cast<char>(0 + 32) + shortTextBytes(demoWeaponImage);
    return "send " + peer + " 33 " + escapedScenarioBytes(data) + "\n";
}

// Packet 140: the header's length, the header, the code.
std::string weaponCodeLine(const std::string& peer, const std::string& weaponCode,
                           const std::string& name = demoWeaponName) {
    // The two-character length in front lets the reader tell where the header ends and the code
    // begins; the code then runs to the end of the packet.
    const std::string header = joinedTokens(weaponHeader(weaponCode, name));
    return "send " + peer + " 140 " +
           escapedScenarioBytes(numberBytes(header.size(), 2) + header + weaponCode) + "\n";
}

// Half tiles as a small number (one character + 32).
std::string halfTileByte(double tiles) {
    // A position of 30.5 gives 61 + 32 = 93. The cast cuts off anything finer than half a tile,
    // and the result fits one byte up to 111.5 tiles.
    return std::string(1, static_cast<char>(static_cast<int>(tiles * 2) + 32));
}

// Packet 101's data: the board's 4096 codes of two bytes, low byte first, row by row.
std::string boardBytes(const LevelSource& level) {
    std::string text;
    for (int code : level.tiles) {
        // Code 1764 is 0x6e4 and goes out as \xe4\x06. These bytes carry no offset of 32, unlike
        // most other numbers here.
        for (int byte : {code & 0xFF, (code >> 8) & 0xFF}) text += escapedScenarioByte(byte);
    }
    return text;
}

// A login server sending the client on to the game server `serverName` (both listening as
// "login" and "game"), which names the player (packet 9: nickname, full hearts, hearts in
// halves), puts it at the demo start of the level (14) and sends that level: its name (6), its
// board (101: 4096 codes of two bytes, low byte first, row by row), its links (1) and its time
// (39). The steps after the two listen lines.
std::string levelSteps(const LevelSource& level, const std::string& serverName) {
    // Shared by the online demo and the push scenario, which add their own steps after it. The
    // level's name goes out just before its board. The \p{game} in the address keeps its single
    // backslash on purpose and so must not pass through escapeScenarioText.
    std::string text =
        "send login 25 1\n"
        "send login 190\n"
        "send login 178 x," +
        serverName + ",127.0.0.1,\\p{game}\n";
    // Three records in a row, each an id and its value: 0 the nickname, 1 the full hearts, 2 the
    // hearts in halves. Three hearts would be sent as 3 + 32 and 6 + 32.
    const std::string attributes = std::string(1, static_cast<char>(0 + 32)) + shortTextBytes(demoNickname) +
                                   static_cast<char>(1 + 32) + static_cast<char>(demoHearts + 32) +
                                   static_cast<char>(2 + 32) + static_cast<char>(2 * demoHearts + 32);
    text += "send game 9 " + escapedScenarioBytes(attributes) + "\n";
    text += "send game 14 " + escapedScenarioBytes(halfTileByte(demoStartX) + halfTileByte(demoStartY)) +
            escapeScenarioText(level.name) + "\n";
    text += "send game 6 " + escapeScenarioText(level.name) + "\n";
    text += "send game 101 " + boardBytes(level) + "\n";
    for (const std::string& record : level.records) {
        const std::vector<std::string> parts = words(record);
        // Records of other kinds are left out here. The link is joined again from its words
        // without the leading LINK, so runs of blanks in the source shrink to one.
        if (parts.empty() || parts[0] != "LINK") continue;
        std::string link;
        for (size_t i = 1; i < parts.size(); ++i) link += (i > 1 ? " " : "") + parts[i];
        text += "send game 1 " + escapeScenarioText(link) + "\n";
    }
    text += "send game 39 " + escapedScenarioBytes(numberBytes(demoLevelTime, 5)) + "\n";
    return text;
}

// A file sent by the game server in `chunks` pieces: its start (68), its size (84), the chunks
// (102: the time, the name's length + 32, the name, the bytes) and its end (69).
std::string fileSteps(const std::string& name, const std::string& bytes, int chunks) {
    std::string text = "send game 68 " + escapeScenarioText(name) + "\n";
    text += "send game 84 " + escapedScenarioBytes(numberBytes(bytes.size(), 5)) + "\n";
    // Rounds up, so that the last chunk is the short one: 10 bytes in 3 chunks give 4, 4 and 2.
    // Fewer chunks than asked for can come out, as 4 bytes in 3 give 2 and 2. The number of chunks
    // must be above 0. An empty file sends no chunk, just its start, size and end.
    const size_t chunkSize = std::max<size_t>((bytes.size() + chunks - 1) / chunks, 1);
    for (size_t at = 0; at < bytes.size(); at += chunkSize) {
        text += "send game 102 " + escapedScenarioBytes(numberBytes(demoLevelTime, 5)) +
                escapedScenarioByte(static_cast<int>(name.size()) + 32) + escapeScenarioText(name) +
                escapedScenarioBytes(bytes.substr(at, chunkSize)) + "\n";
    }
    text += "send game 69 " + escapeScenarioText(name) + "\n";
    return text;
}

// The answer to the request for the base package's manifest that the client sends at every
// connect: the manifest and its one file, each as a whole file (102).
std::string packageSteps(const std::string& packageFile) {
    // The FILE line joins folder and name, while the file itself is sent below under its bare
    // name.
    const std::string manifest =
        std::string("KLPKG001\nNAME Demo\nVERSION 1\nFILE ") + demoPackageFolder + demoPackageFile + "\n";
    std::string text =
        "# The base package the client asks for at every connect (23 basepackage.kupd): its manifest\n"
        "# (one file, listed in the folder it goes to below the user folder) and that file, each sent\n"
        "# whole (102: the time, the name's length + 32, the name, the bytes).\n";
    // The manifest goes first and then the file it lists. Neither has the start, size and end
    // steps that fileSteps puts around its chunks.
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{demoPackageManifest, manifest},
                                      std::pair<std::string, std::string>{demoPackageFile, packageFile}}) {
        text += "send game 102 " + escapedScenarioBytes(numberBytes(demoLevelTime, 5)) +
                escapedScenarioByte(static_cast<int>(name.size()) + 32) + escapeScenarioText(name) +
                escapedScenarioBytes(bytes) + "\n";
    }
    return text;
}

// The kmap of the level's map right after the level, then the map's other members, which the
// client asks for as the player's neighbours once the map has put the level on it.
std::string mapSteps(const LevelSource& level, const ScenarioMap& scenarioMap) {
    // The map pointer is followed without a test, so the caller checks it first, as
    // peerScenarioText does. The neighbours are pointers too and must be valid for the length of
    // the call.
    const MapSource& map = *scenarioMap.map;
    std::string text =
        "# The level is on the map " + map.name +
        ": the game server sends the kmap as a file (start 68,\n"
        "# size 84, one chunk 102, end 69); the client reads it as it arrives and puts the level\n"
        "# on it. Then the neighbours the map gives the level, each as the level above: name (6),\n"
        "# board (101), time (39); then the level's name again (6).\n";
    text += fileSteps(map.name, map.text, 1);
    for (const LevelSource* neighbour : scenarioMap.neighbours) {
        text += "send game 6 " + escapeScenarioText(neighbour->name) + "\n";
        text += "send game 101 " + boardBytes(*neighbour) + "\n";
        text += "send game 39 " + escapedScenarioBytes(numberBytes(demoLevelTime, 5)) + "\n";
    }
    // Names the player's own level again, as the last name sent would otherwise be that of a
    // neighbour. The neighbours get no links, in contrast to the level itself.
    text += "send game 6 " + escapeScenarioText(level.name) + "\n";
    return text;
}

}  // namespace

// Builds the whole online scenario as one text, in playing order: login and level, package, map,
// weapons, NPCs, banner and smileys, then the second player. An empty weapon code, window code or
// smiley image leaves its part out, and so does a map without a source. The lines starting with
// '#' are notes inside the scenario and should be changed along with the steps they describe.
std::string peerScenarioText(const LevelSource& level, const std::string& npcScript,
                             const std::string& bannerPng, const std::string& weaponCode,
                             const ScenarioMap& map, const std::string& pmWindowCode,
                             const std::string& smileyPng) {
    const auto escapedByte = escapedScenarioByte;
    auto number = [](uint64_t value, int characters) {
        return escapedScenarioBytes(numberBytes(value, characters));
    };
    auto position = [](double tiles) { return escapedScenarioBytes(halfTileByte(tiles)); };

    std::string text =
        "# The online demo: a login server that sends the client on to a game server, and the game\n"
        "# server, which names the player " +
        std::string(demoNickname) + " with " + std::to_string(demoHearts) +
        " full hearts (packet 9: nickname, full hearts,\n"
        "# hearts in halves), puts the player at (" +
        oneDecimal(demoStartX) + ", " + oneDecimal(demoStartY) +
        ") of\n"
        "# " +
        level.name +
        " and sends that level: its name (packet 6), its board as a raw board\n"
        "# (packet 101: 4096 tile codes of two bytes, low byte first, row by row), its links (packet\n"
        "# 1) and its modification time (packet 39). Then the level's scripted NPC: the level named as\n"
        "# the packet level (packet 156), NPC " +
        std::to_string(demoNpcId) + " with the image " + demoNpcImage + " at (" + oneDecimal(demoNpcX) +
        ", " + oneDecimal(demoNpcY) +
        ")\n"
        "# (packet 3) and its compiled script (packet 131), which runs as the player enters. Written by\n"
        "# kdemo from the level's source; play it with kpeer (--stay keeps the game server up).\n"
        "listen login\n"
        "listen game\n" +
        levelSteps(level, "Demo");
    // The player-list icons: "Online" is icon 0, which marks every player on the minimap and
    // the map page (the image "plisticononline.png").
    text += "send game 180 " + std::string(demoPlayerListIcon) + "\n";
    // The banner image's bytes serve twice: here as the contents of the package's one file, and
    // further down as the banner's own image.
    text += packageSteps(bannerPng);
    if (map.map) text += mapSteps(level, map);
    if (!weaponCode.empty()) {
        text += std::string("# The weapon ") + demoWeaponName +
                " (packet 33, with its image) and its code (140), which the client caches.\n";
        // The weapon is announced before its code is sent, and the action for its script follows
        // both.
        text += weaponAddLine("game", true) + weaponCodeLine("game", weaponCode);
        text +=
            "# Then a client-side action for it (48: player 0, the server; no NPC; a place; \"clientside,\"\n"
            "# the weapon's name and the parameters), which waits for the weapon's code and then\n"
            "# reaches its script.\n";
        text += "send game 48 " + number(0, 2) + number(0, 3) + position(demoStartX) + position(demoStartY) +
                escapeScenarioText(std::string("clientside,") + demoWeaponName + "," + demoClientSideText) +
                "\n";
    }
    if (!pmWindowCode.empty()) {
        text += std::string("# The weapon ") + demoPMWindowWeapon +
                " (33, without an image) and its code (140): the\n"
                "# message window that shows the second player's private message below and\n"
                "# sends the player's reply (packet 28), which the game server reads like all the rest.\n";
        text += weaponAddLine("game", false, demoPMWindowWeapon) +
                weaponCodeLine("game", pmWindowCode, demoPMWindowWeapon);
    }

    // On a map the game server speaks of the map: its NPCs and players are the map's, each in
    // its level of the map (NPC records 41 and 42, player records 43 and 44: column and row),
    // with positions within that level.
    std::string placeName = level.name;
    // Without a map these stay empty and add nothing to the packets below, so one set of steps
    // serves both cases.
    std::string npcCell, playerCell, playerPresence;
    if (map.map) {
        // The level has to be among the map's members. Its index gives the cell: in a map 3 wide,
        // index 5 is column 2, row 1. If it were absent, the index would be the number of members
        // and the row one below the map.
        const auto at = std::find(map.map->members.begin(), map.map->members.end(), level.name);
        const int index = static_cast<int>(at - map.map->members.begin());
        const int column = index % map.map->width, row = index / map.map->width;
        placeName = map.map->name;
        npcCell =
            escapedByte(41 + 32) + escapedByte(column + 32) + escapedByte(42 + 32) + escapedByte(row + 32);
        // Then record 50: the player is in the local player's view, which on a map lists it.
        playerCell =
            escapedByte(43 + 32) + escapedByte(column + 32) + escapedByte(44 + 32) + escapedByte(row + 32);
        playerPresence = escapedByte(50 + 32) + escapedByte(1 + 32);
    }

    // Packet 3's records: image (id 0, a length character and the name), x (id 2) and y (id 3)
    // in half tiles.
    const std::string npcId = number(demoNpcId, 3);
    const std::string image = demoNpcImage;
    // Names the place the NPCs belong to before they are sent: the map's name when there is a map,
    // otherwise the level's.
    text += "send game 156 " + escapeScenarioText(placeName) + "\n";
    text += "send game 3 " + npcId + escapedByte(0 + 32) + escapedByte(static_cast<int>(image.size()) + 32) +
            escapeScenarioText(image) + escapedByte(2 + 32) + position(demoNpcX) + escapedByte(3 + 32) +
            position(demoNpcY) + npcCell + "\n";
    text += "send game 131 " + npcId;
    // The compiled script is binary, so it is escaped byte by byte; the packet has nothing after
    // it and so carries no length.
    for (char byte : npcScript) text += escapedByte(static_cast<unsigned char>(byte));
    text += "\n";
    const std::string banner = demoBannerImage;
    text += "# The banner NPC " + std::to_string(demoBannerNpcId) + " with the image " + banner + " at (" +
            oneDecimal(demoBannerX) + ", " + oneDecimal(demoBannerY) +
            "), which the data folder does not hold.\n";
    text += "send game 3 " + number(demoBannerNpcId, 3) + escapedByte(0 + 32) +
            escapedByte(static_cast<int>(banner.size()) + 32) + escapeScenarioText(banner) +
            escapedByte(2 + 32) + position(demoBannerX) + escapedByte(3 + 32) + position(demoBannerY) +
            npcCell + "\n";

    // The banner's image right after its NPC, unasked: a client that kept it from an earlier run
    // takes it from its cache and asks for nothing, so a step waiting for its request would stop
    // the scenario there on every run but the first.
    text += "# The game server sends the banner's image right after its NPC, in " +
            std::to_string(demoBannerChunks) +
            " chunks, whether or not the\n"
            "# client has it from an earlier run: the start (68), the size (84), the chunks (102: time,\n"
            "# name, bytes), the end (69).\n";
    text += fileSteps(banner, bannerPng, demoBannerChunks);
    if (!smileyPng.empty()) {
        text += std::string("# The smiley table ") + demoSmileyTable + " and its image " + demoSmileyImage +
                ", unasked, before anybody\n# writes: the client reads the table at the first message.\n";
        // The table is a single line, the smiley's code and the image's name with a comma between
        // them, so neither may contain a comma of its own. It is sent ahead of the image it names.
        text += fileSteps(demoSmileyTable, std::string(demoSmileyCode) + "," + demoSmileyImage + "\n", 1);
        text += fileSteps(demoSmileyImage, smileyPng, 1);
    }

    // The second player's records: an id character, then the value; texts with a length
    // character; x and y in half tiles; the sprite code 3 faces right.
    auto record = [&escapedByte](int id) { return escapedByte(id + 32); };
    auto shortText = [&escapedByte](const std::string& value) {
        return escapedByte(static_cast<int>(value.size()) + 32) + escapeScenarioText(value);
    };
    const std::string friendId = number(demoFriendId, 2);
    text +=
        "# A second player comes into the level, walks, says hello to everybody and writes to the\n"
        "# player.\n";
    // The sign's image and the second player come after this pause, counted on the game server's
    // side; the steps above go out without a wait.
    text += "wait game " + oneDecimal(demoFriendDelay) + "\n";
    // The sign's show-image from the server and its move back (DemoSources.h).
    text +=
        "# The game server gives the sign a show-image, " + std::string(demoSignShowImgImage) + " at (" +
        oneDecimal(demoSignShowImgX) + ", " + oneDecimal(demoSignShowImgY) +
        ")\n# (packet 166: the NPC's id, then a show-image record: index + 42, attribute 0 the image, 1\n"
        "# and 2 x and y in half tiles), and moves it back from x " +
        oneDecimal(demoSignMovedX) + " to " + oneDecimal(demoNpcX) +
        " (packet 165: start x and y, dx and dy\n# + 50, in half tiles; the time in twentieths of a second; "
        "the options, 8: the sign's script\n# hears when it arrives).\n";
    text += "send game 166 " + npcId + escapedByte(demoSignShowImgIndex + 42) + record(0) +
            shortText(demoSignShowImgImage) + record(1) + position(demoSignShowImgX) + record(2) +
            position(demoSignShowImgY) + "\n";
    // The offset of 50 lets a move to the left or up be sent as a positive number. A move of 2
    // tiles to the left gives (-2 + 50) * 2 + 32 = 128, and no vertical move gives 132. One byte
    // holds moves from -50 to 61.5 tiles. A time of 1.5 seconds would be sent as 30.
    text += "send game 165 " + npcId + position(demoSignMovedX) + position(demoNpcY) +
            escapedByte(static_cast<int>((demoNpcX - demoSignMovedX + 50) * 2) + 32) +
            escapedByte(50 * 2 + 32) + number(static_cast<uint64_t>(demoSignMoveBackSeconds * 20), 2) +
            escapedByte(demoSignMoveOptions + 32) + "\n";
    text += "send game 8 " + friendId + record(0) + shortText(demoFriendNick) + record(34) +
            shortText(demoFriendAccount) + record(11) + escapedByte(demoFriendHead + 32) + record(35) +
            shortText("body.png") + record(13);
    // The colours are five plain bytes after record id 13, with no length in front, so adding or
    // dropping one would shift the records that follow.
    for (int colour : {2, 4, 8, 10, 1}) text += escapedByte(colour + 32);
    text += playerCell + record(20) + shortText(placeName) + record(15) + position(demoFriendX) + record(16) +
            position(demoFriendY) + record(17) + escapedByte(3 + 32) + record(10) + shortText("idle") +
            playerPresence + "\n";
    // Each step sends a new position half a tile further right, worked out from the start and not
    // from the last step, so no error builds up. The last step switches from "walk" to "idle";
    // with 4 steps the player ends 2 tiles to the right.
    for (int step = 1; step <= demoFriendSteps; ++step) {
        text += "wait game " + oneDecimal(demoFriendStepSeconds) + "\n";
        text += "send game 8 " + friendId + record(10) + shortText(step < demoFriendSteps ? "walk" : "idle") +
                record(15) + position(demoFriendX + 0.5 * step) + "\n";
    }
    text += "send game 13 " + friendId + shortText(demoFriendToall) + "\n";
    // The private message runs to the end of the packet and has no length character, whereas the
    // message to everybody in the step before has one.
    text += "send game 37 " + friendId + escapeScenarioText(demoFriendMessage) + "\n";

    return text;
}

namespace {

// A five-character number of the code packets (groups of 7 bits, each + 32, the first group
// unmasked); the key keeps its low 32 bits.
uint32_t fiveCharacterNumber(const char* text) {
    // Undoes numberBytes for five characters. The groups make up 35 bits and the cast at the end
    // keeps the low 32. Five characters must be readable at the pointer, each with a code of 32 or
    // more.
    uint64_t value = 0;
    for (int i = 0; i < 5; ++i)
        value = (value << 7) + static_cast<uint64_t>(static_cast<unsigned char>(text[i]) - 32);
    return static_cast<uint32_t>(value);
}

}  // namespace

// Turns the ten characters of the key text, which the weapon headers carry as they are, into the 8
// key bytes. Characters 0 to 4 give the first half and 5 to 9 the second.
void demoWeaponKey(uint8_t key[8]) {
    for (int part = 0; part < 2; ++part) {
        const uint32_t value = fiveCharacterNumber(demoWeaponKeyText + 5 * part);
        // The low byte comes first, whatever the machine's own byte order: 0x01020304 is stored as
        // 04 03 02 01.
        for (int i = 0; i < 4; ++i) key[part * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Builds the scenario in which a weapon learned from one server is started from the cache on the
// next. The stored CRC has to match the copy the client wrote, and the code has to be the same
// one, as its length is part of the header announced as current.
std::string weaponsScenarioText(const std::string& weaponCode, uint32_t storedCrc) {
    std::vector<std::string> current = weaponHeader(weaponCode);
    // The checksum is the fifth entry; this longer header goes into the 197 step alone, while the
    // code packet builds its own with four.
    current.push_back(numberBytes(storedCrc, 5));
    // Starts with a blank and the packet number because it is put directly behind "send game" and
    // "send game2" below.
    const std::string attributes =
        " 9 " + escapedScenarioBytes(static_cast<char>(0 + 32) + shortTextBytes(demoNickname)) + "\n";
    // A class the client has no copy of, said to be current (197 of kind "class" with a
    // checksum): the client asks for its code (161: a modification time of 0, the name) while it
    // handles the packet, so the request marks that place in what the client sends.
    auto markerAnnouncement = [](const std::string& peer, const std::string& name) {
        // The length of 0 and the checksum of 1 do not describe any code; the entry just needs the
        // same five fields as a real announcement.
        return "send " + peer + " 197 " +
               escapedScenarioBytes(
                   joinedTokens({"class", name, "0", demoWeaponKeyText, numberBytes(1, 5)})) +
               "\n";
    };
    // The expected request without its leading word, so the caller writes "await " in front. The
    // bytes must match what the client sends: a time of 0 in five characters is five blanks, then
    // the class name to the end.
    auto markerRequest = [](const std::string& peer, const std::string& name) {
        return peer + " 161 " + escapedScenarioBytes(numberBytes(0, 5) + name) + "\n";
    };
    // Each marker has a name of its own, so an await cannot be met by the request for an earlier
    // one. "Wait0" holds the first server back until the weapon's code has been handled, before it
    // sends the client on. "Wait1", the half second and "Wait2" let the client's own traffic pass
    // first. "Next" follows the 197 for the weapon directly and so shows that it has been handled.
    return std::string(
               "# Weapons from a game server, written by kdemo. The game server gives the player the "
               "weapon ") +
           demoWeaponName +
           "\n"
           "# with its image (packet 33) and its code (140: header length, the header kind, name,\n"
           "# length, key, then the code), which the client caches under weblevels/weapons/<server>/.\n"
           "# Each wait below ends at the client's request (161) for a class it has no copy of, which\n"
           "# a 197 of kind \"class\" said was current: the client asks while it handles that packet.\n"
           "# Once the client has handled the weapon, the game server sends it on to a second game\n"
           "# server of the same name (178). That one waits until the client has sent what it sends by\n"
           "# itself (freshness checks come when the client will), gives the weapon again with its\n"
           "# image, says the cached copy is current (197: the header with the CRC-32 of the copy's\n"
           "# stored bytes) and, in the same frame, names one more such class, whose request the last\n"
           "# step waits for (the client's periodic show-image set may come between; a weapon request,\n"
           "# 158, must not: the tests look through what this peer received).\n"
           "# The client starts the weapon from its cache. Play it with kpeer.\n"
           "listen login\n"
           "listen game\n"
           "listen game2\n"
           "send login 25 1\n"
           "send login 190\n"
           "send login 178 x,Weapons,127.0.0.1,\\p{game}\n"
           "send game" +
           attributes + weaponAddLine("game", true) + weaponCodeLine("game", weaponCode) +
           markerAnnouncement("game", "Wait0") + "await " + markerRequest("game", "Wait0") +
           "send game 178 x,Weapons,127.0.0.1,\\p{game2}\n"
           "send game2" +
           attributes + markerAnnouncement("game2", "Wait1") + "await " + markerRequest("game2", "Wait1") +
           "wait game2 0.5\n" + markerAnnouncement("game2", "Wait2") + "await " +
           markerRequest("game2", "Wait2") + weaponAddLine("game2", true) + "send game2 197 " +
           escapedScenarioBytes(joinedTokens(current)) + "\n" + markerAnnouncement("game2", "Next") +
           "await " + markerRequest("game2", "Next");
}

// Works out in advance the bytes the client should send when it pushes the block, from the level's
// own tiles, so the scenario follows changes to the level. If there is no suitable block, it sets
// the error and returns an empty text, which is how the caller can tell. The error is left alone
// on success.
std::string actionsScenarioText(const LevelSource& level, std::string& error) {
    // The block the player walks into going up from the start: both of the walk's first probes
    // (x + 0.525 and x + 1.475) meet its columns, so the walk stops instead of sliding past.
    const int left = static_cast<int>(std::floor(demoStartX + 0.525));
    // The codes go down each column: index i lies at column i / 2 and row i % 2, so 1764 is above
    // 1780 on the left and 1765 above 1781 on the right. isBlock and the loop that places the
    // block both use this order.
    static const int block[4] = {1764, 1780, 1765, 1781};
    auto at = [&level](int x, int y) { return level.tiles[static_cast<size_t>(y * boardSide + x)]; };
    auto isBlock = [&](int x, int y) {
        for (int i = 0; i < 4; ++i) {
            if (at(x + i / 2, y + i % 2) != block[i]) return false;
        }
        return true;
    };
    int top = -1;
    // Looks upwards from two rows above the start and stops at the first match, so this is the
    // block the player reaches first when walking up.
    for (int y = static_cast<int>(demoStartY) - 2; y >= 1 && top < 0; --y) top = isBlock(left, y) ? y : -1;
    if (top < 0 || left < 1 || left + 2 >= boardSide) {
        // The area sent below spans the columns left - 1 to left + 2, so a block too near the left
        // or right edge is refused along with a missing one.
        error = level.name + ": no push block (1764, 1765 over 1780, 1781) at column " +
                std::to_string(left) + " above the start";
        return {};
    }
    // The player stops with its top probe (y + 1) on the block's lower edge; its push point is
    // (x + 1.5, y + 0.5).
    const double pushX = demoStartX + 1.5;
    // With the block at row 20 its lower edge is at 22, so the player stops at y 21 and pushes at
    // 21.5, which is top + 1.5.
    const double pushY = top + 1.5;
    // What the push sends: the 4 x 4 area from one tile left of and above the block's old place
    // (the new place's top row), row by row, each code as two characters of 7 bits + 32. The block's old
    // lower row takes the ground two rows up.
    std::vector<int> after(level.tiles);
    // Writes go to the copy while at() goes on reading the unchanged level, so the ground copied
    // below is not disturbed by tiles already replaced.
    auto set = [&after](int x, int y, int code) { after[static_cast<size_t>(y * boardSide + x)] = code; };
    for (int c = 0; c < 2; ++c) {
        for (int r = 0; r < 2; ++r) set(left + c, top + r, at(left + c, top + r - 2));
    }
    // The block has to be placed after the ground, because its new lower half overlaps its old
    // upper row. With the block at row 20, rows 20 and 21 first take rows 18 and 19, then the
    // block covers 19 and 20, and row 21 alone keeps copied ground.
    for (int i = 0; i < 4; ++i) set(left + i / 2, top - 1 + i % 2, block[i]);
    std::string area;
    // Sixteen codes of two characters make 32 bytes. Code 1764 is 13 * 128 + 100 and so gives the
    // bytes 45 and 132.
    for (int y = top - 1; y < top + 3; ++y) {
        for (int x = left - 1; x < left + 3; ++x)
            area += numberBytes(static_cast<uint64_t>(after[size_t(y * boardSide + x)]), 2);
    }
    const std::string boardChange = std::string(1, static_cast<char>(left - 1 + 32)) +
                                    static_cast<char>(top - 1 + 32) + static_cast<char>(4 + 32) +
                                    static_cast<char>(4 + 32) + area;
    // The push is awaited and the board change is then expected as the next thing to check, in the
    // order the client sends them. The three blanks in the awaited bytes are NPC number 0 in three
    // characters, followed by the push point in half tiles.
    return "# Pushing a block online, written by kdemo: the game server sends the player into " + level.name +
           "\n# (as the online demo does, without its NPCs and players) and waits while the player walks up\n"
           "# into the stone block at (" +
           std::to_string(left) + ", " + std::to_string(top) +
           ") and pushes it. The client tells the server of the push\n"
           "# (packet 38: no NPC, the push point (" +
           oneDecimal(pushX) + ", " + oneDecimal(pushY) +
           ") in half tiles, \"pushed,\" and the direction, 0 for\n"
           "# up), then, in the same step, of the board it changed (1: x, y, width and height, then the\n"
           "# 4 x 4 codes row by row, two characters each). Play it with kshot --peer and --keys up.\n"
           "listen login\n"
           "listen game\n" +
           levelSteps(level, "Actions") + "await game 38 " +
           escapedScenarioBytes(std::string(3, ' ') + halfTileByte(pushX) + halfTileByte(pushY)) +
           "pushed,0\n" + "expect game 1 " + escapedScenarioBytes(boardChange) + "\n";
}

}  // namespace kdemo
