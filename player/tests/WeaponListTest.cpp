// The weapon list page: the free-rectangle arithmetic, which entries a folder shows and in what
// order, the cells' sizes and places, the drawing (frame, cursor, arrows, clipped icons), presses
// and game actions, the Delete key's drop, the folder entries' short life, the letters image's
// cells and frame, and the selected weapon's image in the status bar.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "base/FileSystem.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "player/WeaponList.h"
#include "player/tests/HudTestSupport.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/TempDir.h"
#include "testing/graphics/GlesFixture.h"
#include "testing/script/TestUniverse.h"

// Everything below is local to this file (the tests build in unity batches).
namespace weapon_list_test {

namespace {

using hud_test_support::HudScene;
using hud_test_support::kViewX;
using hud_test_support::kViewY;

// The text is copied by its length, not up to a terminator, so a zero byte inside it would still
// count in comparisons. The std::string result also lets gtest print both sides when an
// expectation fails.
std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// Measured at run time with the default font of the client options, the font the drawn labels are
// checked to use further down. Expected cell widths therefore follow the font that is loaded
// instead of fixed pixel numbers.
int labelWidth(const char* text) {
    return getFontTextWidth(clientOptions().defaultFontName, clientOptions().defaultFontSize, TString(), text,
                            static_cast<int>(std::strlen(text)));
}

// The layout tests treat a height of 0 as a missing font, so a test that derives cell heights from
// this should assert that it is positive first.
int lineHeight() {
    return getFontTextHeight(clientOptions().defaultFontName, clientOptions().defaultFontSize, TString());
}

bool sameRect(const RectI& a, const RectI& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Rectangle lists are compared as text such as {10,0,90,10}{0,10,100,90}, so one comparison covers
// the count, the order and the numbers, and a failure prints both lists.
std::string show(const std::vector<RectI>& rects) {
    std::string out;
    for (const RectI& r : rects) {
        out += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height) + "}";
    }
    return out;
}

// The order of the pieces matters as much as their extent, because the layout takes the first free
// rectangle. Each cut rectangle is replaced at its own position by what is left above, left, right
// and below, with empty pieces left out.
TEST(WeaponListRects, SubtractingLeavesThePiecesWhereTheRectangleStood) {
    struct Row {
        const char* name;
        std::vector<RectI> before;
        RectI taken;
        std::vector<RectI> after;
    };
    // In the first row the hole spans y 30 to 35, so the piece above is 30 high, the side pieces
    // are 5 high and the piece below starts at 35 with height 65. The four areas 3000, 100, 350
    // and 6500 make 9950, the full 10000 less the hole's 50. In the last row x plus width of the
    // taken rectangle exceeds a 32-bit int; a wrapped right edge would lie left of the free
    // rectangle and the cut would be missed.
    const std::vector<Row> rows = {
        {"inside: above, left, right, below",
         {{0, 0, 100, 100}},
         {20, 30, 10, 5},
         {{0, 0, 100, 30}, {0, 30, 20, 5}, {30, 30, 70, 5}, {0, 35, 100, 65}}},
        {"over the top-left corner: right and below",
         {{0, 0, 100, 100}},
         {-5, -5, 15, 15},
         {{10, 0, 90, 10}, {0, 10, 100, 90}}},
        {"the whole rectangle: gone", {{10, 10, 5, 5}}, {0, 0, 100, 100}, {}},
        {"touching edges only: unchanged", {{0, 0, 10, 10}}, {10, 0, 5, 10}, {{0, 0, 10, 10}}},
        {"only the overlapped one is cut, in its place",
         {{0, 0, 10, 10}, {50, 0, 10, 10}, {100, 0, 10, 10}},
         {50, 5, 10, 10},
         {{0, 0, 10, 10}, {50, 0, 10, 5}, {100, 0, 10, 10}}},
        {"both cut", {{0, 0, 10, 10}, {0, 20, 10, 10}}, {5, 0, 10, 100}, {{0, 0, 5, 10}, {0, 20, 5, 10}}},
        {"near the integer limits nothing wraps",
         {{2147483000, 0, 600, 10}},
         {2147483100, 0, 2147483647, 10},
         {{2147483000, 0, 100, 10}}},
    };
    for (const Row& row : rows) {
        std::vector<RectI> list = row.before;
        // The cut changes the list in place, so it works on a copy and the row's own rectangles
        // stay as written.
        subtractRectFromFreeList(list, row.taken);
        EXPECT_EQ(show(list), show(row.after)) << row.name;
    }
    // The overlap runs from x 5 to 10 and from y 6 to 10, which gives 5 by 4. Rectangles that miss
    // each other give sides of 0 at the larger x and y, not a negative size, so a caller has to
    // look at width and height to know whether there is an overlap.
    EXPECT_TRUE(sameRect(intersectRects({0, 0, 10, 10}, {5, 6, 10, 10}), {5, 6, 5, 4}));
    EXPECT_TRUE(sameRect(intersectRects({0, 0, 10, 10}, {20, 20, 5, 5}), {20, 20, 0, 0}));
}

TEST(WeaponListRects, TheFirstFreeRectangleIsTheFreeListsFirst) {
    // Cuts of every kind over one free strip, as the layout makes them (cells widened up and
    // left by the new cell's size): the depth-first answer is the whole list's first rectangle.
    uint32_t seed = 12345;
    // A fixed seed makes each run test the same cases. The arithmetic is unsigned, so its overflow
    // wraps by definition, and the low 8 bits, which repeat quickly in such a generator, are
    // shifted away. The result lies in 0 to range - 1, so range must be positive.
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int round = 0; round < 300; ++round) {
        // The strip starts at (48, 112), the corner where the layout tests expect the first cell,
        // and is 1 to 400 wide.
        const RectI free{48, 112, 1 + next(400), 2048};
        std::vector<RectI> taken;
        const int cuts = next(40);
        // Positions run from -50 to 449 across and -50 to 2249 down, with sizes from 0 to 199 by 0
        // to 299. This brings in empty cuts, cuts hanging over each edge and cuts that miss the
        // strip. Braced initialisers are evaluated left to right, so the four random draws keep
        // their order on every compiler.
        for (int k = 0; k < cuts; ++k)
            taken.push_back({next(500) - 50, next(2300) - 50, next(200), next(300)});
        std::vector<RectI> list{free};
        for (const RectI& t : taken) subtractRectFromFreeList(list, t);
        // A value no free rectangle can have: if the search reported success without writing its
        // result, the comparison below would fail.
        RectI found{-7, -7, -7, -7};
        EXPECT_EQ(firstFreeRect(free, taken, found), !list.empty()) << round;
        // With nothing left free there is no rectangle to compare, and front() on an empty vector
        // is undefined; the return value alone is checked then.
        if (!list.empty()) {
            EXPECT_EQ(show({found}), show({list.front()})) << round;
        }
    }
}

// A local player in a script universe with an in-memory status, letters and icon images.
class WeaponPage : public HudScene {
protected:
    // The universe is opened before a test can add a weapon, since weapons are script objects, and
    // TearDown closes it again for the next test.
    void SetUp() override {
        universe_.open();
        images.add("letters.png", testing_support::MemoryBitmaps::solid(256, 256, 0xffffffffu));
        for (const auto& [name, size] : std::vector<std::pair<std::string, int>>{
                 {"icon20.png", 20}, {"icon64.png", 64}, {"icon600.png", 600}, {"wide.png", 200}}) {
            // The size in the table is the side of a square, except that 200 means 200 by 20. That
            // one wide, low image lets a test tell width and height apart.
            images.add(name, testing_support::MemoryBitmaps::solid(size == 200 ? 200 : size,
                                                                   size == 200 ? 20 : size, 0x336699ffu));
        }
        player.letters = "letters.png";
    }
    void TearDown() override { universe_.close(); }

