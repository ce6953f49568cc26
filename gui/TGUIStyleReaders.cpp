// The section readers of a skin: the fixed readers load() runs after every read of the file, and
// the decoding of a part section on its first request. Every key goes through getValue, so a
// missing key reads as empty and a key with an empty value as "0"; the unsigned form reads empty
// as 0, the signed form empty or any text that is not a number as -1, which is how several keys
// tell "missing" from "0". Nothing in a skin is refused: a bad value gives the key's default.
//
// Sums of sizes from the file (content insets, the start panel's width) run in 64 bits and
// saturate to the 32-bit fields.
#include <cstdlib>

#include "base/Log.h"
#include "base/MathUtil.h"
#include "graphics/ImageCache.h"
#include "gui/TGUIStyle.h"

namespace {

// Magenta, the transparent colour of skin images (red bits 0-7, blue bits 16-23).
constexpr int32_t magenta = 0xFF00FF;

// The four states of a part, in the order of a Button's profiles.
const char* const stateNames[4] = {"Normal", "Pressed", "Disabled", "Focus"};

// The four window frame parts, in the order of frameParts.
const char* const framePartNames[4] = {"Top", "Left", "Bottom", "Right"};

// Builds names such as "Colour3" from "Colour" and 3. The number is narrowed to int, which loses
// nothing as long as callers pass 32-bit indices.
TString numbered(const char* prefix, int64_t n) {
    TString out(prefix);
    out += TString(static_cast<int>(n));
    return out;
}

// Works on a copy, so one prefix can serve several keys in a row.
TString joined(const TString& a, const char* b) {
    TString out(a);
    out += b;
    return out;
}

// The addition runs in 64 bits and is clamped afterwards: 2147483647 + 1 gives 2147483647 instead
// of wrapping to a negative size.
int32_t saturatedSum(int64_t a, int64_t b) {
    return saturateInt64ToInt32(a + b);
}

}  // namespace

// --- value forms ---------------------------------------------------------------------------------

uint32_t TGUIStyle::unsignedValue(const TString& section, const char* key) {
    return getValue(section, TString(key)).toUInt();
}

int32_t TGUIStyle::signedValue(const TString& section, const char* key) {
    return getValue(section, TString(key)).toInt();
}

bool TGUIStyle::flagValue(const TString& section, const char* key) {
    // Only the exact text "1" counts as set; "01", "2" or "true" read as false, and so does a
    // missing key.
    return getValue(section, TString(key)) == "1";
}

uint8_t TGUIStyle::byteValue(const TString& section, const char* key) {
    // Keeps the low eight bits and does not clamp: 256 becomes 0 and 300 becomes 44.
    return static_cast<uint8_t>(unsignedValue(section, key) & 0xFFu);
}

ColorI TGUIStyle::colourValue(const TString& section, const char* key) {
    // Parsing starts from a new ColorI each time, so a key that has gone from the file does not
    // keep the colour of the previous load.
    ColorI colour;
    parseColorI(getValue(section, TString(key)), colour);
    return colour;
}

// The prefix "ActiveText" reads the keys "ActiveTextR", "ActiveTextG" and "ActiveTextB". Each
// value is cut to its low byte, and a missing one gives 0.
ColorI TGUIStyle::byteColour(const TString& section, const char* prefix) {
    const TString base(prefix);
    ColorI colour;
    colour.r = static_cast<uint8_t>(getValue(section, joined(base, "R")).toUInt() & 0xFFu);
    colour.g = static_cast<uint8_t>(getValue(section, joined(base, "G")).toUInt() & 0xFFu);
    colour.b = static_cast<uint8_t>(getValue(section, joined(base, "B")).toUInt() & 0xFFu);
    colour.a = 255;
    return colour;
}

// --- the readers load() runs ---------------------------------------------------------------------

void TGUIStyle::readColours() {
    // This section holds a whole colour in one text per key, unlike the numbered "Colour"
    // sections, which split a colour into R, G and B keys.
    const TString section("Colours");
    info.windowColor = colourValue(section, "Window");
    info.windowTextColor = colourValue(section, "WindowText");
    info.grayTextColor = colourValue(section, "GrayText");
    info.buttonFaceColor = colourValue(section, "ButtonFace");
}

