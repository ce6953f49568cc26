// GuiTextListCtrl: the script-visible list of text rows, a cell grid of one column and one grid
// row per list row. Lists of servers, players, files, menu entries and pop-up entries are all
// text lists: scripts fill them with "addRow" and friends, the menus and combo boxes through the
// row operations below.
//
// Rows are GuiTextListEntry script objects (a text whose tab characters separate columns, an
// id, an active flag, images, sort keys, a hint, a blinking icon, an optional profile) made only
// by the list. The list owns them: each is pinned while in `rows` and released when it leaves
// or the list is removed or destroyed; a row a script still holds after that has no owner and
// only stores its text. Scripts read the list as the read-only native array "rows" (the list
// itself, never copied), so only the list's own operations change it.
//
// Layout: with one column and `fitParentWidth` inside a scroll control the cells span the
// container's inner width and are never measured; otherwise the cell is as wide as the widest
// row. That width is kept with the row that gives it, so adding, removing or editing a row
// measures that row alone, and the whole list is measured again only when the widest row goes or
// shrinks, or the font or the columns changed. Sorting is the stable merge sort of TList with
// three-way comparisons. Drawing, icons and input are in GuiTextListCtrlView.cpp. Game thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TList.h"
#include "base/TString.h"
#include "gui/controls/GuiArrayCtrl.h"
#include "gui/shell/ProfileFontKey.h"
#include "vm/TVarHandle.h"

class GuiControlProfile;
class GuiTextListCtrl;
class TDrawingPanel;
class TProperties;

class GuiTextListEntry : public TKelnoVar {
public:
    explicit GuiTextListEntry(GuiTextListCtrl* owner);
    ~GuiTextListEntry() override;

    // The script path of "text" and "setText": ignored for a restricted row or an equal text;
    // otherwise stored, and a measured owner lays its grid out again.
    void setTextFromScript(const TString& value);
    // The shared profile (not owned; null when none or gone); drops the private copy.
    void setProfile(GuiControlProfile* shared);
    GuiControlProfile* getSharedProfile() const;
    // True makes a private copy of the shared profile (of the defaults without one); false drops it.
    void setUseOwnProfile(bool value);
    // The private copy, else the shared profile; null when neither.
    GuiControlProfile* getRowProfile() const;
    // Both sides above 0: the icon panel "icon" among the row's variables, made when missing and
    // sized; otherwise the panel is deleted.
    void setIconSize(int width, int height);
    // The icon panel; null while there is none or after scripts dropped it.
    TDrawingPanel* getIcon() const;

    // The script table "GuiTextListEntry" on "TKelnoVar" (no creator); made on first use.
    static TProperties* table();

    // The list the row belongs to; null once the list let it go.
    GuiTextListCtrl* owner = nullptr;
    TString text;
    TString hint;
    int32_t id = -1;
    bool active = true;
    bool flickering = false;
    float flickerTime = 1.0f;
    // Held weakly: the panel lives in the row's variables, which scripts may change.
    TVarHandle iconPanel;
    // The icon's change count when the list last drew or invalidated it.
    uint64_t iconChangeSeen = kIconUnseen;
    static constexpr uint64_t kIconUnseen = UINT64_MAX;
    // getAbsoluteTime when the icon area was last drawn or invalidated (the blinking's clock).
    double iconCheckTime = 0;
    int32_t image = 0;
    int32_t selectedImage = 1;
    // The cell as last drawn, in the list's coordinates.
    Point2I position{0, 0};
    Point2I extent{0, 0};
    // A script's profile, held weakly (not owned); the private copy is owned.
    TVarHandle profile;
    GuiControlProfile* ownProfile = nullptr;
    int32_t sortGroup = 0;
    int32_t sortValue = 0;
    // The list's script-access restriction when the row was made; never updated.
    bool restricted = false;
};

class GuiTextListCtrl : public GuiArrayCtrl {
public:
    explicit GuiTextListCtrl(const TString& name = TString());
    ~GuiTextListCtrl() override;

    // --- GuiControl and GuiArrayCtrl overrides (GuiTextListCtrlView.cpp but onRemove) ----------
    void resize(Point2I position, Point2I extent) override;
    void parentResized(Point2I oldExtent, Point2I newExtent) override;
    bool onWake() override;
    void onPreRender() override;
    // Lets go of every row, then the base ("onRemove").
    void onRemove() override;
    void onRightMouseDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;
    bool onKeyDown(const GuiEvent& event) override;
    void onCellSelect(Point2I cell) override;
    void onCellDoubleClick(Point2I cell) override;
    // Stores the size, then (with a profile) sizes the cells and resizes the list to them.
    void setGridSize(Point2I size) override;
    void onMouseOverCell() override;
    void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