    // The image is set straight on the weapon's field. The result is null when addWeapon returns
    // no TServerWeapon, and callers that use the pointer have to expect that.
    TServerWeapon* add(const char* name, const char* image = "") {
        auto* weapon = dynamic_cast<TServerWeapon*>(player.addWeapon(TString(name), TString()));
        if (weapon) weapon->image = image;
        return weapon;
    }
    // The shown entries as "name|label-less place": name and cell.
    std::vector<std::string> shownNames() {
        // The list stays in a local while its entries are read, because the folder entries among
        // them are made for one pass and do not belong to the player's weapons. For the same
        // reason the names are copied out and no pointers are returned.
        const WeaponList list = player.buildWeaponList();
        std::vector<std::string> out;
        for (const TServerWeapon* e : list.entries) out.push_back(bytes(e->name));
        return out;
    }
    // The labels come from a real draw, in the order in which the texts reach the panel. Earlier
    // calls are cleared first so that no older text is counted.
    std::vector<std::string> labels() {
        panel.calls.clear();
        player.drawWeaponList();
        std::vector<std::string> out;
        for (const PanelCall& c : texts()) out.push_back(bytes(c.text));
        return out;
    }
    // The result depends on the cursor, since the cursor decides which folder is listed: "tools"
    // has a cell at the top level but not inside the folder. A name that is not listed gives -1 in
    // all four fields, which matches no real cell. The numbers are copied out before the list goes
    // away.
    RectI cell(const char* name) {
        const WeaponList list = player.buildWeaponList();
        const TServerWeapon* e = list.find(TString(name));
        return e ? RectI{e->cellRect[0], e->cellRect[1], e->cellRect[2], e->cellRect[3]}
                 : RectI{-1, -1, -1, -1};
    }
    // Letters-image cells drawn, as (source x, source y, view x, view y).
    std::vector<std::vector<int>> letterCells() {
        // In a recorded image call, values 0 and 1 are the target position and values 4 and 5 the
        // source position. The view's offset is taken off the target, so tests can state places
        // relative to the view.
        std::vector<std::vector<int>> out;
        for (const PanelCall& c : drawnImages()) {
            if (c.name == "letters.png")
                out.push_back({int(c.values[4]), int(c.values[5]), int(c.values[0]) - kViewX,
                               int(c.values[1]) - kViewY});
        }
        return out;
    }

