// Shared by the tennis tests and the mini_games fuzz target: the control's script-visible values in
// the order of its class table, and a call of a method through the class table as a script makes
// it.
#pragma once

#include <span>

#include "games/GuiTennisCtrl.h"
#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace tennis_support {

// The number and flag properties a script may write, in table order.
inline const char* const kNumberProperties[] = {"ballx",
                                                "bally",
                                                "ballz",
                                                "bounced",
                                                "side",
                                                "slowdownball",
                                                "shadowalpha",
                                                "courtwidth",
                                                "courtheight",
                                                "screencenterx",
                                                "screencentery",
                                                "gravity",
                                                "bouncefriction",
                                                "bouncefrictionz",
                                                "slowdownfactor",
                                                "slowdownmax",
                                                "slowdownserve",
                                                "stopatheight",
                                                "perspectivexfactor0",
                                                "perspectivexfactor1",
                                                "perspectiveyoffset",
                                                "perspectiveyfactor0",
                                                "perspectiveyfactor1",
                                                "perspectiveshadowfactor0",
                                                "perspectiveshadowfactor1"};

// shoot(side, "x,y,z", "x,y,z", time factor) through the class table.
inline void shootByScript(GuiTennisCtrl& control, int32_t side, const TString& position,
                          const TString& velocity, double timeFactor) {
    TScriptProperty* method = GuiTennisCtrl::table()->findProperty(TString("shoot"));
    if (!method || !method->function) return;
    const TNativeValue args[] = {TNativeValue::ofObject(&control), TNativeValue::ofInt(side),
                                 TNativeValue::ofText(position), TNativeValue::ofText(velocity),
                                 TNativeValue::ofNumber(timeFactor)};
    method->function(std::span<const TNativeValue>(args));
}

}  // namespace tennis_support
