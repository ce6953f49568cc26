// Key and pointer records, rebinding calls and options lines with any values, through the input
// entries onto a real main canvas (whose focused control takes what the input says) and a real
// local player whose view area the input sets, with recording hooks for the focus that moves; the
// screen-to-level lift reads the player's view place and real levels of its neighbourhood whose
// coverage and corner heights the input sets: nothing crashes, and afterwards no two bindings
// share a key code and none has a negative one.
//
// The input is a list of records, each a selector byte and its fields (little-endian 4-byte
// integers, 8-byte doubles, texts as a length byte and bytes); a record cut short ends the list.
// The seeds in corpus/input_events/ are the input tests' cases written in that form: the walk
// path, Shift+A and the function keys, the rebinding table, option lines, pointer moves and
// buttons, non-finite positions, world-view keys, mouse buttons, key states, ground heights and a
// resize. Build and run as fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "base/TList.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/FloatNarrowing.h"
#include "client/settings/GameKeys.h"
#include "client/settings/InputEvent.h"
#include "client/settings/KeyNames.h"
#include "client/settings/TControlBinding.h"
#include "client/settings/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/hooks.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControl.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "session/FrontEndInput.h"
#include "session/ScreenToLevel.h"
#include "session/Session.h"
#include "session/WindowKeys.h"
#include "session/WorldViewInput.h"
#include "startup/Startup.h"