    testing_support::TestUniverse universe_;
};

// Folder names are told apart by case, so "axe" and "Axe" are two folders, yet "Axe" sorts ahead
// of "abc", which a plain byte comparison would not do. The part before the first slash names the
// folder, so "abc/" and "abc/def/x" share one entry. A name starting with a minus is not listed,
// even with the cursor on it.
TEST_F(WeaponPage, FoldersComeFirstDescendingThenBackThenTheWeaponsInTheirOrder) {
    add("Bow");
    add("tools/Lamp");
    add("Axe/Hit");
    add("-secret");
    add("abc/");
    add("abc/def/x");
    add("axe/Cut");
    struct Row {
        const char* cursor;
        std::vector<std::string> names;
        std::vector<std::string> labels;
    };
    // The cursor's text up to its first slash picks the folder, and a cursor without a slash shows
    // the top level. Inside a folder only that first part is cut from the labels, so "abc/def/x"
    // reads "def/x" under "abc". The "Back" entry bears the folder's name with the slash.
    const std::vector<Row> rows = {
        {"", {"tools", "axe", "Axe", "abc", "Bow"}, {"tools", "axe", "Axe", "abc", "Bow"}},
        {"Bow", {"tools", "axe", "Axe", "abc", "Bow"}, {"tools", "axe", "Axe", "abc", "Bow"}},
        {"tools/Lamp", {"tools/", "tools/Lamp"}, {"Back", "Lamp"}},
        // The weapon "abc/" is labelled "Back" like the folder's own "Back" entry.
        {"abc/", {"abc/", "abc/", "abc/def/x"}, {"Back", "Back", "def/x"}},
        {"-secret", {"tools", "axe", "Axe", "abc", "Bow"}, {"tools", "axe", "Axe", "abc", "Bow"}},
    };
    for (const Row& row : rows) {
        player.weaponListCursor = row.cursor;
        EXPECT_EQ(shownNames(), row.names) << row.cursor;
        EXPECT_EQ(labels(), row.labels) << row.cursor;
    }
}

TEST_F(WeaponPage, CellsAreSizedByIconAndLabelAndPackedFromTheFirstCorner) {
    const int line = lineHeight();
    ASSERT_GT(line, 0) << "the label font is missing";
    add("A", "icon20.png");
    add("Longer name", "icon64.png");
    add("tools/Lamp");
    add("W", "wide.png");
    add("Gone", "missing.png");
    // A folder's icon is 32 x 32; a missing image has none.
    struct Row {
        const char* name;
        int width, height;
    };
    // The width is the wider of label and icon plus 10; the height is the text line, the icon's
    // height and 15 more. The 200 by 20 image thus gives a cell 210 wide and 35 higher than the
    // line, while a missing image adds nothing in either direction.
    const std::vector<Row> rows = {
        {"tools", std::max(labelWidth("tools"), 32) + 10, line + 32 + 15},
        {"A", std::max(labelWidth("A"), 20) + 10, line + 20 + 15},
        {"Longer name", std::max(labelWidth("Longer name"), 64) + 10, line + 64 + 15},
        {"W", 200 + 10, line + 20 + 15},
        {"Gone", labelWidth("Gone") + 10, line + 15},
    };
    for (const Row& row : rows) {
        const RectI c = cell(row.name);
        EXPECT_EQ(c.width, row.width) << row.name;
        EXPECT_EQ(c.height, row.height) << row.name;
    }
    // Folders are listed first, so "tools" is laid out before the weapons added ahead of it and
    // takes the first corner.
    EXPECT_EQ(cell("tools").x, 48);
    EXPECT_EQ(cell("tools").y, 112);
    // Every other cell keeps clear of the ones placed before it.
    const WeaponList list = player.buildWeaponList();
    // Each pair is looked at once. Cells overlap only if the intersection is positive in both
    // directions, so cells that merely share an edge pass.
    for (size_t i = 0; i < list.entries.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const TServerWeapon* a = list.entries[i];
            const TServerWeapon* b = list.entries[j];
            EXPECT_FALSE(intersectRects({a->cellRect[0], a->cellRect[1], a->cellRect[2], a->cellRect[3]},
                                        {b->cellRect[0], b->cellRect[1], b->cellRect[2], b->cellRect[3]})
                                 .width > 0 &&
                         intersectRects({a->cellRect[0], a->cellRect[1], a->cellRect[2], a->cellRect[3]},
                                        {b->cellRect[0], b->cellRect[1], b->cellRect[2], b->cellRect[3]})
                                 .height > 0)
                << bytes(a->name) << " over " << bytes(b->name);
        }
    }

    // Too narrow a view: one column, each cell below the one before.
    player.viewWidth = 100;
    // No second cell fits beside the first here, so y, starting at 112 and growing by each cell's
    // height, is the exact top of the next one.
    const WeaponList column = player.buildWeaponList();
    int y = 112;
    for (const TServerWeapon* e : column.entries) {
        EXPECT_EQ(e->cellRect[0], 48) << bytes(e->name);
        EXPECT_EQ(e->cellRect[1], y) << bytes(e->name);
        y += e->cellRect[3];
    }
}

TEST_F(WeaponPage, ALayoutAfterAChangeIsTheSameAsAFreshOne) {
    // Each step changes what the next layout sees after one was made and remembered; the cells
    // must be those a player that never drew the page would get.
    auto cells = [&] {
        std::vector<std::vector<int>> out;
        const WeaponList list = player.buildWeaponList();
        for (const TServerWeapon* e : list.entries)
            out.push_back({e->cellRect[0], e->cellRect[1], e->cellRect[2], e->cellRect[3]});
        return out;
    };
    // The weapon is looked up by name at each use, because the steps add and delete weapons and a
    // pointer kept from before could be stale.
    auto weaponNamed = [&](const char* name) {
        return dynamic_cast<TServerWeapon*>(player.findWeapon(TString(name)));
    };
    // Even numbers get the 64-pixel icon and odd ones the 20-pixel icon, so a change to one cell
    // can shift many of those after it.
    for (int i = 0; i < 12; ++i) add(("W" + std::to_string(i)).c_str(), i % 2 ? "icon20.png" : "icon64.png");
    add("kit/A", "icon20.png");
    player.viewWidth = 300;
    // The steps add up: each starts from the state the previous one left, so "W3" stays deleted
    // and the view stays narrow while the folder opens and closes. The first step changes nothing
    // and checks that a repeated layout is stable.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"nothing", [] {}},
        {"a middle icon grows", [&] { weaponNamed("W5")->image = "wide.png"; }},
        {"the first icon goes", [&] { weaponNamed("W0")->image = ""; }},
        {"a weapon is added", [&] { add("W12", "icon64.png"); }},
        {"a weapon is deleted", [&] { player.deleteWeapon(TString("W3")); }},
        {"the view narrows", [&] { player.viewWidth = 200; }},
        {"a folder opens", [&] { player.weaponListCursor = "kit/A"; }},
        {"the folder closes", [&] { player.weaponListCursor = "W1"; }},
    };
    // The order is the point of this loop. The draw leaves a remembered layout, the change makes
    // it out of date, and the cells are read once on top of it and once after it was cleared.
    // Clearing any earlier would compare two fresh layouts and prove nothing.
    for (const auto& [what, change] : steps) {
        player.drawWeaponList();
        change();
        const auto remembered = cells();
        player.weaponListLayout.clear();
        EXPECT_EQ(remembered, cells()) << what;
    }
}

