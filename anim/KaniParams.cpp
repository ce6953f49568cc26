// The values a kani animation draws from the object: parameters and attributes (TKaniParam),
// the body colours (TColorVar), and the object's transform and colour effects.
#include "anim/KaniParams.h"

#include <algorithm>
#include <typeinfo>

#include "anim/ColorNames.h"
#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "base/FileIndex.h"
#include "base/TList.h"
#include "client/hooks.h"
#include "script/ScriptConversions.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/hooks.h"
#include "scriptlib/TColorTransform.h"

namespace {

constexpr int kBlackColor = 18;

TProperties* makeParamTable() {
    auto* t = new TProperties("TKaniParam", "TKelnoVar");
    // Scripts assign to the native parameter objects (attr[n] = ...), which classify the value.
    t->writesAllowed = 1;
    return t;
}

// PARAMn or ATTRn, or null (outside the range). A write makes the attributes; a read leaves
// them unmade, where ATTRn reads as the fresh cell it would be.
TKaniParam* paramOrAttrEntry(TKaniObject& object, bool isParam, int n, bool forWrite) {
    if (!isParam) {
        if (forWrite && n >= 1 && n <= TKaniObject::kAttributeCount) object.attributes();
        return object.attributeIfMade(n);
    }
    if (n < 1 || n > object.params.count()) return nullptr;
    return static_cast<TKaniParam*>(object.params.get(n - 1));
}

TKelnoVar* colorEntry(TKelnoVar* colors, int n) {
    if (!colors || n < 0 || n >= TKaniObject::kColorCount) return nullptr;
    const TList* elements = colors->elementList();
    return elements ? static_cast<TKelnoVar*>(elements->get(n)) : nullptr;
}

}  // namespace

// --- TKaniParam --------------------------------------------------------------------------------

TKaniParam::TKaniParam(TKaniObject* owner, int32_t index, bool isAttribute)
    : TKelnoVar(TString()), owner(owner), isAttribute(isAttribute), index(index) {
    objectKind = objectNative;
    classTable = table();
    valueKind = valueText;
    number = -1.0;
    textValid = 1;
}

TKaniParam::~TKaniParam() {
    releaseSubObject();
}

void TKaniParam::releaseSubObject() {
    if (!subObject) return;
    TKaniObject* object = subObject;
    subObject = nullptr;
    if (owner) owner->paramObjects.remove(object);
    machineServices().releaseVar(object);
}

void TKaniParam::writeFloat(double value) {
    writeString(numberText(value));
}

void TKaniParam::writeObject(TKelnoVar* value) {
    writeString(value ? value->readString() : TString());
}

void TKaniParam::writeString(const TString& value) {
    const bool changedText = value != text;
    const bool attributeChanged = isAttribute && changedText;
    if (changedText && parent) parent->invalidateString();
    text = value;
    valueKind = valueText;
    textValid = 1;
    if (!owner) return;

    if (value.isEmpty()) {
        paramKind = kindNumber;
        number = -1.0;
    } else {
        number = value.toInt();
        if (number >= 0) {
            paramKind = kindNumber;
            valueKind = valueNumber;
        } else if (isImageFile(value)) {
            paramKind = kindImage;
            imageName = value;
        } else if (isAttribute) {
            classifyAnimation(value);
        }
        // Any other text leaves the classification as it was.
    }
    if (!imageName.isEmpty() && paramKind != kindImage) imageName.clear();
    if (subObject && paramKind != kindAnimation) releaseSubObject();
    if (attributeChanged) owner->onKaniAttributeChanged(index);
}

void TKaniParam::classifyAnimation(const TString& value) {
    const int position = value.indexOf(".kani");
    if (position < 0) return;
    const TString rest = value.subString(position + 5).trim();
    // "fire.kani2" names no animation; "fire.kani" and "fire.kani,1,2" do.
    if (!rest.isEmpty() && rest.charAt(0) != ',') return;
    paramKind = kindAnimation;
    const TString animationName = value.subString(0, position);
    const TString animationParams = rest.isEmpty() ? TString() : rest.subString(1).trim();
    if (!subObject) {
        if (!owner->mayNestObjectFor(animationName)) return;
        subObject = new TKaniObject(owner->level);
        subObject->embedded = true;
        subObject->owner = owner;
        owner->paramObjects.add(subObject);
    }
    subObject->setAni(animationName, animationParams, false);
    subObject->setActive(paramActive);
    if (subObject->getAni()) {
        if (!subObject->scriptNPC) subObject->scriptNPC = clientActors().newAnimationScriptNPC();
        clientActors().setAnimationScriptNPCOwner(subObject->scriptNPC, owner, false);
    }
}

