// GuiControlProfile: the look-and-feel record that controls share: fill, border and font
// colours, the font, alignment, a bitmap (usually a bitmap array of frame pieces), the button
// sounds and the input flags `modal` (takes input) and `tab` (is a tab stop).
//
// A named script object, held by reference. Every profile made after the object named
// "GuiDefaultProfile" exists starts as a copy of it (copySettings, which leaves out fontStyle
// and mouseOverSelected). Fields the constructor gives no value start at zero. Writes from
// scripts are plain stores; the controls that use the profile are not told. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "scriptlib/Geometry.h"

class TProperties;

class GuiControlProfile : public TKelnoVar {
public:
    explicit GuiControlProfile(const TString& name = TString());
    // Unnamed, then copySettings(source).
    explicit GuiControlProfile(GuiControlProfile* source);
    ~GuiControlProfile() override = default;

    int getTextWidth(const TString& text);
    int getTextWidthChars(const uint8_t* characters, int length);
    int getTextAscent();
    int getTextDescent();
    int getTextHeight();
    TString getBitmapName() const { return bitmap; }
    // Pieces of the bitmap array of `bitmap`; 0 when there is none.
    int getBitmapArrayCount();
    // (0, 0, 0, 0) without a bitmap array or for an index outside 0..count-1.
    RectI getBitmapArrayRect(int index);
    // Lower-cased (a URL unchanged); a non-empty name without extension gets ".png".
    void setBitmap(const TString& name);
    // Every setting but fontStyle and mouseOverSelected; nothing for null.
    void copySettings(GuiControlProfile* source);
    // A new unnamed profile holding every setting of `shared`, fontStyle and mouseOverSelected
    // too (a holder's private copy, "useownprofile"); the new profile's defaults without one.
    static GuiControlProfile* privateCopyOf(GuiControlProfile* shared);

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    bool tab = false;
    bool canKeyFocus = false;
    bool modal = false;
    bool focusOnShow = true;
    bool opaque = false;
    ColorI fillColor{0, 0, 0, 0};
    ColorI fillColorHL{0, 0, 0, 0};
    ColorI fillColorNA{0, 0, 0, 0};
    // The opacity controls draw with (1 opaque, 0 invisible): a profile that never sets it, and
    // a "GuiDefaultProfile" that never does, must not make every image and fill vanish.
    float transparency = 1.0f;
    bool fillOnlyNonChildArea = false;
    int32_t border = 0;
    int32_t borderThickness = 1;
    ColorI borderColor{0, 0, 0, 0};
    ColorI borderColorHL{0, 0, 0, 0};
    ColorI borderColorNA{0, 0, 0, 0};
    TString fontType;
    int32_t fontSize = 0;
    TString fontStyle;
    ColorI fontColors[10] = {};
    // 0 left, 1 center, 2 right.
    int32_t justify = 0;
    bool autoSizeWidth = false;
    bool autoSizeHeight = false;
    bool returnTab = false;
    bool numbersOnly = false;
    bool mouseOverSelected = false;
    ColorI cursorColor{0, 0, 0, 0};
    ColorI shadowColor{0, 0, 0, 255};
    bool textshadow = false;
    Point2I shadowOffset{1, 1};
    bool overridestylefont = false;
    Point2I textOffset;
    int32_t lineSpacing = 2;
    RectI backgroundinset{-1, -1, -1, -1};
    TString bitmap;
    TString soundButtonDown;
    TString soundButtonOver;

private:
    void initialise();
};

// The creator of the type name "GuiControlProfile".
TKelnoVar* createGuiControlProfile(const TString& name);
// Registers the class table and the creator; installGuiCore() calls it once.
void registerGuiControlProfile();
