/*
 * Holds the look and behaviour settings that controls read through their profile, and opens them
 * to scripts. A new profile is marked as a native script object and then filled from the variable
 * GuiDefaultProfile, if that can be found; copies from another profile go through the same
 * field-by-field routine. Text measuring and bitmap pieces are looked up on each call from the
 * current font and bitmap settings, so a changed setting needs no refresh here. The script table
 * is built once, shared by all profiles, and has to be registered so that scripts can create
 * profiles by class name.
 */
#include "gui/GuiControlProfile.h"

#include "base/FileSystem.h"
#include "base/TList.h"
#include "graphics/BitmapArray.h"
#include "graphics/TFont.h"
#include "script/TKelnoVarProperties.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptUniverse.h"

namespace {

// The position of a word is the stored justify value, so the order must not change. The limits in
// justifyName and setJustifyName have to follow the number of words.
const char* const kJustifyNames[] = {"left", "center", "right"};

GuiControlProfile* findDefaultProfile() {
    if (!currentUniverse) return nullptr;
    TKelnoVar* found = currentUniverse->findVar("GuiDefaultProfile");
    if (!found) return nullptr;
    // The variable may be the profile itself or hold a reference to one, so both are tried. Null
    // comes back when there is no universe yet, no such variable, or an object of another class.
    if (auto* profile = dynamic_cast<GuiControlProfile*>(found)) return profile;
    return dynamic_cast<GuiControlProfile*>(found->readObject());
}

}  // namespace

GuiControlProfile::GuiControlProfile(const TString& name) : TKelnoVar(name) {
    initialise();
    // The template itself, made before any template exists, keeps the defaults above.
    GuiControlProfile* source = findDefaultProfile();
    // The comparison with this covers a lookup that already finds the object under construction.
    if (source && source != this) copySettings(source);
}

// Takes its settings from the given source and does not consult the default template. What
// copySettings leaves out, such as fontStyle, is not carried over, and a null source copies
// nothing.
GuiControlProfile::GuiControlProfile(GuiControlProfile* source) : TKelnoVar(TString()) {
    initialise();
    copySettings(source);
}

// Gives a control a profile that it can change without affecting the others that use the shared
// one. The result is a new object even for null, and then has the settings of the default
// template.
GuiControlProfile* GuiControlProfile::privateCopyOf(GuiControlProfile* shared) {
    auto* copy = new GuiControlProfile(TString());
    if (shared) {
        copy->copySettings(shared);
        // These two fields are not part of copySettings, so a full copy has to carry them over
        // separately.
        copy->fontStyle = shared->fontStyle;
        copy->mouseOverSelected = shared->mouseOverSelected;
    }
    return copy;
}

// Both constructors must run this before they copy settings, and copySettings leaves these fields
// alone, so a copy keeps its own name and text.
void GuiControlProfile::initialise() {
    valueKind = valueObject;
    objectKind = objectNative;
    classTable = table();
    text = name;
    textValid = 1;
}

int GuiControlProfile::getTextWidth(const TString& value) {
    return getFontTextWidth(fontType, fontSize, fontStyle, value.text(), value.length());
}

int GuiControlProfile::getTextWidthChars(const uint8_t* characters, int length) {
    // Null or a length of zero or less measures 0 here and does not reach the font code.
    if (!characters || length <= 0) return 0;
    return getFontTextWidth(fontType, fontSize, fontStyle, reinterpret_cast<const char*>(characters), length);
}

int GuiControlProfile::getTextAscent() {
    return getFontAscent(fontType, fontSize, fontStyle);
}

int GuiControlProfile::getTextDescent() {
    return getFontDescent(fontType, fontSize, fontStyle);
}

int GuiControlProfile::getTextHeight() {
    return getFontTextHeight(fontType, fontSize, fontStyle);
}

int GuiControlProfile::getBitmapArrayCount() {
    // An empty bitmap name is answered without a lookup, and a bitmap that yields no pieces counts
    // as 0.
    TList* pieces = bitmap.isEmpty() ? nullptr : getBitmapArray(bitmap);
    return pieces ? pieces->count() : 0;
}

