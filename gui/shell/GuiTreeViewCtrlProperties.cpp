// The script classes of the tree view: "GuiTreeViewNode" on "TKelnoVar" (no creator: nodes come
// from the node methods) and "GuiTreeViewCtrl" on "GuiArrayCtrl" with its creator. The root node
// is joined to the tree, so the tree's table lists its own entries, then the node's.
#include <span>

#include "base/TList.h"
#include "gui/GuiControlProfile.h"
#include "gui/shell/GuiTreeViewCtrl.h"
#include "gui/shell/GuiTreeViewNode.h"
#include "gui/shell/ShellScriptTables.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "scriptlib/Geometry.h"

namespace {

using shell_tables::profileOf;
using Args = std::span<const TNativeValue>;

// The tree's table: its own entries, then those of the joined root's.
class TreeViewTable : public TProperties {
public:
    using TProperties::TProperties;
    TList* getOwnProperties() override {
        TList* own = TProperties::getOwnProperties();
        TList* nodeEntries = GuiTreeViewNode::table()->getOwnProperties();
        for (int i = 0; i < nodeEntries->count(); ++i) own->add(nodeEntries->get(i));
        delete nodeEntries;
        return own;
    }
};

GuiTreeViewNode* nodeOf(TKelnoVar* o) {
    return dynamic_cast<GuiTreeViewNode*>(o);
}

GuiTreeViewCtrl* treeOf(TKelnoVar* o) {
    return dynamic_cast<GuiTreeViewCtrl*>(o);
}

GuiTreeViewNode* nodeArg(Args args, size_t needed) {
    return args.size() >= needed ? nodeOf(args[0].asObject()) : nullptr;
}

GuiTreeViewCtrl* treeArg(Args args, size_t needed) {
    return args.size() >= needed ? treeOf(args[0].asObject()) : nullptr;
}

// The first character of the text; "/" for an empty one.
char separatorOf(const TString& text) {
    return text.isEmpty() ? '/' : text.charAt(0);
}

// --- node ----------------------------------------------------------------------------------------

#define NODE_FIELD(field)                                     \
    [](TKelnoVar* o) -> int {                                 \
        GuiTreeViewNode* n = nodeOf(o);                       \
        return n ? int(n->field) : 0;                         \
    },                                                        \
        [](TKelnoVar* o, int v) {                             \
            if (GuiTreeViewNode* n = nodeOf(o)) n->field = v; \
        }

#define NODE_READ(letterType, expression, fallback)   \
    [](TKelnoVar* o) -> letterType {                  \
        GuiTreeViewNode* n = nodeOf(o);               \
        return n ? letterType(expression) : fallback; \
    },                                                \
        nullptr

TString nodeName(TKelnoVar* o) {
    GuiTreeViewNode* n = nodeOf(o);
    return n ? n->getName() : TString();
}

void renameNode(TKelnoVar* o, const TString& v) {
    if (GuiTreeViewNode* n = nodeOf(o)) n->rename(v);
}

TNativeValue addLinesMethod(Args args) {
    if (GuiTreeViewNode* n = nodeArg(args, 3)) n->addLines(args[1].asObject(), args[2].asBool());
    return {};
}

TNativeValue addNodeMethod(Args args) {
    GuiTreeViewNode* n = nodeArg(args, 2);
    return TNativeValue::ofObject(n ? n->addNode(args[1].asText()) : nullptr);
}

TNativeValue addNodeByPathMethod(Args args) {
    GuiTreeViewNode* n = nodeArg(args, 3);
    return TNativeValue::ofObject(n ? n->addNodeByPath(args[1].asText(), separatorOf(args[2].asText()))
                                    : nullptr);
}

TNativeValue addVarsMethod(Args args) {
    if (GuiTreeViewNode* n = nodeArg(args, 3)) n->addVars(args[1].asObject(), args[2].asBool());
    return {};
}

TNativeValue clearNodesMethod(Args args) {
    if (GuiTreeViewNode* n = nodeArg(args, 1)) n->clearNodes();
    return {};
}

TNativeValue destroyMethod(Args args) {
    if (GuiTreeViewNode* n = nodeArg(args, 1)) n->removeNode();
    return {};
}

TNativeValue getFullNameMethod(Args args) {
    GuiTreeViewNode* n = nodeArg(args, 2);
    return TNativeValue::ofText(n ? n->getFullName(separatorOf(args[1].asText())) : TString());
}

TNativeValue getNodeMethod(Args args) {
    GuiTreeViewNode* n = nodeArg(args, 2);
    return TNativeValue::ofObject(n ? n->findChild(args[1].asText()) : nullptr);
}

TNativeValue getNodeByPathMethod(Args args) {
    GuiTreeViewNode* n = nodeArg(args, 3);
    return TNativeValue::ofObject(n ? n->getNodeByPath(args[1].asText(), separatorOf(args[2].asText()))
                                    : nullptr);
}

TNativeValue selectMethod(Args args) {
    if (GuiTreeViewNode* n = nodeArg(args, 1)) n->select();
    return {};
}

// --- tree ----------------------------------------------------------------------------------------

TNativeValue treeClearRowsMethod(Args args) {
    if (GuiTreeViewCtrl* t = treeArg(args, 1)) t->getRootNode()->clearNodes();
    return {};
}

TNativeValue getNodeAtMethod(Args args) {
    GuiTreeViewCtrl* t = treeArg(args, 3);
    return TNativeValue::ofObject(t ? t->getNodeAt({args[1].asInt(), args[2].asInt()}) : nullptr);
}

TNativeValue getSelectedNodeMethod(Args args) {
    GuiTreeViewCtrl* t = treeArg(args, 1);
    return TNativeValue::ofObject(t ? t->getSelectedNode() : nullptr);
}

TNativeValue treeSetIconSizeMethod(Args args) {
    if (GuiTreeViewCtrl* t = treeArg(args, 3)) t->setIconSize(args[1].asInt(), args[2].asInt());
    return {};
}

TNativeValue treeSortMethod(Args args) {
    if (GuiTreeViewCtrl* t = treeArg(args, 1)) t->sortNodes();
    return {};
}

}  // namespace

