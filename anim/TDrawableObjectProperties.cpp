// The script class "TDrawableObject": the read-only script layer.
#include "anim/TDrawableObject.h"
#include "script/TProperties.h"

namespace {

TProperties* makeTDrawableObjectTable() {
    auto* t = new TProperties("TDrawableObject", "TKelnoVar");
    t->addProperty(
        "layer", 'i',
        [](TKelnoVar* o) -> int {
            auto* d = dynamic_cast<TDrawableObject*>(o);
            return d ? d->getScriptLayer() : 0;
        },
        nullptr);
    return t;
}

}  // namespace

TProperties* TDrawableObject::table() {
    // Never destroyed: drawables may point at it while other statics are torn down.
    static TProperties* const instance = makeTDrawableObjectTable();
    return instance;
}