TEST_F(WeaponPage, PastTheFreeHeightEveryCellLandsOnTheFirstCorner) {
    player.viewWidth = 100;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) add(name, "icon600.png");
    const WeaponList list = player.buildWeaponList();
    ASSERT_EQ(list.entries.size(), 6u);
    // One column of cells more than 615 pixels high: corners are free down to 112 + 2048, then
    // none remains.
    int y = 112;
    // With a text line of 20, say, each cell is 635 high and the corners are 112, 747, 1382 and
    // 2017. The next would be 2652, past the end at 2160, so y goes back to 112 and the condition
    // below keeps it there for the remaining cells.
    for (const TServerWeapon* e : list.entries) {
        EXPECT_EQ(e->cellRect[0], 48) << bytes(e->name);
        EXPECT_EQ(e->cellRect[1], y) << bytes(e->name);
        // Once the column is full every further cell finds none.
        if (y != 112 || e == list.entries.front()) y += e->cellRect[3];
        if (y >= 112 + 2048) y = 112;
    }
    // The fifth cell is the first without a free corner: four cells of more than 615 pixels
    // already cover the 2048 available. Checking it by index makes sure the loop above did reach
    // that case.
    EXPECT_EQ(list.entries[4]->cellRect[1], 112);
}

TEST_F(WeaponPage, DrawsTheFrameTheCursorAndTheLabels) {
    add("Bow", "icon20.png");
    add("Axe", "icon20.png");
    // Clearing the selection first shows that the draw itself repairs it, which the check after
    // the draw relies on.
    player.selectWeapon(-1);
    player.weaponListCursor = "Axe";
    panel.calls.clear();
    player.drawWeaponList();
    // A negative selection with weapons becomes the first weapon.
    EXPECT_EQ(player.selectedWeapon, 0);

    // The frame: 28 x 14 cells at (16, 80), its corners at the right column 448 and bottom row 272.
    const std::vector<std::vector<int>> cells = letterCells();
    auto has = [&](std::vector<int> c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); };
    EXPECT_TRUE(has({0, 192, 16, 80}));
    EXPECT_TRUE(has({16, 192, 448, 80}));
    EXPECT_TRUE(has({32, 192, 16, 272}));
    EXPECT_TRUE(has({48, 192, 448, 272}));
    // Of 28 columns the two corners take one each, which leaves 26 top cells.
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const std::vector<int>& c) { return c[0] == 64; }),
              26);
    // The frame's 14 rows are 16 pixels each, 224 in all, but letter cells are 32 high. The
    // corners take 64, and the remaining 160 hold five side cells.
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const std::vector<int>& c) { return c[0] == 96; }),
              5);

    // The cursor's label is white, the others black; the cursor's cell is filled.
    for (const PanelCall& t : texts()) {
        const bool cursor = t.text == TString("Axe");
        EXPECT_EQ(t.values[4], cursor ? 1.0 : 0.0) << bytes(t.text);
        EXPECT_EQ(t.name, clientOptions().defaultFontName);
        EXPECT_EQ(t.values[0], clientOptions().defaultFontSize);
    }
    const RectI axe = cell("Axe");
    const std::vector<PanelCall> fills = panel.callsOf("drawRectangle");
    ASSERT_FALSE(fills.empty());
    // The frame's inside is filled with rectangles too, as this letters image is opaque, so the
    // last fill is the one taken for the cursor's cell.
    EXPECT_EQ(fills.back().values[0], kViewX + axe.x);
    EXPECT_EQ(fills.back().values[1], kViewY + axe.y);

    // Nothing without a status image.
    statusimage = TString();
    panel.calls.clear();
    player.drawWeaponList();
    EXPECT_TRUE(panel.calls.empty());
}

TEST_F(WeaponPage, EntriesOutsideTheAreaShowArrowsAndIconsAreCutAtItsEdges) {
    // Cells of 64-pixel icons in rows of about 107 pixels: the third row starts below the area's
    // bottom (256).
    const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    for (const char* name : names) add(name, "icon64.png");
    player.weaponListCursor = "a";
    panel.calls.clear();
    player.drawWeaponList();
    // The lambda reads whatever the panel holds at the time, so it must be called after the draw
    // it is meant to judge. The tests ask for more than 0 and not for an exact number, since how
    // many entries are hidden depends on the font.
    auto arrows = [&](int sx) {
        int n = 0;
        for (const std::vector<int>& c : letterCells()) n += c[0] == sx && c[1] == 128;
        return n;
    };
    const std::vector<std::vector<int>> down = letterCells();
    EXPECT_GT(arrows(224), 0);
    EXPECT_EQ(arrows(208), 0);
    for (const std::vector<int>& c : down) {
        if (c[0] == 224 && c[1] == 128) {
            // The arrow cell is 32 high, so at y 224 it ends exactly at the area's bottom, 256.
            EXPECT_EQ((std::vector<int>{c[2], c[3]}), (std::vector<int>{432, 224}));
        }
    }
    // No icon reaches past the area (y 162 to 306 on the screen).
    for (const PanelCall& c : drawnImages()) {
        if (c.name != "icon64.png") continue;
        // The area is 144 pixels high. With rows of 107 the second one starts at 219, so a
        // 64-pixel icon in it cannot end by 256 and has to be cut for these checks to hold.
        EXPECT_GE(c.values[1], kViewY + 112);
        EXPECT_LE(c.values[1] + c.values[3], kViewY + 256);
    }

    // The cursor on the last entry scrolls the list up: the first rows show the up arrow.
    player.weaponListCursor = "o";
    panel.calls.clear();
    player.drawWeaponList();
    EXPECT_GT(arrows(208), 0);
    for (const std::vector<int>& c : letterCells()) {
        if (c[0] == 208 && c[1] == 128) {
            EXPECT_EQ((std::vector<int>{c[2], c[3]}), (std::vector<int>{432, 112}));
        }
    }
    bool cutAtTop = false;
    for (const PanelCall& c : drawnImages()) {
        if (c.name != "icon64.png") continue;
        EXPECT_GE(c.values[1], kViewY + 112);
        EXPECT_LE(c.values[1] + c.values[3], kViewY + 256);
        // A cut icon starts at the area's top with its source moved down by as much.
        if (c.values[3] < 64 && c.values[1] == kViewY + 112) cutAtTop = c.values[5] == 64 - c.values[3];
    }
    EXPECT_TRUE(cutAtTop);
}

