// Tree views under scripts' calls (server scripts are outside data): nodes added by text, by
// paths with any separators, from nested and self-containing arrays and from variables nested at
// any depth, found, renamed, folded, expanded, made visible, selected, sorted with any settings,
// removed and cleared, icon sizes, columns and widths, keys, presses and draws, all through the
// script entries, played into a tree inside a scroll control on a fresh canvas drawn into a small
// software panel. After every step the grid has one row per visible node by the plain walk, the
// kept rows equal that walk, every selection entry lies on a row and none twice, every node's
// level is its parent's plus one and at most 256 and it knows its tree, and every draw leaves the
// colour stack as it found it. Deep recursion is ASan's to find, overflows UBSan's.
//
// The input is a header byte (bit 0: the tree follows its parent's width, bit 1: clipped columns,
// bit 2: multiple selections, bit 3: the profile has a bitmap array, bit 4: top-level lines off),
// then steps: an operation byte, then its operands. A node is a 2-byte index into the tree's
// nodes in pre-order (the root first); integers are 4 bytes little-endian, texts a length byte
// and the bytes:
//    0 "addNode" node text                1 "addNodeByPath" node path separator
//    2 "getNodeByPath" node path separator, "getNode" node text
//    3 "addLines" node recursive-byte array (below)
//    4 "addVars" node recursive-byte: a count byte of lines "a.b=v" (texts), a depth byte d
//      nesting one more variable d * 4 levels deep, and a native variable
//    5 "expanded" node byte               6 "visible" node byte
//    7 the sort settings as texts ("sortMode", "sortOrder", "groupSortOrder") and "sort"
//    8 "destroy" node                     9 "clearNodes" node, or "clearRows" when the byte is odd
//   10 "select" node                      11 "setIconSize" w h
//   12 "text" node text                   13 "sortgroup" and "sortvalue" node integer integer
//   14 a key: code (2 bytes)              15 a draw
//   16 a press at x, y (2-byte signed) with a click count byte
//   17 a right press there, active or not (a byte)
//   18 "columns" text, "statusWidth" integer, "boxWidth" integer, "firstLineVisible" byte
//   19 "getFullName" node separator, "getNodeAt" x y, "getSelectedNode", "nodes" of node
// An array is a count byte (up to 8) of elements, each a kind byte: 0 a text, 1 a nested array
// (up to 4 levels), 2 the array itself, 3 the outermost array, 4 a chain of nested arrays a byte
// times 4 deep ending in a text. Other operation numbers do nothing.
//
// Seeds in corpus/tree_nodes/ are the tree tests' cases in that form. Build and run as
// fuzz/README.md says for every target (clang, -DKELNO_FUZZ=ON).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/TList.h"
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
#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"
#include "script/ScriptNative.h"
#include "script/TKelnoListArrayVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "startup/Startup.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kMaxSteps = 300;
// Arrays and variables make many nodes per step: beyond this many, adds are skipped.
constexpr size_t kMaxNodes = 20000;

TNativeValue callOn(TKelnoVar* object, TProperties* table, const char* name, std::vector<TNativeValue> args) {
    return gui_fuzzing::callScriptMethod(table, object, name, std::move(args));
}

TNativeValue callNode(GuiTreeViewNode* node, const char* name, std::vector<TNativeValue> args) {
    return callOn(node, GuiTreeViewNode::table(), name, std::move(args));
}

TNativeValue callTree(GuiTreeViewCtrl* tree, const char* name, std::vector<TNativeValue> args) {
    return callOn(tree, GuiTreeViewCtrl::table(), name, std::move(args));
}

void writeProperty(TKelnoVar* object, TProperties* table, const char* name, const TString& value) {
    gui_fuzzing::writeScriptProperty(object, table, name, value);
}

// Every node in pre-order, the root first, without recursion.
std::vector<GuiTreeViewNode*> allNodes(GuiTreeViewNode* root) {
    std::vector<GuiTreeViewNode*> out;
    std::vector<GuiTreeViewNode*> stack{root};
    while (!stack.empty()) {
        GuiTreeViewNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        for (int i = n->getChildCount() - 1; i >= 0; --i) stack.push_back(n->getChild(i));
    }
    return out;
}

