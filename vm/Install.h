// Switches the script machine on: installs its MachineServices (script/hooks.h: compiled scripts,
// machines, per-object script states, arrays and the engine set-up, the offline script cache)
// and makes the machine's own class tables and event-name tables. Called by the start-up list
// after installScript(); calling it again only installs the services again. Game thread only.
#pragma once

#include "script/hooks.h"

// The machine's answers to the object model. Not final: a program or test that takes the
// diagnostics itself (krun, the test worlds) derives from it. The arrays, the release, the
// start-up and the budgets are defined in EngineSetup.cpp.
class VmMachineServices : public MachineServices {
public:
    TScriptState* newScriptState(TKelnoVar* owner) override;
    TScriptMachine* newScriptMachine() override;
    TScript* newScript(const TString& name) override;
    TKelnoVar* newArrayVar(bool temporary) override;
    TKelnoVar* newArrayVarFromString(const TString& text) override;
    TKelnoVar* newArrayVarFromStringList(TStringList* list, bool temporary) override;
    void releaseVar(TKelnoVar* obj) override;
    void initScripting() override;
    void storeOfflineScript(const TString& kind, const TString& name, const TString& code) override;
    bool spendCopyElements(const TKelnoVar* source) override;
    int64_t textBytesLeft() override;
    bool spendTextBytes(int64_t bytes) override;
    bool spendElements(int64_t count) override;
    void functionProfilingSwitched() override;
};

void installVm();