namespace {

using Reader = fuzz_support::ByteReader;

// What the recording hooks answer, changed by records.
struct World {
    bool canvasTakes = false;
    bool cursorOn = true;
    bool focused = true;
    Point2I pointer{};
    int menuState = 0;
    int menuPage = 0;
};
World world;
// The world view as the routing asks for it: a real control, since the local player reads its place.
GuiControl* worldView = nullptr;
TPlayer* player = nullptr;
GuiCanvas* canvas = nullptr;
// The world map (its height map switched by the input) and the nine levels that records place
// around the local player, kept for the whole run.
TServerLevel* worldMap = nullptr;
TServerLevel* levels[9] = {};
constexpr int kCorners = TServerLevel::kHeightSide * TServerLevel::kHeightSide;

// The main canvas's focused control: takes every event while the input says so.
class TakingControl : public GuiControl {
public:
    TakingControl() : GuiControl(TString("Taker")) {}
    bool onInputEvent(const InputEvent&) override { return world.canvasTakes; }
};

// The focus test's answers: the world view (both of them) and whatever it holds, focused as the
// records say.
class RecordingFocus final : public SettingsGui, public SettingsWorldView {
public:
    bool isFirstResponder(GuiControl*) override { return world.focused; }
    GuiControl* focusedControlWithin(GuiControl* c) override { return c; }
    TString controlName(GuiControl*) override { return TString("ChatBar"); }
    TString controlClassName(GuiControl*) override { return TString("WorldEditor"); }
    GuiControl* worldView2D() override { return worldView; }
    GuiControl* worldView3D() override { return worldView; }
};

void installRecordingHooks() {
    static RecordingFocus focus;
    Seam<SettingsGui>::install(&focus);
    Seam<SettingsWorldView>::install(&focus);
}

// The canvas and the player take what the records set; the player's view area lies where the
// pointer's coordinates, swapped, say.
void applyWorld() {
    canvas->cursorOn = world.cursorOn;
    canvas->setPointerPosition(0, world.pointer);
    player->viewX = world.pointer.y;
    player->viewY = world.pointer.x;
    player->viewWidth = 320;
    player->viewHeight = 240;
    player->playState = world.menuState;
    player->menuPage = world.menuPage;
}

void makeLevels() {
    worldMap = new TServerLevel("world.kmap");
    worldMap->isMap = true;
    for (int i = 0; i < 9; ++i) {
        levels[i] = new TServerLevel("level.lvl");
        levels[i]->map = worldMap;
        levels[i]->heights = new float[kCorners]();
    }
}

// The player's place and neighbourhood as the record gives them: bit i of the coverage fills slot
// i (column * 3 + row) with its level, bit 9 gives the map its height map. Corner (a, b) of slot
// k's level stands at heights[(a + b + k) & 3], so neighbouring tiles and levels slope apart.
void placePlayer(Reader& in) {
    player->viewOriginX = in.number();
    player->viewOriginY = in.number();
    player->mapLevelX = in.int32();
    player->mapLevelY = in.int32();
    player->mapX = in.int32();
    player->mapY = in.int32();
    player->level = (in.byte() & 1) != 0 ? levels[4] : nullptr;
    const int32_t coverage = in.int32();
    float heights[4];
    for (float& h : heights) h = static_cast<float>(in.int32()) / 16.0f;
    worldMap->hasHeightMap = (coverage & 0x200) != 0;
    for (int k = 0; k < 9; ++k) {
        player->levelGrid[static_cast<size_t>(k)] = (coverage & (1 << k)) != 0 ? levels[k] : nullptr;
        for (int i = 0; i < kCorners; ++i) {
            const int a = i % TServerLevel::kHeightSide;
            const int b = i / TServerLevel::kHeightSide;
            levels[k]->heights[i] = heights[(a + b + k) & 3];
        }
    }
}

void setUp() {
    static const bool done = [] {
        fuzz_support::scratchFolder();
        installEngine();
        worldView = new GuiControl(TString("WorldView"));
        worldView->pin();
        installRecordingHooks();
        makeLevels();
        player = new TPlayer(1);
        player->name = "player1";
        localPlayers().add(player);
        canvas = new GuiCanvas(nullptr);
        canvas->pin();
        canvas->bounds = {0, 0, 640, 480};
        auto* taker = new TakingControl;
        canvas->addObject(taker);
        canvas->setFirstResponder(taker);
        return true;
    }();
    (void)done;
    world = World();
    applyWorld();
    player->viewOriginX = player->viewOriginY = 0;
    player->mapLevelX = player->mapLevelY = 0;
    player->mapX = player->mapY = 0;
    player->level = nullptr;
    player->levelGrid = {};
    removeAllControlBindings();
    initDefaultControlBindings();
    clearKeyAndActionStates();
    mouseWheelDelta = 0;
}

void checkBindings() {
    std::set<int> codes;
    const TList& list = controlBindings();
    for (int i = 0; i < list.count(); ++i) {
        const auto* binding = static_cast<const TControlBinding*>(list.get(i));
        if (binding->keycode < 0) fuzz_support::fail("negative key code", std::to_string(binding->keycode));
        // Code 0 is no key: any number of actions may be left on it.
        if (binding->keycode != 0 && !codes.insert(binding->keycode).second) {
            fuzz_support::fail("two bindings share a key code", std::to_string(binding->keycode));
        }
    }
}

WorldViewKeyEvent keyEvent(Reader& in) {
    WorldViewKeyEvent event;
    event.keyCode = static_cast<uint16_t>(in.int32());
    event.modifiers = in.byte();
    event.repeat = (in.byte() & 1) != 0;
    event.trailing = in.int32();
    event.text = in.text();
    return event;
}

void runRecord(Reader& in) {
    switch (in.byte() % 10) {
        case 0: {
            const int kind = in.int32();
            const int code = in.int32();
            const int modifiers = in.int32();
            deliverKeyEvent(kind, code, in.text(), modifiers);
            break;
        }
        case 1: {
            const int pointer = in.int32();
            const int kind = in.int32();
            const int action = in.int32();
            const int button = in.int32();
            const double x = in.number();
            const double y = in.number();
            front_end::dispatchMouseEvent(nullptr, pointer, kind, action, button, x, y, in.int32());
            break;
        }
        case 2: {
            const int action = in.int32();
            const int slot = in.int32();
            setControlBinding(action, slot, in.int32());
            break;
        }
        case 3: {
            TStringList options;
            options.tokenize(in.text(), "\n");
            loadControlBindings(&options);
            saveControlBindings(&options);
            loadControlBindings(&options);
            break;
        }
        case 4: {
            const WorldViewKeyEvent event = keyEvent(in);
            if (in.byte() & 1) {
                Game_onKeyDown(event);
            } else {
                Game_onKeyUp(event);
            }
            break;
        }
        case 5: {
            const int button = in.int32();
            const bool down = (in.byte() & 1) != 0;
            const int clicks = in.int32();
            Game_onMouseButton(button, down, clicks, in.byte());
            Game_onMouseWheel((in.byte() & 1) != 0);
            break;
        }
        case 6: {
            const int code = in.int32();
            setKeyState(code, (in.byte() & 1) != 0);
            (void)isKeyDown(in.int32());
            (void)isGameKeyDown(in.int32(), (in.byte() & 1) != 0);
            (void)getKeyText(in.int32());
            (void)getKeyCode(in.text());
            (void)dispatchGameKeyEvent(in.int32(), in.int32(), (in.byte() & 1) != 0);
            break;
        }
        case 7: {
            placePlayer(in);
            double x = in.number();
            double y = in.number();
            Game_liftForGroundHeights(player, x, y);
            (void)Game_screenToWorldY(player, in.int32(), in.int32());
            (void)Game_getMouseWorldX(player);
            break;
        }
        case 8: {
            world.canvasTakes = (in.byte() & 1) != 0;
            world.cursorOn = (in.byte() & 1) != 0;
            world.focused = (in.byte() & 1) != 0;
            world.pointer = Point2I{in.int32(), in.int32()};
            world.menuState = in.int32();
            world.menuPage = in.int32();
            applyWorld();
            clientOptions().mouseSensitivity = saturateToFloat(in.number());
            break;
        }
        default: {
            const int width = in.int32();
            front_end::onWindowResized(nullptr, width, in.int32());
            resetInputDeltas();
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    Reader in(data, size);
    while (in.more() && in.ok()) {
        runRecord(in);
        checkBindings();
    }
    return 0;
}