// The visible nodes in pre-order by the plain walk.
std::vector<GuiTreeViewNode*> walkRows(GuiTreeViewNode* root) {
    std::vector<GuiTreeViewNode*> rows;
    std::vector<std::pair<GuiTreeViewNode*, int>> stack;
    if (root->expanded) stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto& [n, next] = stack.back();
        if (next >= n->getChildCount()) {
            stack.pop_back();
            continue;
        }
        GuiTreeViewNode* child = n->getChild(next++);
        rows.push_back(child);
        if (child->expanded) stack.emplace_back(child, 0);
    }
    return rows;
}

std::string describe(GuiTreeViewCtrl* tree) {
    std::string out = "grid " + std::to_string(tree->gridSize.y) + " selection";
    for (const Point2I& cell : tree->selection)
        out += " " + std::to_string(cell.x) + "," + std::to_string(cell.y);
    return out;
}

void checkTree(GuiTreeViewCtrl* tree) {
    GuiTreeViewNode* root = tree->getRootNode();
    const std::vector<GuiTreeViewNode*> rows = walkRows(root);
    if (tree->gridSize.x != 1 || tree->gridSize.y != int32_t(rows.size())) {
        fuzz_support::fail("the grid is not one cell per visible node", describe(tree));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        if (tree->getNodeAtRow(int32_t(r)) != rows[r])
            fuzz_support::fail("a kept row off the walk", describe(tree));
        if (rows[r]->getRowIndex() != int32_t(r))
            fuzz_support::fail("a node's row off the walk", describe(tree));
    }
    std::set<int> seen;
    for (const Point2I& cell : tree->selection) {
        if (cell.x != 0 || cell.y < 0 || cell.y >= int32_t(rows.size())) {
            fuzz_support::fail("a selection entry off the rows", describe(tree));
        }
        if (!seen.insert(cell.y).second) fuzz_support::fail("a row selected twice", describe(tree));
    }
    for (GuiTreeViewNode* n : allNodes(root)) {
        if (n->tree != tree) fuzz_support::fail("a node of another tree", describe(tree));
        if (n != root && (!n->parent || n->level != n->parent->level + 1)) {
            fuzz_support::fail("a node off its parent's level", describe(tree));
        }
        if (n->level > GuiTreeViewNode::kMaxLevel)
            fuzz_support::fail("a node deeper than the cap", describe(tree));
    }
}

void draw(GuiCanvas* canvas) {
    gui_fuzzing::drawAndCheck(canvas, kWidth, kHeight);
}

void pointer(GuiCanvas* canvas, fuzz_support::ByteReader& in, int button) {
    const int x = in.value<int16_t>(), y = in.value<int16_t>();
    gui_fuzzing::pointerTo(canvas, x, y);
    for (uint8_t action : {InputEvent::actionPress, InputEvent::actionRelease}) {
        gui_fuzzing::pointerButton(canvas, button, action);
    }
}

// The arrays and variables one step builds; they live until the step ends.
struct Sources {
    std::vector<std::unique_ptr<TList>> lists;
    std::vector<std::unique_ptr<TKelnoVar>> objects;

    // A native array over a list of its own, which the returned pointer fills.
    TKelnoListArrayVar* newArray(TList*& list) {
        lists.push_back(std::make_unique<TList>());
        list = lists.back().get();
        auto* array = new TKelnoListArrayVar(TString("array"), list);
        objects.emplace_back(array);
        return array;
    }
    TKelnoVar* newText(const TString& text) {
        auto* value = new TKelnoVar(TString("text"));
        value->writeString(text);
        objects.emplace_back(value);
        return value;
    }
    ~Sources() {
        // The arrays only show their lists; the objects go with the vector.
        for (auto& list : lists) list->clear();
    }
};

TKelnoListArrayVar* buildArray(Sources& sources, fuzz_support::ByteReader& in, TKelnoListArrayVar* outer,
                               int depth) {
    TList* list = nullptr;
    TKelnoListArrayVar* array = sources.newArray(list);
    if (!outer) outer = array;
    const int count = in.byte() % 9;
    for (int i = 0; i < count && in.more(); ++i) {
        switch (in.byte() % 5) {
            case 0:
                list->add(sources.newText(in.text()));
                break;
            case 1:
                list->add(depth < 4 ? buildArray(sources, in, outer, depth + 1)
                                    : sources.newText(TString("deep")));
                break;
            case 2:
                list->add(array);
                break;
            case 3:
                list->add(outer);
                break;
            default: {
                const int chain = in.byte() * 4;
                TList* link = nullptr;
                list->add(sources.newArray(link));
                for (int k = 0; k < chain; ++k) {
                    TList* next = nullptr;
                    link->add(sources.newArray(next));
                    link = next;
                }
                link->add(sources.newText(TString("end")));
                break;
            }
        }
    }
    return array;
}

