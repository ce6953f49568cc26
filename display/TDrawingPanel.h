// TDrawingPanel: an off-screen picture that scripts paint with a few commands (images, parts of
// images, stretched images, lines, curves, text, clearing) and that the engine draws wherever it
// is shown. Script class "TDrawingPanel" on "TKelnoVar", without a creator: the engine makes
// panels (the drawing-panel control's "panel", the buttons' "icon", the player-list icons).
//
// Pixels: a 32-bit off-screen panel of the graphics folder (the port). A panel that made its
// port owns it; a part (createPart) paints into a rectangle of its source panel's port. Every
// painting routine draws inside the panel's own area of the port: positions are offset by
// (partX, partY) and the port is clipped to the area, so a part never paints into its
// neighbours. Painting runs on transform stacks of its own, so a command issued while a control
// is being drawn is not moved or tinted by the control's transforms.
//
// Record: every command is painted at once and kept as an operation (TDrawingPanelOperation.h),
// so the picture can be painted again (a replay) when the port was lost to a graphics reset, or
// when an image file a recorded operation uses arrives. The record keeps at most 101 operations;
// a new operation drops the older ones it paints over completely. What the cap drops is painted
// into the base picture, a copy of the area that replays start from, so a replay gives the
// pixels the panel showed; a clear of the whole area empties the base again.
//
// Changes: `changeCount` goes up whenever the picture may have changed (an operation painted, a
// replay, a new size or port). Holders (controls that show the panel, icon caches) keep the
// count they last drew and compare; no clock is involved, so changes made between two frames or
// inside an input handler are seen.
//
// Parts: the panel keeps its live parts. When it replaces its port (a new size, a restore after
// a graphics reset) each part follows the new port, or loses it when its area no longer fits the
// panel; every replay of the panel (after a restore, when a file arrives) replays the parts too,
// since it clears their areas. When the panel dies its parts lose the port. A part's restore restores the
// panel it was made from.
//
// Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

class GuiControlProfile;
class TDrawingPanelOperation;
class TDrawingPanelPixelBuffer;
class TDrawingPanelPort;
class TPanelInterface;
class TProperties;

class TDrawingPanel : public TKelnoVar {
public:
    // The operations a panel keeps before appending a new one (so at most one more afterwards).
    static constexpr int kRecordLimit = 100;

    TDrawingPanel(const TString& name, bool keepAlpha);
    // Destroys an owned port, the operations, the base picture and the profile objects; the
    // parts lose the port, and a part leaves its source panel's list.
    ~TDrawingPanel() override;

    // --- size and parts -------------------------------------------------------------------------
    // Nothing when both equal the current size. Otherwise an owned port is destroyed and a new
    // one of the size made (none without a current drawing panel; sides above 1024 are capped
    // by the graphics folder); the record stays and is painted again on the next replay. A part
    // given a size becomes a panel of its own with its own port.
    void setSize(int newWidth, int newHeight);
    // A new panel (the caller owns it) painting into the rectangle (x, y, w, h) of this panel's
    // area of the port, cut to the area; null when w or h is not positive, there is no port, or
    // x or y lies at or past the area's right or bottom edge (or before its left or top one).
    TDrawingPanel* createPart(const TString& name, int x, int y, int w, int h);

    // --- drawing on screen ----------------------------------------------------------------------
    // Draws the panel's area onto the current drawing panel, scaled by zoom about its centre:
    // zoom 2 of a 10 x 10 panel at (100, 100) covers (95, 95) to (115, 115). Nothing without a
    // port. Restores first.
    void draw(int x, int y, double zoom);
    // Makes the port again when the panel owns it and it is missing or older than the last
    // graphics reset, then replays. A part restores its source panel.
    void restore();
    // When a recorded operation uses the file (its lower-case name), replays and answers true.
    bool onFileDownloaded(const TString& fileName);

    // --- profile ----------------------------------------------------------------------------------
    // The private copy, else the profile the reference names, else null.
    GuiControlProfile* getProfile();
    // Drops the private copy; refers to the profile (null drops the reference's target).
    void setProfile(GuiControlProfile* profile);
    // true: a private copy of the current profile (kept when one exists); false: drops it.
    void setUseOwnProfile(bool value);

    // --- saving ------------------------------------------------------------------------------------
    // The path is getScriptImageSavePath of the name (".png", ".jpg" or ".jpeg" inside the
    // script's folder); nothing when it is empty.
    void saveImage(const TString& fileName);
    // Restores, then writes the area as an image through TBitmap::save. False (and one "files"
    // line) when nothing was written.
    bool saveImageTo(const TString& path);