void TGUIStyle::readStartPanel() {
    const TString userPane("StartPanel.UserPane");
    const TString progList("StartPanel.ProgList");
    readContentMargins(userPane, info.userPaneContent);
    readContentMargins(progList, info.progListContent);
    info.userPaneSize = readPartSize(userPane);
    info.bottomBarSize = readPartSize(TString("StartPanel.BottomBar"));
    info.moreProgramsSize = readPartSize(TString("StartPanel.MorePrograms"));
    info.progListSize = readPartSize(progList);
    info.placesListSize = readPartSize(TString("StartPanel.PlacesList"));
    // The panel is as wide as its widest row: the bottom bar, the user pane, or the two lists side
    // by side. With 380, 380 and 190 + 200 the width is 390. The lists are added in 64 bits, so
    // two huge widths cannot wrap below the others.
    int64_t width = info.bottomBarSize.x;
    if (info.userPaneSize.x > width) width = info.userPaneSize.x;
    const int64_t lists = int64_t(info.progListSize.x) + info.placesListSize.x;
    if (lists > width) width = lists;
    info.startPanelWidth = saturateInt64ToInt32(width);

    // A missing index keeps the colour and only turns the flag off.
    const int32_t focus = signedValue(progList, "FocusColour");
    // Index 0 is a real colour, the section "Colour0", so the test must be >= 0. A key present
    // with an empty value reads as "0" and selects that section too.
    info.hasProgListFocusColor = focus >= 0;
    if (focus >= 0) info.progListFocusColor = readColour(focus);
    const int32_t normal = signedValue(progList, "NormalColour");
    info.hasProgListNormalColor = normal >= 0;
    if (normal >= 0) info.progListNormalColor = readColour(normal);
}

void TGUIStyle::readScrollbar() {
    const TString scrollbar("Scrollbar");
    info.scrollbarImage = getValue(scrollbar, TString("Image"));
    info.scrollbarFrames = 23;
    info.scrollbarTrans = flagValue(scrollbar, "Trans");
    // Read in the signed form, so a skin without the key leaves -1 here and not 0; whoever uses
    // the width has to expect that.
    info.scrollWidth = signedValue(TString("Metrics"), "ScrollWidth");
    info.vertScrollThumbImage = getValue(TString("VertScrollThumb"), TString("Image"));
}

void TGUIStyle::readSunkEdge() {
    const TString section("SunkEdge");
    info.sunkEdgeLeftWidth = static_cast<int32_t>(unsignedValue(section, "LeftWidth"));
    info.sunkEdgeRightWidth = static_cast<int32_t>(unsignedValue(section, "RightWidth"));
}

void TGUIStyle::readComboButton() {
    TString section("ComboButton");
    info.comboGlyphImage = getValue(section, TString("GlyphImage"));
    bool extra = false;
    if (info.comboGlyphImage.isEmpty()) {
        // The section itself is switched, not only the key, so that "Trans" below is read from the
        // section the image came from. The fallback runs only when "GlyphImage" is missing: an
        // empty value reads as "0" and counts as an image name.
        section = TString("ExtraImages");
        extra = true;
        info.comboGlyphImage = getValue(section, TString("Image"));
    }
    info.comboGlyphFrames = extra ? 5 : 4;
    info.comboGlyphTrans = flagValue(section, "Trans");
}

void TGUIStyle::readCaption() {
    const TString personality("Personality");
    const TString text("Text");
    info.captionTextShift = static_cast<int32_t>(unsignedValue(personality, "TextShift"));
    info.captionTextShiftVert = static_cast<int32_t>(unsignedValue(personality, "TextShiftVert"));
    info.captionTextRightClip = static_cast<int32_t>(unsignedValue(personality, "TextRightClip"));
    GuiControlProfile& active = info.activeCaptionProfile;
    active.fontColors[0] = byteColour(personality, "ActiveText");
    readFont(active, TString("Fonts"));
    active.textshadow = flagValue(text, "Use3DText");
    int32_t shadow = signedValue(text, "ShadowOffset");
    // A missing offset means one pixel both ways, while an explicit 0 stays 0. A literal -1 cannot
    // be told from a missing key and becomes 1 as well.
    if (shadow == -1) shadow = 1;
    active.shadowOffset = {shadow, shadow};
    active.shadowColor = byteColour(text, "ShadowText");

    // A member-wise copy: copySettings leaves out the two fields it keeps per profile.
    GuiControlProfile& inactive = info.inactiveCaptionProfile;
    // The active profile must be complete by now, since the inactive one takes over its colour,
    // font and shadow and can then only lose the shadow.
    inactive.copySettings(&active);
    inactive.fontStyle = active.fontStyle;
    inactive.mouseOverSelected = active.mouseOverSelected;
    if (signedValue(text, "NoShadowInactiveText") == 1) inactive.textshadow = false;
}

