// The values of a kani object that its animation draws from: the parameters PARAM1..n of a
// selection and the attributes ATTR1..30 (TKaniParam: a number, an image file or, for an
// attribute, another animation played by a sub-object), and the six colours of the body parts
// and the shadow (TColorVar: an index into the colour names).
//
// Writing a text classifies it: a number of 0 or more, an image file name (by extension), or for
// an attribute a name followed by ".kani" and optionally ",parameters", which a sub-object (owned
// here, listed in the owner's paramObjects) plays. A text that fits none of these keeps the
// previous classification. Numbers and objects are written as their text. An attribute whose text
// changed tells its owner (onKaniAttributeChanged). A colour takes a colour name (exact) or a
// number, clamped to 0..19, reads back as that colour's name (and as a number, its index) and tells
// its owner only of a change (onUpdateColors).
//
// Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "script/TKelnoVar.h"

class TKaniObject;

class TKaniParam : public TKelnoVar {
public:
    // What the written text holds.
    static constexpr int32_t kindNumber = 0;
    static constexpr int32_t kindImage = 1;
    static constexpr int32_t kindAnimation = 2;

    TKaniParam(TKaniObject* owner, int32_t index, bool isAttribute);
    ~TKaniParam() override;

    void writeFloat(double value) override;
    void writeString(const TString& value) override;
    void writeObject(TKelnoVar* value) override;

    // The script table "TKaniParam"; made on first use, lives as long as the process.
    static TProperties* table();

    bool paramActive = true;
    TKaniObject* owner;
    int32_t paramKind = kindNumber;
    bool isAttribute;
    int32_t index;
    TString imageName;
    // Plays the sub-animation while paramKind is kindAnimation; owned.
    TKaniObject* subObject = nullptr;
    bool engineWrite = false;

private:
    // An attribute text with ".kani": the sub-object plays the animation named before it, with
    // the parameters after a comma.
    void classifyAnimation(const TString& value);
    // Takes the sub-object out of the owner's list and releases it.
    void releaseSubObject();
};

class TColorVar : public TKelnoVar {
public:
    TColorVar(TKaniObject* owner, int32_t index);

    void writeFloat(double value) override;
    void writeString(const TString& value) override;
    // Colour index color, clamped to 0..19: what writeFloat stores, for engine callers that hold
    // a whole number already (attribute records, the default look).
    void setIndex(int32_t color);

    TKaniObject* owner;
    int32_t index;
};

// Merges the table "TKaniParam" with its parent now: the script start-up may have merged every
// table before it existed.
void registerKaniParamTable();
