// Text lists under scripts' calls (server scripts are outside data): rows added, inserted,
// removed, renamed and found through the list's script entries with any numbers and texts, the
// columns, the sort settings written as any text, sorts, selections, icon sizes, the access
// restriction, rows' own fields written as scripts write them, keys, presses and draws, played
// into a list inside a scroll control on a fresh canvas drawn into a small software panel on a
// clock the input moves. Beside the list, near the canvas bottom, a combo box gets its own calls:
// rows added and chosen by id and text, its drop list opened and closed, keys, the joined list's
// and menu's members, the restriction of its list, sleep, and the box destroyed (also while its
// list is open) and made again. After every step the grid has one row per list row (the combo
// box's list too), every selection entry lies on a row and none twice, a sort keeps the same
// rows, an open drop list is on the canvas and a closed one on none, and every draw leaves the
// colour stack as it found it. Reads outside a text are ASan's, overflows UBSan's to find.
//
// The input is a header byte (bit 0: the list follows its parent's width, bit 1: clipped
// columns, bit 2: multiple selections, bit 3: the list's profile has a bitmap array), then
// steps: an operation byte, then its operands (integers are 4 bytes little-endian, texts a
// length byte and the bytes):
//    0 "addRow" id text        1 "insertRow" index id text   2 "removeRow" index
//    3 "removeRowById" id      4 "clearRows"                 5 "setRowById" id text
//    6 "setRowActiveById" id b 7 "setSelectedRow" index      8 "setSelectedById" id
//    9 "setSelectedByText" text                              10 "columns" text
//   11 a sort setting: a byte (0 "sortMode", 1 "sortOrder", 2 "groupSortOrder" as text, 3
//      "sortColumn" as an integer) and its value
//   12 "sort"                  13 "setIconSize" w h          14 the restriction switched
//   15 a row's field: a row byte, a field byte (text, id, sortgroup, sortvalue, flickertime,
//      active, image, selectedimage, hint, useownprofile, flickering) and its value
//   16 a key: code (2 bytes) and modifiers                    17 a draw
//   18 a press at x, y (2-byte signed), 19 a right press there, 20 the pointer there
//   21 a cell added to the selection: a row integer          22 the clock forward a byte of 50 ms
//      and the frame pass                                     23 the reads: "getSelectedIds",
//      "getSelectedRows", "getSelectedText", "selected", "getRowAtPoint" x y
// The combo box:
//   24 "addText" id text       25 "setSelected" id           26 "setSelectedByText" text
//   27 the reads "findText" text, "getSelected", "rowCount", "rows", "text"
//   28 "forceOnAction"         29 "forceClose"                30 a key: code (2 bytes), modifiers
//   31 a joined member: a byte (0 "clearRows", 1 "sort", 2 "removeRow" integer, 3
//      "maxPopupHeight" integer, 4 "setIconSize" w h, 5 "sortMode" text, 6 "open" x y, 7 "close")
//   32 its list's restriction switched                        33 the box destroyed and made again
//   34 the box taken off its parent and put back (it sleeps)
// Other operation numbers do nothing.
//
// Seeds in corpus/text_list/ are the list tests' cases in that form. Build and run as
// fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/GuiFuzzing.h"
#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/images/TBitmap.h"
#include "gui/GuiCanvas.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/GuiScrollCtrl.h"
#include "gui/shell/GuiPopUpMenuCtrl.h"
#include "gui/shell/GuiTextListCtrl.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kMaxSteps = 300;

using gui_fuzzing::fuzzClock;

// Every image a plain 24 x 8 image, "pieces.png" three pieces between magenta separators.
TNativeValue callMethod(GuiTextListCtrl* list, const char* name, std::vector<TNativeValue> args) {
    return gui_fuzzing::callScriptMethod(GuiTextListCtrl::table(), list, name, std::move(args));
}

void writeProperty(TKelnoVar* object, TProperties* table, const char* name, const TString& value) {
    gui_fuzzing::writeScriptProperty(object, table, name, value);
}

std::string describe(GuiTextListCtrl* list) {
    std::string out = "rows " + std::to_string(list->rowCount()) + " grid " +
                      std::to_string(list->gridSize.y) + " selection";
    for (const Point2I& cell : list->selection)
        out += " " + std::to_string(cell.x) + "," + std::to_string(cell.y);
    return out;
}

