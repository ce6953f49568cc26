// The weapon list page of a local player carrying the input's weapons: built, drawn on a software
// panel, pressed and navigated in the order the input gives.
//
// Input: a byte for the view's width and one for its height (each 64 + 4 x the byte), a 16-bit
// length and that many bytes of weapon names separated by NUL (at most 64 names), for each name
// two bytes, its icon's width and height (0 x 0: no image), then steps, one byte each and its
// arguments: 0 draw; 1 press at two 16-bit view positions; 2 game action (the byte after, mod 12,
// less 1: -1 to 10); 3 the Delete key; 4 the cursor onto the name the byte after picks (past the
// last: none). The page is open at the start and opens again after a step closed it.
//
// Properties: nothing crashes, leaks or reads outside its memory; every shown cell lies at or
// right of x 48 and at or below y 112; after a move (actions 0 to 3) from an entry the page
// shows, and after a press that hit, the cursor names a shown entry or the page closed; the page
// leaves no folder entry behind (the universe's objects and the NPC list keep their counts).
//
// Seeds (corpus/weapon_list/): the weapon list tests' cases (names, icons and the actions they
// play), written by hand in this format.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "actors/TServerWeapon.h"
#include "base/Log.h"
#include "client/SessionState.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "player/TPlayer.h"
#include "player/WeaponList.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

namespace {

constexpr size_t kMaxNames = 64;

// "iconWxH.png" is a W x H image; the status and letters images are sheets.
TBitmap* loadImage(const TString& name) {
    int width = 256, height = 256;
    if (name != "state.png" && name != "letters.png") {
        if (std::sscanf(name.text(), "icon%dx%d.png", &width, &height) != 2) return nullptr;
    }
    if (width <= 0 || height <= 0 || width > 255 || height > 255) return nullptr;
    auto* bitmap = new TBitmap(width, height, false, 3);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) bitmap->data[i] = 0x80;
    return bitmap;
}

std::string describe(const TPlayer& player) {
    return "cursor \"" +
           std::string(player.weaponListCursor.text(), size_t(player.weaponListCursor.length())) + "\"";
}

void checkCells(TPlayer& player) {
    const WeaponList list = player.buildWeaponList();
    for (const TServerWeapon* entry : list.entries) {
        if (entry->cellRect[0] < 48 || entry->cellRect[1] < 112)
            fuzz_support::fail("a cell left of 48 or above 112", describe(player));
    }
}

bool cursorShown(TPlayer& player) {
    const WeaponList list = player.buildWeaponList();
    return list.find(player.weaponListCursor) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        setLogToConsole(false);
        fuzz_support::scratchFolder();
        installEngine();
        setImageLoader(loadImage);
        return true;
    }();
    (void)installed;
    if (size > 1 << 16) return 0;

    fuzz_support::ByteReader in(data, size);
    TScriptUniverse* universe = currentUniverse;
    const int objectsBefore =
        universe && universe->ownVariablesIfMade() ? universe->ownVariablesIfMade()->count() : 0;
    const int npcsBefore = npcList().count();

    TDrawingPanelPixelBuffer panel(nullptr, 320, 240, 2, 0);
    TPanelInterface* previousPanel = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    const TString previousStatus = statusimage;
    statusimage = "state.png";
    {
        TPlayer player(1);
        player.letters = "letters.png";
        player.viewWidth = 64 + 4 * in.byte();
        player.viewHeight = 64 + 4 * in.byte();

        const uint16_t length = in.value<uint16_t>();
        std::vector<TString> names;
        std::string bytes;
        for (uint16_t i = 0; i < length && in.more(); ++i) bytes += static_cast<char>(in.byte());
        size_t start = 0;
        for (size_t i = 0; i <= bytes.size() && names.size() < kMaxNames; ++i) {
            if (i == bytes.size() || bytes[i] == '\0') {
                names.push_back(TString(bytes.data() + start, static_cast<int>(i - start)));
                start = i + 1;
            }
        }
        for (const TString& name : names) {
            const int width = in.byte(), height = in.byte();
            auto* weapon = dynamic_cast<TServerWeapon*>(player.addWeapon(name, TString()));
            if (weapon && width > 0 && height > 0)
                weapon->image =
                    TString(("icon" + std::to_string(width) + "x" + std::to_string(height) + ".png").c_str());
        }

        player.playState = PlayState::menuOpen;
        player.menuPage = MenuPage::itemList;
        for (int step = 0; step < 256 && in.more(); ++step) {
            if (player.playState != PlayState::menuOpen) {
                player.playState = PlayState::menuOpen;
                player.menuPage = MenuPage::itemList;
            }
            switch (in.byte() % 5) {
                case 0:
                    player.drawWeaponList();
                    break;
                case 1: {
                    const int x = in.value<int16_t>(), y = in.value<int16_t>();
                    const TString before = player.weaponListCursor;
                    player.clickWeaponList(player.viewX + x, player.viewY + y);
                    if (player.weaponListCursor != before && !cursorShown(player))
                        fuzz_support::fail("a press put the cursor on no shown entry", describe(player));
                    break;
                }
                case 2: {
                    const int action = in.byte() % 12 - 1;
                    const bool fromShown = cursorShown(player);
                    player.navigateWeaponList(action);
                    if (action >= 0 && action <= 3 && fromShown && player.playState == PlayState::menuOpen &&
                        !cursorShown(player))
                        fuzz_support::fail("a move left the cursor on no shown entry", describe(player));
                    break;
                }
                case 3:
                    player.dropSelectedWeapon();
                    break;
                default: {
                    const size_t pick = in.byte();
                    player.weaponListCursor = pick < names.size() ? names[pick] : TString();
                    break;
                }
            }
            checkCells(player);
        }
        // The weapons leave the universe with the player's list.
        player.clearWeapons();
        for (const TString& name : names) {
            if (TKelnoVar* left = universe ? universe->findVar(name) : nullptr) {
                if (isWeaponObject(left)) delete left;
            }
        }
    }
    statusimage = previousStatus;
    setCurrentDrawingPanel(previousPanel);

    const int objectsAfter =
        universe && universe->ownVariablesIfMade() ? universe->ownVariablesIfMade()->count() : 0;
    if (objectsAfter > objectsBefore) fuzz_support::fail("objects left in the universe", "");
    if (npcList().count() != npcsBefore) fuzz_support::fail("entries left in the NPC list", "");
    return 0;
}
