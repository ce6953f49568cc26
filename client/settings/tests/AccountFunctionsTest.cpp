// The account and options script functions, called from compiled code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TStringList.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/tests/OptionsTestSupport.h"
#include "testing/ScopedSeam.h"
#include "vm/tests/InterpTestSupport.h"

namespace {

using options_test::bytes;

// Runs the script functions on the interpreter while one Recorder answers for the local player,
// the sound layer and the connection. A test sets connected and udpPort, runs a short assembled
// program through call() or result(), then checks the returned cell, the login record, the options
// file or the entries in calls.
class AccountFunctions : public vm_test::InterpFixture, public options_test::SettingsEnvironment {
protected:
    AccountFunctions() {
        // The nested Recorder and Server hold no pointer to the fixture, so they reach the running
        // test's fields through this static.
        active_ = this;
        // The login and options functions are reserved to scripts with rights, as the GUI's are.
        runner->setProtectedObject(1);
    }
    ~AccountFunctions() override { active_ = nullptr; }
    void TearDown() override {
        // Runs after the test body, so that what the script calls logged is covered.
        checkNoSecretLogged();
        InterpFixture::TearDown();
    }

    // Runs a program that returns one value and gives its cell.
    const Cell* result(const std::string& program) {
        EXPECT_EQ(run(program), 3);
        // Points into the machine, so a test reads the cell before it runs the next program.
        return machine.topCell;
    }
    void call(const std::string& function, const std::string& argument) {
        // The argument goes between the quotes unescaped, so it must hold no quote mark.
        run("mark\npushs \"" + argument + "\"\ncallf \"" + function + "\"\nret");
    }
    void call(const std::string& function) { run("mark\ncallf \"" + function + "\"\nret"); }

    // What the functions ask of the local player, the sound layer and the connection.
    struct Recorder final : SettingsLocalPlayer, SettingsSound, SettingsNetwork {
        void setNickname(const TString& name) override { active_->calls.push_back("nick " + bytes(name)); }
        void stopMidi() override { active_->calls.push_back("stopMidi"); }
        void stopAllSoundEffects() override { active_->calls.push_back("stopAllSoundEffects"); }
        void createUDPSocket() override { active_->calls.push_back("createUDPSocket"); }
        int32_t udpPort() override { return active_->udpPort; }
        TString accountName() override { return TString("connected-account"); }
    };

    static inline AccountFunctions* active_ = nullptr;
    std::vector<std::string> calls;
    bool connected = false;
    int32_t udpPort = 0;

private:
    // Declared before the seams that refer to it: members are destroyed in reverse order, so the
    // seams let go while the recorder still exists.
    Recorder recorder_;
    ScopedSeam<SettingsLocalPlayer> player_{recorder_};
    ScopedSeam<SettingsSound> sound_{recorder_};
    ScopedSeam<SettingsNetwork> network_{recorder_};
    struct Server : GameServer {
        // Read at the time of the call, so a test can connect halfway through.
        bool hasClient() override { return active_->connected; }
    } server_;
    ScopedSeam<GameServer> serverSeam_{server_};
};

TEST_F(AccountFunctions, SetNickNameStoresItAndGivesItToTheLocalPlayer) {
    call("Zerazuzev_setNickName", "Kay");
    EXPECT_EQ(bytes(loginNickname()), "Kay");
    EXPECT_TRUE(calls.empty());  // no local player yet

    world.setLocalPlayer(world.addPlayer("me"));
    call("Zerazuzev_setNickName", "Kay");
    // One entry for two calls: the name set without a player is not replayed when the player
    // appears.
    EXPECT_EQ(calls, (std::vector<std::string>{"nick Kay"}));
    const Cell* cell = result("mark\ncallf \"Zerazuzev_getEditNickName\"\nret");
    ASSERT_EQ(cell->kind, Cell::kindText);
    EXPECT_EQ(bytes(cell->text), "Kay");
}

TEST_F(AccountFunctions, AccountNamesAndPasswordsGoToTheLoginRecord) {
    call("Zerazuzev_setAccountName", "Ann");
    call("Zerazuzev_setAccountName", "Bob");
    call("Zerazuzev_setPassWord", bytes(password("pw-from-script")));
    EXPECT_EQ(bytes(loginPassword()), "pw-from-script");

    const Cell* cell = result("mark\ncallf \"Zerazuzev_getEditAccountNames\"\nret");
    ASSERT_EQ(cell->kind, Cell::kindObject);
    ASSERT_NE(cell->object(), nullptr);
    TKelnoVar* array = cell->object();
    ASSERT_EQ(array->getArraySize(), 2);
    // The newest name comes first: Ann was set before Bob.
    EXPECT_EQ(bytes(array->getArrayCellString(0)), "Bob");
    EXPECT_EQ(bytes(array->getArrayCellString(1)), "Ann");
}

TEST_F(AccountFunctions, TheLoginAccountIsTheConnectionsWhileThereIsOne) {
    setLoginAccountName("Bob");
    EXPECT_EQ(bytes(result("mark\ncallf \"getLoginAccountName\"\nret")->text), "Bob");
    // The stored name is still Bob; the connection's name takes precedence over it.
    connected = true;
    EXPECT_EQ(bytes(result("mark\ncallf \"getLoginAccountName\"\nret")->text), "connected-account");
}

TEST_F(AccountFunctions, SavingTheOptionsStopsSilencedSoundsThenWrites) {
    clientOptions().sfxVolume = 0;
    call("Zerazuzev_saveKelnoOptions");
    // The whole list is compared, so stopping the music here would fail the test as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"stopAllSoundEffects"}));
    EXPECT_NE(userFile("game_config.txt").find("sfxvolume=0\n"), std::string::npos);

    calls.clear();
    clientOptions().sfxVolume = 50;
    clientOptions().midiVolume = 0;
    call("Zerazuzev_saveKelnoOptions");
    EXPECT_EQ(calls, (std::vector<std::string>{"stopMidi"}));
}

// The fixed-port rows show the comparison: port 5000 is replaced, port 14899 is kept. Without a
// fixed port, 5000 is kept too. With UDP off the request is still made at port 5000, because
// createUDPSocket also deletes the old socket.
TEST_F(AccountFunctions, TheUdpSocketIsMadeAgainOnlyWhenTheOptionsAskForIt) {
    struct Case {
        bool connected, fixedPort, noUdp;
        int32_t port;
        bool recreates;
    };
    const Case cases[] = {
        {false, false, true, 0, false},                                      // no connection
        {true, false, false, 5000, false}, {true, true, false, 5000, true},  // fixed port differs
        {true, true, false, 14899, false}, {true, false, true, 5000, true},  // UDP off
        {true, false, false, 0, true},                                       // no UDP port yet
    };
    for (const Case& c : cases) {
        calls.clear();
        connected = c.connected;
        udpPort = c.port;
        clientOptions().fixedPort = c.fixedPort;
        clientOptions().noUdp = c.noUdp;
        call("Zerazuzev_saveKelnoOptions");
        // An empty list or another first call counts as no new socket, so the socket request has
        // to come before any sound call.
        EXPECT_EQ(!calls.empty() && calls[0] == "createUDPSocket", c.recreates)
            << c.connected << c.fixedPort << c.noUdp << " " << c.port;
    }
}

}  // namespace
