// The script class "TTilesLayer": drawing offset, colour and index of a layer, and updateboard,
// which shows tile changes (made through the arrays) and reports them to the server.
#include "client/hooks.h"
#include "level/TTilesLayer.h"
#include "level/hooks.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/hooks.h"
#include "scriptlib/Geometry.h"

namespace {

TTilesLayer* layerOf(TKelnoVar* o) {
    return dynamic_cast<TTilesLayer*>(o);
}

int32_t intArg(std::span<const TNativeValue> args, size_t index) {
    return index < args.size() ? args[index].asInt() : 0;
}

// Values are stored as given: a layer may be placed and coloured freely.
#define LAYER_FLOAT(field)                                 \
    [](TKelnoVar* o) -> float {                            \
        TTilesLayer* l = layerOf(o);                       \
        return l ? l->field : 0.0f;                        \
    },                                                     \
        [](TKelnoVar* o, float v) {                        \
            if (TTilesLayer* l = layerOf(o)) l->field = v; \
        }

TNativeValue updateboardMethod(std::span<const TNativeValue> args) {
    TTilesLayer* layer = args.empty() ? nullptr : layerOf(args[0].asObject());
    if (layer) {
        levelViews().updateBoard(layer->layerindex, intArg(args, 1), intArg(args, 2), intArg(args, 3),
                                 intArg(args, 4));
    }
    return {};
}

TProperties* makeTTilesLayerTable() {
    auto* t = new TProperties("TTilesLayer", "TKelnoVar");
    t->addProperty("alpha", 'f', LAYER_FLOAT(alpha));
    t->addProperty("blue", 'f', LAYER_FLOAT(blue));
    t->addProperty("green", 'f', LAYER_FLOAT(green));
    t->addProperty(
        "layerindex", 'i',
        [](TKelnoVar* o) -> int {
            TTilesLayer* l = layerOf(o);
            return l ? l->layerindex : 0;
        },
        nullptr);
    t->addProperty(
        "offset", 's',
        [](TKelnoVar* o) -> TString {
            TTilesLayer* l = layerOf(o);
            return l ? formatPoint3F({l->x, l->y, l->z}) : TString();
        },
        [](TKelnoVar* o, const TString& v) {
            TTilesLayer* l = layerOf(o);
            if (!l) return;
            Point3F offset;
            parsePoint3F(v, offset);
            l->x = offset.x;
            l->y = offset.y;
            l->z = offset.z;
        });
    t->addProperty("red", 'f', LAYER_FLOAT(red));
    t->addProperty("x", 'f', LAYER_FLOAT(x));
    t->addProperty("y", 'f', LAYER_FLOAT(y));
    t->addProperty("z", 'f', LAYER_FLOAT(z));
    t->addMethod("updateboard", 'v', "iiii", updateboardMethod);
    return t;
}

}  // namespace

TProperties* TTilesLayer::table() {
    // Never destroyed: layers may point at it while other statics are torn down.
    static TProperties* const instance = makeTTilesLayerTable();
    return instance;
}

void registerTilesLayers() {
    // Merged now: the script start-up may have merged every table before this one existed.
    TKelnoVarProperties::get();
    TTilesLayer::table()->resolveParent();
}
