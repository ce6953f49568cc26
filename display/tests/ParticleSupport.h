// What the particle tests share: script-style reads, writes and method calls on the particle
// objects, a show-image owner on a chosen layer, and a fixed clock with a seeded random service.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/MathUtil.h"
#include "display/TParticleEmitter.h"
#include "display/TShowImg.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "testing/ControllableClock.h"

namespace particle_test {

inline std::string str(const TString& value) {
    return std::string(value.text(), size_t(value.length()));
}

inline void write(TKelnoVar& object, const char* property, const char* value) {
    object.setMemberString(TString(property), TString(value));
}

inline void write(TKelnoVar& object, const char* property, double value) {
    object.setMemberFloat(TString(property), value);
}

inline void write(TKelnoVar& object, const char* property, int value) {
    write(object, property, static_cast<double>(value));
}

inline void write(TKelnoVar& object, const char* property, bool value) {
    write(object, property, value ? 1.0 : 0.0);
}

inline std::string read(TKelnoVar& object, const char* property) {
    return str(object.getMemberString(TString(property)));
}

inline double number(TKelnoVar& object, const char* property) {
    return object.getMemberFloat(TString(property));
}

// An object-valued property as a script reads it.
inline TKelnoVar* objectOf(TKelnoVar& object, const char* property) {
    TScriptProperty* entry = object.classTable ? object.classTable->findProperty(TString(property)) : nullptr;
    if (!entry || entry->getter.kind() != 'o') return nullptr;
    return entry->getter.callObject(&object);
}

inline TNativeValue text(const char* value) {
    return TNativeValue::ofText(TString(value));
}

inline TNativeValue num(double value) {
    return TNativeValue::ofNumber(value);
}

// Calls a method of the object's class table as the script machine does: the object first.
inline TNativeValue call(TKelnoVar& object, const char* method,
                         std::initializer_list<TNativeValue> args = {}) {
    TScriptProperty* entry = object.classTable ? object.classTable->findProperty(TString(method)) : nullptr;
    EXPECT_TRUE(entry && entry->function) << method;
    if (!entry || !entry->function) return {};
    std::vector<TNativeValue> slots;
    slots.push_back(TNativeValue::ofObject(&object));
    slots.insert(slots.end(), args.begin(), args.end());
    return entry->function(slots);
}

// A modifier as scripts make one: mode, times, then its first modification.
inline TParticleModifier* addModifier(TParticleEmitter& emitter, const char* list, const char* mode,
                                      double minTime, double maxTime, const char* variable,
                                      const char* operation, double minValue, double maxValue) {
    const TNativeValue made = call(emitter, list,
                                   {text(mode), num(minTime), num(maxTime), text(variable), text(operation),
                                    num(minValue), num(maxValue)});
    return dynamic_cast<TParticleModifier*>(made.asObject());
}

// A fixed clock ten seconds after start (a clock of 0 means "not started" to an emitter) and
// the random service seeded.
class ParticleClock {
public:
    ParticleClock() {
        clock.setSinceStart(10.0);
        randomSeed = 12345;
    }
    void advanceMs(double ms) { clock.advanceMilliseconds(ms); }
    testing_support::ControllableClock clock;
};

// A show-image owner at a place; screen layers are draw layers of 10 and up.
inline void place(TShowImg& owner, double x, double y, double z, bool screen) {
    owner.localx = x;
    owner.localy = y;
    owner.z = z;
    owner.layer = screen ? TShowImg::kFirstScreenLayer : TShowImg::kDefaultLayer;
}

inline int countList(const TParticleEmitter& emitter) {
    int n = 0;
    for (const TParticle* p = emitter.newest; p; p = p->older) ++n;
    return n;
}

}  // namespace particle_test
