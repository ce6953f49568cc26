#include "scriptlib/MRandomGeneratorProperties.h"

#include "script/hooks.h"
#include "scriptlib/MRandomGenerator.h"

namespace {

// The entries are reached only through generators' tables, but a class table can also be looked
// up through joined objects; anything that is not a generator reads 0 and takes nothing.
MRandomGenerator* generatorOf(TKelnoVar* obj) {
    return dynamic_cast<MRandomGenerator*>(obj);
}

unsigned getSeed(TKelnoVar* obj) {
    MRandomGenerator* generator = generatorOf(obj);
    return generator ? generator->seedValue() : 0;
}

void setSeed(TKelnoVar* obj, unsigned value) {
    // The unsigned value's bits are the signed seed.
    if (MRandomGenerator* generator = generatorOf(obj)) generator->setSeed(static_cast<int32_t>(value));
}

// destroy(): released at once (or, while in the active list, when the tick reaches it). A pinned
// generator belongs to the engine code holding it: it only dies for the scripts.
TNativeValue destroyMethod(std::span<const TNativeValue> args) {
    TKelnoVar* obj = args.empty() ? nullptr : args[0].asObject();
    if (!generatorOf(obj)) return {};
    if (obj->pinCount() > 0) {
        obj->destroy();
    } else {
        machineServices().releaseVar(obj);
    }
    return {};
}

TNativeValue randFloatMethod(std::span<const TNativeValue> args) {
    MRandomGenerator* generator = args.empty() ? nullptr : generatorOf(args[0].asObject());
    TNativeValue result = TNativeValue::ofNumber(generator ? generator->randF() : 0.0f);
    result.letter = 'f';
    return result;
}

TNativeValue randIntMethod(std::span<const TNativeValue> args) {
    MRandomGenerator* generator = args.empty() ? nullptr : generatorOf(args[0].asObject());
    return TNativeValue::ofUInt(generator ? generator->randI() : 0);
}

}  // namespace

MRandomGeneratorProperties::MRandomGeneratorProperties() : TProperties("MRandomGenerator", "TKelnoVar") {
    addProperty("seed", 'u', getSeed, setSeed);
    addMethod("destroy", 'v', "", destroyMethod);
    addMethod("randFloat", 'f', "", randFloatMethod);
    addMethod("randInt", 'u', "", randIntMethod);
}

MRandomGeneratorProperties* MRandomGeneratorProperties::get() {
    // Never destroyed: generators may point at it while other statics are torn down.
    static MRandomGeneratorProperties* const table = new MRandomGeneratorProperties();
    return table;
}

TProperties* MRandomGeneratorProperties::lcgTable() {
    static TProperties* const table = new TProperties("MRandomLCG", "MRandomGenerator");
    return table;
}

TProperties* MRandomGeneratorProperties::r250Table() {
    static TProperties* const table = new TProperties("MRandomR250", "MRandomGenerator");
    return table;
}
