// GuiTextListCtrl: rows, selection, settings, icon size and sorting (the list's model).
#include "gui/shell/GuiTextListCtrl.h"

#include <strings.h>

#include <algorithm>
#include <unordered_map>

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiControlProfile.h"
#include "gui/controls/IconPanel.h"
#include "script/TKelnoListArrayVar.h"
#include "script/hooks.h"

const char* const textListSortModeNames[4] = {"", "value", "name", "extension"};
const char* const textListSortOrderNames[2] = {"ascending", "descending"};

namespace {

// The settings of the list being sorted: TList::sort takes a plain comparison function.
struct SortSettings {
    int32_t mode = 0;
    int32_t order = 0;
    int32_t groupOrder = 1;
    int32_t column = 0;
};
SortSettings textListSortSettings;

// Up to this many selected rows are found again by a search each after a sort.
constexpr size_t kFewSelected = 8;

template <class T>
int threeWay(T a, T b) {
    return (a > b) - (a < b);
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// The text from the start of the column on: column-many tabs skipped, "" when there are fewer.
const char* columnStart(const TString& text, int32_t column) {
    const char* p = text.text();
    for (int32_t c = 0; c < column; ++c) {
        const char* tab = strchr(p, '\t');
        if (!tab) return "";
        p = tab + 1;
    }
    return p;
}

int compareNames(const GuiTextListEntry* a, const GuiTextListEntry* b, int32_t column) {
    if (column <= 0) return sign(a->text.compareNoCase(b->text));
    return sign(strcasecmp(columnStart(a->text, column), columnStart(b->text, column)));
}

// The comparison without the groups and the order.
int compareKeys(const GuiTextListEntry* a, const GuiTextListEntry* b, const SortSettings& s) {
    int d;
    switch (s.mode) {
        case 1:
            d = threeWay(a->sortValue, b->sortValue);
            if (d == 0) d = threeWay(a->id, b->id);
            break;
        case 3:
            d = sign(getFileExtension(a->text).compareNoCase(getFileExtension(b->text)));
            if (d == 0) d = threeWay(a->id, b->id);
            break;
        default:
            return compareNames(a, b, s.column);
    }
    return d != 0 ? d : compareNames(a, b, s.column);
}

}  // namespace

// Three-way throughout: differences of 32-bit keys would overflow at the ends of the range.
// Descending swaps the operands.
int compareTextListRows(void* first, void* second) {
    const auto* a = static_cast<const GuiTextListEntry*>(first);
    const auto* b = static_cast<const GuiTextListEntry*>(second);
    const SortSettings& s = textListSortSettings;
    const int group =
        s.groupOrder == 1 ? threeWay(b->sortGroup, a->sortGroup) : threeWay(a->sortGroup, b->sortGroup);
    if (group != 0) return group;
    return s.order == 1 ? compareKeys(b, a, s) : compareKeys(a, b, s);
}

// --- GuiTextListEntry ----------------------------------------------------------------------------

GuiTextListEntry::GuiTextListEntry(GuiTextListCtrl* owner_) : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    // A list makes a row per line it shows: the base's stamp covers the new row.
    classTable.initialise(table());
    owner = owner_;
}

