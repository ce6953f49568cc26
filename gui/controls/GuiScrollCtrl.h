// GuiScrollCtrl: the container that shows a content area larger than itself, scrolled by two
// bars (vertical at the right, horizontal at the bottom: arrows, page areas, draggable thumbs),
// the wheel, the navigation keys and the calls below. It usually holds one content child (a
// text list, a tree view, a menu's list, a long panel) which receives presses and drags on the
// content as a whole.
//
// Children live in a content space shifted by contentOrigin - scrollPos against the control's
// own; the content extent is the union of the visible children's rectangles with the origin
// (content left of or above 0 counts in the size but cannot be scrolled to). scrollPos stays
// within 0 .. contentExtent - viewExtent after every scrollTo and computeSizes while there are
// children. Extents and positions come from scripts: the arithmetic runs in 64 bits and
// saturates.
//
// Bars come in two looks chosen per frame: a skin (the effective style's 23-frame "Scrollbar"
// image and its "SunkEdge", "VertScroll"/"HorzScroll" parts and thumbs), or without one the
// pieces of the profile's bitmap array. GuiScrollCtrl.cpp holds the container (layout,
// scrolling, input, hit routing, coordinates, rendering of the children); GuiScrollBars.cpp the
// bars (rectangles, thumbs, hit regions, skin metrics and all bar drawing). Drawing sets back
// the clip it found. Game thread only.
#pragma once

#include "base/TString.h"
#include "gui/GuiControl.h"

class TProperties;

class GuiScrollCtrl : public GuiControl {
public:
    // Bar modes; the names are what "hScrollBar" and "vScrollBar" read and accept.
    enum BarMode : int32_t { kAlwaysOn = 0, kAlwaysOff = 1, kDynamic = 2 };

    // Hit regions of the bars, and the wheel's scroll actions (never hit).
    enum Region : int32_t {
        kUpArrow = 0,
        kDownArrow = 1,
        kLeftArrow = 2,
        kRightArrow = 3,
        kPageUp = 4,
        kPageDown = 5,
        kPageLeft = 6,
        kPageRight = 7,
        kWheelUp = 8,
        kWheelDown = 9,
        kVertThumb = 10,
        kHorzThumb = 11,
        kNoRegion = 12,
    };

    // How far a press or drag may lie towards the content from a bar and still hit it.
    static constexpr int kHitTolerance = 32;

    explicit GuiScrollCtrl(const TString& name = TString());
    ~GuiScrollCtrl() override;

    // --- GuiControl overrides --------------------------------------------------------------------
    Point2I getMinExtent() override;
    bool addObject(GuiControl* child) override;
    Point2D clientToGlobal(Point2D p, bool applyScale, bool scaleInsideRenderRootOnly) override;
    Point2D globalToClient(Point2D p, bool applyScale) override;
    void resize(Point2I position, Point2I extent) override;
    void childResized(GuiControl* child) override;
    void onRender(Point2I offset) override;
    void renderChildControls(Point2I offset) override;
    bool onWake() override;
    void onPreRender() override;
    GuiControl* findHitControl(Point2I point, int layer, int tolerance) override;
    void onMouseUp(const GuiEvent& event) override;
    void onMouseDown(const GuiEvent& event) override;
    void onMouseDragged(const GuiEvent& event) override;
    bool onMouseWheelUp(const GuiEvent& event) override;
    bool onMouseWheelDown(const GuiEvent& event) override;
    bool onFileDownloaded(const TString& fileName) override;
    bool onKeyDown(const GuiEvent& event) override;
    bool forceClipping() override;

    // --- added virtual operations, in their order (GuiScrollBars.cpp but the first) -------------
    // The content extent from the visible children; always true.
    virtual bool calcChildExtents();
    // The rectangles of the shown bars.
    virtual void calcScrollRects();
    // The bars and the corner from the profile's bitmap array, at the control's screen offset.
    virtual void drawVScrollBar(Point2I offset);
    virtual void drawHScrollBar(Point2I offset);
    virtual void drawScrollCorner(Point2I offset);

    // --- what other controls call ----------------------------------------------------------------
    // The central scroll: clamps to the content, raises "onScrolled" on a change, recomputes the
    // thumbs. Nothing at all without children.
    void scrollTo(int32_t x, int32_t y);
    void scrollDelta(int32_t dx, int32_t dy);
    // One step for a region or wheel code: line, page or wheel lines on the enabled axes.
    void scrollByRegion(int32_t region);
    // Scrolls the least that brings `rect` (content coordinates) into view; limits it to the
    // view's size in place.
    void scrollRectVisible(RectI& rect);
    // The layout: view, bars shown and enabled, scroll position kept in range, rectangles, thumbs.
    void computeSizes();
    // The content width and height the container offers with its current bars; 0 without a
    // profile.
    int32_t getInnerWidth();
    int32_t getInnerHeight();
    // Twice the border thickness plus the margin on each axis; (0, 0) without a profile.
    Point2I getFrameSize();
    // Switches the control's own profile copy to opaque (or not); turning it off also drops the
    // border.
    void setOpaque(bool opaque);

    // --- the bars (GuiScrollBars.cpp) ------------------------------------------------------------
    // The thumbs of the enabled bars from the track, view and content.
    void calcThumbs();
    // The region under a local point; bars widened towards the content by `tolerance`.
    int32_t findHitRegion(Point2I local, int32_t tolerance);
    // Bar thickness, arrow length and least thumb from the skin or the profile's pieces.
    void updateSkinMetrics();
    // The two drawing paths of onRender.
    void renderWithStyle(RectI screen);
    void renderWithProfile(Point2I offset);
    // Background and border from the profile.
    void drawBackground(RectI screen);

    // The script table ("GuiScrollCtrl" on "GuiControl"); made on first use, never destroyed.
    static TProperties* table();
    // The mode's name, and the mode of a name (-1 for any other text; case-sensitive).
    static const char* barModeName(int32_t mode);
    static int32_t barModeOfName(const TString& name);

    TString skinImageName;
    int32_t scrollBarThickness = 16;
    int32_t arrowButtonLength = 16;
    bool hBarEnabled = false;
    bool vBarEnabled = false;
    bool hasHScrollBar = false;
    bool hasVScrollBar = false;
    Point2I contentOrigin;
    Point2I viewExtent;
    Point2I contentExtent;
    Point2I scrollPos;
    Point2I lastExtent;
    Point2I dragStartScroll;
    int32_t thumbGrabOffset = 0;
    int32_t hThumbSize = 0;
    int32_t hThumbPos = 0;
    int32_t vThumbSize = 0;
    int32_t vThumbPos = 0;
    int32_t minThumbSize = 12;
    RectI upArrowRect;
    RectI downArrowRect;
    RectI leftArrowRect;
    RectI rightArrowRect;
    RectI hTrackRect;
    RectI vTrackRect;
    Point2I childMargin;
    bool tile = true;
    bool pointerOnPressedRegion = false;
    int32_t pressedRegion = kNoRegion;
    int32_t hScrollBarMode = kAlwaysOn;
    int32_t vScrollBarMode = kAlwaysOn;
    bool constantThumbHeight = false;
    bool willFirstRespond = true;
    int32_t wheelScrollLines = 6;
};

// The creator of the type name "GuiScrollCtrl".
TKelnoVar* createGuiScrollCtrl(const TString& name);
// Registers the script class "GuiScrollCtrl" with its creator.
void registerGuiScrollCtrl();
