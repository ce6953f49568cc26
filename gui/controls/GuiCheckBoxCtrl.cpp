#include "gui/controls/GuiCheckBoxCtrl.h"

#include "graphics/DrawOperations.h"
#include "graphics/ImageCache.h"
#include "gui/GuiControlProfile.h"
#include "gui/TGUIStyle.h"

namespace {

// Skins mark transparent pixels with magenta (red bits 0-7, blue 16-23).
constexpr int32_t kMagenta = 0xFF00FF;

// The caption starts this far right of the box.
constexpr int kCheckBoxCaptionGap = 2;

// The frame of a skin image for the state. Images of more than 7 frames hold the normal, held,
// (unused) and inactive boxes, then the same four checked; smaller ones only unchecked and
// checked.
int skinFrame(int frames, bool active, bool pressed, bool checked) {
    if (frames <= 7) return checked ? 1 : 0;
    const int base = !active ? 3 : pressed ? 1 : 0;
    return checked ? base + 4 : base;
}

// The piece of the profile's bitmap array for the state: 0 and 1 the unchecked and checked box,
// 2 and 3 the same held; an inactive box shows piece 2.
int profilePiece(bool active, bool pressed, bool checked) {
    if (!active) return 2;
    return (checked ? 1 : 0) + (pressed ? 2 : 0);
}

}  // namespace

GuiCheckBoxCtrl::GuiCheckBoxCtrl(const TString& name) : GuiButtonBaseCtrl(name) {
    classTable = table();
    checked = false;
    buttonType = ToggleButton;
    bounds.width = 140;
    bounds.height = 30;
    updateClientBounds();
}

GuiCheckBoxCtrl::~GuiCheckBoxCtrl() = default;

void GuiCheckBoxCtrl::onRender(Point2I offset) {
    if (TGUIStyle* skin = getStyle()) {
        renderSkinned(skin, offset);
    } else if (GuiControlProfile* profile = getProfile()) {
        renderWithProfile(profile, offset);
    }
    renderChildControls(offset);
}

void GuiCheckBoxCtrl::renderSkinned(TGUIStyle* skin, Point2I offset) {
    const bool radio = buttonType == RadioButton;
    // By reference: a copy per frame would allocate.
    const TString& image = radio ? skin->info.radioImage : skin->info.checkBoxImage;
    const int frames = radio ? skin->info.radioFrames : skin->info.checkBoxFrames;

    int indent = 0;
    if (!image.isEmpty() && frames > 0) {
        getColorKeyedTexture(image, kMagenta);
        const Point2I size = getImageSize(image);
        const int cellWidth = size.x / frames;
        indent = cellWidth + kCheckBoxCaptionGap;
        const int frame = skinFrame(frames, active, pressed, checked);
        // The box keeps its size whatever the control's: neither scaled nor clipped to it.
        Draw_Image(image, offset.x, boxTop(offset, size.y), cellWidth, size.y, cellWidth * frame, 0,
                   cellWidth, size.y);
    }
    if (!text.isEmpty()) {
        const ColorI colour = active ? skin->info.windowTextColor : skin->info.grayTextColor;
        drawCaption(getProfile(), offset, indent, colour);
    }
}

void GuiCheckBoxCtrl::renderWithProfile(GuiControlProfile* profile, Point2I offset) {
    int indent = 0;
    if (profile->getBitmapArrayCount() > 3) {
        const RectI piece = profile->getBitmapArrayRect(profilePiece(active, pressed, checked));
        indent = piece.width + kCheckBoxCaptionGap;
        Draw_Image(profile->bitmap, offset.x, boxTop(offset, piece.height), piece.width, piece.height,
                   piece.x, piece.y, piece.width, piece.height);
    }
    // fontColor also when inactive: the box shows the state.
    if (!text.isEmpty()) drawCaption(profile, offset, indent, profile->fontColors[0]);
}

int32_t GuiCheckBoxCtrl::boxTop(Point2I offset, int boxHeight) const {
    // Sizes scripts set: summed in 64 bits; the division truncates toward zero.
    return saturateInt32(int64_t(offset.y) + (int64_t(bounds.height) - boxHeight) / 2);
}

void GuiCheckBoxCtrl::drawCaption(GuiControlProfile* profile, Point2I offset, int indent, ColorI colour) {
    const Point2I origin{saturateInt32(int64_t(offset.x) + indent), offset.y};
    const Point2I extent{saturateInt32(int64_t(bounds.width) - indent), bounds.height};
    // The "&" is drawn as it is: no accelerator marker.
    drawJustifiedText(profile, origin, extent, text, colour, false);
}

GuiRadioCtrl::GuiRadioCtrl(const TString& name) : GuiCheckBoxCtrl(name) {
    classTable = table();
    buttonType = RadioButton;
}

GuiRadioCtrl::~GuiRadioCtrl() = default;