RectI GuiControlProfile::getBitmapArrayRect(int index) {
    TList* pieces = bitmap.isEmpty() ? nullptr : getBitmapArray(bitmap);
    // An index outside the list gives a default rectangle, so callers may ask for a piece without
    // checking the count first. The cast below relies on the list holding RectI entries.
    if (!pieces || index < 0 || index >= pieces->count()) return RectI();
    const auto* piece = static_cast<const RectI*>(pieces->get(index));
    return piece ? *piece : RectI();
}

void GuiControlProfile::setBitmap(const TString& value) {
    // Empty has to return early: further down it would be given an extension and turn into the
    // name \".png\".
    if (value.isEmpty()) {
        bitmap = TString();
        return;
    }
    TString stored = getLowerFileNameOrUrl(value);
    // A name without an extension is taken as a PNG, so \"frame\" is stored as \"frame.png\" while
    // \"frame.gif\" keeps its own extension.
    if (getFileExtension(stored).isEmpty()) stored += ".png";
    bitmap = stored;
}

void GuiControlProfile::copySettings(GuiControlProfile* source) {
    // Null is accepted and changes nothing, which lets the constructors pass their source on
    // unchecked. The fields are listed by hand, so a new setting reaches copies only once it is
    // added here.
    if (!source) return;
    tab = source->tab;
    canKeyFocus = source->canKeyFocus;
    opaque = source->opaque;
    fillColor = source->fillColor;
    fillColorHL = source->fillColorHL;
    fillColorNA = source->fillColorNA;
    transparency = source->transparency;
    fillOnlyNonChildArea = source->fillOnlyNonChildArea;
    border = source->border;
    borderThickness = source->borderThickness;
    borderColor = source->borderColor;
    borderColorHL = source->borderColorHL;
    borderColorNA = source->borderColorNA;
    fontType = source->fontType;
    fontSize = source->fontSize;
    // All ten colours are copied, although the script table names only the first six.
    for (int i = 0; i < 10; ++i) fontColors[i] = source->fontColors[i];
    // Running a stored name through setBitmap again adds no second extension, because it already
    // has one.
    setBitmap(source->bitmap);
    textOffset = source->textOffset;
    soundButtonDown = source->soundButtonDown;
    soundButtonOver = source->soundButtonOver;
    modal = source->modal;
    focusOnShow = source->focusOnShow;
    justify = source->justify;
    autoSizeWidth = source->autoSizeWidth;
    autoSizeHeight = source->autoSizeHeight;
    returnTab = source->returnTab;
    numbersOnly = source->numbersOnly;
    cursorColor = source->cursorColor;
    lineSpacing = source->lineSpacing;
    backgroundinset = source->backgroundinset;
    shadowColor = source->shadowColor;
    textshadow = source->textshadow;
    shadowOffset = source->shadowOffset;
    overridestylefont = source->overridestylefont;
}

// A plain function with this signature is what the creator in registerGuiControlProfile takes as
// its factory.
TKelnoVar* createGuiControlProfile(const TString& name) {
    return new GuiControlProfile(name);
}

// --- script table ----------------------------------------------------------------------------