TEST_F(WeaponPage, APressMovesTheCursorAndSelectsOnlyAWeapon) {
    add("Bow");
    add("tools/Lamp");
    // Both cells are read at the top level. They stay valid for all rows because the loop empties
    // the cursor before each press, so no folder is open then.
    const RectI bow = cell("Bow");
    const RectI tools = cell("tools");
    struct Row {
        const char* name;
        int x, y;
        bool selected;
        const char* cursor;
    };
    // A cell covers its left and top edges but not x + width or y + height: one at x 48 with width
    // 42 is hit from 48 to 89. Neighbouring cells that touch therefore never both claim a press. A
    // miss leaves the cursor as it was.
    const std::vector<Row> rows = {
        {"a folder only takes the cursor", tools.x, tools.y, false, "tools"},
        {"the left and top edges hit", bow.x, bow.y, true, "Bow"},
        {"the right edge does not", bow.x + bow.width, bow.y + 1, false, ""},
        {"the bottom edge does not", bow.x + 1, bow.y + bow.height, false, ""},
        {"nothing there", 0, 0, false, ""},
    };
    for (const Row& row : rows) {
        player.weaponListCursor = TString();
        // Index 1 is "tools/Lamp" and "Bow" is index 0, so a press that selects the bow shows as a
        // change, and one that must not select leaves 1 in place.
        player.selectWeapon(1);
        EXPECT_EQ(player.clickWeaponList(kViewX + row.x, kViewY + row.y), row.selected) << row.name;
        EXPECT_EQ(bytes(player.weaponListCursor), row.cursor) << row.name;
        EXPECT_EQ(player.selectedWeapon, row.selected ? 0 : 1) << row.name;
    }
    // The session's entry is the same press.
    player.weaponListCursor = TString();
    EXPECT_TRUE(player.selectWeaponAt(kViewX + bow.x, kViewY + bow.y));
}

TEST_F(WeaponPage, GameActionsOpenAndLeaveFoldersAndCloseThePage) {
    add("Bow");
    add("tools/Lamp");
    add("abc/def/x");
    struct Step {
        int action;
        const char* cursor;
        bool open;
    };
    struct Row {
        const char* name;
        const char* start;
        std::vector<Step> steps;
    };
    // Action 4 follows the entry under the cursor, while 5 cuts the cursor at its last slash:
    // "abc/def/x" becomes "abc/def", which no entry bears. A cursor that matches nothing closes
    // the page at the next action, even for a direction, but an empty cursor leaves it open.
    const std::vector<Row> rows = {
        {"a folder opens on its Back entry, which leads back up",
         "tools",
         {{4, "tools/", true}, {4, "tools", true}}},
        {"attack leaves a folder", "tools/Lamp", {{5, "tools", true}}},
        {"attack from two slashes names nothing: the next action closes",
         "abc/def/x",
         {{5, "abc/def", true}, {0, "abc/def", false}}},
        {"item on a weapon closes", "Bow", {{4, "Bow", false}}},
        {"attack at the top closes", "Bow", {{5, "Bow", false}}},
        {"the other actions close", "Bow", {{6, "Bow", false}}},
        {"an empty cursor ignores every action", "", {{4, "", true}, {5, "", true}, {10, "", true}}},
        {"riding on is no page action", "Bow", {{-1, "Bow", true}}},
    };
    // An earlier row may have closed the page, so the state and the page are set again for each
    // one. Within a row the steps run on from each other's cursor.
    for (const Row& row : rows) {
        player.weaponListCursor = row.start;
        player.playState = PlayState::menuOpen;
        player.menuPage = MenuPage::itemList;
        for (const Step& step : row.steps) {
            player.navigateWeaponList(step.action);
            EXPECT_EQ(bytes(player.weaponListCursor), step.cursor) << row.name << " " << step.action;
            EXPECT_EQ(player.playState == PlayState::menuOpen, step.open) << row.name << " " << step.action;
        }
    }
}