void TGUIStyle::readTitleButtons() {
    // The style outlives its loads, so the records of the previous load are deleted first;
    // otherwise a reload would append a second set of buttons.
    clearTitleButtons();
    const TString personality("Personality");
    int32_t count = static_cast<int32_t>(unsignedValue(personality, "ButtonCount"));
    if (count > maxTitleButtons) {
        TString line("Skin ");
        line += name;
        line += ": ButtonCount ";
        line += TString(count);
        line += " is more than the ";
        line += TString(maxTitleButtons);
        line += " title buttons read";
        logFailure(line, "gui");
        count = maxTitleButtons;
    }
    // A missing "TripleImages" reads as 0 and gives 3 frames; any other number gives 6. This is
    // only the default for buttons without a usable "FrameCount" of their own.
    const int32_t defaultFrames = unsignedValue(personality, "TripleImages") == 0 ? 3 : 6;
    // Only when "UsesTran" is 1 do the buttons' own "Trans" keys count; otherwise each button is
    // marked transparent.
    const bool ownTrans = signedValue(personality, "UsesTran") == 1;
    for (int32_t i = 0; i < count; ++i) {
        const TString section = numbered("Button", i);
        const TString image = getValue(section, TString("ButtonImage"));
        // A gap does not end the list. If "Button1" has no image, "Button0" and "Button2" become
        // records 0 and 1, so a record's position is not its section number.
        if (image.isEmpty()) continue;
        // Needs the signed form: a missing "CombineOp" reads as -1 and keeps the button, while 0,
        // or a key with an empty value, drops it.
        if (signedValue(section, "CombineOp") == 0) continue;
        auto* button = new TGUIStyleInfo::TitleButton;
        info.titleButtons.add(button);
        button->image = image;
        const int32_t frames = static_cast<int32_t>(unsignedValue(section, "FrameCount"));
        button->frameCount = frames < 1 ? defaultFrames : frames;
        button->trans = ownTrans ? flagValue(section, "Trans") : true;
        button->x = signedValue(section, "XCoord");
        button->y = signedValue(section, "YCoord");
        button->align = unsignedValue(section, "Align");
        button->action = unsignedValue(section, "Action");
        button->command = getValue(section, TString("Command"));
        // The first key has no number, the next ones are "Visibility1" to "Visibility9". With 7, 9
        // and then nothing the list becomes 7, 9, 255. When all ten keys are present no 255 is
        // written, so a reader of the list must also stop after ten entries.
        for (int j = 0; j < 10; ++j) {
            const TString key = j == 0 ? TString("Visibility") : numbered("Visibility", j);
            const TString value = getValue(section, key);
            if (value.isEmpty()) {
                button->visibility[j] = 255;
                break;
            }
            button->visibility[j] = static_cast<uint8_t>(value.toUInt() & 0xFFu);
        }
    }
}

void TGUIStyle::readFrame() {
    const TString personality("Personality");
    // Frames are shaped unless the skin says otherwise: a missing key reads as 0, and only the
    // value 1 turns shaping off.
    info.shapedFrame = unsignedValue(personality, "NoShape") != 1;
    for (int i = 0; i < 4; ++i) {
        TGUIStyleInfo::FramePart& part = info.frameParts[i];
        const TString partName(framePartNames[i]);
        const TString image = getValue(personality, partName);
        // Without an image the part's numbers stay as the last load left them.
        if (image.isEmpty()) continue;
        part.image = image;
        // The part name is the prefix of its other keys, so the top part reads "TopFrame",
        // "TopTopHeight", "TopBotHeight" and "TopStretch", all from the same section as the image.
        // A frame count that is missing or not positive becomes 2.
        const int32_t frames =
            static_cast<int32_t>(getValue(personality, joined(partName, "Frame")).toUInt());
        part.frameCount = frames <= 0 ? 2 : frames;
        part.topHeight = static_cast<int32_t>(getValue(personality, joined(partName, "TopHeight")).toUInt());
        part.botHeight = static_cast<int32_t>(getValue(personality, joined(partName, "BotHeight")).toUInt());
        part.stretch = getValue(personality, joined(partName, "Stretch")).toUInt() != 0;
    }
}

