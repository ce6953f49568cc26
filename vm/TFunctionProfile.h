// TFunctionProfile: the time the script-function profiler measured for one function (or call
// path) of a compiled script since profiling last started; kept in the script's profile table
// under the function's name.
#pragma once

#include "base/THashListObject.h"
#include "base/TString.h"

class TFunctionProfile : public THashListObject {
public:
    explicit TFunctionProfile(const TString& name) : THashListObject(name) {}

    double seconds = 0;
};