TEST_F(WeaponPage, MovingPicksTheNearestEntryInTheStripAndTheEarlierOnATie) {
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) add(name, "icon64.png");
    const WeaponList list = player.buildWeaponList();
    ASSERT_EQ(list.entries.size(), 8u);
    // The expected neighbour, found by reading the cells: the smallest gap among the overlapping
    // ones in the direction, the earlier on equal gaps.
    auto expected = [&](const TServerWeapon* from, int action) -> std::string {
        // The expectation is worked out from the cells by a plain scan, so it holds for any font
        // and any number of cells in a row. Actions 0 to 3 are up, left, down and right.
        const RectI e{from->cellRect[0], from->cellRect[1], from->cellRect[2], from->cellRect[3]};
        std::string best = bytes(from->name);
        int bestDistance = 10000;
        for (const TServerWeapon* c : list.entries) {
            if (c == from) continue;
            const RectI r{c->cellRect[0], c->cellRect[1], c->cellRect[2], c->cellRect[3]};
            // Two cells share rows when each starts above the other's end. The comparisons are
            // strict, so a cell that only touches the strip does not count.
            const bool rows = r.y < e.y + e.height && e.y < r.y + r.height;
            const bool columns = r.x < e.x + e.width && e.x < r.x + r.width;
            int d = 10000;
            // The gap is measured from edge to edge and is 0 for touching cells. The far-edge
            // condition drops cells on the other side, which would otherwise win with a large
            // negative gap.
            if (action == 3 && rows && r.x + r.width > e.x) d = r.x - (e.x + e.width);
            if (action == 1 && rows && r.x < e.x + e.width) d = e.x - (r.x + r.width);
            if (action == 2 && columns && r.y + r.height > e.y) d = r.y - (e.y + e.height);
            if (action == 0 && columns && r.y < e.y + e.height) d = e.y - (r.y + r.height);
            // The strict comparison keeps the earlier entry on equal gaps. A distance of 10000
            // marks a cell that does not qualify, so with no neighbour in that direction the
            // cursor is expected to stay.
            if (d < bestDistance) {
                bestDistance = d;
                best = bytes(c->name);
            }
        }
        return best;
    };
    for (const TServerWeapon* from : list.entries) {
        for (int action = 0; action <= 3; ++action) {
            // Each move shifts the cursor, so it is put back on the starting entry before every
            // action.
            player.weaponListCursor = from->name;
            player.navigateWeaponList(action);
            EXPECT_EQ(bytes(player.weaponListCursor), expected(from, action))
                << bytes(from->name) << " action " << action;
        }
    }
    // "a" and "b" share the first row: right from "a" is "b", and it becomes the selection.
    player.weaponListCursor = "a";
    player.navigateWeaponList(3);
    EXPECT_EQ(bytes(player.weaponListCursor), "b");
    EXPECT_EQ(player.selectedWeaponName, TString("b"));
}

TEST_F(WeaponPage, FolderEntriesLiveOnlyForOnePass) {
    add("Bow");
    add("tools/Lamp");
    add("abc/x");
    player.weaponListCursor = "tools/Lamp";
    // Both counts are taken with the weapons already added but before the first pass, so only
    // objects left behind by the passes can change them.
    const int named = currentUniverse->ownVariables()->count();
    const int npcs = npcList().count();
    for (int i = 0; i < 100; ++i) {
        player.drawWeaponList();
        // The point lies 2 pixels right of and 3 below the first corner, so the press hits the
        // first entry, which is a folder or "Back" entry here. Together with the changing
        // direction, the passes build such entries through drawing, pressing and moving.
        player.clickWeaponList(kViewX + 50, kViewY + 115);
        player.navigateWeaponList(i % 4);
    }
    EXPECT_EQ(currentUniverse->ownVariables()->count(), named);
    EXPECT_EQ(npcList().count(), npcs);
    // Only the three added weapons are in the player's list; a folder entry stored there would
    // raise the count.
    EXPECT_EQ(player.weapons->getArraySize(), 3);
}

// A connection that never connects and keeps what it would send.
class SentPackets : public TClient {
public:
    explicit SentPackets(TPlayer* player) : TClient(player) {}
    // Nothing goes out: each packet is kept with its id and a copy of its data, so a test can look
    // at it after the call has returned.
    void sendPacket(int id, const TString& data) override { sent.emplace_back(id, bytes(data)); }
    std::vector<std::pair<int, std::string>> sent;
};

class WeaponPageOnline : public WeaponPage {
protected:
    // The data folders and the target host are global, so their values are saved before being
    // replaced. The folders then point into a temporary directory, which keeps whatever is read or
    // written away from the real ones.
    void SetUp() override {
        WeaponPage::SetUp();
        savedBase_ = getBaseFolder();
        savedUser_ = getUserFolder();
        savedHost_ = server_change::targetHost;
        setDataFolders(TString(dir.file("base/").c_str()), TString(dir.file("user/").c_str()));
        server_change::targetHost = TString();
    }
    // The connection was made with the player's address, so it goes first, while the player and
    // the universe still stand. The globals are then put back before the base class closes the
    // universe.
    void TearDown() override {
        client.reset();
        server_change::targetHost = savedHost_;
        setDataFolders(savedBase_, savedUser_);
        WeaponPage::TearDown();
    }
    testing_support::TempDir dir;
    testing_support::LogCapture log;
    std::unique_ptr<SentPackets> client;

private:
    TString savedBase_, savedUser_, savedHost_;
};

