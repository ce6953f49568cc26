// The client options as global script variables: 41 "$pref::" variables, the three effect
// switches and two read-only plug-in variables, 46 in all, found by scripts ignoring letter case.
// Most setters only store; a few keep related options consistent, start or stop the microphone,
// mark the local player's options attribute, pass a new window mode to the host or announce a new
// default GUI style. Game thread only.
#pragma once

#include "base/TString.h"

// Registers the 46 variables in the global table; installClientSettings() calls it once.
void registerPreferenceVariables();

// A variable's name and type letter, in registration order.
struct PreferenceVariableName {
    const char* name;
    char typeLetter;
};
constexpr int preferenceVariableCount = 46;
extern const PreferenceVariableName preferenceVariableNames[preferenceVariableCount];

// What the two read-only plug-in variables read: whether the program runs inside a web page's
// plug-in, and the login cookie that page handed it. This platform has no plug-in form, so they
// are false and empty; the login server's login still asks, so that one place decides.
bool runsAsPlugin();
TString pluginCookie();

// "<width>x<height>" from a text of two numbers separated by blanks, commas or the letter x;
// empty when the text holds fewer than two pieces (a piece that is no number reads -1).
TString normaliseWindowMode(const TString& text);
