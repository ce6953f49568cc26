// The values of a kani object that its animation draws from: the parameters PARAM1..n of a
// selection and the attributes ATTR1..30 (TKaniParam: a number, an image file or, for an
// attribute, another animation played by a sub-object), and the six colours of the body parts
// and the shadow (TColorVar: an index into the colour names).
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
};

class TColorVar : public TKelnoVar {
public:
    TColorVar(TKaniObject* owner, int32_t index);

    void writeFloat(double value) override;
    void writeString(const TString& value) override;

    TKaniObject* owner;
    int32_t index;
};