namespace {

// Accessors receive a general script variable, so each has to go through this check. Null or an
// object of another class gives null; reads then return zero, false or empty text, and writes do
// nothing.
GuiControlProfile* profileOf(TKelnoVar* obj) {
    return dynamic_cast<GuiControlProfile*>(obj);
}

// Expands to two lambdas with a comma between them, so one use fills both the getter and the
// setter argument of addProperty. The field name is pasted into the code, which leaves the lambdas
// without captures.
#define PROFILE_BOOL(field)                                        \
    [](TKelnoVar* o) -> bool {                                     \
        GuiControlProfile* p = profileOf(o);                       \
        return p && p->field;                                      \
    },                                                             \
        [](TKelnoVar* o, bool v) {                                 \
            if (GuiControlProfile* p = profileOf(o)) p->field = v; \
        }
#define PROFILE_INT(field)                                         \
    [](TKelnoVar* o) -> int {                                      \
        GuiControlProfile* p = profileOf(o);                       \
        return p ? p->field : 0;                                   \
    },                                                             \
        [](TKelnoVar* o, int v) {                                  \
            if (GuiControlProfile* p = profileOf(o)) p->field = v; \
        }
// The text is stored exactly as it is given. A setting that needs conversion on writing, as bitmap
// does, must not use this macro.
#define PROFILE_TEXT(field)                                        \
    [](TKelnoVar* o) -> TString {                                  \
        GuiControlProfile* p = profileOf(o);                       \
        return p ? p->field : TString();                           \
    },                                                             \
        [](TKelnoVar* o, const TString& v) {                       \
            if (GuiControlProfile* p = profileOf(o)) p->field = v; \
        }
// Scripts see a colour as text: reading formats the field, and writing hands the field itself to
// the parser to fill in.
#define PROFILE_COLOR(field)                                                   \
    [](TKelnoVar* o) -> TString {                                              \
        GuiControlProfile* p = profileOf(o);                                   \
        return p ? formatColorI(p->field) : TString();                         \
    },                                                                         \
        [](TKelnoVar* o, const TString& v) {                                   \
            if (GuiControlProfile* p = profileOf(o)) parseColorI(v, p->field); \
        }
#define PROFILE_POINT(field)                                                    \
    [](TKelnoVar* o) -> TString {                                               \
        GuiControlProfile* p = profileOf(o);                                    \
        return p ? formatPoint2I(p->field) : TString();                         \
    },                                                                          \
        [](TKelnoVar* o, const TString& v) {                                    \
            if (GuiControlProfile* p = profileOf(o)) parsePoint2I(v, p->field); \
        }

TString justifyName(TKelnoVar* o) {
    GuiControlProfile* p = profileOf(o);
    // A justify value outside 0 to 2 has no word and reads as empty text, which also keeps the
    // array access in range.
    if (!p || p->justify < 0 || p->justify > 2) return TString();
    return TString(kJustifyNames[p->justify]);
}

void setJustifyName(TKelnoVar* o, const TString& value) {
    GuiControlProfile* p = profileOf(o);
    if (!p) return;
    // An unknown word matches nothing and leaves the current setting in place.
    for (int i = 0; i < 3; ++i) {
        if (value == kJustifyNames[i]) {
            p->justify = i;
            return;
        }
    }
}

TNativeValue textWidthMethod(std::span<const TNativeValue> args) {
    // The first argument is the profile itself and the text comes second, so at least two entries
    // are needed. Anything less measures as 0.
    GuiControlProfile* p = args.empty() ? nullptr : profileOf(args[0].asObject());
    if (!p || args.size() < 2) return TNativeValue::ofInt(0);
    return TNativeValue::ofInt(p->getTextWidth(args[1].asText()));
}

TNativeValue textHeightMethod(std::span<const TNativeValue> args) {
    GuiControlProfile* p = args.empty() ? nullptr : profileOf(args[0].asObject());
    return TNativeValue::ofInt(p ? p->getTextHeight() : 0);
}

TProperties* makeGuiControlProfileTable() {
    // The type letter of each entry has to agree with its accessors: s goes with TString, b with
    // bool, i with int and f with float.
    auto* t = new TProperties("GuiControlProfile", "TKelnoVar");
    t->writesAllowed = 1;
    // The same pair of accessors is registered again as justify, so both names read and write one
    // field.
    t->addProperty("align", 's', justifyName, setJustifyName);
    t->addProperty("autoSizeHeight", 'b', PROFILE_BOOL(autoSizeHeight));
    t->addProperty("autoSizeWidth", 'b', PROFILE_BOOL(autoSizeWidth));
    t->addProperty(
        "backgroundinset", 's',
        [](TKelnoVar* o) -> TString {
            GuiControlProfile* p = profileOf(o);
            return p ? formatRectI(p->backgroundinset) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            if (GuiControlProfile* p = profileOf(o)) parseRectI(v, p->backgroundinset);
        });
    t->addProperty(
        "bitmap", 's',
        [](TKelnoVar* o) -> TString {
            GuiControlProfile* p = profileOf(o);
            return p ? p->bitmap : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            // Writes go through setBitmap so that a name set by a script gets the same treatment
            // as one set from code.
            if (GuiControlProfile* p = profileOf(o)) p->setBitmap(v);
        });
    t->addProperty("border", 'i', PROFILE_INT(border));
    t->addProperty("borderColor", 's', PROFILE_COLOR(borderColor));
    t->addProperty("borderColorHL", 's', PROFILE_COLOR(borderColorHL));
    t->addProperty("borderColorNA", 's', PROFILE_COLOR(borderColorNA));
    t->addProperty("borderThickness", 'i', PROFILE_INT(borderThickness));
    t->addProperty("canKeyFocus", 'b', PROFILE_BOOL(canKeyFocus));
    t->addProperty("cursorColor", 's', PROFILE_COLOR(cursorColor));
    t->addProperty("fillColor", 's', PROFILE_COLOR(fillColor));
    t->addProperty("fillColorHL", 's', PROFILE_COLOR(fillColorHL));
    t->addProperty("fillColorNA", 's', PROFILE_COLOR(fillColorNA));
    t->addProperty("fillOnlyNonChildArea", 'b', PROFILE_BOOL(fillOnlyNonChildArea));
    t->addProperty("focusOnShow", 'b', PROFILE_BOOL(focusOnShow));
    // The names stand for fixed places in fontColors, from 0 for fontColor to 5 for
    // fontColorLinkHL. Code that reads the array depends on these indices.
    t->addProperty("fontColor", 's', PROFILE_COLOR(fontColors[0]));
    t->addProperty("fontColorHL", 's', PROFILE_COLOR(fontColors[1]));
    t->addProperty("fontColorNA", 's', PROFILE_COLOR(fontColors[2]));
    t->addProperty("fontColorSEL", 's', PROFILE_COLOR(fontColors[3]));
    t->addProperty("fontColorLink", 's', PROFILE_COLOR(fontColors[4]));
    t->addProperty("fontColorLinkHL", 's', PROFILE_COLOR(fontColors[5]));
    t->addProperty("fontSize", 'i', PROFILE_INT(fontSize));
    t->addProperty("fontStyle", 's', PROFILE_TEXT(fontStyle));
    t->addProperty("fontType", 's', PROFILE_TEXT(fontType));
    t->addProperty("justify", 's', justifyName, setJustifyName);
    t->addProperty("lineSpacing", 'i', PROFILE_INT(lineSpacing));
    t->addProperty("mouseOverSelected", 'b', PROFILE_BOOL(mouseOverSelected));
    t->addProperty("modal", 'b', PROFILE_BOOL(modal));
    t->addProperty("numbersOnly", 'b', PROFILE_BOOL(numbersOnly));
    t->addProperty("returnTab", 'b', PROFILE_BOOL(returnTab));
    t->addProperty("opaque", 'b', PROFILE_BOOL(opaque));
    t->addProperty("overridestylefont", 'b', PROFILE_BOOL(overridestylefont));
    t->addProperty("shadowColor", 's', PROFILE_COLOR(shadowColor));
    t->addProperty("shadowOffset", 's', PROFILE_POINT(shadowOffset));
    t->addProperty("soundButtonDown", 's', PROFILE_TEXT(soundButtonDown));
    t->addProperty("soundButtonOver", 's', PROFILE_TEXT(soundButtonOver));
    t->addProperty("tab", 'b', PROFILE_BOOL(tab));
    t->addProperty("textOffset", 's', PROFILE_POINT(textOffset));
    t->addProperty("textshadow", 'b', PROFILE_BOOL(textshadow));
    // Written out by hand because none of the macros above handles a float.
    t->addProperty(
        "transparency", 'f',
        [](TKelnoVar* o) -> float {
            GuiControlProfile* p = profileOf(o);
            return p ? p->transparency : 0.0f;
        },
        [](TKelnoVar* o, float v) {
            if (GuiControlProfile* p = profileOf(o)) p->transparency = v;
        });
    // The signature lists only what a script passes. The profile comes in front of it in the
    // argument list, so the text declared here is args[1] in textWidthMethod.
    t->addMethod("gettextwidth", 'i', "s", textWidthMethod);
    t->addMethod("gettextheight", 'i', "", textHeightMethod);
    return t;
}

}  // namespace

// The table is built on the first call, whether that comes from a profile being constructed or
// from the registration, and each later call returns the same one.
TProperties* GuiControlProfile::table() {
    // Never destroyed: profiles may point at it while other statics are torn down.
    static TProperties* const instance = makeGuiControlProfileTable();
    return instance;
}

void registerGuiControlProfile() {
    // Merged with the object model's table now: the script start-up may have merged every table
    // before this one existed.
    TKelnoVarProperties::get();
    // The parent table named in makeGuiControlProfileTable has to exist before it can be resolved,
    // so the call above must stay ahead of this one.
    GuiControlProfile::table()->resolveParent();
    // Ties the class name to the factory, so this comes last, once the table is ready for the
    // objects it makes.
    new TObjectCreator("GuiControlProfile", createGuiControlProfile);
}