void checkList(GuiTextListCtrl* list) {
    if (list->gridSize.y != list->rowCount() || list->gridSize.x != 1) {
        fuzz_support::fail("the grid is not one cell per row", describe(list));
    }
    std::set<int> seen;
    for (const Point2I& cell : list->selection) {
        if (cell.x != 0 || cell.y < 0 || cell.y >= list->rowCount()) {
            fuzz_support::fail("a selection entry off the rows", describe(list));
        }
        if (!seen.insert(cell.y).second) fuzz_support::fail("a row selected twice", describe(list));
    }
    for (int i = 0; i < list->rowCount(); ++i) {
        if (list->getRow(i)->owner != list) fuzz_support::fail("a row of another owner", describe(list));
    }
}

void draw(GuiCanvas* canvas) {
    gui_fuzzing::drawAndCheck(canvas, kWidth, kHeight);
}

void pointer(GuiCanvas* canvas, fuzz_support::ByteReader& in, int button) {
    const int x = in.value<int16_t>(), y = in.value<int16_t>();
    gui_fuzzing::pointerTo(canvas, x, y);
    if (button == 0) return;
    for (uint8_t action : {InputEvent::actionPress, InputEvent::actionRelease}) {
        gui_fuzzing::pointerButton(canvas, button, action);
    }
}

void rowField(GuiTextListCtrl* list, fuzz_support::ByteReader& in) {
    const int index = in.byte();
    const int field = in.byte() % 11;
    GuiTextListEntry* row = list->getRow(list->rowCount() > 0 ? index % list->rowCount() : 0);
    TProperties* table = GuiTextListEntry::table();
    static const char* const names[] = {"text",      "id",    "sortgroup",     "sortvalue", "flickertime",
                                        "active",    "image", "selectedimage", "hint",      "useownprofile",
                                        "flickering"};
    TString value;
    if (field == 0 || field == 8) {
        value = in.text();
    } else if (field == 4) {
        value = TString(in.number());
    } else {
        value = TString(int(in.int32()));
    }
    if (row) writeProperty(row, table, names[field], value);
}

// The combo box of one input, on the content control near the canvas bottom.
struct Combo {
    GuiControl* parent = nullptr;
    GuiControlProfile* profile = nullptr;
    GuiPopUpMenuCtrl* box = nullptr;

    void make() {
        box = new GuiPopUpMenuCtrl(TString());
        box->bounds = {5, kHeight - 16, 120, 14};
        box->setProfile(profile);
        parent->addObject(box);
    }
};

TNativeValue callBox(GuiPopUpMenuCtrl* box, const char* name, std::vector<TNativeValue> args) {
    TScriptProperty* method = GuiPopUpMenuCtrl::table()->findProperty(TString(name));
    if (!method || !method->function) fuzz_support::fail("a combo box method is missing", name);
    args.insert(args.begin(), TNativeValue::ofObject(box));
    return method->function(std::span<const TNativeValue>(args.data(), args.size()));
}

// A member the box reaches through its joined drop list, as a script's call or write finds it.
TScriptProperty* joinedMember(GuiPopUpMenuCtrl* box, const char* name, TKelnoVar*& holder) {
    holder = nullptr;
    TScriptProperty* member = box->findProperty(TString(name), holder);
    if (!member || !holder) fuzz_support::fail("a joined member is missing", name);
    return member;
}

void callJoined(GuiPopUpMenuCtrl* box, const char* name, std::vector<TNativeValue> args) {
    TKelnoVar* holder = nullptr;
    TScriptProperty* method = joinedMember(box, name, holder);
    if (!method->function) fuzz_support::fail("a joined method is missing", name);
    args.insert(args.begin(), TNativeValue::ofObject(holder));
    method->function(std::span<const TNativeValue>(args.data(), args.size()));
}

void joinedStep(GuiPopUpMenuCtrl* box, fuzz_support::ByteReader& in) {
    auto i32 = [&] { return TNativeValue::ofInt(in.int32()); };
    switch (in.byte() % 8) {
        case 0:
            callJoined(box, "clearRows", {});
            break;
        case 1:
            callJoined(box, "sort", {});
            break;
        case 2:
            callJoined(box, "removeRow", {i32()});
            break;
        case 3: {
            TKelnoVar* holder = nullptr;
            joinedMember(box, "maxPopupHeight", holder)->writeString(holder, TString(int(in.int32())));
            break;
        }
        case 4: {
            const TNativeValue w = i32();
            callJoined(box, "setIconSize", {w, i32()});
            break;
        }
        case 5: {
            TKelnoVar* holder = nullptr;
            joinedMember(box, "sortMode", holder)->writeString(holder, in.text());
            break;
        }
        case 6: {
            const TNativeValue x = i32();
            callJoined(box, "open", {x, i32()});
            break;
        }
        default:
            callJoined(box, "close", {});
            break;
    }
}

