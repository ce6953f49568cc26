// The drop list of the combo boxes and what their owner side shares.
//
// GuiDropList is the list a combo box opens under itself: a context menu that is not a child of
// the box (a "GuiContextMenuCtrl" to scripts). The box makes it, pins it and joins it to itself;
// the list knows the box only through a weak handle, so nothing it does after the box died reaches
// the box. A list released by others (a canvas destroyed while the list is open on it) leaves the
// box without one (`dropList` null), and the box then opens nothing.
//
// GuiDropListOwner is mixed into each box next to its text control base (GuiDropListBox joins the
// two): it holds the list, makes and releases it, opens it under the box and turns a chosen row
// into the box's text and events. Each box keeps its own presses, keys and looks. The script methods both
// boxes offer are added to a table by addDropListMethods. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "gui/controls/GuiContextMenuCtrl.h"
#include "vm/TVarHandle.h"

class GuiControlProfile;
class GuiDropListOwner;
class GuiTextCtrl;
class GuiTextListCtrl;
class TGUIStyle;
class TProperties;

class GuiDropList : public GuiContextMenuCtrl {
public:
    // What a press on the open list's layer outside the list does.
    enum class OutsidePress {
        // Closes the list without changing the selection and goes on to the control under the
        // pointer, unless it lies on the box (which would open it again).
        closeAndPassOn,
        // Empties the selection without an event, closes the list (its own "onCancel") and gives
        // the box the focus; the press goes nowhere else.
        clearAndClose,
    };

    GuiDropList(GuiDropListOwner* owner, OutsidePress outsidePress);
    ~GuiDropList() override;

    void onMouseDown(const GuiEvent& event) override;
    void onRightMouseDown(const GuiEvent& event) override;
    // The menu's closing, then the box takes the focus when its profile asks for key focus.
    void close() override;
    // Passed to the box.
    void onRowSelected(int32_t row) override;

    // The box; null once it is gone.
    GuiDropListOwner* getOwner() const;
    // The box's destructor: forgets the box and takes an open list off its canvas, raising
    // nothing.
    void dropOwner();

private:
    // Closes by outsidePress (see onMouseDown).
    void closeByPress(const GuiEvent& event, bool right);

    // Alive or not; ownerSide is read only while it holds the box.
    TVarHandle owner;
    GuiDropListOwner* ownerSide = nullptr;
    OutsidePress outsidePress;
};

class GuiDropListOwner {
public:
    // The box's closing (the added virtual operation of each box).
    virtual void closeDropList() = 0;

    // A row of the drop list became selected (negative: none): sets the box's text, then raises
    // "onSelect" (id, text, row), or "onCancel" with an empty text.
    void onRowSelected(int32_t row);
    // The first row with that id or exactly that text is selected (and so chosen); nothing when
    // none matches.
    void setSelectedById(int32_t id);
    void setSelectedByText(const TString& text);
    // The drop list's list; null without one.
    GuiTextListCtrl* getList() const;

    // The box as a control.
    GuiTextCtrl& ownerControl;
    // Owned and pinned; null once something else released it (see above).
    GuiDropList* dropList = nullptr;

protected:
    explicit GuiDropListOwner(GuiTextCtrl& control) : ownerControl(control) {}
    ~GuiDropListOwner() = default;

    // Makes, pins and joins the drop list; its list sorts by name.
    void makeDropList(GuiDropList::OutsidePress outsidePress);
    // For the box's destructor: an open list is taken off its canvas without events, then
    // released.
    void releaseDropList();
    // Opens the list under the box, in the box's skin and at least as wide; raises nothing.
    // focusFirst: the box takes the focus before (the list takes it when it opens).
    void openDropList(bool focusFirst);
    // A press that opens: the parent hears of it first, then the box's onAction.
    void openByPress(const GuiEvent& event);
    // The profile's "over" sound while the box is active and on a canvas.
    void playOverSound(const GuiEvent& event);
};

// A combo box on its text control TextBase (the label or the entry): the level, the sleep and the
// skin reach its drop list, the list goes with the box, and the box has the skin's look or the
// profile's.
template <class TextBase>
class GuiDropListBox : public TextBase, public GuiDropListOwner {
public:
    explicit GuiDropListBox(const TString& name)
        : TextBase(name), GuiDropListOwner(static_cast<GuiTextCtrl&>(*this)) {
        this->areaclickpriority = 1;
    }
    ~GuiDropListBox() override { releaseDropList(); }

    // The level goes to the drop list too.
    void setProtectedObject(int level) override {
        TextBase::setProtectedObject(level);
        if (dropList) dropList->setProtectedObject(level);
    }
    // Closes the drop list after the base.
    void onSleep() override {
        TextBase::onSleep();
        closeDropList();
    }
    // The drop list follows the box's skin.
    void onStyleChanges() override {
        TextBase::onStyleChanges();
        if (dropList) dropList->setStyle(this->getStyle());
    }
    // The box is drawn again.
    void onMouseLeave(const GuiEvent& event) override {
        this->repaint(false);
        TextBase::onMouseLeave(event);
    }
    // The skin's look when there is a skin, else the profile's; then the children.
    void onRender(Point2I offset) override {
        const RectI r{offset.x, offset.y, this->bounds.width, this->bounds.height};
        if (this->getStyle()) {
            renderSkinned(r);
        } else {
            renderBitmap(r);
        }
        this->renderChildControls(offset);
    }

protected:
    virtual void renderSkinned(RectI r) = 0;
    virtual void renderBitmap(RectI r) = 0;
};

// The combo boxes' looks: the skin's button at the right end and the profile's arrow piece.
namespace combo_look {

// The skin's button width.
inline constexpr int32_t kButtonWidth = 20;
// The profile look's pieces: the nine-piece field from 42, the text margins from the left and
// right edge pieces 45 and 47, and the arrow 39. Margins, arrow and button need more than 50.
inline constexpr int kFieldPiece = 42;
inline constexpr int kLeftEdgePiece = 45;
inline constexpr int kRightEdgePiece = 47;
inline constexpr int kArrowPiece = 39;
inline constexpr int kArrowPieceCount = 50;

// The skin's "ComboButton" at the right end of r and its glyph's frame, by the state.
void drawButton(RectI r, TGUIStyle* skin, bool active);
// The arrow piece centred in height, its right side half the right edge piece in from r's right.
void drawArrow(GuiControlProfile* profile, RectI r, RectI arrow, int64_t rightEdge);

}  // namespace combo_look

// The script methods both boxes offer on their table: "addText", "findText", "forceOnAction",
// "forceClose", "getSelected", "rowCount", "setSelected" and "setSelectedByText".
void addDropListMethods(TProperties* table);
// A box's table: its own entries are followed by the context menu's own entries (which end with
// the list's), as the drop list is joined to the box.
TProperties* newDropListOwnerTable(const char* name, const char* parentName);
// Registers a box's script class typeName (on "GuiTextCtrl") with its creator. The tables it
// stands on and the joined menu's are merged first: the script start-up may have merged every
// table before this existed.
void registerDropListBox(TProperties* (*table)(), const char* typeName,
                         TKelnoVar* (*creator)(const TString&));
