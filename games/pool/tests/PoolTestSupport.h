// Small helpers the pool tests share: texts as std::string, property access by name, the
// break rack and shot of the golden trace (also the fuzz target's seed).
#pragma once

#include <string>
#include <vector>

#include "base/TString.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace pool_test {

inline std::string str(const TString& t) {
    return std::string(t.text(), static_cast<size_t>(t.length()));
}

inline TScriptProperty* property(TKelnoVar& object, const char* name) {
    TKelnoVar* owner = nullptr;
    return object.findProperty(TString(name), owner);
}

inline double readNumber(TKelnoVar& object, const char* name) {
    TScriptProperty* p = property(object, name);
    return p ? p->readFloat(&object) : -12345.0;
}

inline std::string readText(TKelnoVar& object, const char* name) {
    TScriptProperty* p = property(object, name);
    return p ? str(p->readString(&object)) : "<missing>";
}

inline void writeNumber(TKelnoVar& object, const char* name, double value) {
    if (TScriptProperty* p = property(object, name)) p->writeFloat(&object, value);
}

inline void writeText(TKelnoVar& object, const char* name, const char* value) {
    if (TScriptProperty* p = property(object, name)) p->writeString(&object, TString(value));
}

// Sixteen balls: the cue ball at the head spot, fifteen touching in a triangle whose apex faces
// it (rows 27.7 apart, 32 across).
inline const char* breakRack() {
    return "0:200:223.5;"
           "1:580:223.5;"
           "2:607.7:207.5;3:607.7:239.5;"
           "4:635.4:191.5;5:635.4:223.5;6:635.4:255.5;"
           "7:663.1:175.5;8:663.1:207.5;9:663.1:239.5;10:663.1:271.5;"
           "11:690.8:159.5;12:690.8:191.5;13:690.8:223.5;14:690.8:255.5;15:690.8:287.5;";
}
// The break: ball 0 at speed 20, a touch below the line of the apex.
inline constexpr float kBreakSpeed = 20.0f;
inline constexpr float kBreakAngle = -0.028f;

}  // namespace pool_test
