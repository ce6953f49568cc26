// GuiTabCtrl: the strip's two looks. Skinned: tabs from the skin's "Tabs" part (frame 0 normal,
// 1 pressed, 2 inactive) and the arrows from its 23-frame scroll-bar image. Bitmap: six pieces
// of the profile's bitmap array per tab state and six arrow pieces (24 pieces at least, else
// only icons and captions). Both share the tab geometry of the layout and one routine for a
// tab's icon and caption; the selected tab is drawn last, over its neighbours.
#include <algorithm>

#include "base/Profiler.h"
#include "display/TDrawingPanel.h"
#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/shell/GuiTabCtrl.h"

namespace {

// Skins mark transparent pixels with magenta (red bits 0-7, blue 16-23).
constexpr int32_t kMagenta = 0xff00ff;
constexpr int kTabFrames = 5;
// Scroll-bar frames of the arrows, each followed by its held and its disabled frame.
constexpr int kLeftArrowFrame = 0;
constexpr int kRightArrowFrame = 4;
// Space between the left margin and an icon, and between an icon and the caption.
constexpr int kIconIndent = 2;
constexpr int kIconGap = 4;

const TString& tabsPart() {
    static const TString& name = *new TString("Tabs");
    return name;
}

}  // namespace

void GuiTabCtrl::onRender(Point2I offset) {
    PROFILE_SECTION("Draw_TabCtrl");
    layoutTabs();
    if (getStyle()) {
        drawSkinnedStrip({offset.x, offset.y, bounds.width, bounds.height});
    } else {
        drawBitmapStrip(offset);
    }
    renderChildControls(offset);
}

int GuiTabCtrl::arrowState(int side) const {
    const bool canScroll =
        side == 0 ? firstVisibleRow > 0 : int64_t(firstVisibleRow) + maxvisibletabs < rows.count();
    if (!active || !canScroll) return 2;
    return pressed && pressedPart == side ? 1 : 0;
}

// --- skinned -------------------------------------------------------------------------------------

void GuiTabCtrl::drawSkinnedStrip(RectI rect) {
    const Point2I offset{rect.x, rect.y};
    const int64_t end = int64_t(firstVisibleRow) + maxvisibletabs;
    for (int64_t i = firstVisibleRow; i < end && i < rows.count(); ++i) {
        if (i != selectedRow) drawSkinnedTab(offset, int(i));
    }
    if (firstVisibleRow <= selectedRow && selectedRow < end) drawSkinnedTab(offset, selectedRow);
    if (!scrolling) return;
    TGUIStyle* skin = getStyle();
    if (!skin) return;
    const TString& image = skin->info.scrollbarImage;
    if (image.isEmpty()) return;
    if (skin->info.scrollbarTrans) getColorKeyedTexture(image, kMagenta);
    const Point2I size = getImageSize(image);
    const int64_t fw = size.x / kScrollbarFrames, h = size.y;
    const int64_t right = int64_t(rect.x) + rect.width, bottom = int64_t(rect.y) + rect.height;
    const int left = kLeftArrowFrame + arrowState(0);
    const int rightFrame = kRightArrowFrame + arrowState(1);
    Draw_Image(image, double(right - 2 * fw), double(bottom - h), double(fw), double(h),
               saturateInt32(left * fw), 0, saturateInt32(fw), size.y);
    Draw_Image(image, double(right - fw), double(bottom - h), double(fw), double(h),
               saturateInt32(rightFrame * fw), 0, saturateInt32(fw), size.y);
}

void GuiTabCtrl::drawSkinnedTab(Point2I offset, int index) {
    GuiControlProfile* profile = getProfile();
    TGUIStyle* skin = getStyle();
    GuiTabCtrlEntry* entry = getTab(index);
    if (!profile || !skin || !entry) return;
    // The selected tab looks held while any press that began on the strip is, an arrow's too.
    const int state = !active ? 2 : pressed && index == selectedRow ? 1 : 0;
    const RectI rect = tabRect(offset, index);
    drawStylePart(rect, skin, tabsPart(), kTabFrames, state, false);
    TGUIStyleInfo::Button* button = TGUIStyle::getButton(skin, tabsPart());
    if (!button) return;
    GuiControlProfile* textProfile = profile;
    ColorI colour;
    if (!profile->overridestylefont) {
        textProfile = &button->profiles[state];
        textProfile->justify = profile->justify;
        colour = textProfile->fontColors[0];
    } else {
        colour = !active     ? profile->fontColors[2]
                 : mouseOver ? profile->fontColors[1]
                             : profile->fontColors[0];
    }
    drawTabContent(entry, rect, button->leftWidth, button->rightWidth, colour, textProfile);
}

// --- bitmap --------------------------------------------------------------------------------------

