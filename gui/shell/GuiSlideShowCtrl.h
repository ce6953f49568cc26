// GuiSlideShowCtrl: the script-visible picture wheel. Its rows are images (GuiSlideShowEntry)
// standing on a vertical arc, one row every eighth of a half turn; the selected row sits at the
// front, near the middle, sharp and opaque with a mirrored, fading reflection under it, and the
// rows above and below curve away to the left and fade. The selection, the wheel position and
// the eased turn are the animation base's (GuiAnimationCtrl); in endless mode the wheel also
// shows up to two of the last rows above the first and two of the first below the last.
//
// Rows are made only by the control ("addRow", "insertRow"); the control owns them (pinned while
// listed, released when they leave or the control goes), so a script that still holds a removed
// row reads null. Scripts read the rows as the read-only native array "rows" (the list itself).
//
// Every row keeps three off-screen panels built once per image by the per-frame pass: the image
// smoothed, its reflection (every second row mirrored, fading from 196/256) and the reflection
// smoothed. They are dropped when the control is hidden, when the row's image changes and when
// its file arrives again, and built anew by the next pass; a hidden wheel holds none. A row whose
// image cannot be loaded yet is tried again every frame and shows only at the front, drawn from
// its file.
//
// Fading: a row at angle a draws at alpha 1 - 1.5 |a|, which is 0 or less from two rows off the
// front at rest; such rows are not drawn at all. Game thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/TList.h"
#include "base/TString.h"
#include "gui/controls/GuiAnimationCtrl.h"

class TPanelInterface;
class TProperties;

class GuiSlideShowEntry : public TKelnoVar {
public:
    GuiSlideShowEntry();
    ~GuiSlideShowEntry() override;

    // Destroys the panels that exist; the next pass builds them again.
    void releasePanels();
    bool hasPanels() const { return imagePanel || reflectionPanel || blurredReflectionPanel; }

    // The script table "GuiSlideShowEntry" on "TKelnoVar" (no creator); made on first use.
    static TProperties* table();

    TString image;
    int32_t id = -1;
    // Off-screen panels (createDrawingPanel), owned.
    TPanelInterface* imagePanel = nullptr;
    TPanelInterface* reflectionPanel = nullptr;
    TPanelInterface* blurredReflectionPanel = nullptr;
};

class GuiSlideShowCtrl : public GuiAnimationCtrl {
public:
    explicit GuiSlideShowCtrl(const TString& name = TString());
    ~GuiSlideShowCtrl() override;

    // --- GuiControl and GuiAnimationCtrl overrides -----------------------------------------------
    void onVisibilityChanged(bool shown) override;
    void onRender(Point2I offset) override;
    // The base's step, then the panels of rows that have none.
    void onPreRender() override;
    bool onFileDownloaded(const TString& fileName) override;
    // Up and down turn the wheel by a row (the base stops it at both ends).
    bool onKeyDown(const GuiEvent& event) override;
    int getNumEntries() override { return rows.count(); }

    // --- rows --------------------------------------------------------------------------------------
    // A new row before index when 0 <= index <= count, else at the end; the selected row stays
    // selected (a turn by one row when the new row lands at or before it).
    GuiSlideShowEntry* insertSlide(int32_t id, int index);
    // Nothing out of range; the selection moves back when the row was before it or was the last.
    void removeSlide(int index);
    // Releases every row, then selects row 0.
    void clearSlides();
    int findSlideById(int32_t id) const;
    GuiSlideShowEntry* getSlide(int index) const { return static_cast<GuiSlideShowEntry*>(rows.get(index)); }

    // Builds the missing panels of every row whose image loads.
    void prepareEntryPanels();
    void releaseEntryPanels();

    // --- the wheel's geometry ----------------------------------------------------------------------
    // One place on the arc at the current position: the wheel index i (beyond the rows in endless
    // mode), the row drawn there, its angle in radians, its alpha (1 - 1.5 |angle| held at 0 or
    // above, 1 at the front) and its top-left corner in the control.
    struct Slot {
        int index = 0;
        int row = 0;
        double angle = 0;
        double alpha = 1;
        bool front = false;
        Point2I at;
    };
    // At most nine places lie within a quarter turn either side of the front.
    static constexpr int kMaxSlots = 9;
    using Slots = std::array<Slot, kMaxSlots>;
    // The places on the arc in drawing order (increasing i), faded-out ones included; their count.
    int layoutSlots(Slots& out);

    // The script table "GuiSlideShowCtrl" on "GuiAnimationCtrl"; made on first use.
    static TProperties* table();

    // GuiSlideShowEntry* in wheel order; owned (see above).
    TList rows;
    bool isendless = false;
    bool scrollonvisible = true;
    TString overlayimage;

private:
    void releaseSlide(GuiSlideShowEntry* entry);
    void prepareSlide(GuiSlideShowEntry* entry);
};

// The creator of the type name "GuiSlideShowCtrl".
TKelnoVar* createGuiSlideShowCtrl(const TString& name);
// Registers "GuiSlideShowEntry" (no creator) and "GuiSlideShowCtrl" with its creator.
void registerGuiSlideShowCtrl();
