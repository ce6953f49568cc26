// GuiTreeViewNode: one node of a tree view's hierarchy (gui/shell/GuiTreeViewCtrl.h): a text, a
// parent, ordered children, an expanded flag, four image indexes, two sort keys, a hint, an
// optional profile and an optional icon panel. Scripts never make nodes by class name; they call
// "addNode", "addNodeByPath", "addLines" or "addVars" on a node or on the tree, which passes them
// to its hidden root (level 0, empty name).
//
// Ownership: a node owns its children. Each child is pinned while listed and released when it
// leaves (removed, cleared, or its parent or tree goes); releasing a subtree walks it without
// recursion, unlinks every node from its parent and tree first and releases each exactly once.
// A node a script still holds after that has no parent, no tree and no children, and answers as
// a lone node. Scripts read the children as the read-only array "nodes", which is the children
// list itself (made at its first read, not per node).
//
// Depth: a node's level is at most kMaxLevel; every add refuses a deeper node (one "gui" log line
// per script call), and "addLines"/"addVars" skip descending into an object already on the walk's
// path, so no walk, deletion included, goes deeper than that.
//
// Rows: the tree shows one row per visible node in pre-order, from the root's first child. Each
// node keeps the rows its descendants take while it is expanded (`subtreeRows`), updated along
// the path to the root by every add, removal, fold and expansion; the tree keeps the pre-order
// rows themselves, built again on the first row lookup after a change. Every answer equals the
// uncached walk over the hierarchy. Game thread only.
#pragma once

#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "vm/TVarHandle.h"

class GuiControlProfile;
class GuiTreeViewCtrl;
class TDrawingPanel;
class TProperties;

class GuiTreeViewNode : public TKelnoVar {
public:
    static constexpr int32_t kMaxLevel = 256;

    explicit GuiTreeViewNode(const TString& name);
    // Releases whatever children are still listed (see Ownership), then the private profile.
    ~GuiTreeViewNode() override;

    // --- adding ----------------------------------------------------------------------------------
    // A new last child; null (and one log line) when it would be deeper than kMaxLevel.
    GuiTreeViewNode* addNode(const TString& text);
    // Null for a path that starts with the separator; the last piece always adds a new node, a
    // path ending with the separator answers the node before it.
    GuiTreeViewNode* addNodeByPath(const TString& path, char separator);
    // One child per element of source (its text), subtrees for nested arrays when recursive.
    void addLines(TKelnoVar* source, bool recursive);
    // One child per dynamic variable of source that is not a native object (its value's text).
    void addVars(TKelnoVar* source, bool recursive);

    // --- finding and names -----------------------------------------------------------------------
    // The first child of that name, letter case ignored.
    GuiTreeViewNode* findChild(const TString& name) const;
    GuiTreeViewNode* getNodeByPath(const TString& path, char separator) const;
    // The names from the top-level ancestor down, joined with the separator.
    TString getFullName(char separator) const;
    // An equal text (exact case) changes nothing.
    void rename(const TString& text);
    const TString& getName() const { return text; }

    // --- children --------------------------------------------------------------------------------
    int getChildCount() const { return children.count(); }
    GuiTreeViewNode* getChild(int index) const { return static_cast<GuiTreeViewNode*>(children.get(index)); }
    bool isLastChild() const;
    void clearNodes();
    // Leaves the parent and is released with its subtree; nothing on the root.
    void removeNode();

    // --- expanding and rows ----------------------------------------------------------------------
    // Rows below the node fold or appear; a tree's selection follows its nodes; "onExpand" or
    // "onFold" when the node has children.
    void setExpanded(bool value);
    bool isVisible() const;
    void setVisible(bool value);
    void expandParents();
    // Rows the node's descendants show: 0 while folded.
    int32_t getVisibleCount() const { return expanded ? subtreeRows : 0; }
    // The visible node at a row, counted from the root's first child; called on the root.
    GuiTreeViewNode* getNodeAtRow(int32_t row);
    // -1 outside a tree or while an ancestor is folded.
    int32_t getRowIndex();
    // Selects the node's row in its tree (raising "onSelect").
    void select();

    // --- icons, profiles, sorting ----------------------------------------------------------------
    // Both sides above 0: every node of the subtree gets an "icon" panel of that size; else loses it.
    void applyIconSize(int width, int height);
    TDrawingPanel* getIcon() const;
    // Null for anything but a profile; drops the private copy.
    void setProfile(GuiControlProfile* shared);
    GuiControlProfile* getSharedProfile() const;
    void setUseOwnProfile(bool value);
    // The private copy, else the shared profile; null when neither.
    GuiControlProfile* getNodeProfile() const;
    // Sorts every level below the node with the settings compareTreeNodes reads.
    void sortChildren();

    // The read-only array "nodes" of the children; made at the first call (null when the node
    // takes no variables any more).
    TKelnoVar* nodesVar();

    // The script table "GuiTreeViewNode" on "TKelnoVar" (no creator); made on first use.
    static TProperties* table();

    bool expanded = true;
    GuiTreeViewNode* parent = nullptr;
    GuiTreeViewCtrl* tree = nullptr;
    // GuiTreeViewNode* in display order; owned (see Ownership).
    TList children;
    int32_t level = 0;
    TString hint;
    // Held weakly: the panel lives in the node's variables, which scripts may change.
    TVarHandle iconPanel;
    int32_t image = 0;
    int32_t selectedImage = 1;
    int32_t expandedImage = -1;
    int32_t expandedSelectedImage = -1;
    int32_t sortGroup = 0;
    int32_t sortValue = 0;
    // The text area as last drawn, in the tree's coordinates.
    int32_t drawnX = 0, drawnY = 0, drawnWidth = 0, drawnHeight = 0;
    // A script's profile, held weakly (not owned); the private copy is owned.
    TVarHandle profile;
    GuiControlProfile* ownProfile = nullptr;

    // Rows the descendants take while this node is expanded (see Rows).
    int32_t subtreeRows = 0;
    // The node's row in the tree's row list while rowStamp equals the tree's.
    int32_t cachedRow = -1;
    uint32_t rowStamp = 0;

private:
    struct AddWalk;
    GuiTreeViewNode* addChild(const TString& text, AddWalk& walk);
    void addLinesWalk(TKelnoVar* source, bool recursive, AddWalk& walk);
    void addVarsWalk(TKelnoVar* source, bool recursive, AddWalk& walk);
    // The row of this node's first descendant when its descendants show; -1 otherwise.
    int32_t firstDescendantRow();

    TVarHandle nodes;
};

// Unlinks top (already off its parent's list) and every node below it from parents and tree,
// then releases each once; iterative, so any depth is safe.
void releaseTreeNodes(GuiTreeViewNode* top);

// The settings the comparison reads; a tree writes its own before each sort.
struct TreeSortSettings {
    int32_t mode = 0;
    int32_t order = 0;
    int32_t groupOrder = 1;
};
extern TreeSortSettings treeSortSettings;
// Below 0: a goes first. Three-way throughout; a descending order swaps the operands.
int compareTreeNodes(void* a, void* b);
