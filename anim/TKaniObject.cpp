#include "anim/TKaniObject.h"

#include "anim/KaniParams.h"
#include "anim/TKelnoAni.h"

// Placeholder until the model lands: the fields and the animation link only.

TKaniObject::TKaniObject(TServerLevel* level) : TLevelObject(level) {}

TKaniObject::~TKaniObject() {
    setAniObject(nullptr);
}

void TKaniObject::receiveEvent(const TString& function, script_event event, TKelnoVar* params) {
    (void)function;
    (void)event;
    (void)params;
}
void TKaniObject::receiveEvent(const TString& event) {
    (void)event;
}
void TKaniObject::receiveEvent(script_event event) {
    (void)event;
}
Point2F TKaniObject::getOrderPoint() {
    return TLevelObject::getOrderPoint();
}
void TKaniObject::setlocalx(double value) {
    TLevelObject::setlocalx(value);
}
void TKaniObject::setlocaly(double value) {
    TLevelObject::setlocaly(value);
}
Point2I TKaniObject::getScreenPos(TKelnoVar* viewer) {
    return TLevelObject::getScreenPos(viewer);
}
Point2I TKaniObject::getScreenCenter(TKelnoVar* viewer) {
    return TLevelObject::getScreenCenter(viewer);
}
RectF TKaniObject::getVisibleRectangle() {
    return TLevelObject::getVisibleRectangle();
}
RectF TKaniObject::getShapeRectangle() {
    return RectF{};
}
void TKaniObject::setActive(bool on) {
    active = on;
}
void TKaniObject::onActivate() {}
void TKaniObject::onDeactivate() {}
void TKaniObject::setBodyImage(const TString& name, bool) {
    bodyimg = name;
}
void TKaniObject::deleteShowImg(int, bool) {}
void TKaniObject::deleteAllShowImgs() {}
void TKaniObject::moveShowImgsWithObject() {}
void TKaniObject::updateBSPPosition() {}

TKelnoAni* TKaniObject::getAni() const {
    return static_cast<TKelnoAni*>(aniHandle.get());
}

void TKaniObject::setAniObject(TKelnoAni* animation) {
    if (TKelnoAni* old = getAni()) old->removeUser(this);
    aniHandle.set(animation);
    if (animation) animation->addUser(this);
}

TProperties* TKaniObject::table() {
    return nullptr;
}

void registerKaniObjects() {}