TProperties* TKaniParam::table() {
    // Never destroyed: parameters may point at it while other statics are torn down.
    static TProperties* const instance = makeParamTable();
    return instance;
}

void registerKaniParamTable() {
    TKelnoVarProperties::get();
    TKaniParam::table()->resolveParent();
}

// --- TColorVar ---------------------------------------------------------------------------------

TColorVar::TColorVar(TKaniObject* owner, int32_t index) : TKelnoVar(TString()), owner(owner), index(index) {
    objectKind = objectNative;
    valueKind = valueNumber;
    number = kBlackColor;
    text = colorName(kBlackColor);
    textValid = 1;
    if (owner) owner->onUpdateColors();
}

void TColorVar::writeFloat(double value) {
    // Saturating: a NaN or a huge number from a script is clamped like any other.
    setIndex(scriptNumberToInt(value));
}

void TColorVar::setIndex(int32_t value) {
    const int color = std::clamp(value, 0, colorNameCount - 1);
    if (valueKind == valueNumber && number == color) return;
    if (parent) parent->invalidateString();
    number = color;
    valueKind = valueNumber;
    // Read back as its name, read as a number as its index.
    text = colorName(color);
    textValid = 1;
    if (owner) owner->onUpdateColors();
}

void TColorVar::writeString(const TString& value) {
    int color = getColorIndex(value);
    // Not a colour name: the text read as a number ("RED" and "" read as -1, clamped to 0).
    if (color < 0) color = value.trim().toInt();
    writeFloat(color);
}

// --- the object's values -----------------------------------------------------------------------

TString TKaniObject::getParamOrAttr(bool isParam, int n) {
    TKaniParam* entry = paramOrAttrEntry(*this, isParam, n, false);
    return entry ? entry->readString() : TString();
}

void TKaniObject::setParamOrAttr(bool isParam, bool engineWrite, int n, const TString& value) {
    TKaniParam* entry = paramOrAttrEntry(*this, isParam, n, true);
    if (!entry) return;
    entry->engineWrite = engineWrite;
    entry->writeString(value);
    const bool on = isActive();
    if (entry->paramActive != on) {
        entry->paramActive = on;
        if (entry->subObject) entry->subObject->setActive(on);
    }
    entry->engineWrite = false;
}

void TKaniObject::setColorValue(int n, int value) {
    TKelnoVar* color = colorEntry(colors, n);
    if (!color) return;
    // The cells are the object's own TColorVars; the exact type is one comparison, and spares the
    // script number's conversion on every record's colours.
    if (typeid(*color) == typeid(TColorVar)) {
        static_cast<TColorVar*>(color)->setIndex(value);
    } else {
        color->writeFloat(value);
    }
}

int TKaniObject::getColorValue(int n) {
    TKelnoVar* color = colorEntry(colors, n);
    return color ? scriptNumberToInt(color->readFloat()) : kBlackColor;
}

// Both effects are pushed by the viewer onto its own stacks; what it refuses (no viewer, a full
// stack) is reported as not pushed, so that the drawing code pops exactly what was pushed.
bool TKaniObject::applyTransformEffect(DrawContext* viewer) {
    if (!viewer || (rotation == 0 && zoom == 1 && stretchx == 1 && stretchy == 1)) return false;
    return viewer->pushObjectTransform(this, static_cast<double>(zoom) * stretchx,
                                       static_cast<double>(zoom) * stretchy, rotation);
}

bool TKaniObject::applyColorEffect(DrawContext* viewer) {
    const bool tinted = colorEffect.r != 1 || colorEffect.g != 1 || colorEffect.b != 1 || colorEffect.a != 1;
    if (!viewer || (!tinted && mode != 2 && mode != 3)) return false;
    TColorTransform effect;
    effect.setColorEffect(colorEffect, mode);
    return viewer->pushObjectColorTransform(effect);
}
