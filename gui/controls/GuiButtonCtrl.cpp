// GuiButtonCtrl: the text button's two looks, its caption and its icon.
#include "gui/controls/GuiButtonCtrl.h"

#include <algorithm>
#include <string>

#include "base/Profiler.h"
#include "display/TDrawingPanel.h"
#include "gui/GuiControlProfile.h"
#include "gui/StyleDrawing.h"
#include "gui/TGUIStyle.h"
#include "gui/controls/IconPanel.h"

namespace {

// Made once: these are read every frame, and a string built per frame would allocate.
const TString& defaultSection() {
    static const TString& name = *new TString("Buttons");
    return name;
}
const TString& taskbarPrefix() {
    static const TString& name = *new TString("Taskbar.Button");
    return name;
}
const TString& startCaption() {
    static const TString& name = *new TString("Start");
    return name;
}

// Taskbar buttons hold a sixth frame; every other section five, unless the skin says otherwise.
constexpr int kTaskbarFrames = 6;
constexpr int kButtonFrames = 5;

// The first piece of each state's nine in the profile's bitmap array, and the count the array
// needs to hold it; pieces 9 to 17 belong to no state.
constexpr int kPieceStart[3] = {0, 18, 27};
constexpr int kPieceNeeded[3] = {9, 27, 36};
// The left edge of a nine-piece set, whose width indents the caption.
constexpr int kLeftEdge = 3;

// The icon sits this far right of the indent, and a caption beside it that far.
constexpr int kIconGap = 2;
constexpr int kCaptionGap = 4;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Whether the text, lower-cased, contains the lower-case needle; without making a copy.
bool containsLowered(const TString& text, const char* needle) {
    const int n = int(std::char_traits<char>::length(needle));
    const int length = text.length();
    for (int start = 0; start + n <= length; ++start) {
        int i = 0;
        while (i < n && lowerAscii(text.charAt(start + i)) == needle[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

}  // namespace

GuiButtonCtrl::GuiButtonCtrl(const TString& name) : GuiButtonBaseCtrl(name) {
    classTable = table();
    bounds.width = 140;
    bounds.height = 30;
    updateClientBounds();
}

GuiButtonCtrl::~GuiButtonCtrl() = default;

TDrawingPanel* GuiButtonCtrl::getIcon() const {
    return iconPanelOf(icon);
}

void GuiButtonCtrl::setIconSize(int width, int height) {
    switch (
        sizeIconPanel(this, icon, std::clamp(width, 0, kMaxIconSize), std::clamp(height, 0, kMaxIconSize))) {
        case IconPanelChange::made:
            iconChangeSeen = kIconUnseen;
            break;
        case IconPanelChange::removed:
            // Else the old icon's pixels would stay on screen until something else repaints.
            repaint(false);
            break;
        default:
            break;
    }
}

void GuiButtonCtrl::onPreRender() {
    const TDrawingPanel* panel = getIcon();
    if (!panel || panel->getChangeCount() == iconChangeSeen) return;
    repaint(false);
    iconChangeSeen = panel->getChangeCount();
}

bool GuiButtonCtrl::onFileDownloaded(const TString& fileName) {
    const bool changed = GuiControl::onFileDownloaded(fileName);
    TDrawingPanel* panel = getIcon();
    if (panel && panel->onFileDownloaded(fileName)) {
        repaint(false);
        return true;
    }
    return changed;
}

void GuiButtonCtrl::onRender(Point2I offset) {
    {
        PROFILE_SECTION("Draw_ButtonCtrl");
        if (TGUIStyle* skin = getStyle()) {
            renderSkinned(skin, offset);
        } else if (GuiControlProfile* profile = getProfile()) {
            renderWithProfile(profile, offset);
        }
    }
    renderChildControls(offset);
}

void GuiButtonCtrl::renderSkinned(TGUIStyle* skin, Point2I offset) {
    GuiControlProfile* profile = getProfile();
    if (!profile) return;
    // By reference: a copy per frame would allocate.
    const TString& section = stylesection.isEmpty() ? defaultSection() : stylesection;
    const int defaultFrames = section.startsWith(taskbarPrefix()) ? kTaskbarFrames : kButtonFrames;
    const int state = stateIndex();
    const RectI rect{offset.x, offset.y, bounds.width, bounds.height};
    drawStylePart(rect, skin, section, defaultFrames, state, false);

    TGUIStyleInfo::Button* part = TGUIStyle::getButton(skin, section);
    if (!part) return;
    GuiControlProfile* textProfile = profile;
    ColorI colour;
    if (profile->overridestylefont) {
        colour = profileColour(profile);
    } else {
        textProfile = &part->profiles[state];
        // Every button of the section shares the state profiles: each drawing sets the
        // alignment of its own.
        textProfile->justify = profile->justify;
        colour = textProfile->fontColors[0];
    }
    drawButtonText(text, offset, part->leftWidth, colour, textProfile);
}

void GuiButtonCtrl::renderWithProfile(GuiControlProfile* profile, Point2I offset) {
    const int state = stateIndex();
    int start = kPieceStart[state];
    int indentPiece = start + kLeftEdge;
    if (profile->getBitmapArrayCount() < kPieceNeeded[state]) {
        start = 0;
        indentPiece = kLeftEdge;
    }
    // Nothing when the array is shorter than the set.
    drawBitmapBorder({offset.x, offset.y, bounds.width, bounds.height}, start, true, true, true);
    // A piece past the array's end reads as 0 wide.
    const int indent = profile->getBitmapArrayRect(indentPiece).width;
    const bool startButton = text.isEmpty() && containsLowered(stylesection, "startbutton");
    drawButtonText(startButton ? startCaption() : text, offset, indent, profileColour(profile), profile);
}

ColorI GuiButtonCtrl::profileColour(const GuiControlProfile* profile) const {
    if (!active) return profile->fontColors[2];
    return mouseOver ? profile->fontColors[1] : profile->fontColors[0];
}

void GuiButtonCtrl::drawButtonText(const TString& caption, Point2I position, int indent, ColorI colour,
                                   GuiControlProfile* textProfile) {
    // Positions and sizes from scripts: summed in 64 bits, saturated where they are used.
    const int64_t sink = pressed ? 1 : 0;
    const int64_t x = int64_t(position.x) + sink, y = int64_t(position.y) + sink;
    const int64_t w = bounds.width, h = bounds.height;
    int64_t boxX = x, boxW = w;
    if (TDrawingPanel* panel = getIcon()) {
        const int64_t iconW = panel->width, iconH = panel->height;
        int64_t iconX;
        if (!caption.isEmpty()) {
            iconX = x + indent + kIconGap;
            boxX = x + indent + kCaptionGap;
            boxW = w - indent - kCaptionGap;
        } else {
            // Truncating toward zero, as C division does.
            iconX = x + (w - iconW + 1) / 2;
        }
        const int64_t iconY = y + (h - iconH + 1) / 2;
        panel->draw(saturateInt32(iconX), saturateInt32(iconY), 1.0);
        boxX += iconW;
        boxW -= iconW;
    }
    if (caption.isEmpty()) return;
    drawJustifiedText(textProfile, {saturateInt32(boxX), saturateInt32(y)},
                      {saturateInt32(boxW), bounds.height}, caption, colour, true);
}