TProperties* GuiTreeViewNode::table() {
    // Never destroyed: nodes may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TProperties("GuiTreeViewNode", "TKelnoVar");
        t->writesAllowed = 1;
        t->addProperty(
            "expanded", 'b',
            [](TKelnoVar* o) -> bool {
                GuiTreeViewNode* n = nodeOf(o);
                return n && n->expanded;
            },
            [](TKelnoVar* o, bool v) {
                if (GuiTreeViewNode* n = nodeOf(o)) n->setExpanded(v);
            });
        t->addProperty("expandedimage", 'i', NODE_FIELD(expandedImage));
        t->addProperty("expandedselectedimage", 'i', NODE_FIELD(expandedSelectedImage));
        t->addProperty("extent", 's',
                       NODE_READ(TString, formatPoint2I({n->drawnWidth, n->drawnHeight}), TString()));
        t->addProperty("height", 'i', NODE_READ(int, n->drawnHeight, 0));
        t->addProperty(
            "hint", 's',
            [](TKelnoVar* o) -> TString {
                GuiTreeViewNode* n = nodeOf(o);
                return n ? n->hint : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiTreeViewNode* n = nodeOf(o)) n->hint = v;
            });
        t->addProperty("image", 'i', NODE_FIELD(image));
        t->addProperty("level", 'i', NODE_READ(int, n->level, 0));
        t->addProperty("name", 's', nodeName, renameNode);
        // Read-only: the children list itself, which only the node methods change.
        t->addProperty(
            "nodes", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTreeViewNode* n = nodeOf(o);
                return n ? n->nodesVar() : nullptr;
            },
            nullptr);
        t->addProperty(
            "parent", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTreeViewNode* n = nodeOf(o);
                return n ? n->parent : nullptr;
            },
            nullptr);
        t->addProperty("position", 's', NODE_READ(TString, formatPoint2I({n->drawnX, n->drawnY}), TString()));
        t->addProperty(
            "profile", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTreeViewNode* n = nodeOf(o);
                return n ? n->getNodeProfile() : nullptr;
            },
            [](TKelnoVar* o, TKelnoVar* v) {
                GuiTreeViewNode* n = nodeOf(o);
                GuiControlProfile* profile = profileOf(v);
                if (n && profile) n->setProfile(profile);
            });
        t->addProperty("selectedimage", 'i', NODE_FIELD(selectedImage));
        t->addProperty("sortgroup", 'i', NODE_FIELD(sortGroup));
        t->addProperty("sortvalue", 'i', NODE_FIELD(sortValue));
        t->addProperty("text", 's', nodeName, renameNode);
        t->addProperty(
            "useownprofile", 'b',
            [](TKelnoVar* o) -> bool {
                GuiTreeViewNode* n = nodeOf(o);
                return n && n->ownProfile;
            },
            [](TKelnoVar* o, bool v) {
                if (GuiTreeViewNode* n = nodeOf(o)) n->setUseOwnProfile(v);
            });
        t->addProperty(
            "visible", 'b',
            [](TKelnoVar* o) -> bool {
                GuiTreeViewNode* n = nodeOf(o);
                return n && n->isVisible();
            },
            [](TKelnoVar* o, bool v) {
                if (GuiTreeViewNode* n = nodeOf(o)) n->setVisible(v);
            });
        t->addProperty("width", 'i', NODE_READ(int, n->drawnWidth, 0));
        t->addProperty("x", 'i', NODE_READ(int, n->drawnX, 0));
        t->addProperty("y", 'i', NODE_READ(int, n->drawnY, 0));

        t->addMethod("addLines", 'v', "ob", addLinesMethod);
        t->addMethod("addNode", 'o', "s", addNodeMethod);
        t->addMethod("addNodeByPath", 'o', "ss", addNodeByPathMethod);
        t->addMethod("addVars", 'v', "ob", addVarsMethod);
        t->addMethod("clearNodes", 'v', "", clearNodesMethod);
        t->addMethod("destroy", 'v', "", destroyMethod);
        t->addMethod("getFullName", 's', "s", getFullNameMethod);
        t->addMethod("getNode", 'o', "s", getNodeMethod);
        t->addMethod("getNodeByPath", 'o', "ss", getNodeByPathMethod);
        t->addMethod("select", 'v', "", selectMethod);
        return t;
    }();
    return instance;
}