TEST_F(WeaponPageOnline, DeleteDropsTheSelectedWeaponUnlessTheServerGaveItForGood) {
    struct Row {
        const char* name;
        bool online;
        bool dropped;
    };
    const std::vector<Row> rows = {
        {"Bow", false, true}, {"Bow", true, true}, {"*Staff", true, false}, {"-hidden", true, false}};
    // The connection is made anew for each online row and absent for the offline one. It is
    // declared to the player through its constructor alone.
    for (const Row& row : rows) {
        client.reset();
        if (row.online) client = std::make_unique<SentPackets>(&player);
        // Whatever was sent while connecting the two is dropped, so the count below covers the
        // weapon's own packets.
        if (client) client->sent.clear();
        add("Keep");
        add(row.name);
        player.selectWeapon(1);
        // The index is also set directly, so the row's weapon is the selected one whatever
        // selectWeapon makes of its name.
        player.selectedWeapon = 1;
        player.dropSelectedWeapon();
        EXPECT_EQ(player.findWeapon(TString(row.name)) == nullptr, row.dropped) << row.name;
        // Dropping index 1 of two weapons leaves one, so an index still at 1 would point past the
        // end.
        EXPECT_LT(player.selectedWeapon, player.weapons->getArraySize()) << row.name;
        if (client) {
            int deleted = 0;
            // A packet counts when its whole data is the weapon's name, whatever its id. A dropped
            // weapon must be reported exactly once and a kept one not at all.
            for (const auto& [id, data] : client->sent) deleted += data == row.name;
            EXPECT_EQ(deleted, row.dropped ? 1 : 0) << row.name;
        }
        // With the list empty again, "Keep" is index 0 and the next row's weapon index 1.
        player.clearWeapons();
    }
    // Nothing selected: nothing happens.
    add("Bow");
    // No draw may come between these two calls, since drawing the page turns a negative selection
    // into the first weapon.
    player.selectWeapon(-1);
    player.dropSelectedWeapon();
    EXPECT_NE(player.findWeapon(TString("Bow")), nullptr);
}

TEST_F(WeaponPage, LetterCellsAndFramePieces) {
    struct Row {
        const char* name;
        int width, height;
        int edges, sides;
    };
    // Top and bottom together have 2 * (width - 2) edge cells, so width 5 gives 6. The corners
    // take 4 of the 16-pixel rows and a side cell covers two, rounded up: height 7 leaves 3 rows,
    // which need 2 cells on each side, 4 in all.
    const std::vector<Row> rows = {
        {"a frame of width 2 has corners only", 2, 6, 0, 2},
        {"a frame of height 4 has no sides", 5, 4, 6, 0},
        {"height 7: two side cells each", 4, 7, 4, 4},
    };
    for (const Row& row : rows) {
        panel.calls.clear();
        player.drawMenuFrame(16, 16, row.width, row.height);
        int edges = 0, sides = 0, corners = 0;
        for (const std::vector<int>& c : letterCells()) {
            // Source columns 64 and 80 are the horizontal edges, 96 and 112 the sides, and the
            // corners lie at 0 to 48. Each comparison adds 1 when it is true.
            edges += c[0] == 64 || c[0] == 80;
            sides += c[0] == 96 || c[0] == 112;
            corners += c[0] <= 48;
        }
        EXPECT_EQ(edges, row.edges) << row.name;
        EXPECT_EQ(sides, row.sides) << row.name;
        EXPECT_EQ(corners, 4) << row.name;
    }
    // Cell c lies at (16 (c mod 16), 32 (c / 16)).
    panel.calls.clear();
    // 78 is 4 * 16 + 14, so the source is x 14 * 16 = 224 and y 4 * 32 = 128, the down arrow of
    // the scrolling test.
    player.drawLetterCell(78, 10, 20);
    EXPECT_EQ(letterCells(), (std::vector<std::vector<int>>{{224, 128, 10, 20}}));
    // Opaque fill pixels paint the frame's inside.
    EXPECT_EQ(panel.callsOf("drawRectangle").size(), 0u);
    // The outer fill (pixel 254) paints the frame's inside, the inner one (pixel 255) over it 8
    // pixels in from the left, right and bottom; where the inner one paints the outer one is left
    // out, the two being opaque.
    struct FillRow {
        const char* name;
        int opaqueFrom, opaqueTo;
        std::vector<std::vector<double>> fills;
    };
    // The frame is 160 by 128 pixels at (16, 80). Its outer fill of 128 by 72 starts at (32, 104),
    // and the inner one of 112 by 64 at (40, 104). With both, the outer fill shrinks to two strips
    // of 8 by 72 and one of 112 by 8; their 2048 pixels and the inner 7168 make the full 9216, so
    // no pixel is painted twice.
    const std::vector<FillRow> fillRows = {
        {"both",
         254,
         255,
         {{kViewX + 32, kViewY + 104, 8, 72, 0},
          {kViewX + 152, kViewY + 104, 8, 72, 0},
          {kViewX + 40, kViewY + 168, 112, 8, 0},
          {kViewX + 40, kViewY + 104, 112, 64, 0}}},
        {"outer only", 254, 254, {{kViewX + 32, kViewY + 104, 128, 72, 0}}},
        {"inner only", 255, 255, {{kViewX + 40, kViewY + 104, 112, 64, 0}}},
    };
    for (const FillRow& row : fillRows) {
        // The name stays the same while the pixels change, so the cached image has to go as well,
        // or a row could still draw with the previous row's letters.
        images.remove("letters.png");
        clearImageCache();
        images.add("letters.png", testing_support::MemoryBitmaps::rgba(256, 256, [&](int x, int y) {
                       return (y == 223 && x >= row.opaqueFrom && x <= row.opaqueTo) ? 0x204060ffu
                                                                                     : 0xffffff00u;
                   }));
        panel.calls.clear();
        player.drawMenuFrame(16, 80, 10, 8);
        std::vector<std::vector<double>> fills;
        for (const PanelCall& c : panel.callsOf("drawRectangle")) fills.push_back(c.values);
        EXPECT_EQ(fills, row.fills) << row.name;
    }
}