GuiTextListEntry::~GuiTextListEntry() {
    if (ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
}

void GuiTextListEntry::setTextFromScript(const TString& value) {
    if (restricted || value == text) return;
    text = value;
    if (owner) {
        // The widest row may have changed.
        owner->rowTextChanged(this);
        owner->updateSize();
    }
}

GuiControlProfile* GuiTextListEntry::getSharedProfile() const {
    // The handle only ever holds a profile.
    return static_cast<GuiControlProfile*>(profile.get());
}

void GuiTextListEntry::setProfile(GuiControlProfile* shared) {
    if (ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
    profile.set(shared);
}

void GuiTextListEntry::setUseOwnProfile(bool value) {
    if (value && !ownProfile) {
        ownProfile = GuiControlProfile::privateCopyOf(getSharedProfile());
    } else if (!value && ownProfile) {
        machineServices().releaseVar(ownProfile);
        ownProfile = nullptr;
    }
}

GuiControlProfile* GuiTextListEntry::getRowProfile() const {
    return ownProfile ? ownProfile : getSharedProfile();
}

TDrawingPanel* GuiTextListEntry::getIcon() const {
    return iconPanelOf(iconPanel);
}

void GuiTextListEntry::setIconSize(int width, int height) {
    if (sizeIconPanel(this, iconPanel, width, height) == IconPanelChange::made) iconChangeSeen = kIconUnseen;
}

// --- the list ------------------------------------------------------------------------------------

GuiTextListCtrl::GuiTextListCtrl(const TString& name) : GuiArrayCtrl(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
    // Scripts read the rows as the list itself; only the list's operations change it.
    if (variables) ownVariables()->add(new TKelnoListArrayVar("rows", &rows));
    gridSize = {1, 0};
}

GuiTextListCtrl::~GuiTextListCtrl() {
    // A list never added to a parent still owns its rows here. The "rows" variable goes later
    // with the variables and lets go of the list untouched.
    for (int i = rows.count() - 1; i >= 0; --i) releaseRow(getRow(i));
    rows.clear();
}

TKelnoVar* createGuiTextListCtrl(const TString& name) {
    return new GuiTextListCtrl(name);
}

void GuiTextListCtrl::releaseRow(GuiTextListEntry* row) {
    if (!row) return;
    if (row == widestRow) {
        widestRow = nullptr;
        widestValid = false;
    }
    // A script may still hold it until the tick deletes it: without an owner it only stores.
    row->owner = nullptr;
    row->unpin();
    machineServices().releaseVar(row);
}

// --- rows ----------------------------------------------------------------------------------------

GuiTextListEntry* GuiTextListCtrl::addEntry(int32_t id, const TString& text) {
    return insertEntry(id, text, -1);
}

GuiTextListEntry* GuiTextListCtrl::insertEntry(int32_t id, const TString& text, int index) {
    auto* row = new GuiTextListEntry(this);
    // Held by the list alone: pinned so the collector leaves it to the list.
    row->pin();
    row->text = text;
    row->id = id;
    row->restricted = scriptAccessRestricted;
    // A new row has no icon to take away.
    if (iconWidth > 0 && iconHeight > 0) row->setIconSize(iconWidth, iconHeight);
    if (index < 0 || index >= rows.count()) {
        rows.add(row);
    } else {
        rows.insert(index, row);
    }
    rowTextChanged(row);
    setGridSize({1, rows.count()});
    if (index >= 0) {
        for (Point2I& cell : selection) {
            if (cell.y >= index) ++cell.y;
        }
    }
    return row;
}

void GuiTextListCtrl::removeEntry(int index) {
    if (index < 0 || index >= rows.count()) return;
    GuiTextListEntry* row = getRow(index);
    rows.removeAt(index);
    releaseRow(row);
    setGridSize({1, rows.count()});
    for (size_t i = selection.size(); i-- > 0;) {
        if (selection[i].y == index) {
            selection.erase(selection.begin() + ptrdiff_t(i));
        } else if (selection[i].y > index) {
            --selection[i].y;
        }
    }
}

void GuiTextListCtrl::clearRows() {
    for (int i = 0; i < rows.count(); ++i) releaseRow(getRow(i));
    rows.clear();
    widestValid = false;
    setGridSize({1, 0});
    mouseOverCell = {-1, -1};
    setSelectedCell({-1, -1});
}

void GuiTextListCtrl::onRemove() {
    clearRows();
    GuiArrayCtrl::onRemove();
}

int32_t GuiTextListCtrl::getRowId(int index) const {
    const GuiTextListEntry* row = getRow(index);
    return row ? row->id : -1;
}

int GuiTextListCtrl::findRowById(int32_t id) const {
    for (int i = 0; i < rows.count(); ++i) {
        if (getRow(i)->id == id) return i;
    }
    return -1;
}

int GuiTextListCtrl::findRowByText(const TString& text) const {
    for (int i = 0; i < rows.count(); ++i) {
        if (getRow(i)->text == text) return i;
    }
    return -1;
}

GuiTextListEntry* GuiTextListCtrl::getSelectedEntry() const {
    return selection.empty() ? nullptr : getRow(selection.front().y);
}

int32_t GuiTextListCtrl::getSelectedId() const {
    const GuiTextListEntry* row = getSelectedEntry();
    return row ? row->id : -1;
}

void GuiTextListCtrl::setEntryText(int32_t id, const TString& text) {
    const int index = findRowById(id);
    if (index < 0) {
        addEntry(id, text);
    } else {
        GuiTextListEntry* row = getRow(index);
        row->text = text;
        rowTextChanged(row);
        setGridSize({1, rows.count()});
    }
    repaint(false);
}

void GuiTextListCtrl::setEntryActive(int32_t id, bool value) {
    const int index = findRowById(id);
    if (index < 0) return;
    getRow(index)->active = value;
    if (!value && getSelectedId() == id) setSelectedCell({-1, -1});
    repaint(false);
}

bool GuiTextListCtrl::isEntryActive(int32_t id) const {
    const int index = findRowById(id);
    return index >= 0 && getRow(index)->active;
}

void GuiTextListCtrl::removeEntryById(int32_t id) {
    const int index = findRowById(id);
    if (index >= 0) removeEntry(index);
}

// --- columns -------------------------------------------------------------------------------------

void GuiTextListCtrl::clearColumns() {
    columnOffsets.clear();
    forgetWidest();
}

void GuiTextListCtrl::addColumn(int32_t offset) {
    columnOffsets.push_back(offset);
    forgetWidest();
}

void GuiTextListCtrl::setColumnsText(const TString& text) {
    TStringList pieces;
    pieces.tokenize(text, TString(" ,"));
    columnOffsets.clear();
    for (int i = 0; i < pieces.count(); ++i) columnOffsets.push_back(pieces.at(i).toInt());
    forgetWidest();
}

TString GuiTextListCtrl::getColumnsText() const {
    TString out;
    for (size_t i = 0; i < columnOffsets.size(); ++i) {
        if (i > 0) out += ",";
        out += TString(int(columnOffsets[i]));
    }
    return out;
}

// --- icons ---------------------------------------------------------------------------------------

void GuiTextListCtrl::setIconSize(int width, int height) {
    width = std::clamp(width, 0, kMaxIconSize);
    height = std::clamp(height, 0, kMaxIconSize);
    if (width == 0 || height == 0) width = height = 0;
    if (width == iconWidth && height == iconHeight) return;
    iconWidth = width;
    iconHeight = height;
    for (int i = 0; i < rows.count(); ++i) getRow(i)->setIconSize(width, height);
    triggerEvent("onIconResized", "ii", width, height);
}

// --- sorting -------------------------------------------------------------------------------------

void GuiTextListCtrl::sortRows() {
    if (sortMode == 0) return;
    textListSortSettings = {sortMode, sortOrder, groupSortOrder, sortColumn};
    // The selection follows its rows to their new places.
    std::vector<GuiTextListEntry*> selected;
    selected.reserve(selection.size());
    for (const Point2I& cell : selection) {
        if (GuiTextListEntry* row = getRow(cell.y)) selected.push_back(row);
    }
    selection.clear();
    rows.sort(compareTextListRows);
    if (selected.size() <= kFewSelected) {
        for (GuiTextListEntry* row : selected) selection.push_back({0, rows.indexOf(row)});
        return;
    }
    // Many selected rows: their new places found in one walk over the rows.
    std::unordered_map<const GuiTextListEntry*, int> places;
    places.reserve(selected.size());
    for (GuiTextListEntry* row : selected) places.emplace(row, -1);
    for (int i = 0; i < rows.count(); ++i) {
        if (auto it = places.find(getRow(i)); it != places.end()) it->second = i;
    }
    for (GuiTextListEntry* row : selected) selection.push_back({0, places[row]});
}

void GuiTextListCtrl::sortByValue(int32_t column, bool ascending) {
    sortMode = 1;
    sortOrder = ascending ? 0 : 1;
    sortColumn = column;
    sortRows();
}

void GuiTextListCtrl::sortByName(int32_t column, bool ascending) {
    sortMode = 2;
    sortOrder = ascending ? 0 : 1;
    sortColumn = column;
    sortRows();
}
