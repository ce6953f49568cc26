// The animation unit's global script functions.
#include <span>

#include "anim/StandardAnimations.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

// replaceani(standardName, newName): a name outside the 31 standard names ("def" and "bomy_walk"
// among them) changes nothing.
TNativeValue replaceAniFunction(std::span<const TNativeValue> args) {
    const int index = standardAniIndex(argument(args, 0).asText());
    if (index >= 0) setStandardAniReplacement(index, argument(args, 1).asText());
    return TNativeValue();
}

}  // namespace

void registerStandardAniFunctions() {
    new TScriptProperty("replaceani", 'v', "ss", replaceAniFunction);
}