void checkCombo(GuiCanvas* canvas, const Combo& combo) {
    GuiPopUpMenuCtrl* box = combo.box;
    if (!box->dropList) fuzz_support::fail("a combo box without its drop list", "");
    GuiDropList* drop = box->dropList;
    if (drop->getOwner() != box) fuzz_support::fail("a drop list of another owner", "");
    if (drop->isOpen && drop->getParent() != canvas)
        fuzz_support::fail("an open drop list off the canvas", "");
    if (!drop->isOpen && drop->getParent()) fuzz_support::fail("a closed drop list on a canvas", "");
    if (GuiTextListCtrl* list = box->getList()) checkList(list);
}

void comboStep(GuiCanvas* canvas, Combo& combo, uint8_t op, fuzz_support::ByteReader& in) {
    GuiPopUpMenuCtrl* box = combo.box;
    auto i32 = [&] { return TNativeValue::ofInt(in.int32()); };
    auto text = [&] { return TNativeValue::ofText(in.text()); };
    switch (op) {
        case 24: {
            const TNativeValue id = i32();
            callBox(box, "addText", {text(), id});
            break;
        }
        case 25:
            callBox(box, "setSelected", {i32()});
            break;
        case 26:
            callBox(box, "setSelectedByText", {text()});
            break;
        case 27: {
            callBox(box, "findText", {text()});
            callBox(box, "getSelected", {});
            const int count = callBox(box, "rowCount", {}).asInt();
            GuiTextListCtrl* list = box->getList();
            if (list && count != list->rowCount()) fuzz_support::fail("a row count of another list", "");
            GuiPopUpMenuCtrl::table()->findProperty(TString("rows"))->readObject(box);
            GuiPopUpMenuCtrl::table()->findProperty(TString("text"))->readString(box);
            break;
        }
        case 28:
            callBox(box, "forceOnAction", {});
            break;
        case 29:
            callBox(box, "forceClose", {});
            break;
        case 30: {
            GuiEvent event;
            event.keyCode = in.value<uint16_t>();
            event.modifiers = in.byte();
            if (box->dropList->isOpen) {
                // The open list has the focus: the canvas hands it the key.
                if (box->dropList->listCtrl) box->dropList->listCtrl->onKeyDown(event);
            } else {
                box->onKeyDown(event);
            }
            break;
        }
        case 31:
            joinedStep(box, in);
            break;
        case 32:
            if (GuiTextListCtrl* list = box->getList())
                list->setScriptAccessRestricted(!list->scriptAccessRestricted);
            break;
        case 33:
            delete box;
            combo.make();
            break;
        case 34:
            box->pin();
            combo.parent->removeObject(box);
            combo.parent->addObject(box);
            box->unpin();
            break;
        default:
            break;
    }
    checkCombo(canvas, combo);
}