void TGUIStyle::readProgress() {
    const TString section("Progress");
    info.progressLeftWidth = static_cast<int32_t>(unsignedValue(section, "LeftWidth"));
    info.progressRightWidth = static_cast<int32_t>(unsignedValue(section, "RightWidth"));
}

void TGUIStyle::readRadioButton() {
    info.radioImage = getValue(TString("Button.Radio"), TString("Image"));
    // Set again on every load, because an earlier one may have left the 4 of the fallback. The
    // count goes with the place the image came from, so image and count must change together.
    info.radioFrames = 8;
    if (info.radioImage.isEmpty()) {
        info.radioImage = getValue(TString("Buttons"), TString("RadioButton"));
        info.radioFrames = 4;
    }
}

void TGUIStyle::readCheckBox() {
    info.checkBoxImage = getValue(TString("Button.Checkbox"), TString("Image"));
    // The same pairing as for the radio button: 12 frames for the part section's image, 4 for the
    // one named in "Buttons", even when that name is empty too.
    info.checkBoxFrames = 12;
    if (info.checkBoxImage.isEmpty()) {
        info.checkBoxImage = getValue(TString("Buttons"), TString("CheckButton"));
        info.checkBoxFrames = 4;
    }
}

void TGUIStyle::readTrackbar() {
    const TString image("Image");
    const TString down("Trackbar.ThumbDown");
    const TString left("Trackbar.ThumbLeft");
    info.trackImage = getValue(TString("Trackbar.Track"), image);
    info.trackFrames = 5;
    info.thumbDownImage = getValue(down, image);
    info.thumbDownFrames = 5;
    info.thumbDownTrans = flagValue(down, "Trans");
    info.thumbLeftImage = getValue(left, image);
    info.thumbLeftFrames = 5;
    info.thumbLeftTrans = flagValue(left, "Trans");
}

void TGUIStyle::readRebar() {
    info.rebarImage = getValue(TString("Taskbar.RebarHorz"), TString("Image"));
}

void TGUIStyle::readMenubar() {
    const TString personality("Personality");
    info.menubarImage = getValue(personality, TString("Menubar"));
    info.menuTextColor = byteColour(personality, "MenuText");
}

// --- the readers that serve them -----------------------------------------------------------------

void TGUIStyle::readFont(GuiControlProfile& profile, const TString& section) {
    // Name and size are replaced only when their keys exist, so the profile keeps what it held
    // before; the style text is rebuilt from nothing on each call.
    const TString fontName = getValue(section, TString("FontName"));
    if (!fontName.isEmpty()) profile.fontType = fontName;
    // The sign is dropped, so -11 and 11 both give size 11. Exactly -1 means the key is missing
    // and leaves the size alone.
    const int32_t height = signedValue(section, "FontHeight");
    // The absolute value; -2^31 has none in 32 bits and saturates.
    if (height != -1) profile.fontSize = saturateInt64ToInt32(std::llabs(int64_t(height)));
    TString style;
    // Bold starts at weight 700, and a missing weight, read as -1, stays below it. The letters are
    // appended in a fixed order: weight 700 with italics gives "bi".
    if (signedValue(section, "FontWeight") >= 700) style += "b";
    if (signedValue(section, "Underline") == 1) style += "u";
    if (signedValue(section, "Italics") == 1) style += "i";
    profile.fontStyle = style;
}

ColorI TGUIStyle::readColour(int32_t index) {
    // A section that does not exist yields opaque black, since its three bytes read as 0. Callers
    // test for a negative index first, because that is their sign for "no colour given".
    const TString section = numbered("Colour", index);
    ColorI colour;
    colour.r = byteValue(section, "R");
    colour.g = byteValue(section, "G");
    colour.b = byteValue(section, "B");
    colour.a = 255;
    return colour;
}

void TGUIStyle::readContentMargins(const TString& section, int32_t out[4]) {
    const int64_t top = unsignedValue(section, "ContentTop");
    const int64_t left = unsignedValue(section, "ContentLeft");
    const int64_t bottom = unsignedValue(section, "ContentBottom");
    const int64_t right = unsignedValue(section, "ContentRight");
    // The unsigned values are stored as the 32-bit fields hold them; the sums saturate.
    const auto field = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
    out[0] = field(top);
    out[1] = field(left);
    out[2] = saturatedSum(field(top), field(bottom));
    out[3] = saturatedSum(field(left), field(right));
}

