// The client functions' gate: every row of its table called by a script of each protection level,
// through the machine's own call of a native.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "script/ScriptNative.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/LogCapture.h"
#include "vm/ClientFunctionGate.h"
#include "vm/NativeCalls.h"
#include "vm/tests/InterpTestSupport.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_function_gate_test {

namespace {

TNativeValue standIn(std::span<const TNativeValue>) {
    return TNativeValue::ofNumber(1);
}

// A stand-in under every name of the table that this test binary lacks (the real ones
// belong to later folders).
void registerStandIns() {
    static const bool registered = [] {
        TScriptUniverseProperties* globals = TScriptUniverseProperties::get();
        for (const vm::ClientFunctionRow& row : vm::clientFunctionRows()) {
            if (!globals->findProperty(row.name)) new TScriptProperty(row.name, 'd', "", standIn);
        }
        return true;
    }();
    (void)registered;
}

class ClientFunctionGate : public vm_test::InterpFixture {
protected:
    ClientFunctionGate() {
        registerStandIns();
        vm::resetClientFunctionGateLog();
    }

    // True when the runner, at this protection level, reached the function of this name (given
    // as many zeros as it needs): a refused call is reported as a missing function.
    bool reaches(const char* name, int level) {
        runner->setProtectedObject(level);
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(name);
        EXPECT_NE(entry, nullptr) << name;
        std::string program = "mark\n";
        for (int i = entry ? vm::requiredArgumentCount(entry->signature) : 0; i > 0; --i)
            program += "pushn 0\n";
        load(program + "callf \"" + name + "\"\nret");
        world.clearDebugMessages();
        EXPECT_EQ(runMain(), 3) << name;
        for (const std::string& message : world.debugMessages()) {
            if (message.find("not found") != std::string::npos) return false;
        }
        return true;
    }
};

// The functions that the built-in scripts keep for themselves: each writes files, and no
// login-server screen calls it.
const std::set<std::string> builtInOnly = {
    "Zerazuzev_installKelno",
    "Zerazuzev_selectFileSelect",
    "Zerazuzev_selectFileSetFolder",
    "Zerazuzev_selectFileSetFolderByText",
    "Zerazuzev_selectFileShowHiddenFiles",
    "Zerazuzev_setFileModTime",
};

TEST_F(ClientFunctionGate, EveryRowAnswersEachKindOfScriptAsItsRowSays) {
    for (const vm::ClientFunctionRow& row : vm::clientFunctionRows()) {
        SCOPED_TRACE(row.name);
        const bool loginMay = builtInOnly.count(row.name) == 0;
        const bool gameServerMay = (row.callers & vm::calledByGameServer) != 0;
        EXPECT_EQ(vm::openToLoginServer(row), loginMay);
        EXPECT_EQ(reaches(row.name, 0), gameServerMay) << "a game server's weapon";
        EXPECT_EQ(reaches(row.name, 1), loginMay) << "a login server's script";
        EXPECT_TRUE(reaches(row.name, 2)) << "a built-in start script";
    }
}

// What the login screens need stays open to them, whatever it touches.
TEST_F(ClientFunctionGate, TheLoginScreensKeepTheLoginDataAndTheOptions) {
    for (const char* name :
         {"Zerazuzev_getEditNickName", "Zerazuzev_getEditAccountNames", "Zerazuzev_setNickName",
          "Zerazuzev_setAccountName", "Zerazuzev_setPassWord", "Zerazuzev_saveKelnoOptions",
          "Zerazuzev_updatePlayerMuted", "Zerazuzev_openServerList"}) {
        const vm::ClientFunctionRow* row = vm::findClientFunctionRow(TString(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(row->callers & vm::calledByLoginServer) << name;
        EXPECT_TRUE(reaches(name, 1)) << name;
    }
}

// The rule itself: a login server's script is refused exactly what touches something of value
// and no login screen calls.
TEST_F(ClientFunctionGate, TheRuleWeighsWhatARowTouchesAgainstWhoCallsIt) {
    using T = vm::ClientFunctionTouches;
    struct Case {
        T touches;
        uint8_t callers;
        bool open;
    };
    const std::vector<Case> cases = {
        {T::other, vm::calledByNoneShown, true},
        {T::readsFiles, vm::calledByNoneShown, true},
        {T::network, vm::calledByNoneShown, true},
        {T::writesFiles, vm::calledByNoneShown, false},
        {T::account, vm::calledByNoneShown, false},
        {T::credentials, vm::calledByNoneShown, false},
        {T::processes, vm::calledByStartScripts, false},
        {T::writesFiles, vm::calledByLoginServer, true},
        {T::credentials, vm::calledByLoginServer | vm::calledByStartScripts, true},
    };
    for (const Case& c : cases) {
        const vm::ClientFunctionRow row{"Zerazuzev_case", c.touches, c.callers};
        EXPECT_EQ(vm::openToLoginServer(row), c.open)
            << static_cast<int>(c.touches) << " " << static_cast<int>(c.callers);
    }
}

TEST_F(ClientFunctionGate, ARefusalIsLoggedOnceAndLooksLikeAMissingFunction) {
    testing_support::LogCapture log;
    EXPECT_FALSE(reaches("Zerazuzev_setFileModTime", 1));
    EXPECT_EQ(machine.topCell->number, 0);
    ASSERT_EQ(world.debugMessages().size(), 1u);
    EXPECT_EQ(world.debugMessages()[0].rfind("Function Zerazuzev_setFileModTime not found", 0), 0u);
    EXPECT_FALSE(reaches("zerazuzev_setfilemodtime", 1));
    EXPECT_EQ(
        log.texts("scripts"),
        std::vector<std::string>{
            "Zerazuzev_setFileModTime is for the built-in scripts only: refused to a login server's script"});
}

TEST_F(ClientFunctionGate, NamesAreFoundInAnyCaseAndEachOnce) {
    std::set<std::string> lower;
    for (const vm::ClientFunctionRow& row : vm::clientFunctionRows()) {
        std::string name(row.name);
        // The prefix is what the gate stops; a row without it is open to every script.
        const bool prefixed = name.rfind("Zerazuzev_", 0) == 0;
        EXPECT_NE(prefixed, (row.callers & vm::calledByGameServer) != 0) << name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lower.insert(name).second) << name;
        EXPECT_EQ(vm::findClientFunctionRow(TString(name.c_str())), &row) << name;
    }
    EXPECT_EQ(vm::findClientFunctionRow(TString("Zerazuzev_noSuchFunction")), nullptr);
}

}  // namespace

}  // namespace client_function_gate_test
