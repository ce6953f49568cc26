#include "display/MapIcons.h"

#include "actors/TServerNPC.h"
#include "actors/TServerPlayer.h"
#include "actors/TServerWeapon.h"
#include "base/MathUtil.h"
#include "base/TList.h"
#include "display/TDrawingPanel.h"
#include "player/TPlayer.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

constexpr int kIconSide = 16;
constexpr int kIconsPerRow = 4;
constexpr int kIconsPerSheet = kIconsPerRow * kIconsPerRow;
constexpr int kSheetSide = kIconSide * kIconsPerRow;
constexpr int32_t kFirstIconId = 1;
constexpr int32_t kLastIconId = 1000;

const TString& iconVariableName() {
    static const TString& kName = *new TString("icon");
    return kName;
}

// The sheet of that index, appending empty ones up to it.
TDrawingPanel* sheetAt(int index) {
    TList& sheets = mapIconSheets();
    while (sheets.count() <= index) {
        auto* sheet = new TDrawingPanel(TString(), false);
        sheet->setSize(kSheetSide, kSheetSide);
        sheets.add(sheet);
    }
    return static_cast<TDrawingPanel*>(sheets.get(index));
}

}  // namespace

TList& mapIconSheets() {
    // Never destroyed: icons of players alive until the very end paint into them.
    static auto* sheets = new TList();
    return *sheets;
}

TDrawingPanel* heldMapIcon(TServerPlayer& player) {
    if (!player.mapIcon) return nullptr;
    // The pointer is only compared, never followed, until the table confirms it: a script may
    // have deleted the icon, and the table is what owns it.
    if (player.findVar(iconVariableName()) != player.mapIcon) {
        player.mapIcon = nullptr;
        return nullptr;
    }
    return static_cast<TDrawingPanel*>(player.mapIcon);
}

TKelnoVar* makeMapIcon(TServerPlayer& player) {
    if (player.isNPC || player.id < kFirstIconId || player.id > kLastIconId) return nullptr;
    if (TDrawingPanel* old = heldMapIcon(player)) {
        player.ownVariablesIfMade()->remove(old);
        delete old;
    }
    player.mapIcon = nullptr;

    const int n = player.id - kFirstIconId;
    const int cell = n % kIconsPerSheet;
    const int x = cell % kIconsPerRow * kIconSide;
    const int y = cell / kIconsPerRow * kIconSide;
    TDrawingPanel* sheet = sheetAt(n / kIconsPerSheet);
    // A sheet made while no drawing panel existed gets its pixels once one does.
    sheet->restore();
    TDrawingPanel* icon = sheet->createPart(iconVariableName(), x, y, kIconSide, kIconSide);
    if (!icon) return nullptr;
    THashList* table = player.ownVariables();
    // A player being deleted takes no variables, so nothing would own the icon.
    if (!table) {
        delete icon;
        return nullptr;
    }
    table->add(icon);
    player.mapIcon = icon;
    return icon;
}

TKelnoVar* getMapIcon(TServerPlayer& player) {
    if (TDrawingPanel* held = heldMapIcon(player)) return held;
    return makeMapIcon(player);
}

MapIconState mapIconStateOf(TServerPlayer* player) {
    TDrawingPanel* icon = player ? heldMapIcon(*player) : nullptr;
    if (!icon) return MapIconState::none;
    return icon->isClear ? MapIconState::clear : MapIconState::drawn;
}

void drawMapIconOf(TServerPlayer* player, double x, double y, double zoom) {
    if (TDrawingPanel* icon = player ? heldMapIcon(*player) : nullptr)
        icon->draw(saturateToInt32(x), saturateToInt32(y), zoom);
}

void registerMapIconProperty() {
    const TString name("mapicon");
    TScriptProperty* entry = TServerPlayer::table()->addProperty(
        name, 'o',
        [](TKelnoVar* o) -> TKelnoVar* {
            auto* player = dynamic_cast<TServerPlayer*>(o);
            return player ? getMapIcon(*player) : nullptr;
        },
        nullptr);
    // Tables merged before the entry existed copied the player table then: they get it too,
    // unless they have their own of that name (weapons keep the player's).
    for (TProperties* table : {TServerNPC::table(), TServerWeapon::table(), TPlayer::table()}) {
        if (table->merged && !table->findProperty(name)) table->add(entry);
    }
}