void GuiTabCtrl::drawBitmapStrip(Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    const int64_t tw = tabwidth, ow = overlapwidth, area = tabAreaWidth;
    const int count = rows.count();
    if (tw + 2 * ow <= area && firstVisibleRow >= 0 && firstVisibleRow < count) {
        int64_t x = ow;
        for (int index = firstVisibleRow; index < count && x + tw + ow <= area; ++index, x += tw) {
            GuiTabCtrlEntry* entry = getTab(index);
            if (!entry) break;
            if (index == selectedRow) continue;
            drawBitmapTab(tabRect(offset, index), active ? kUnselectedPiece : kInactivePiece, entry,
                          index == mouseOverRow);
        }
    }
    if (firstVisibleRow <= selectedRow && selectedRow < count &&
        tw * (int64_t(selectedRow) - firstVisibleRow) + 2 * ow + tw <= area) {
        if (GuiTabCtrlEntry* entry = getTab(selectedRow)) {
            drawBitmapTab(tabRect(offset, selectedRow), active ? kSelectedPiece : kInactivePiece, entry,
                          false);
        }
    }
    if (!scrolling || profile->getBitmapArrayCount() < kPieceCount) return;
    // Pieces 18 and 19 normal, 20 and 21 held, 22 and 23 disabled.
    const int left = kLeftArrowPiece + 2 * arrowState(0);
    const int right = kRightArrowPiece + 2 * arrowState(1);
    const RectI l = profile->getBitmapArrayRect(left);
    const RectI r = profile->getBitmapArrayRect(right);
    const TString image = profile->getBitmapName();
    const int64_t ox = offset.x, oy = offset.y, w = bounds.width, h = bounds.height;
    Draw_Image(image, double(ox + w - l.width - r.width), double(oy + h - l.height), l.width, l.height, l.x,
               l.y, l.width, l.height);
    Draw_Image(image, double(ox + w - r.width), double(oy + h - r.height), r.width, r.height, r.x, r.y,
               r.width, r.height);
}

void GuiTabCtrl::drawBitmapTab(RectI t, int b, GuiTabCtrlEntry* entry, bool hovered) {
    GuiControlProfile* profile = getProfile();
    if (!profile || !entry) return;
    int leftMargin = 0, rightMargin = 0;
    if (profile->getBitmapArrayCount() >= kPieceCount) {
        RectI p[6];
        for (int k = 0; k < 6; ++k) p[k] = profile->getBitmapArrayRect(b + k);
        const TString image = profile->getBitmapName();
        const int64_t x = t.x, y = t.y, w = t.width, h = t.height;
        auto piece = [&](const RectI& source, int64_t dx, int64_t dy, int64_t dw, int64_t dh) {
            Draw_Image(image, double(dx), double(dy), double(dw), double(dh), source.x, source.y,
                       source.width, source.height);
        };
        // Corners at their size; the top edge between them, sides and fill down to the bottom.
        piece(p[0], x, y, p[0].width, p[0].height);
        piece(p[2], x + w - p[2].width, y, p[2].width, p[2].height);
        piece(p[1], x + p[0].width, y, w - p[0].width - p[2].width, p[1].height);
        piece(p[3], x, y + p[0].height, p[3].width, h - p[0].height);
        piece(p[5], x + w - p[5].width, y + p[2].height, p[5].width, h - p[2].height);
        piece(p[4], x + p[3].width, y + p[1].height, w - p[3].width - p[5].width, h - p[1].height);
        leftMargin = p[3].width;
        rightMargin = p[5].width;
    }
    const ColorI colour = !active   ? profile->fontColors[2]
                          : hovered ? profile->fontColors[1]
                                    : profile->fontColors[0];
    drawTabContent(entry, t, leftMargin, rightMargin, colour, profile);
}

// --- a tab's icon and caption --------------------------------------------------------------------

void GuiTabCtrl::drawTabContent(GuiTabCtrlEntry* entry, RectI t, int leftMargin, int rightMargin,
                                ColorI colour, GuiControlProfile* textProfile) {
    if (TDrawingPanel* icon = entry->getIcon()) {
        const int64_t x = entry->text.isEmpty() ? int64_t(t.x) + (int64_t(t.width) - iconWidth + 1) / 2
                                                : int64_t(t.x) + leftMargin + kIconIndent;
        const int64_t y = int64_t(t.y) + (int64_t(t.height) - iconHeight + 1) / 2;
        icon->draw(saturateInt32(x), saturateInt32(y), 1.0);
        entry->iconChangeSeen = icon->getChangeCount();
    }
    if (entry->text.isEmpty()) return;
    int64_t x = t.x, width = t.width;
    if (iconWidth > 0) {
        x += iconWidth + kIconGap;
        width -= iconWidth + kIconGap;
    }
    x += leftMargin;
    width -= int64_t(leftMargin) + rightMargin;
    // A tab narrower than its margins shows no caption.
    if (width <= 0) return;
    const RectD saved = Draw_GetClip();
    // Within the clip in force, so a caption never spills past the strip's parent.
    if (Draw_ClipInside(saved, double(x), t.y, double(width), t.height)) {
        drawJustifiedText(textProfile, {saturateInt32(x), t.y}, {saturateInt32(width), t.height}, entry->text,
                          colour, false);
        Draw_Clip(saved.x, saved.y, saved.width, saved.height);
    }
}