GuiTreeViewNode* pickNode(GuiTreeViewCtrl* tree, fuzz_support::ByteReader& in) {
    const std::vector<GuiTreeViewNode*> nodes = allNodes(tree->getRootNode());
    return nodes[in.value<uint16_t>() % nodes.size()];
}

void step(GuiCanvas* canvas, GuiTreeViewCtrl* tree, fuzz_support::ByteReader& in) {
    const uint8_t op = in.byte();
    auto i32 = [&] { return TNativeValue::ofInt(in.int32()); };
    auto text = [&] { return TNativeValue::ofText(in.text()); };
    const bool full = allNodes(tree->getRootNode()).size() > kMaxNodes;
    switch (op) {
        case 0: {
            GuiTreeViewNode* node = pickNode(tree, in);
            const TNativeValue name = text();
            if (!full) callNode(node, "addNode", {name});
            break;
        }
        case 1: {
            GuiTreeViewNode* node = pickNode(tree, in);
            const TNativeValue path = text();
            const TNativeValue separator = text();
            if (!full) callNode(node, "addNodeByPath", {path, separator});
            break;
        }
        case 2: {
            GuiTreeViewNode* node = pickNode(tree, in);
            const TNativeValue path = text();
            const TNativeValue separator = text();
            callNode(node, "getNodeByPath", {path, separator});
            callNode(node, "getNode", {path});
            break;
        }
        case 3: {
            GuiTreeViewNode* node = pickNode(tree, in);
            const bool recursive = in.byte() & 1;
            Sources sources;
            TKelnoListArrayVar* array = buildArray(sources, in, nullptr, 0);
            if (!full)
                callNode(node, "addLines", {TNativeValue::ofObject(array), TNativeValue::ofBool(recursive)});
            break;
        }
        case 4: {
            GuiTreeViewNode* node = pickNode(tree, in);
            const bool recursive = in.byte() & 1;
            auto source = std::make_unique<TKelnoVar>(TString("source"));
            const int lines = in.byte() % 8;
            for (int i = 0; i < lines && in.more(); ++i) source->setVarPath(in.text());
            std::string deep = "d";
            for (int k = in.byte() * 4; k > 0; --k) deep += ".d";
            source->setVarPath(TString((deep + "=leaf").c_str()));
            TList none;
            source->ownVariables()->add(new TKelnoListArrayVar(TString("native"), &none));
            if (!full)
                callNode(node, "addVars",
                         {TNativeValue::ofObject(source.get()), TNativeValue::ofBool(recursive)});
            break;
        }
        case 5: {
            GuiTreeViewNode* node = pickNode(tree, in);
            writeProperty(node, GuiTreeViewNode::table(), "expanded", TString(int(in.byte() & 1)));
            break;
        }
        case 6: {
            GuiTreeViewNode* node = pickNode(tree, in);
            writeProperty(node, GuiTreeViewNode::table(), "visible", TString(int(in.byte() & 1)));
            break;
        }
        case 7: {
            std::multiset<const void*> before;
            for (GuiTreeViewNode* n : allNodes(tree->getRootNode())) before.insert(n);
            for (const char* name : {"sortMode", "sortOrder", "groupSortOrder"}) {
                writeProperty(tree, GuiTreeViewCtrl::table(), name, in.text());
            }
            callTree(tree, "sort", {});
            std::multiset<const void*> after;
            for (GuiTreeViewNode* n : allNodes(tree->getRootNode())) after.insert(n);
            if (before != after) fuzz_support::fail("a sort changed the nodes", describe(tree));
            break;
        }
        case 8:
            callNode(pickNode(tree, in), "destroy", {});
            break;
        case 9: {
            GuiTreeViewNode* node = pickNode(tree, in);
            if (in.byte() & 1) {
                callTree(tree, "clearRows", {});
            } else {
                callNode(node, "clearNodes", {});
            }
            break;
        }
        case 10:
            callNode(pickNode(tree, in), "select", {});
            break;
        case 11: {
            const TNativeValue w = i32();
            callTree(tree, "setIconSize", {w, i32()});
            if (tree->iconWidth < 0 || tree->iconWidth > 64 || tree->iconHeight < 0 ||
                tree->iconHeight > 64 || (tree->iconWidth == 0) != (tree->iconHeight == 0)) {
                fuzz_support::fail("an icon size out of its range", describe(tree));
            }
            break;
        }
        case 12: {
            GuiTreeViewNode* node = pickNode(tree, in);
            writeProperty(node, GuiTreeViewNode::table(), "text", in.text());
            break;
        }
        case 13: {
            GuiTreeViewNode* node = pickNode(tree, in);
            writeProperty(node, GuiTreeViewNode::table(), "sortgroup", TString(int(in.int32())));
            writeProperty(node, GuiTreeViewNode::table(), "sortvalue", TString(int(in.int32())));
            break;
        }
        case 14: {
            GuiEvent event;
            event.keyCode = in.value<uint16_t>();
            tree->onKeyDown(event);
            break;
        }
        case 15:
            draw(canvas);
            break;
        case 16: {
            GuiEvent event;
            event.point = {in.value<int16_t>(), in.value<int16_t>()};
            event.clickCount = in.byte();
            tree->onMouseDown(event);
            break;
        }
        case 17: {
            tree->active = (in.byte() & 1) == 0;
            pointer(canvas, in, InputEvent::buttonRight);
            tree->active = true;
            break;
        }
        case 18:
            writeProperty(tree, GuiTreeViewCtrl::table(), "columns", in.text());
            writeProperty(tree, GuiTreeViewCtrl::table(), "statusWidth", TString(int(in.int32())));
            writeProperty(tree, GuiTreeViewCtrl::table(), "boxWidth", TString(int(in.int32())));
            writeProperty(tree, GuiTreeViewCtrl::table(), "firstLineVisible", TString(int(in.byte() & 1)));
            break;
        case 19: {
            GuiTreeViewNode* node = pickNode(tree, in);
            callNode(node, "getFullName", {text()});
            const TNativeValue x = i32();
            callTree(tree, "getNodeAt", {x, i32()});
            callTree(tree, "getSelectedNode", {});
            GuiTreeViewNode::table()->findProperty(TString("nodes"))->readObject(node);
            break;
        }
        default:
            break;
    }
}

}  // namespace

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GuiControlProfile* profile = [] {
        gui_fuzzing::setUpGuiWorld(kWidth, kHeight, gui_fuzzing::loadPiecesOrPlain);
        GuiControlProfile* made = gui_fuzzing::newFuzzProfile("TreeFuzzProfile");
        made->fillColor = {200, 0, 0, 255};
        made->fillColorHL = {0, 0, 200, 255};
        made->fillColorNA = {0, 200, 0, 255};
        return made;
    }();

    fuzz_support::ByteReader in(data, size);
    const uint8_t settings = in.byte();
    profile->setBitmap(TString((settings & 8) != 0 ? "pieces.png" : ""));
    Draw_Clip(0, 0, kWidth, kHeight);

    const gui_fuzzing::Screen screen = gui_fuzzing::newScreen(kWidth, kHeight, profile);
    GuiCanvas* canvas = screen.canvas;
    GuiControl* content = screen.content;
    auto* scroll = new GuiScrollCtrl(TString());
    scroll->bounds = {5, 5, 140, 100};
    scroll->clientBounds = {0, 0, 140, 100};
    scroll->setProfile(profile);
    content->addObject(scroll);
    auto* tree = new GuiTreeViewCtrl(TString());
    tree->setProfile(profile);
    tree->fitParentWidth = (settings & 1) != 0;
    tree->clipColumnText = (settings & 2) != 0;
    tree->setAllowMultipleSelections((settings & 4) != 0);
    tree->firstLineVisible = (settings & 16) == 0;
    scroll->addObject(tree);

    for (int n = 0; n < kMaxSteps && in.more(); ++n) {
        step(canvas, tree, in);
        checkTree(tree);
    }
    draw(canvas);
    gui_fuzzing::endScreen(canvas);
    return 0;
}
