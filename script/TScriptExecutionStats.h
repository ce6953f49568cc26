// TScriptExecutionStats: the script run time of one object in one statistics period. The script
// state makes one record per object and period (keyed by the object's address in decimal) and
// adds to it after each run; the CPU top list reads them.
#pragma once

#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"

class TKelnoVar;

class TScriptExecutionStats : public THashListObject {
public:
    // Named after obj's address, with obj's log name; refers to obj (a dead object reads null).
    explicit TScriptExecutionStats(TKelnoVar* obj);
    TScriptExecutionStats(const TScriptExecutionStats&) = delete;
    TScriptExecutionStats& operator=(const TScriptExecutionStats&) = delete;
    ~TScriptExecutionStats() override;

    // The key under which obj's record is stored: its address as an unsigned decimal number.
    static TString keyOf(const TKelnoVar* obj);

    TString logName;
    // A plain object referring to the measured object; owned.
    TKelnoVar* object;
    // Seconds of script run time in the period.
    double time = 0;
    int32_t count = 0;
};