    // --- recording commands (the script methods) -------------------------------------------------
    void drawImage(int x, int y, const TString& image);
    void drawImageRectangle(int x, int y, const TString& image, int sx, int sy, int sw, int sh);
    void drawImageStretched(int x, int y, int w, int h, const TString& image, int sx, int sy, int sw, int sh);
    void drawLine(int x1, int y1, int x2, int y2, float lineWidth);
    void drawCurve(int x1, int y1, int x2, int y2, int x3, int y3, float lineWidth);
    void drawText(int x, int y, const TString& text);
    // Nothing while the panel is clear; otherwise records a clear of the rectangle.
    void clearRectangle(int x, int y, int w, int h);
    void clearAll();
    // Paints the operation, then records it (the panel owns it from here; null is ignored).
    void addOperation(TDrawingPanelOperation* operation);
    // Clears the whole area (unless clear), paints the base picture and every recorded
    // operation in order; then the parts, whose areas the clear wiped, replay theirs.
    void replay();

    // --- painting routines (the operations call these) -------------------------------------------
    void paintImage(int x, int y, const TString& image);
    void paintImageRectangle(int x, int y, const TString& image, int sx, int sy, int sw, int sh);
    void paintImagePart(int x, int y, const TString& image, int imageWidth, int imageHeight, int sx, int sy,
                        int sw, int sh);
    void paintStretched(int x, int y, int w, int h, const TString& image, int sx, int sy, int sw, int sh);
    void fillClear(int x, int y, int w, int h);
    void paintText(const TString& fontName, int fontSize, const TString& fontStyle, int x, int y,
                   const TString& text, ColorI colour, bool shadow, Point2I shadowOffset,
                   ColorI shadowColour);
    void paintLine(int x1, int y1, int x2, int y2, float lineWidth, ColorI colour);
    void paintCurve(int x1, int y1, int x2, int y2, int x3, int y3, float lineWidth, ColorI colour);

    // --- reading -----------------------------------------------------------------------------------
    int operationCount() const { return static_cast<int>(operations.size()); }
    TDrawingPanelOperation* operationAt(int index) const {
        return index >= 0 && index < operationCount() ? operations[static_cast<size_t>(index)] : nullptr;
    }
    // The port the panel paints into; null when it has none.
    TPanelInterface* getPort() const;
    // The source panel of a part; null for a panel of its own or once the source has died.
    TDrawingPanel* getSource() const { return source; }
    int partCount() const { return static_cast<int>(parts.size()); }
    bool hasBasePicture() const { return basePanel != nullptr; }
    uint64_t getChangeCount() const { return changeCount; }

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    double creationTime = 0;
    TKelnoVar* profileRef = nullptr;          // owned; refers to the shared profile
    GuiControlProfile* ownProfile = nullptr;  // owned (released)
    bool ownsPort = false;
    int32_t partX = 0;
    int32_t partY = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool keepAlpha = false;
    bool isClear = true;
    uint64_t changeCount = 0;

private:
    // Makes a port of the current size (an owned one is destroyed first); the parts follow.
    void replacePort();
    // The parts take the port again, or lose it when their area no longer fits.
    void updateParts();
    // The port as a software panel, or null.
    TDrawingPanelPort* softwarePort() const;
    // Paints an operation the cap drops into the base picture.
    void keepInBase(TDrawingPanelOperation* operation);
    // Copies the base picture into the area.
    void paintBase();
    void dropBase();

    TPanelInterface* port = nullptr;
    std::vector<TDrawingPanelOperation*> operations;  // owned, oldest first
    // The area's pixels after the operations the cap dropped (RGBA, the area's size capped like
    // a port); null while nothing was dropped since the last clear of the whole area. Not on
    // the graphics folder's panel list: it is never shown.
    TDrawingPanelPixelBuffer* basePanel = nullptr;
    // Set while an operation paints into the base: nothing is restored then.
    bool paintingBase = false;
    TDrawingPanel* source = nullptr;  // the panel a part was made from; not owned
    int32_t sourceOffsetX = 0;        // the part's place in its source panel's area
    int32_t sourceOffsetY = 0;
    std::vector<TDrawingPanel*> parts;  // live parts made from this panel; not owned
};

// Registers the class table (no creator); installDisplay() calls it once.
void registerTDrawingPanel();
