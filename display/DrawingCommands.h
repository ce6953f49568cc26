// The script entries of the drawing commands, for the drawing panel's table and for the tables of
// controls that pass the commands on (the drawing-panel control). Target has the panel's command
// methods (clearAll, clearRectangle, drawImage, drawImageStretched, drawImageRectangle, drawLine,
// drawCurve, drawText, saveImage); target(args, count) gives the object a method was called on
// when at least `count` arguments follow it, else null (the call then does nothing). Each table
// adds the entries in its own order. Game thread only.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <span>

#include "script/ScriptNative.h"

namespace drawing_commands {

// Script widths are numbers, kept as floats: out-of-range values hold the float's limit (a NaN
// stays NaN and strokes the thinnest line, as width 0 does).
inline float widthOf(const TNativeValue& value) {
    const double v = value.asNumber();
    if (std::isnan(v)) return NAN;
    return static_cast<float>(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}

template <class Target>
using TargetOf = Target* (*)(std::span<const TNativeValue> args, size_t count);

template <class Target, TargetOf<Target> target>
TNativeValue clearAll(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 0)) t->clearAll();
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue clearRectangle(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 4))
        t->clearRectangle(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt());
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue drawImage(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 3)) t->drawImage(args[1].asInt(), args[2].asInt(), args[3].asText());
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue drawImageStretched(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 9)) {
        t->drawImageStretched(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(),
                              args[5].asText(), args[6].asInt(), args[7].asInt(), args[8].asInt(),
                              args[9].asInt());
    }
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue drawImageRectangle(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 7)) {
        t->drawImageRectangle(args[1].asInt(), args[2].asInt(), args[3].asText(), args[4].asInt(),
                              args[5].asInt(), args[6].asInt(), args[7].asInt());
    }
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue drawLine(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 5))
        t->drawLine(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(), widthOf(args[5]));
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue drawCurve(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 7)) {
        t->drawCurve(args[1].asInt(), args[2].asInt(), args[3].asInt(), args[4].asInt(), args[5].asInt(),
                     args[6].asInt(), widthOf(args[7]));
    }
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue drawText(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 3)) t->drawText(args[1].asInt(), args[2].asInt(), args[3].asText());
    return {};
}

template <class Target, TargetOf<Target> target>
TNativeValue saveImage(std::span<const TNativeValue> args) {
    if (Target* t = target(args, 1)) t->saveImage(args[1].asText());
    return {};
}

}  // namespace drawing_commands
