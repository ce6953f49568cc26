// The players' map icons: cells of the shared 64 x 64 sheets by id, made on first use and kept
// among the player's variables, null for NPCs and ids outside 1..1000, the "mapicon" entry of the
// player, local player, NPC and weapon tables, and what the player lists learn of an icon.
#include <gtest/gtest.h>

#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "base/TList.h"
#include "display/MapIcons.h"
#include "display/TDrawingPanel.h"
#include "display/tests/DrawingPanelSupport.h"
#include "graphics/tests/RecordingPanel.h"
#include "net/hooks.h"
#include "player/TPlayer.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

// Everything below is local to this file (the tests build in unity batches).
namespace map_icons_test {
namespace {

const TString& iconName() {
    static const TString& kName = *new TString("icon");
    return kName;
}

class MapIcons : public display_test::PanelFixture {};

TEST_F(MapIcons, EachIdHasItsCellOfItsSheet) {
    struct Row {
        int32_t id;
        int sheet;
        int x;
        int y;
    };
    const std::vector<Row> rows = {
        {1, 0, 0, 0}, {4, 0, 48, 0}, {5, 0, 0, 16}, {16, 0, 48, 48}, {17, 1, 0, 0}, {1000, 62, 48, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        TServerPlayer player(row.id);
        auto* icon = dynamic_cast<TDrawingPanel*>(getMapIcon(player));
        ASSERT_NE(icon, nullptr);
        ASSERT_LT(row.sheet, mapIconSheets().count());
        EXPECT_EQ(icon->getSource(), mapIconSheets().get(row.sheet));
        EXPECT_EQ(icon->partX, row.x);
        EXPECT_EQ(icon->partY, row.y);
        EXPECT_EQ(icon->width, 16);
        EXPECT_EQ(icon->height, 16);
        EXPECT_EQ(player.findVar(iconName()), icon);
        // Made once: later reads give the same icon.
        EXPECT_EQ(getMapIcon(player), icon);
    }
    // The sheets grew on demand up to the last id's, each 64 x 64.
    EXPECT_EQ(mapIconSheets().count(), 63);
    for (int i = 0; i < mapIconSheets().count(); ++i) {
        auto* sheet = static_cast<TDrawingPanel*>(mapIconSheets().get(i));
        EXPECT_EQ(sheet->width, 64);
        EXPECT_EQ(sheet->height, 64);
    }
}

TEST_F(MapIcons, NpcsAndIdsOutsideTheSheetsHaveNone) {
    for (int32_t id : {0, -3, 1001}) {
        SCOPED_TRACE(id);
        TServerPlayer player(id);
        EXPECT_EQ(getMapIcon(player), nullptr);
        EXPECT_EQ(player.findVar(iconName()), nullptr);
    }
    TServerNPC npc(5);
    EXPECT_EQ(getMapIcon(npc), nullptr);
    EXPECT_EQ(npc.findVar(iconName()), nullptr);
}

// Making it again replaces the old icon; an icon a script took out of the player's variables is
// forgotten, never followed, and the next read makes a new one.
TEST_F(MapIcons, TheIconIsThePlayersVariableAndOnlyThat) {
    TServerPlayer player(20);
    TKelnoVar* first = getMapIcon(player);
    ASSERT_NE(first, nullptr);
    TKelnoVar* second = makeMapIcon(player);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(player.findVar(iconName()), second);
    EXPECT_EQ(player.ownVariables()->count(), 1);

    player.ownVariables()->remove(second);
    delete second;
    EXPECT_EQ(heldMapIcon(player), nullptr);
    TKelnoVar* third = getMapIcon(player);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(player.findVar(iconName()), third);
}

TEST_F(MapIcons, EveryPlayerTableReadsMapiconAWeaponsToo) {
    TServerPlayer player(17);
    TPlayer local(18);
    TServerNPC npc(7);
    TServerWeapon weapon(TString("sword"));
    struct Row {
        const char* name;
        TProperties* table;
        TKelnoVar* object;
        bool hasIcon;
    };
    const std::vector<Row> rows = {
        {"player", TServerPlayer::table(), &player, true},
        {"local player", TPlayer::table(), &local, true},
        {"npc", TServerNPC::table(), &npc, false},
        {"weapon", TServerWeapon::table(), &weapon, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TScriptProperty* entry = row.table->findProperty(TString("mapicon"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->typeLetter, 'o');
        EXPECT_FALSE(entry->editable);
        TKelnoVar* icon = entry->readObject(row.object);
        EXPECT_EQ(icon != nullptr, row.hasIcon);
        if (row.hasIcon) {
            EXPECT_EQ(icon, row.object->findVar(iconName()));
        }
    }
}

// The player lists ask the network client's seam, which the actors answer from the display
// objects: no icon until one is made, a clear one until it shows something.
TEST_F(MapIcons, ThePlayerListsSeeWhetherTheIconShowsAnything) {
    TServerPlayer player(33);
    EXPECT_EQ(netActors().mapIconState(&player), MapIconState::none);
    EXPECT_EQ(netActors().mapIconState(nullptr), MapIconState::none);
    auto* icon = static_cast<TDrawingPanel*>(getMapIcon(player));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(netActors().mapIconState(&player), MapIconState::clear);
    icon->drawImage(0, 0, TString("red.png"));
    EXPECT_EQ(netActors().mapIconState(&player), MapIconState::drawn);

    // The icon painted its own cell of the sheet, nothing beside it.
    EXPECT_EQ(display_test::panelPixel(*icon, 5, 5), display_test::kRed);
    EXPECT_EQ(display_test::panelPixel(*icon, 12, 5), display_test::kClear);

    // Drawn where the list asks, its cell of the sheet's port, at the list's zoom.
    RecordingPanel target;
    setCurrentDrawingPanel(&target);
    netActors().drawMapIcon(&player, 100, 50, 0.5);
    setCurrentDrawingPanel(&screen);
    const std::vector<PanelCall> draws = target.callsOf("drawPanel");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].values,
              (std::vector<double>{104, 54, 8, 8, double(icon->partX), double(icon->partY), 16, 16}));
}

}  // namespace
}  // namespace map_icons_test