TProperties* GuiTreeViewCtrl::table() {
    // Never destroyed: controls may point at it while other statics are torn down.
    static TProperties* const instance = [] {
        auto* t = new TreeViewTable("GuiTreeViewCtrl", "GuiArrayCtrl");
        t->writesAllowed = 1;
        // Stored without a new layout: the next node change or wake lays the tree out with them.
        t->addProperty(
            "boxWidth", 'i',
            [](TKelnoVar* o) -> int {
                GuiTreeViewCtrl* c = treeOf(o);
                return c ? c->boxWidth : 0;
            },
            [](TKelnoVar* o, int v) {
                if (GuiTreeViewCtrl* c = treeOf(o)) c->setBoxWidth(v);
            });
        t->addProperty("clipColumnText", 'b', SHELL_CONTROL_BOOL(GuiTreeViewCtrl, clipColumnText));
        t->addProperty(
            "columns", 's',
            [](TKelnoVar* o) -> TString {
                GuiTreeViewCtrl* c = treeOf(o);
                return c ? c->getColumnsText() : TString();
            },
            [](TKelnoVar* o, const TString& v) {
                if (GuiTreeViewCtrl* c = treeOf(o)) c->setColumnsText(v);
            });
        t->addProperty("expandOnDoubleclick", 'b', SHELL_CONTROL_BOOL(GuiTreeViewCtrl, expandOnDoubleclick));
        t->addProperty(
            "firstLineVisible", 'b',
            [](TKelnoVar* o) -> bool {
                GuiTreeViewCtrl* c = treeOf(o);
                return c && c->firstLineVisible;
            },
            [](TKelnoVar* o, bool v) {
                if (GuiTreeViewCtrl* c = treeOf(o)) c->setFirstLineVisible(v);
            });
        t->addProperty("fitParentWidth", 'b', SHELL_CONTROL_BOOL(GuiTreeViewCtrl, fitParentWidth));
        t->addProperty("groupSortOrder", 's',
                       SHELL_CONTROL_SETTING(GuiTreeViewCtrl, groupSortOrder, treeSortOrderNames));
        t->addProperty(
            "nodes", 'o',
            [](TKelnoVar* o) -> TKelnoVar* {
                GuiTreeViewCtrl* c = treeOf(o);
                return c ? c->getRootNode()->nodesVar() : nullptr;
            },
            nullptr);
        t->addProperty("sortMode", 's', SHELL_CONTROL_SETTING(GuiTreeViewCtrl, sortMode, treeSortModeNames));
        t->addProperty("sortOrder", 's',
                       SHELL_CONTROL_SETTING(GuiTreeViewCtrl, sortOrder, treeSortOrderNames));
        t->addProperty(
            "statusWidth", 'i',
            [](TKelnoVar* o) -> int {
                GuiTreeViewCtrl* c = treeOf(o);
                return c ? c->statusWidth : 0;
            },
            [](TKelnoVar* o, int v) {
                if (GuiTreeViewCtrl* c = treeOf(o)) c->setStatusWidth(v);
            });

        t->addMethod("clearRows", 'v', "", treeClearRowsMethod);
        t->addMethod("getNodeAt", 'o', "ii", getNodeAtMethod);
        t->addMethod("getSelectedNode", 'o', "", getSelectedNodeMethod);
        t->addMethod("setIconSize", 'v', "ii", treeSetIconSizeMethod);
        t->addMethod("sort", 'v', "", treeSortMethod);
        return t;
    }();
    return instance;
}

void registerGuiTreeViewCtrl() {
    // Merged parents first: the script start-up may have merged every table before these existed.
    GuiControl::table()->resolveParent();
    GuiArrayCtrl::table()->resolveParent();
    GuiTreeViewNode::table()->resolveParent();
    GuiTreeViewCtrl::table()->resolveParent();
    new TObjectCreator("GuiTreeViewCtrl", createGuiTreeViewCtrl);
}