void step(GuiCanvas* canvas, GuiTextListCtrl* list, Combo& combo, fuzz_support::ByteReader& in) {
    const uint8_t op = in.byte();
    auto i32 = [&] { return TNativeValue::ofInt(in.int32()); };
    auto text = [&] { return TNativeValue::ofText(in.text()); };
    switch (op) {
        case 0: {
            const TNativeValue id = i32();
            callMethod(list, "addRow", {id, text()});
            break;
        }
        case 1: {
            const TNativeValue index = i32();
            const TNativeValue id = i32();
            callMethod(list, "insertRow", {index, id, text()});
            break;
        }
        case 2:
            callMethod(list, "removeRow", {i32()});
            break;
        case 3:
            callMethod(list, "removeRowById", {i32()});
            break;
        case 4:
            callMethod(list, "clearRows", {});
            break;
        case 5: {
            const TNativeValue id = i32();
            callMethod(list, "setRowById", {id, text()});
            break;
        }
        case 6: {
            const TNativeValue id = i32();
            callMethod(list, "setRowActiveById", {id, TNativeValue::ofBool(in.byte() & 1)});
            break;
        }
        case 7:
            callMethod(list, "setSelectedRow", {i32()});
            break;
        case 8:
            callMethod(list, "setSelectedById", {i32()});
            break;
        case 9:
            callMethod(list, "setSelectedByText", {text()});
            break;
        case 10:
            writeProperty(list, GuiTextListCtrl::table(), "columns", in.text());
            break;
        case 11: {
            static const char* const names[] = {"sortMode", "sortOrder", "groupSortOrder", "sortColumn"};
            const int which = in.byte() % 4;
            const TString value = which == 3 ? TString(int(in.int32())) : in.text();
            writeProperty(list, GuiTextListCtrl::table(), names[which], value);
            break;
        }
        case 12: {
            std::multiset<const void*> before;
            for (int i = 0; i < list->rowCount(); ++i) before.insert(list->getRow(i));
            callMethod(list, "sort", {});
            std::multiset<const void*> after;
            for (int i = 0; i < list->rowCount(); ++i) after.insert(list->getRow(i));
            if (before != after) fuzz_support::fail("a sort changed the rows", describe(list));
            break;
        }
        case 13: {
            const TNativeValue w = i32();
            callMethod(list, "setIconSize", {w, i32()});
            if (list->iconWidth < 0 || list->iconWidth > 64 || list->iconHeight < 0 ||
                list->iconHeight > 64 || (list->iconWidth == 0) != (list->iconHeight == 0)) {
                fuzz_support::fail("an icon size out of its range", describe(list));
            }
            break;
        }
        case 14:
            list->setScriptAccessRestricted(!list->scriptAccessRestricted);
            break;
        case 15:
            rowField(list, in);
            break;
        case 16: {
            GuiEvent event;
            event.keyCode = in.value<uint16_t>();
            event.modifiers = in.byte();
            list->onKeyDown(event);
            break;
        }
        case 17:
            draw(canvas);
            break;
        case 18:
            pointer(canvas, in, InputEvent::buttonLeft);
            break;
        case 19:
            pointer(canvas, in, InputEvent::buttonRight);
            break;
        case 20:
            pointer(canvas, in, 0);
            break;
        case 21:
            list->selectCell({0, in.int32()}, false);
            break;
        case 22:
            fuzzClock.now += in.byte() * 0.05;
            canvas->processTimer();
            break;
        case 23: {
            const TNativeValue x = i32();
            const TNativeValue y = i32();
            for (const char* name : {"getSelectedIds", "getSelectedRows"}) {
                TKelnoVar* array = callMethod(list, name, {}).asObject();
                if (array && array->getArraySize() != int(list->selection.size())) {
                    fuzz_support::fail("a selection array of another size", describe(list));
                }
                // A temporary: the script run that asked would delete it.
                delete array;
            }
            callMethod(list, "getSelectedText", {});
            callMethod(list, "getRowAtPoint", {x, y});
            GuiTextListCtrl::table()->findProperty(TString("selected"))->readObject(list);
            break;
        }
        default:
            comboStep(canvas, combo, op, in);
            break;
    }
}

}  // namespace

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiControlProfile* profile = [] {
        gui_fuzzing::setUpGuiWorld(kWidth, kHeight, gui_fuzzing::loadPiecesOrPlain);
        GuiControlProfile* made = gui_fuzzing::newFuzzProfile("TextListFuzzProfile");
        made->fillColorHL = {0, 0, 200, 255};
        made->fillColorNA = {0, 200, 0, 255};
        return made;
    }();

    fuzz_support::ByteReader in(data, size);
    const uint8_t settings = in.byte();
    profile->setBitmap(TString((settings & 8) != 0 ? "pieces.png" : ""));
    fuzzClock.now = getStartTime() + 1.0;
    Draw_Clip(0, 0, kWidth, kHeight);

    const gui_fuzzing::Screen screen = gui_fuzzing::newScreen(kWidth, kHeight, profile);
    GuiCanvas* canvas = screen.canvas;
    GuiControl* content = screen.content;
    auto* scroll = new GuiScrollCtrl(TString());
    scroll->bounds = {5, 5, 140, 100};
    scroll->clientBounds = {0, 0, 140, 100};
    scroll->setProfile(profile);
    content->addObject(scroll);
    auto* list = new GuiTextListCtrl(TString());
    list->setProfile(profile);
    list->fitParentWidth = (settings & 1) != 0;
    list->clipColumnText = (settings & 2) != 0;
    list->setAllowMultipleSelections((settings & 4) != 0);
    scroll->addObject(list);
    Combo combo;
    combo.parent = content;
    combo.profile = profile;
    combo.make();

    for (int n = 0; n < kMaxSteps && in.more(); ++n) {
        step(canvas, list, combo, in);
        checkList(list);
    }
    draw(canvas);
    gui_fuzzing::endScreen(canvas);
    return 0;
}
