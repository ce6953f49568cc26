// GuiTreeViewNode: adding, finding, removing, expanding and sorting nodes, their rows, icons and
// profiles (the hierarchy's model; the tree's layout and drawing are GuiTreeViewCtrl's).
#include "gui/shell/GuiTreeViewNode.h"

#include <algorithm>
#include <vector>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/IconPanel.h"
#include "gui/shell/GuiTreeViewCtrl.h"
#include "script/TKelnoListArrayVar.h"
#include "script/hooks.h"

TreeSortSettings treeSortSettings;

namespace {

template <class T>
int threeWay(T a, T b) {
    return (a > b) - (a < b);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

int compareKeys(const GuiTreeViewNode* a, const GuiTreeViewNode* b, int32_t mode) {
    int d = 0;
    if (mode == 1) {
        d = threeWay(a->sortValue, b->sortValue);
    } else if (mode == 3) {
        d = sign(getFileExtension(a->getName()).compareNoCase(getFileExtension(b->getName())));
    }
    return d != 0 ? d : sign(a->getName().compareNoCase(b->getName()));
}

// The descendants' rows of n changed by delta: n's count takes it, and so does every ancestor
// up to the first folded one (a folded node shows none of its rows).
void addRows(GuiTreeViewNode* n, int32_t delta) {
    for (; n; n = n->parent) {
        n->subtreeRows += delta;
        if (!n->expanded) break;
    }
}

// Every node from top down, top first, without recursion.
template <class F>
void forEachBelow(GuiTreeViewNode* top, F&& visit) {
    std::vector<GuiTreeViewNode*> stack{top};
    while (!stack.empty()) {
        GuiTreeViewNode* n = stack.back();
        stack.pop_back();
        visit(n);
        for (int i = n->getChildCount() - 1; i >= 0; --i) stack.push_back(n->getChild(i));
    }
}

// The object a value stands for (a reference's target), itself otherwise.
TKelnoVar* identityOf(TKelnoVar* value) {
    TKelnoVar* target = value ? value->readObject() : nullptr;
    return target ? target : value;
}

}  // namespace

// Three-way throughout: differences of 32-bit keys would overflow at the ends of the range.
// Descending swaps the operands; the groups follow their own order only.
int compareTreeNodes(void* first, void* second) {
    const auto* a = static_cast<const GuiTreeViewNode*>(first);
    const auto* b = static_cast<const GuiTreeViewNode*>(second);
    const TreeSortSettings& s = treeSortSettings;
    const int group =
        s.groupOrder == 1 ? threeWay(b->sortGroup, a->sortGroup) : threeWay(a->sortGroup, b->sortGroup);
    if (group != 0) return group;
    return s.order == 1 ? compareKeys(b, a, s.mode) : compareKeys(a, b, s.mode);
}

void releaseTreeNodes(GuiTreeViewNode* top) {
    if (!top) return;
    std::vector<GuiTreeViewNode*> stack{top};
    while (!stack.empty()) {
        GuiTreeViewNode* n = stack.back();
        stack.pop_back();
        for (int i = 0; i < n->getChildCount(); ++i) stack.push_back(n->getChild(i));
        // Unlinked before it goes: a script may hold it until the tick deletes it, and a deleted
        // node must find no children to release a second time.
        n->children.clear();
        n->parent = nullptr;
        n->tree = nullptr;
        n->subtreeRows = 0;
        n->unpin();
        machineServices().releaseVar(n);
    }
}

// --- the node ------------------------------------------------------------------------------------

// What one script call's walk remembers: whether the depth cap was logged, and the objects being
// walked from the outermost in.
struct GuiTreeViewNode::AddWalk {
    bool logged = false;
    std::vector<TKelnoVar*> path;
    bool onPath(TKelnoVar* object) const { return std::find(path.begin(), path.end(), object) != path.end(); }
};

GuiTreeViewNode::GuiTreeViewNode(const TString& name) : TKelnoVar(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable.initialise(table());
    // Read as text, a node is its name.
    text = name;
    textValid = 1;
}

GuiTreeViewNode::~GuiTreeViewNode() {
    // Only a node deleted while it still lists children (normally the walk empties them first).
    while (!children.isEmpty()) {
        auto* child = static_cast<GuiTreeViewNode*>(children.get(children.count() - 1));
        children.removeAt(children.count() - 1);
        releaseTreeNodes(child);
    }
    if (ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
}

TKelnoVar* GuiTreeViewNode::nodesVar() {
    TKelnoVar* made = nodes.get();
    const THashList* own = ownVariablesIfMade();
    if (made && own && own->contains(made)) return made;
    THashList* table = ownVariables();
    if (!table) return nullptr;
    // The children list itself, shown read-only; the node keeps ownership of its children.
    auto* list = new TKelnoListArrayVar(TString("nodes"), &children);
    table->add(list);
    nodes.set(list);
    return list;
}

// --- adding --------------------------------------------------------------------------------------

GuiTreeViewNode* GuiTreeViewNode::addChild(const TString& name, AddWalk& walk) {
    if (level >= kMaxLevel) {
        if (!walk.logged) {
            walk.logged = true;
            logFailure(TString("GuiTreeViewNode: nodes deeper than 256 levels are not added"), "gui");
        }
        return nullptr;
    }
    auto* child = new GuiTreeViewNode(name);
    // Held by its parent alone: pinned so the collector leaves it to the tree.
    child->pin();
    child->parent = this;
    child->tree = tree;
    child->level = level + 1;
    children.add(child);
    addRows(this, 1);
    if (!tree) return child;
    tree->rowsChanged();
    if (tree->iconWidth > 0 && tree->iconHeight > 0) child->applyIconSize(tree->iconWidth, tree->iconHeight);
    if (child->isVisible()) {
        tree->nodeMeasureChanged(child, false);
        if (!tree->selection.empty()) {
            const int32_t row = child->getRowIndex();
            if (row >= 0) tree->rowsInserted(row, 1);
        }
    }
    tree->updateRowCount();
    return child;
}

GuiTreeViewNode* GuiTreeViewNode::addNode(const TString& name) {
    AddWalk walk;
    return addChild(name, walk);
}

GuiTreeViewNode* GuiTreeViewNode::addNodeByPath(const TString& path, char separator) {
    // A loop, not the recursion a path's pieces suggest: paths come from scripts at any length.
    AddWalk walk;
    GuiTreeViewNode* node = this;
    int start = 0;
    const int length = path.length();
    for (;;) {
        if (path.charAt(start) == separator && start < length) return nullptr;
        const int at = path.indexOf(separator, start);
        if (at < 0) return node->addChild(path.subString(start), walk);
        const TString piece = path.subString(start, at);
        GuiTreeViewNode* child = node->findChild(piece);
        if (!child) child = node->addChild(piece, walk);
        if (!child || at + 1 >= length) return child;
        node = child;
        start = at + 1;
    }
}

void GuiTreeViewNode::addLines(TKelnoVar* source, bool recursive) {
    AddWalk walk;
    addLinesWalk(source, recursive, walk);
}

void GuiTreeViewNode::addLinesWalk(TKelnoVar* source, bool recursive, AddWalk& walk) {
    if (!source) return;
    walk.path.push_back(identityOf(source));
    // The size is read before each element (the list may shrink), but never past the size at the
    // start: a source that grows with the nodes added (a node's own "nodes") would never end.
    const int initial = source->getArraySize();
    for (int i = 0; i < initial && i < source->getArraySize(); ++i) {
        TKelnoVar* element = source->getArrayCellObject(i);
        GuiTreeViewNode* child =
            addChild(element ? element->readString() : source->getArrayCellString(i), walk);
        if (recursive && child && element && !walk.onPath(identityOf(element))) {
            child->addLinesWalk(element, true, walk);
        }
    }
    walk.path.pop_back();
}

void GuiTreeViewNode::addVars(TKelnoVar* source, bool recursive) {
    AddWalk walk;
    addVarsWalk(source, recursive, walk);
}

void GuiTreeViewNode::addVarsWalk(TKelnoVar* source, bool recursive, AddWalk& walk) {
    if (!source) return;
    const THashList* table = source->ownVariablesIfMade();
    if (!table) return;
    walk.path.push_back(identityOf(source));
    THashListIterator it(table);
    while (THashListObject* entry = it.next()) {
        auto* variable = static_cast<TKelnoVar*>(entry);
        // Nodes' "nodes", icon panels and controls are not data.
        if (variable->objectKind == objectNative) continue;
        GuiTreeViewNode* child = addChild(variable->readString(), walk);
        if (recursive && child && !walk.onPath(identityOf(variable)))
            child->addVarsWalk(variable, true, walk);
    }
    walk.path.pop_back();
}

// --- finding and names ---------------------------------------------------------------------------

GuiTreeViewNode* GuiTreeViewNode::findChild(const TString& name) const {
    for (int i = 0; i < children.count(); ++i) {
        GuiTreeViewNode* child = getChild(i);
        if (child->text.equalsNoCase(name)) return child;
    }
    return nullptr;
}

GuiTreeViewNode* GuiTreeViewNode::getNodeByPath(const TString& path, char separator) const {
    const GuiTreeViewNode* node = this;
    int start = 0;
    for (;;) {
        const int at = path.indexOf(separator, start);
        if (at < 0) return node->findChild(path.subString(start));
        node = node->findChild(path.subString(start, at));
        if (!node) return nullptr;
        start = at + 1;
    }
}

TString GuiTreeViewNode::getFullName(char separator) const {
    std::vector<const GuiTreeViewNode*> chain;
    for (const GuiTreeViewNode* n = this; n; n = n->parent) {
        chain.push_back(n);
        // The root's name is never part of a full name.
        if (!n->parent || (n->tree && n->parent == n->tree->getRootNode())) break;
    }
    TString out;
    for (size_t i = chain.size(); i-- > 0;) {
        out += chain[i]->text;
        if (i > 0) out += separator;
    }
    return out;
}

void GuiTreeViewNode::rename(const TString& value) {
    if (value == text) return;
    text = value;
    if (!tree) return;
    if (isVisible()) tree->nodeMeasureChanged(this, false);
    tree->refreshCellWidth();
}

// --- children ------------------------------------------------------------------------------------

bool GuiTreeViewNode::isLastChild() const {
    return parent && parent->children.count() > 0 &&
           parent->children.get(parent->children.count() - 1) == static_cast<const void*>(this);
}

int32_t GuiTreeViewNode::firstDescendantRow() {
    if (!tree) return -1;
    if (this == tree->getRootNode()) return 0;
    const int32_t row = getRowIndex();
    return row >= 0 ? row + 1 : -1;
}

void GuiTreeViewNode::clearNodes() {
    GuiTreeViewCtrl* t = tree;
    const int32_t shown = getVisibleCount();
    const int32_t first = (t && shown > 0 && !t->selection.empty()) ? firstDescendantRow() : -1;
    if (t) {
        for (int i = 0; i < children.count(); ++i) t->nodeMeasureChanged(getChild(i), true);
    }
    std::vector<GuiTreeViewNode*> leaving;
    leaving.reserve(size_t(children.count()));
    for (int i = 0; i < children.count(); ++i) leaving.push_back(getChild(i));
    children.clear();
    addRows(this, -subtreeRows);
    for (GuiTreeViewNode* child : leaving) releaseTreeNodes(child);
    if (!t) return;
    t->rowsChanged();
    if (first >= 0) t->rowsRemoved(first, shown);
    t->updateRowCount();
}

void GuiTreeViewNode::removeNode() {
    if (!parent) return;
    GuiTreeViewNode* above = parent;
    GuiTreeViewCtrl* t = tree;
    const int32_t rows = 1 + getVisibleCount();
    const int32_t row = (t && !t->selection.empty()) ? getRowIndex() : -1;
    if (t) t->nodeMeasureChanged(this, true);
    while (above->children.indexOf(this) >= 0) above->children.remove(this);
    addRows(above, -rows);
    releaseTreeNodes(this);
    if (!t) return;
    t->rowsChanged();
    if (row >= 0) t->rowsRemoved(row, rows);
    t->updateRowCount();
}

// --- expanding and rows --------------------------------------------------------------------------

void GuiTreeViewNode::setExpanded(bool value) {
    if (value == expanded) return;
    GuiTreeViewCtrl* t = tree;
    const bool track = t && subtreeRows > 0 && !t->selection.empty();
    const int32_t first = track ? firstDescendantRow() : -1;
    expanded = value;
    if (parent) addRows(parent, value ? subtreeRows : -subtreeRows);
    if (!t || children.isEmpty()) return;
    t->rowsChanged();
    if (value) {
        // Rows appeared: the widest is measured again when asked.
        t->forgetWidestRow();
    } else {
        for (int i = 0; i < children.count(); ++i) t->nodeMeasureChanged(getChild(i), true);
    }
    t->updateRowCount();
    if (first >= 0) {
        if (value) {
            t->rowsInserted(first, subtreeRows);
        } else {
            t->rowsRemoved(first, subtreeRows);
        }
    }
    t->raiseNodeEvent(value ? "onExpand" : "onFold", this);
}

bool GuiTreeViewNode::isVisible() const {
    for (const GuiTreeViewNode* n = this;; n = n->parent) {
        if (!n->tree || !n->parent || !n->parent->expanded) return false;
        if (n->parent == n->tree->getRootNode()) return true;
    }
}

void GuiTreeViewNode::setVisible(bool value) {
    if (!tree || !parent) return;
    if (value) {
        expandParents();
    } else {
        parent->setExpanded(false);
    }
}

void GuiTreeViewNode::expandParents() {
    if (!tree || !parent) return;
    // Top-down, each ancestor raising its own "onExpand"; held weakly, since a handler may remove
    // nodes on the way.
    std::vector<TVarHandle> ancestors;
    for (GuiTreeViewNode* n = parent; n; n = n->parent) ancestors.emplace_back(n);
    for (size_t i = ancestors.size(); i-- > 0;) {
        auto* n = static_cast<GuiTreeViewNode*>(ancestors[i].get());
        if (n && n->tree) n->setExpanded(true);
    }
}

GuiTreeViewNode* GuiTreeViewNode::getNodeAtRow(int32_t row) {
    // A folded node shows no rows below it.
    if (row < 0 || !expanded) return nullptr;
    if (tree && this == tree->getRootNode()) return tree->getNodeAtRow(row);
    // The walk, over the kept counts.
    GuiTreeViewNode* node = this;
    for (;;) {
        int32_t b = 0;
        GuiTreeViewNode* next = nullptr;
        for (int i = 0; i < node->children.count(); ++i) {
            GuiTreeViewNode* child = node->getChild(i);
            if (b == row) return child;
            const int32_t below = child->getVisibleCount();
            if (row <= b + below) {
                row -= b + 1;
                next = child;
                break;
            }
            b += below + 1;
        }
        if (!next) return nullptr;
        node = next;
    }
}

int32_t GuiTreeViewNode::getRowIndex() {
    if (!tree || !parent || !parent->expanded) return -1;
    const int32_t cached = tree->cachedRowOf(this);
    if (cached != -2) return cached;
    int32_t above = -1;
    if (parent != tree->getRootNode()) {
        above = parent->getRowIndex();
        if (above < 0) return -1;
    }
    int32_t sum = 0;
    for (int i = 0; i < parent->children.count(); ++i) {
        GuiTreeViewNode* sibling = parent->getChild(i);
        if (sibling == this) return above + sum + 1;
        sum += 1 + sibling->getVisibleCount();
    }
    return -1;
}

void GuiTreeViewNode::select() {
    if (!tree) return;
    const int32_t row = getRowIndex();
    if (row >= 0) tree->setSelectedCell({0, row});
}

// --- icons, profiles, sorting --------------------------------------------------------------------

void GuiTreeViewNode::applyIconSize(int width, int height) {
    if (width <= 0 || height <= 0) width = height = 0;
    forEachBelow(this, [&](GuiTreeViewNode* n) { sizeIconPanel(n, n->iconPanel, width, height); });
}

TDrawingPanel* GuiTreeViewNode::getIcon() const {
    return iconPanelOf(iconPanel);
}

GuiControlProfile* GuiTreeViewNode::getSharedProfile() const {
    // The handle only ever holds a profile.
    return static_cast<GuiControlProfile*>(profile.get());
}

void GuiTreeViewNode::setProfile(GuiControlProfile* shared) {
    if (ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
    profile.set(shared);
}

void GuiTreeViewNode::setUseOwnProfile(bool value) {
    if (value && !ownProfile) {
        ownProfile = GuiControlProfile::privateCopyOf(getSharedProfile());
    } else if (!value && ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
}

GuiControlProfile* GuiTreeViewNode::getNodeProfile() const {
    return ownProfile ? ownProfile : getSharedProfile();
}

void GuiTreeViewNode::sortChildren() {
    forEachBelow(this, [](GuiTreeViewNode* n) { n->children.sort(compareTreeNodes); });
}