Point2I TGUIStyle::readPartSize(const TString& section) {
    const auto width = static_cast<int32_t>(unsignedValue(section, "PartWidth"));
    const auto height = static_cast<int32_t>(unsignedValue(section, "PartHeight"));
    // An explicit size counts only when both numbers are non-zero. A width of 100 without a height
    // is ignored, and both then come from the image.
    if (width != 0 && height != 0) return {width, height};
    const TString image = getValue(section, TString("Image"));
    if (image.isEmpty()) return {0, 0};
    if (flagValue(section, "Trans")) getColorKeyedTexture(image, magenta);
    int32_t frames = static_cast<int32_t>(unsignedValue(section, "FrameCount"));
    // Keeps the division below from dividing by zero when "FrameCount" is missing.
    if (frames < 1) frames = 1;
    const Point2I size = getImageSize(image);
    // Frames are taken to lie side by side, so only the width is divided: 400 x 30 with 4 frames
    // gives {100, 30}. A remainder is dropped.
    return {size.x / frames, size.y};
}

void TGUIStyle::readButtonProfile(GuiControlProfile& profile, const TString& section, const TString& state) {
    const int32_t colour = getValue(section, joined(state, "Colour")).toInt();
    // A state without its own colour index uses the skin's general button text colour, which is a
    // colour text and not an index.
    if (colour < 0) {
        profile.fontColors[0] = colourValue(TString("Colours"), "ButtonText");
    } else {
        profile.fontColors[0] = readColour(colour);
    }
    const TString fontKey = joined(state, "Font");
    int32_t font = getValue(section, fontKey).toInt();
    if (font < 0) {
        // The font index is looked up in the part's own section, then under the same key in
        // "Buttons", and finally falls back to 0. A part lacking "PressedFont" where "Buttons" has
        // 2 uses "Font2"; if both lack it, "Font0". The test on the section name spares "Buttons"
        // from asking itself twice.
        if (section != "Buttons") font = getValue(TString("Buttons"), fontKey).toInt();
        if (font < 0) font = 0;
    }
    const TString fontSection = numbered("Font", font);
    readFont(profile, fontSection);
    const int32_t shadow = signedValue(fontSection, "ShadowOffset");
    // Without the key the three shadow fields keep their earlier values. An offset of 0 turns the
    // shadow off but still stores offset and colour.
    if (shadow >= 0) {
        profile.shadowOffset = {shadow, shadow};
        profile.textshadow = shadow != 0;
        profile.shadowColor = byteColour(fontSection, "Shadow");
    }
}

void TGUIStyle::decodeButton(TGUIStyleInfo::Button& button) {
    const TString& section = button.name;
    // These two sections name their image under "Bitmap"; other sections use "Image".
    const bool bitmapKey = section == "Buttons" || section == "Progress";
    button.image = getValue(section, TString(bitmapKey ? "Bitmap" : "Image"));
    // Stored as read, with no default: a section without the key leaves 0, so code that divides by
    // the frame count must check it first.
    button.frameCount = static_cast<int32_t>(unsignedValue(section, "FrameCount"));
    button.trans = flagValue(section, "Trans");
    button.topHeight = static_cast<int32_t>(unsignedValue(section, "TopHeight"));
    button.leftWidth = static_cast<int32_t>(unsignedValue(section, "LeftWidth"));
    button.rightWidth = static_cast<int32_t>(unsignedValue(section, "RightWidth"));
    button.bottomHeight = static_cast<int32_t>(unsignedValue(section, "BottomHeight"));
    button.tile = unsignedValue(section, "Tile") == 1;
    // A side can tile only when the part as a whole does: "TileTop" of 1 with "Tile" of 0 leaves
    // tileTop false.
    button.tileTop = button.tile && unsignedValue(section, "TileTop") == 1;
    button.tileLeft = button.tile && unsignedValue(section, "TileLeft") == 1;
    button.tileRight = button.tile && unsignedValue(section, "TileRight") == 1;
    button.tileBottom = button.tile && unsignedValue(section, "TileBottom") == 1;
    // The index links a state name to its profile, so stateNames and the order of Button::profiles
    // must change together.
    for (int i = 0; i < 4; ++i) readButtonProfile(button.profiles[i], section, TString(stateNames[i]));
}