    // --- added virtual operations ----------------------------------------------------------------
    virtual void setCellSize(Point2I size) { cellSize = size; }
    virtual Point2I getCellSize() const { return cellSize; }
    virtual GuiTextListEntry* addEntry(int32_t id, const TString& text);
    // Appended when index is negative or past the count; the selection keeps its rows.
    virtual GuiTextListEntry* insertEntry(int32_t id, const TString& text, int index);
    // Nothing outside the rows; the selection keeps its rows, a removed selected row leaves it.
    virtual void removeEntry(int index);

    // --- rows ------------------------------------------------------------------------------------
    void clearRows();
    int rowCount() const { return rows.count(); }
    GuiTextListEntry* getRow(int index) const { return static_cast<GuiTextListEntry*>(rows.get(index)); }
    int32_t getRowId(int index) const;
    int findRowById(int32_t id) const;
    // Whole text, exact case, first match.
    int findRowByText(const TString& text) const;
    int32_t getSelectedId() const;
    // Null when nothing is selected or the row is gone.
    GuiTextListEntry* getSelectedEntry() const;
    // The first row with the id gets the text (appended as a new row when none has it).
    void setEntryText(int32_t id, const TString& text);
    // False on the selected row empties the selection.
    void setEntryActive(int32_t id, bool value);
    bool isEntryActive(int32_t id) const;
    void removeEntryById(int32_t id);
    void clearColumns();
    void addColumn(int32_t offset);
    // The "columns" text: pieces split at blanks and commas, each a number (-1 when not one).
    void setColumnsText(const TString& text);
    TString getColumnsText() const;

    // --- icons and sorting -----------------------------------------------------------------------
    // Sides clamped to 0..64, both 0 when one is; a change reaches every row and raises
    // "onIconResized".
    void setIconSize(int width, int height);
    // Stable; the selection follows its rows. Nothing in mode 0.
    void sortRows();
    void sortByValue(int32_t column, bool ascending);
    void sortByName(int32_t column, bool ascending);

    // --- layout ----------------------------------------------------------------------------------
    // The grid laid out again unless the cells follow the parent's width.
    void updateSize();
    // The width the text needs in the list's profile over its columns; 1 without a font.
    int32_t getRowWidth(const TString& text);
    // A row was added or its text changed: its width enters the kept widest width (the list is
    // not laid out here).
    void rowTextChanged(GuiTextListEntry* row);
    // The list's profile, or the row's own when it has one.
    GuiControlProfile* profileOfRow(GuiTextListEntry* row);

    // The script table "GuiTextListCtrl" on "GuiArrayCtrl"; made on first use, never destroyed.
    static TProperties* table();

    // GuiTextListEntry* in display order; owned (see above).
    TList rows;
    std::vector<int32_t> columnOffsets{0};
    bool enumerate = false;
    bool resizeCell = true;
    bool fitParentWidth = true;
    bool clipColumnText = false;
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    bool useStartPanelColours = false;
    int32_t sortMode = 0;
    int32_t sortOrder = 0;
    int32_t groupSortOrder = 1;
    int32_t sortColumn = 0;

    static constexpr int kMaxIconSize = 64;

private:
    // One column that follows a scroll control's inner width.
    bool followsParentWidth();
    // The widest getRowWidth over the rows (at least 1), from the kept value while it still
    // holds for this profile and these columns.
    int32_t widestRowWidth(GuiControlProfile* profile);
    void forgetWidest() { widestValid = false; }
    void releaseRow(GuiTextListEntry* row);
    // The icon area of grid row r marked for drawing.
    void invalidateIcon(int row);

    // The profile's text height, kept for the font it was measured in.
    KeptTextHeight textHeight;
    // The kept widest row and what it was measured with.
    bool widestValid = false;
    int32_t widestWidth = 1;
    GuiTextListEntry* widestRow = nullptr;
    ProfileFontKey widestFont;
};

// The creator of the type name "GuiTextListCtrl".
TKelnoVar* createGuiTextListCtrl(const TString& name);
// Registers the script classes "GuiTextListEntry" (no creator) and "GuiTextListCtrl" with its
// creator.
void registerGuiTextListCtrl();

// The comparison sortRows hands TList::sort (below 0: a goes first), with the settings of the list
// sorted last.
int compareTextListRows(void* a, void* b);

// The sort settings' names, as scripts write and read them.
extern const char* const textListSortModeNames[4];
extern const char* const textListSortOrderNames[2];
