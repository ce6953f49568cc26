// The script functions over text measuring, word wrap and the full-view effect: gettextwidth,
// gettextheight, wraptext, wraptext2 and seteffect. Texts, fonts and numbers come from scripts:
// any bytes, any width, NaN and infinities.
#include <cmath>
#include <span>

#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "client/TextMeasure.h"
#include "client/hooks.h"
#include "graphics/DrawOperations.h"
#include "graphics/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"
#include "scriptlib/Geometry.h"

namespace {

using Args = std::span<const TNativeValue>;

// The font size that a zoom stands for: the base text size scaled, as whole points.
int fontSizeForZoom(double zoom) {
    return saturateToInt32(std::floor(kBaseTextSize * zoom + 0.0001));
}

// "font@style@", "font@", "@style@" or nothing, in front of the text the width measures.
TString fontSpecOf(const TString& font, const TString& style) {
    TString prefix;
    if (!font.isEmpty()) {
        prefix = font;
        prefix += '@';
    } else if (!style.isEmpty()) {
        prefix = "@";
    }
    if (!style.isEmpty()) {
        prefix += style;
        prefix += '@';
    }
    return prefix;
}

TNativeValue getTextWidthFunction(Args args) {
    if (args.size() < 4) return TNativeValue::ofInt(0);
    TString text = fontSpecOf(args[1].asText(), args[2].asText());
    text += args[3].asText();
    return TNativeValue::ofInt(measureSpecTextWidth(text, fontSizeForZoom(args[0].asNumber())));
}

TNativeValue getTextHeightFunction(Args args) {
    if (args.size() < 3) return TNativeValue::ofInt(0);
    const TString prefix = fontSpecOf(args[1].asText(), args[2].asText());
    return TNativeValue::ofInt(measureSpecTextHeight(prefix, fontSizeForZoom(args[0].asNumber())));
}

// The lines of a wrapped font text as a new temporary array. A leading "@" is dropped, so
// "@Arial@b@text" names the font Arial rather than the default font with the style "Arial".
TNativeValue wrapped(const TString& fontText, const TString& breakCharacters, int width, bool inPixels,
                     int fontSize) {
    TString text = fontText;
    if (text.length() > 0 && text.text()[0] == '@') text = text.subString(1);
    TString font;
    TString style;
    int alignment = 0;
    parseFontSpec(text, font, style, alignment);
    TStringList lines;
    wordWrapText(&lines, text, font, style, width, inPixels, fontSize, breakCharacters);
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(&lines, true));
}

TNativeValue wrapTextFunction(Args args) {
    if (args.size() < 3) return TNativeValue::ofObject(nullptr);
    // In characters: every character one unit wide, the font size unused.
    return wrapped(args[2].asText(), args[1].asText(), args[0].asInt(), false, 1);
}

TNativeValue wrapText2Function(Args args) {
    if (args.size() < 4) return TNativeValue::ofObject(nullptr);
    return wrapped(args[3].asText(), args[2].asText(), args[0].asInt(), true,
                   fontSizeForZoom(args[1].asNumber()));
}

// A NaN component would carry into every pixel of the view: it reads as 0, as script numbers do
// wherever they become stored values.
float effectComponent(double value) {
    return std::isnan(value) ? 0.0f : narrowToFloat(value);
}

TNativeValue setEffectFunction(Args args) {
    if (args.size() < 4) return {};
    screenEffectColour = {effectComponent(args[0].asNumber()), effectComponent(args[1].asNumber()),
                          effectComponent(args[2].asNumber()), effectComponent(args[3].asNumber())};
    return {};
}

}  // namespace

void registerTextFunctions() {
    new TScriptProperty("gettextwidth", 'i', "dsss", getTextWidthFunction);
    new TScriptProperty("gettextheight", 'i', "dss", getTextHeightFunction);
    new TScriptProperty("wraptext", 'o', "iss", wrapTextFunction);
    new TScriptProperty("wraptext2", 'o', "idss", wrapText2Function);
    new TScriptProperty("seteffect", 'v', "dddd", setEffectFunction);
}