TEST_F(WeaponPage, TheStatusBarShowsTheSelectedWeaponsImageWhole) {
    add("Bow", "icon64.png");
    add("Plain");
    player.setWeaponsEnabled(true);
    // Each call clears the panel and draws the bar afresh, so the result reflects the selection
    // and the enabled state at that moment. It gives the icon's place in the view and its drawn
    // size.
    auto drawn = [&]() {
        panel.calls.clear();
        player.showstats = 1;
        player.drawStatusBar();
        std::vector<std::vector<int>> out;
        for (const PanelCall& c : drawnImages()) {
            if (c.name == "icon64.png")
                out.push_back({int(c.values[0]) - kViewX, int(c.values[1]) - kViewY, int(c.values[2]),
                               int(c.values[3])});
        }
        return out;
    };
    player.selectWeapon(0);
    // The icon is centred on y 45: at 64 high it starts at 13. The full 64 by 64 shows that it is
    // not cut to the bar.
    EXPECT_EQ(drawn(), (std::vector<std::vector<int>>{{170, 45 - 32, 64, 64}}));
    player.selectWeapon(1);
    EXPECT_TRUE(drawn().empty());
    player.selectWeapon(0);
    // The weapon with an image is selected again first, so the empty result comes from disabling
    // the weapons and not from the selection.
    player.setWeaponsEnabled(false);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(WeaponPage, OnTheSoftwarePanelThePageShowsFoldersBackCursorAndArrows) {
    // Letters: arrows (row 128) red, frame pieces in two greys with a light inside; the status
    // image's folder icon green.
    images.remove("letters.png");
    images.add("letters.png", testing_support::MemoryBitmaps::rgba(256, 256, [](int x, int y) {
                   if (y >= 128 && y < 160 && x >= 208 && x < 240) return 0xff2020ffu;
                   // This test has to come before the next one, because row 223 is also part of
                   // the frame pieces' rows and would otherwise get their greys.
                   if (y == 223 && x >= 254) return 0xd0d0d0ffu;
                   if (y >= 192 && y < 224) return (x / 4 + y / 4) % 2 ? 0x606060ffu : 0x909090ffu;
                   return 0x00000000u;
               }));
    images.remove("status.png");
    images.add("status.png", testing_support::MemoryBitmaps::rgba(256, 160, [](int x, int y) {
                   const bool icon = x >= 130 && x < 162 && y >= 49 && y < 81;
                   // The icon is a grid of 8-pixel squares whose first 6 pixels each way are light
                   // green, so a probe one pixel inside its corner finds the light green.
                   return icon ? ((x - 130) % 8 < 6 && (y - 49) % 8 < 6 ? 0x30a030ffu : 0x104010ffu)
                               : 0xffffffffu;
               }));
    // Sixteen weapons and the "Back" entry are more than the area can show at once, which the
    // arrow checks need.
    for (const char* name : {"tools/Lamp", "tools/Rope", "tools/Pick", "tools/Map", "tools/Key", "tools/Bell",
                             "tools/Cup", "tools/Saw", "tools/Net", "tools/Hook", "tools/Bag", "tools/Oil",
                             "tools/Jar", "tools/Pot", "tools/Pan", "tools/Box"})
        add(name, "icon64.png");
    add("Bow", "icon20.png");
    add("keys/Gold");
    add("Axe/Hit", "icon20.png");

    // Three pages: the top level with its folders; the folder "tools" at its top, the cursor on
    // its "Back" entry; and the folder scrolled to an entry of its third row of four.
    TDrawingPanelPixelBuffer software(nullptr, 960, 640, 2, 0);
    // The current panel is global. It is set back to null before the pixels are read, so nothing
    // later draws on this local buffer after it is gone.
    setCurrentDrawingPanel(&software);
    // Moving the view puts each page into its own 480 by 320 part of one 960 by 640 picture, so a
    // probe on a later page adds that page's offset.
    auto page = [&](int x, int y, const char* cursor) {
        player.viewX = x;
        player.viewY = y;
        player.weaponListCursor = cursor;
        player.drawWeaponList();
    };
    page(0, 0, "Bow");
    const RectI bow = cell("Bow");
    const RectI tools = cell("tools");
    page(480, 0, "tools/");
    page(0, 320, "tools/Oil");
    const WeaponList list = player.buildWeaponList();
    // The scroll is read while the cursor is still on "tools/Oil", since it follows from the
    // cursor's entry. A negative value moves the cells up.
    const int scroll = player.getWeaponListScroll(list);
    setCurrentDrawingPanel(nullptr);
    testing_support::writePanelPng("weapon_list", software, 960, 640);

    // The cursor's cell is filled with the cursor colour beside its icon.
    EXPECT_EQ(testing_support::panelRgbAt(software, bow.x + 1, bow.y + 1), 0xffd480u);
    // A folder's icon: the status image's part at (130, 49), centred at the top of its cell; the
    // "Back" entry shows the same.
    const int iconX = tools.x + (tools.width - 32) / 2;
    EXPECT_EQ(testing_support::panelRgbAt(software, iconX + 1, tools.y + 5 + 1), 0x30a030u);
    // The same iconX serves the second page because "Back" is the first entry there and so starts
    // at the same corner as "tools" does at the top level.
    EXPECT_EQ(testing_support::panelRgbAt(software, 480 + iconX + 1, tools.y + 5 + 1), 0x30a030u);
    // At the folder's top only the down arrow shows; scrolled, both.
    EXPECT_EQ(testing_support::panelRgbAt(software, 480 + 432 + 8, 112 + 16), 0xd0d0d0u);
    // The probe is the middle of a 16 by 32 arrow cell, 8 across and 16 down. It finds the arrow's
    // red where one is drawn and the frame's light inside where none is.
    EXPECT_EQ(testing_support::panelRgbAt(software, 480 + 432 + 8, 224 + 16), 0xff2020u);
    EXPECT_LT(scroll, 0);
    EXPECT_EQ(testing_support::panelRgbAt(software, 432 + 8, 320 + 112 + 16), 0xff2020u);
    EXPECT_EQ(testing_support::panelRgbAt(software, 432 + 8, 320 + 224 + 16), 0xff2020u);
}

}  // namespace

}  // namespace weapon_list_test
