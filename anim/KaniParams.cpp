#include "anim/KaniParams.h"

#include "anim/TKaniObject.h"

// Placeholder until the parameters land.

TKaniParam::TKaniParam(TKaniObject* owner, int32_t index, bool isAttribute)
    : owner(owner), isAttribute(isAttribute), index(index) {}
TKaniParam::~TKaniParam() = default;
void TKaniParam::writeFloat(double value) {
    TKelnoVar::writeFloat(value);
}
void TKaniParam::writeString(const TString& value) {
    TKelnoVar::writeString(value);
}
void TKaniParam::writeObject(TKelnoVar* value) {
    TKelnoVar::writeObject(value);
}
TProperties* TKaniParam::table() {
    return nullptr;
}

TColorVar::TColorVar(TKaniObject* owner, int32_t index) : owner(owner), index(index) {}
void TColorVar::writeFloat(double value) {
    TKelnoVar::writeFloat(value);
}
void TColorVar::writeString(const TString& value) {
    TKelnoVar::writeString(value);
}

TString TKaniObject::getParamOrAttr(bool, int) {
    return TString();
}
void TKaniObject::setParamOrAttr(bool, bool, int, const TString&) {}
void TKaniObject::setColorValue(int, int) {}
int TKaniObject::getColorValue(int) {
    return 18;
}
bool TKaniObject::applyTransformEffect(TKelnoVar*) {
    return false;
}
bool TKaniObject::applyColorEffect(TKelnoVar*) {
    return false;
}
