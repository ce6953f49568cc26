// The client's connection decisions, the chat bar, the message box, shutdown and installation,
// against the recording fakes of ClientTestSupport plus the few slots these parts add.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/DesCipher.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/Profiler.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/MessageBox.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/hooks.h"
#include "gui/GuiCanvas.h"
#include "level/TServerLevel.h"
#include "net/Install.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/UrlCache.h"
#include "net/hooks.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "session/ChatBar.h"
#include "session/Connection.h"
#include "session/Game.h"
#include "session/GuestLogin.h"
#include "session/Session.h"
#include "session/Shutdown.h"
#include "session/tests/ClientStates.h"
#include "session/tests/ClientTestSupport.h"
#include "session/tests/PeerClient.h"
#include "testing/ScopedSeam.h"
#include "testing/TempDir.h"
#include "view/PlayerView.h"

// Everything below is local to this file (the tests build in unity batches).
namespace connection_test {

using namespace client_test;

namespace {

std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// --- URL scheme and language codes ---------------------------------------------------------

TEST(UrlScheme, SplitsServerAndParameters) {
    struct Case {
        const char* url;
        const char* server;
        const char* params;
    } cases[] = {
        {"kelno://Main Server/level1 x", "Main Server", "level1 x"},
        {"kelno3://Main", "Main", ""},
        {"other://a/b", "other:", "/a/b"},
        {"KELNO://a/b", "KELNO:", "/a/b"},  // the scheme is case-sensitive
        {"kelno://", "", ""},
        {"", "", ""},
        {"kelno:// a / b / c ", "a", "b / c"},
    };
    for (const Case& c : cases) {
        serverstartparams = "stale";
        handleUrlScheme(c.url);
        EXPECT_EQ(str(serverstartconnect), c.server) << c.url;
        EXPECT_EQ(str(serverstartparams), c.params) << c.url;
    }
    // Any bytes split without harm.
    handleUrlScheme(TString("kelno://\xff\x01/\x80", 13));
    EXPECT_EQ(serverstartconnect.length(), 2);
    serverstartconnect = serverstartparams = "";
}

TEST(LanguageCode, PrefixRulesEnglishAndFallBack) {
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"German", "de"},     {"Deutsch", "de"}, {"French", "fr"},   {"espanol", "es"},
        {"Portuguese", "pt"}, {"Italian", "it"}, {"Norsk", "no"},    {"Nederlands", "nl"},
        {"Holland", "nl"},    {"Swedish", "se"}, {"Svenska", "se"},  {"Korean", "kr"},
        {"Corean", "kr"},     {"English", "en"}, {"Japanese", "en"}, {"", "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(getLanguageCode(c.name)), c.code) << c.name;
}

TEST(ConnectMessage, TextsAndTitlesByLanguage) {
    EXPECT_EQ(str(connectMessageText("de", false, "Main")), "Verbinde zu Main...");
    EXPECT_EQ(str(connectMessageText("fr", false, "Main")), "Connexion au Main...");
    EXPECT_EQ(str(connectMessageText("en", false, "Main")), "Connecting to Main...");
    EXPECT_EQ(str(connectMessageText("de", true, "Main")), "Verbinde zum Server...");
    EXPECT_EQ(str(connectMessageText("fr", true, "Main")), "Connexion au serveur...");
    EXPECT_EQ(str(connectMessageText("en", true, "Main")), "Connecting to the server...");
    // A server name with a format mark is shown as it is.
    EXPECT_EQ(str(connectMessageText("de", false, "%s%d")), "Verbinde zu %s%d...");
    EXPECT_EQ(str(connectMessageTitle("de")), "Verbinde...");
    EXPECT_EQ(str(connectMessageTitle("fr")), "Connexion...");
    EXPECT_TRUE(connectMessageTitle("en").isEmpty());
}

// --- the fixture's extra slots -------------------------------------------------------------

struct ExtraState {
    std::map<std::string, std::string> controls;  // name -> text; present = exists
    std::map<std::string, bool> visible;
    bool dialogExists = true;
};

ExtraState& extra() {
    static ExtraState state;
    return state;
}

// The named controls of ExtraState, recorded. The cursor tells whether a client is current: the
// clearing of the world hides it.
class ConnectionGui final : public RecordingGuiCore {
public:
    void setCursorVisible(GuiCanvas*, bool on) override {
        record("cursor " + std::to_string(on) + (currentClient() ? " with a client" : ""));
    }
    bool setNamedControlText(const TString& name, const TString& cls, const TString& t) override {
        if (!extra().controls.count(str(name))) return false;
        record("setText " + str(name) + ":" + str(cls) + "|" + str(t));
        return true;
    }
    bool pushNamedDialog(GuiCanvas*, const TString& name, int layer) override {
        if (!extra().dialogExists) return false;
        record("pushDialog " + str(name) + " " + std::to_string(layer));
        return true;
    }
    void setQuitAfterDialog(GuiCanvas*) override { record("quitAfterDialog"); }
    bool namedControlVisible(const TString& name) override { return extra().visible[str(name)]; }
    void hideNamedControl(const TString& name) override { record("hide " + str(name)); }
    void showNamedControlInWorldView(const TString& name) override { record("show " + str(name)); }
    void resizeModalChildren(GuiCanvas*) override { record("resizeModalChildren"); }
};

class ConnectionFixture : public ClientFixture {
protected:
    // The host also records the connection message.
    struct ConnectionHost : client_test::RecordingHost {
        void setConnectionMessage(const TString& m) override {
            record("host_setConnectionMessage " + str(m));
        }
    } connectionHost_;
    ScopedSeam<HostProgram> connectionHostSeam_{connectionHost_};
    // The connection is a real client (one that could not connect) or none. The login servers'
    // port is 0: a connect to them makes a client that fails at once, without looking the host up.
    void SetUp() override {
        ClientFixture::SetUp();
        extra() = ExtraState();
        loginHosts[0] = "login1.example";
        loginHosts[1] = "login2.example";
        loginHosts[2] = "login3.example";
        loginPort = 0;
        savedLanguage_ = clientOptions().currentLanguage;
        // A reconnect to the login server stores the guest login: every case starts empty.
        resetLoginInfo();
        resetPacedRelogin();
    }
    void TearDown() override {
        delete currentClient();
        resetLoginInfo();
        resetPacedRelogin();
        currentServerName() = "";
        serverstartconnect = serverstartparams = accountWebHost = "";
        clientOptions().currentLanguage = savedLanguage_;
        ClientFixture::TearDown();
    }

    // How the connection ended, as its socket tells it.
    enum class Ended {
        noHost,        // the connect could not start: state 2
        refused,       // the connect was refused: state 2
        closedByPeer,  // the server closed it after the login: state 7
    };

    // A connection, as the server left it: a real client whose socket ended as given, the
    // account it logged in with and the server's disconnect message. Its making logs.
    void setConnected(bool connected, const char* account = "guest", const char* serverMessage = "",
                      Ended ended = Ended::noHost) {
        delete currentClient();
        if (!connected) return;
        TClient* client = ended == Ended::noHost    ? openFailedClient(nullptr)
                          : ended == Ended::refused ? openRefusedClient(nullptr)
                                                    : closingPeer_.open(nullptr);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->socketState(), ended == Ended::closedByPeer ? 7 : 2);
        client->accountName = account;
        client->disconnectMessage = serverMessage;
    }

    // The lines the disconnect handling logged (a failing client logs its own, in red).
    std::vector<std::string> disconnectLines() const {
        std::vector<std::string> out;
        for (const testing_support::CapturedLine& line : log.lines()) {
            if (line.category == "net" && line.red == 0) out.push_back(line.text);
        }
        return out;
    }

    // The alert only records itself ("noInternetAlert").
    struct AlertRecordingShell : RecordingShell {
        void showNoInternetAlert() override { record("noInternetAlert"); }
    } alertShell_;
    ScopedSeam<PlatformShell> alertSeam_{alertShell_};

private:
    ConnectionGui connectionGui_;
    ScopedSeam<GuiCore> connectionGuiSeam_{connectionGui_};
    ClosingPeer closingPeer_;
    TString savedLanguage_;
};

// --- failover and disconnect ---------------------------------------------------------------

TEST_F(ConnectionFixture, FailoverTable) {
    struct Case {
        const char* what;
        const char* server;
        const char* lastHost;
        Ended ended;
        const char* account;
        const char* serverMessage;
        std::string connect;            // the server of the client made afterwards; empty: none
        std::vector<std::string> told;  // the boxes and alerts
    } cases[] = {
        {"host 0 fails", "Login", "login1.example", Ended::noHost, "guest", "", "Login|login2.example|0", {}},
        {"host 1 refuses",
         "Login",
         "login2.example",
         Ended::refused,
         "guest",
         "",
         "Login|login3.example|0",
         {}},
        {"host 2 fails, guest",
         "Login",
         "login3.example",
         Ended::noHost,
         "guest",
         "",
         "",
         {"noInternetAlert"}},
        {"host 2 fails, account",
         "login",
         "login3.example",
         Ended::noHost,
         "alice",
         "",
         "Login|login1.example|0",
         {"showMessageBox Warning|Couldn't connect to the server|0"}},
        {"unknown host", "Login", "elsewhere", Ended::refused, "cookie", "", "", {"noInternetAlert"}},
        {"game server drop with message",
         "Main",
         "game.example",
         Ended::closedByPeer,
         "guest",
         "Kicked",
         "Login|login1.example|0",
         {"showMessageBox Warning|Kicked|0"}},
        {"game server drop",
         "Main",
         "game.example",
         Ended::closedByPeer,
         "",
         "",
         "Login|login1.example|0",
         {"showMessageBox Warning|You have been disconnected from the game server.|0"}},
        {"game server refused",
         "Main",
         "login1.example",
         Ended::refused,
         "",
         "",
         "Login|login1.example|0",
         {"showMessageBox Warning|Couldn't connect to the server|0"}},
    };
    // A canvas, so that the clearing of the world shows (it hides the cursor).
    guiCoreCanvas = addCanvas();
    // A player with the hearts a server gave: a re-login keeps the full hearts for the next server
    // to set, offline play (or its attempt) starts with those of an offline start.
    TPlayer* player = addLocalPlayer();
    for (const Case& c : cases) {
        player->setMaxHP(5);
        player->setHP(4.5);
        calls().clear();
        guiCoreCanvas->setCursorVisible(true);
        log.clear();
        resetPacedRelogin();
        setConnected(true, c.account, c.serverMessage, c.ended);
        log.clear();
        server_change::targetHost = c.lastHost;
        currentServerName() = c.server;
        serverstartconnect = "Main";
        hostState().hostedMode = true;
        handleDisconnectNow(nullptr, false);
        // The world was cleared.
        EXPECT_FALSE(guiCoreCanvas->cursorOn) << c.what;
        EXPECT_EQ(currentConnect(), c.connect) << c.what;
        EXPECT_EQ(callsStartingWith({"showMessageBox", "noInternetAlert"}), c.told) << c.what;
        EXPECT_TRUE(serverstartconnect.isEmpty()) << c.what;
        EXPECT_FALSE(hostState().hostedMode) << c.what;
        const bool nextHost = !c.connect.empty() && c.connect != "Login|login1.example|0";
        EXPECT_EQ(disconnectLines().empty(), nextHost) << c.what;
        const bool offline = c.connect.empty();
        EXPECT_EQ(player->getMaxHP(), offline ? 3 : 5) << c.what;
        if (offline) {
            EXPECT_EQ(player->getHP(), 3) << c.what;
        }
    }
}

TEST_F(ConnectionFixture, ReloginsAfterLostGameServersArePacedAndALevelEndsTheRun) {
    createLocalPlayer();
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    TServerLevel level(TString("start.kelno"));
    auto drop = [this] {
        calls().clear();
        setConnected(true, "guest", "", Ended::closedByPeer);
        server_change::targetHost = "game.example";
        currentServerName() = "Main";
        handleDisconnectNow(nullptr, false);
    };
    // A drop deletes the client: a client afterwards is a re-login's.
    auto logins = [] { return currentClient() ? 1u : 0u; };
    auto boxes = [] { return callsStartingWith({"showMessageBox"}).size(); };

    // A server that drops every login: the first re-login at once, then pauses that double up to
    // 30 s; one box for each drop, none while a pause runs.
    drop();
    EXPECT_EQ(logins(), 1u);
    EXPECT_EQ(boxes(), 1u);
    std::vector<double> pauses;
    for (int round = 0; round < 7; ++round) {
        drop();
        EXPECT_EQ(logins(), 0u);
        EXPECT_EQ(boxes(), 1u);
        calls().clear();
        double waited = 0;
        while (logins() == 0 && waited < 60) {
            clock.advance(0.25);
            waited += 0.25;
            runPacedRelogin();
        }
        EXPECT_EQ(boxes(), 0u);
        pauses.push_back(waited);
    }
    EXPECT_EQ(pauses, (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));

    // A login that reaches a level on a game server ends the run: the next drop logs in at once.
    setConnected(true);
    currentServerName() = "Main";
    player->level = &level;
    runPacedRelogin();
    player->level = nullptr;
    drop();
    EXPECT_EQ(logins(), 1u);

    // A connection made meanwhile by something else drops the waiting re-login.
    drop();
    EXPECT_EQ(logins(), 0u);
    setConnected(true);
    calls().clear();
    clock.advance(5);
    runPacedRelogin();
    setConnected(false);
    clock.advance(60);
    runPacedRelogin();
    EXPECT_EQ(logins(), 0u);
}

TEST_F(ConnectionFixture, EqualOrEmptyNextHostsAreSkipped) {
    loginHosts[1] = "login1.example";  // equal to host 0
    loginHosts[2] = "";
    setConnected(true);
    server_change::targetHost = "login1.example";
    currentServerName() = "Login";
    handleDisconnectNow(nullptr, true);
    EXPECT_EQ(currentClient(), nullptr);
    EXPECT_EQ(callsStartingWith({"noInternetAlert", "host_setConnectionMessage"}),
              (std::vector<std::string>{"host_setConnectionMessage Couldn't connect to the server",
                                        "noInternetAlert"}));
}

TEST_F(ConnectionFixture, NoConnectionDoesNothingAndTheConnectMessageHides) {
    handleDisconnectNow(nullptr, true);
    EXPECT_TRUE(calls().empty());

    setConnected(true);
    extra().visible["StartConnectMessage"] = true;
    currentServerName() = "Main";
    handleDisconnectNow(nullptr, false);
    EXPECT_EQ(callsStartingWith({"hide"}), std::vector<std::string>{"hide StartConnectMessage"});
    calls().clear();
    extra().visible["StartConnectMessage"] = false;
    hideConnectMessage();
    EXPECT_TRUE(calls().empty());
}

TEST_F(ConnectionFixture, OpenServerList) {
    // With a connection the universe is asked (no connect: the client keeps its empty target).
    setConnected(true);
    openServerList();
    EXPECT_EQ(currentConnect(), "||0");
    // Without one and without stored credentials: nothing.
    setConnected(false);
    openServerList();
    EXPECT_EQ(currentClient(), nullptr);
    // With an account and a password in the login store: the first login host.
    setLoginAccountName("alice");
    openServerList();
    EXPECT_EQ(currentClient(), nullptr);
    setLoginPassword("secret");
    openServerList();
    EXPECT_EQ(currentConnect(), "Login|login1.example|0");
    resetLoginInfo();
}

TEST_F(ConnectionFixture, ConnectMessageShownInTheLanguage) {
    extra().controls = {{"StartConnectMessage", ""}, {"StartConnectMessage_Text", ""}};
    guiCoreCanvas = addCanvas();
    server_change::lastServerName = "Main";
    currentServerName() = "Main";
    clientOptions().currentLanguage = "Deutsch";
    calls().clear();
    showConnectMessage();
    EXPECT_EQ(calls(),
              (std::vector<std::string>{
                  "setText StartConnectMessage_Text:GuiMLTextCtrl|<center>Verbinde zu Main...</center>",
                  "resizeModalChildren", "show StartConnectMessage",
                  "setText StartConnectMessage:GuiWindowCtrl|Verbinde..."}));
    // English: the translated text, the script's title left alone; the login server's own text.
    clientOptions().currentLanguage = "English";
    currentServerName() = "Login";
    calls().clear();
    showConnectMessage();
    EXPECT_EQ(
        callsStartingWith({"setText"}),
        std::vector<std::string>{
            "setText StartConnectMessage_Text:GuiMLTextCtrl|<center>Connecting to the server...</center>"});
}

// --- the login server's account -----------------------------------------------------------

// The program's guest password, as the built-in block decrypts under the built-in key.
const std::string builtInGuestPassword = "gstKa7q";

TEST(GuestLoginSettings, BuiltInBlockDecryptsToTheGuestPasswordAndNullRestores) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(defaultGuestLoginKey()), guestLoginKeyLength),
              "Rw4kPz7m");
    uint8_t block[guestPasswordBlockLength];
    std::memcpy(block, defaultGuestPasswordBlock(), sizeof block);
    desDecryptBlock(defaultGuestLoginKey(), block);
    // Seven characters and the zero that ends them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), sizeof block), builtInGuestPassword + '\0');

    const uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    setGuestLoginKey(other);
    setGuestPasswordBlock(other);
    EXPECT_EQ(std::memcmp(guestLoginKey(), other, 8), 0);
    EXPECT_EQ(std::memcmp(guestPasswordBlock(), other, 8), 0);
    setGuestLoginKey(nullptr);
    setGuestPasswordBlock(nullptr);
    EXPECT_EQ(std::memcmp(guestLoginKey(), defaultGuestLoginKey(), 8), 0);
    EXPECT_EQ(std::memcmp(guestPasswordBlock(), defaultGuestPasswordBlock(), 8), 0);

    EXPECT_TRUE(defaultLoginAccount().isEmpty());
    setDefaultLoginAccount("guest_demo");
    EXPECT_EQ(str(defaultLoginAccount()), "guest_demo");
    setDefaultLoginAccount("");
    EXPECT_TRUE(defaultLoginAccount().isEmpty());
}

// The account the local player holds (empty without one).
std::string playerAccount() {
    const TPlayer* player = dynamic_cast<TPlayer*>(localPlayer());
    return player ? str(player->account) : std::string();
}

class LoginServerAccount : public ConnectionFixture {
protected:
    void SetUp() override {
        ConnectionFixture::SetUp();
        resetLoginInfo();
    }
    void TearDown() override {
        setGuestLoginKey(nullptr);
        setGuestPasswordBlock(nullptr);
        setDefaultLoginAccount("");
        resetLoginInfo();
        ConnectionFixture::TearDown();
    }

    std::string registryFile() const { return testing_support::readFileBytes(userFolder() + ".registry"); }

    void expectNothingSecretLogged() {
        for (const std::string& line : log.texts()) {
            EXPECT_EQ(line.find(builtInGuestPassword), std::string::npos) << line;
            EXPECT_EQ(line.find("Rw4kPz7m"), std::string::npos) << line;
        }
    }

    // The server of the current client and the login record its login packet takes.
    static std::string connectedAs() {
        return currentClient()
                   ? currentConnect() + " as " + str(loginAccountName()) + "/" + str(loginPassword())
                   : "";
    }
};

TEST_F(LoginServerAccount, GuestReplacesTheRecordForTheRunAndLeavesTheStoreAlone) {
    createLocalPlayer();
    selectLoginAccount("Bob");
    setLoginPassword("pw");
    const std::string before = registryFile();
    ASSERT_NE(before.find("Bob:pass="), std::string::npos);
    calls().clear();

    EXPECT_TRUE(connectToLoginServer());
    EXPECT_EQ(connectedAs(), "Login|login1.example|0 as guest/" + builtInGuestPassword);
    EXPECT_EQ(str(loginAccountName()), "guest");
    EXPECT_EQ(str(loginPassword()), builtInGuestPassword);
    EXPECT_EQ(playerAccount(), "guest");
    // Nothing written: Bob's stored password and the last-password entry are the same bytes (a
    // rewrite would show, as every stored form has its own random filler).
    EXPECT_EQ(registryFile(), before);
    EXPECT_EQ(registryFile().find("guest"), std::string::npos);
    ASSERT_EQ(recentAccountNames().count(), 1);
    EXPECT_EQ(str(recentAccountNames().get(0)), "Bob");
    expectNothingSecretLogged();

    // The next run finds Bob with his password.
    resetLoginInfo();
    loadLoginInfo();
    EXPECT_EQ(str(loginAccountName()), "Bob");
    EXPECT_EQ(str(loginPassword()), "pw");
}

TEST_F(LoginServerAccount, PasswordFollowsTheKeyAndBlockSettings) {
    struct Case {
        const char* what;
        const char* key;
        std::string plain;  // the 8 decrypted bytes
        std::string expected;
    } cases[] = {
        {"eight bytes, no zero", "K3yK3yK3", "12345678", "12345678"},
        {"a zero ends the text", "abcdefgh", std::string("ab\0cdefg", 8), "ab"},
        {"a zero first: empty", "abcdefgh", std::string("\0bcdefgh", 8), ""},
        {"bytes above 0x7F are text", "\x80\xff\x01\x02zzzz", std::string("\xe9t\xe9\0\0\0\0\0", 8),
         "\xe9t\xe9"},
    };
    for (const Case& c : cases) {
        uint8_t key[8];
        uint8_t block[8];
        std::memcpy(key, c.key, 8);
        std::memcpy(block, c.plain.data(), 8);
        desEncryptBlock(key, block);
        setGuestLoginKey(key);
        setGuestPasswordBlock(block);
        EXPECT_TRUE(connectToLoginServer()) << c.what;
        EXPECT_EQ(str(loginAccountName()), "guest") << c.what;
        EXPECT_EQ(str(loginPassword()), c.expected) << c.what;
    }
    // Without a local player nothing reaches ".registry".
    EXPECT_EQ(localPlayer(), nullptr);
    EXPECT_EQ(registryFile(), "");

    setGuestLoginKey(nullptr);
    setGuestPasswordBlock(nullptr);
    connectToLoginServer();
    EXPECT_EQ(str(loginPassword()), builtInGuestPassword);
}

TEST_F(LoginServerAccount, ConfiguredDefaultAccountTakesThePlaceOfGuest) {
    createLocalPlayer();
    selectLoginAccount("Bob");
    setDefaultLoginAccount("guest_demo");
    connectToLoginServer();
    EXPECT_EQ(str(loginAccountName()), "guest_demo");
    EXPECT_EQ(str(loginPassword()), builtInGuestPassword);
    EXPECT_EQ(playerAccount(), "guest_demo");
    EXPECT_EQ(registryFile().find("guest_demo"), std::string::npos);
    EXPECT_EQ(str(recentAccountNames().get(0)), "Bob");

    // The re-login after a dropped game-server connection takes the same road.
    setDefaultLoginAccount("");
    setConnected(true);
    currentServerName() = "Main";
    handleDisconnectNow(nullptr, false);
    EXPECT_EQ(str(loginAccountName()), "guest");
    EXPECT_EQ(connectedAs(), "Login|login1.example|0 as guest/" + builtInGuestPassword);
    expectNothingSecretLogged();
}

// --- the account web page ------------------------------------------------------------------

TEST_F(ConnectionFixture, WebPageOpensOnceAfterHalfASecond) {
    addLocalPlayer();
    TGame* game = createGame();
    calls().clear();
    game->webPage = "http://www.example.com/page?a=1";
    game->webCookie = "c00k1e";
    game->webRequestTime = 1000.0;
    clock.setAbsoluteTime(1000.49);
    openPendingWebPageNow(game);
    EXPECT_TRUE(callsStartingWith({"host_openURL"}).empty());
    clock.setAbsoluteTime(1000.5);
    openPendingWebPageNow(game);
    openPendingWebPageNow(game);
    auto opened = callsStartingWith({"host_openURL"});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "host_openURL " +
                             str(buildWebPageUrl("account1", "c00k1e", "http://www.example.com/page?a=1")) +
                             " 0");
    EXPECT_TRUE(game->webPage.isEmpty());
    EXPECT_TRUE(game->webCookie.isEmpty());
    EXPECT_EQ(game->webRequestTime, 0);
}

TEST_F(ConnectionFixture, WebPageAddressEscapesItsBase64) {
    // "??>" encodes to "Pz8+", "a" to "YQ==", the page holds a "/".
    TString url = buildWebPageUrl("?\?>", "k", "http://h.example/???a");
    EXPECT_EQ(
        str(url),
        "http://h.example/accounts/login.php?uname=Pz8%2B&cookie=k&page=aHR0cDovL2guZXhhbXBsZS8%2FPz9h");
    EXPECT_EQ(str(buildWebPageUrl("a", "k", "http://h/")),
              "http://h/accounts/login.php?uname=YQ%3D%3D&cookie=k&page=aHR0cDovL2gv");
    // Not an http address: the account web site's host, empty by default.
    EXPECT_TRUE(buildWebPageUrl("a", "k", "profile").isEmpty());
    accountWebHost = "accounts.example";
    EXPECT_EQ(
        str(buildWebPageUrl("a", "k", "profile")).rfind("http://accounts.example/accounts/login.php?", 0),
        0u);
}

TEST_F(ConnectionFixture, WebPageWithoutHostOpensNothingAndLogsOnce) {
    TGame* game = createGame();
    calls().clear();
    game->webPage = "profile";
    game->webRequestTime = 1.0;
    openPendingWebPageNow(game);
    EXPECT_TRUE(callsStartingWith({"host_openURL"}).empty());
    EXPECT_EQ(log.texts("net").size(), 1u);
    EXPECT_TRUE(game->webPage.isEmpty());
}

// --- the chat bar --------------------------------------------------------------------------

// The events raised on the local player while it lives: the player hands each to its weapons
// first, and its only weapon here records "event <id>".
class HeardEvents {
public:
    explicit HeardEvents(TPlayer* player) : player_(player), saved_(player->weapons) {
        player->weapons = &list_;
    }
    ~HeardEvents() { player_->weapons = saved_; }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

private:
    class Ear : public TKelnoVar {
    public:
        using TKelnoVar::receiveEvent;
        void receiveEvent(const TString&, script_event event, TKelnoVar*) override {
            record("event " + std::to_string(static_cast<int>(event)));
        }
    };
    class OneWeapon : public TKelnoVar {
    public:
        int getArraySize() override { return 1; }
        TKelnoVar* getArrayCellObject(int index) override { return index == 0 ? &ear : nullptr; }
        Ear ear;
    };
    TPlayer* player_;
    TKelnoVar* saved_;
    OneWeapon list_;
};

// The nearby chat's datagrams, each recorded as its text ("sendNearbyChat <text>") in place of
// being sent: one neighbour is on the local player's map, with a datagram port.
class NearbyChatDatagrams {
public:
    NearbyChatDatagrams() { neighbours().add(&neighbour_); }
    ~NearbyChatDatagrams() { neighbours().clear(); }
    NearbyChatDatagrams(const NearbyChatDatagrams&) = delete;
    NearbyChatDatagrams& operator=(const NearbyChatDatagrams&) = delete;

private:
    static TList& neighbours() {
        static TList list;
        return list;
    }
    TKelnoVar neighbour_{TString("neighbour")};
    struct NeighbourMap final : NetLocalPlayer {
        TList* mapPlayers(TPlayer* player) override { return player ? &neighbours() : nullptr; }
    } map_;
    ScopedSeam<NetLocalPlayer> mapSeam_{map_};
    struct Datagrams final : NetActors {
        int datagramPort(TServerPlayer* player) override { return player ? 14900 : 0; }
        // The message is the kind's character and the text.
        void encodePeerMessage(TServerPlayer*, TString& message) override {
            record("sendNearbyChat " + str(message.subString(1)));
            message.clear();
        }
    } actors_;
    ScopedSeam<NetActors> actorsSeam_{actors_};
};

TEST_F(ConnectionFixture, ChatBarLines) {
    createLocalPlayer();
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    ASSERT_NE(currentUniverse, nullptr);
    HeardEvents heard(player);
    // A real client with its datagram socket and a port of its own.
    clientOptions().noUdp = false;
    PeerClient server;
    TClient* client = server.open(player, 0);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(client->udpSocket, nullptr);
    client->udpPort = 14901;
    NearbyChatDatagrams datagrams;
    struct Case {
        const char* input;
        std::vector<std::string> expected;
        int nameFrames;    // the player's name display counter, from 0
        const char* chat;  // the player's chat text, from "kept"
        int chatFrames;    // its display counter, from 0
    } cases[] = {
        // Packet 6 itself: session_world.ChatToServer.ToAllGoesToTheServerAsPacketSix.
        {" toall: hello ", {}, 0, "kept", 0},
        {"showname", {}, 60, "kept", 0},
        {"ShowName", {"sendNearbyChat ShowName", "event 3"}, 0, "ShowName", 61},
        {"showap", {"sendNearbyChat ", "event 3"}, 0, "showap", 60},
        {"  hi there ", {"sendNearbyChat hi there", "event 3"}, 0, "hi there", 61},
        {"   ", {"sendNearbyChat "}, 0, "", 0},
    };
    for (const Case& c : cases) {
        player->chat = "kept";
        player->apFrames = 0;
        player->chatCountdown = 0;
        calls().clear();
        submitChatText(nullptr, c.input);
        EXPECT_EQ(calls(), c.expected) << c.input;
        EXPECT_EQ(player->apFrames, c.nameFrames) << c.input;
        EXPECT_EQ(str(player->chat), c.chat) << c.input;
        EXPECT_EQ(player->chatCountdown, c.chatFrames) << c.input;
    }
    player->chat = "kept";
    submitChatText(nullptr, "toall:x");
    EXPECT_EQ(str(player->chat), "kept");
}

TEST_F(ConnectionFixture, ChatWithoutConnectionOrPlayer) {
    submitChatText(nullptr, "hello");
    submitChatText(nullptr, "toall: hi");
    EXPECT_TRUE(calls().empty());
    createLocalPlayer();
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    HeardEvents heard(player);
    calls().clear();
    submitChatText(nullptr, "hello");
    EXPECT_EQ(callsStartingWith({"send", "event"}), std::vector<std::string>{"event 3"});
    EXPECT_EQ(str(player->chat), "hello");
}

TEST_F(ConnectionFixture, ShowScriptStatsLogsTheTopList) {
    createLocalPlayer();
    auto* player = dynamic_cast<TPlayer*>(localPlayer());
    ASSERT_NE(player, nullptr);
    player->chat = "kept";
    submitChatText(nullptr, "showscriptstats");
    auto lines = log.texts("scripterrors");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Top 50 of npcs taken most CPU time:");
    EXPECT_EQ(str(player->chat), "kept");
}

// --- the message box -----------------------------------------------------------------------

TEST_F(ConnectionFixture, MessageBox) {
    // The host declines: the client's own dialog shows the box.
    connectionHost_.takesMessageBoxes = false;
    extra().controls = {{"MessageBoxDialog_Window", ""}, {"MessageBoxDialog_Text", ""}};
    // Without a main canvas nothing happens, the flag included.
    showMessageBoxNow("Error", "Server full", true);
    EXPECT_TRUE(calls().empty());

    guiCoreCanvas = addCanvas();
    calls().clear();
    showMessageBoxNow("Error", "Server full", false);
    EXPECT_EQ(calls(),
              (std::vector<std::string>{"cursor 1", "setText MessageBoxDialog_Window:GuiWindowCtrl|Error",
                                        "setText MessageBoxDialog_Text:GuiMLTextCtrl|Server full",
                                        "pushDialog MessageBoxDialog 0"}));
    calls().clear();
    showMessageBoxNow("Error", "Bye", true);
    EXPECT_EQ(calls().back(), "quitAfterDialog");

    // The dialog missing: title and text set, nothing shown, and the canvas is not marked.
    extra().dialogExists = false;
    calls().clear();
    showMessageBoxNow("Error", "Bye", true);
    EXPECT_TRUE(callsStartingWith({"pushDialog", "quitAfterDialog"}).empty());
    EXPECT_EQ(callsStartingWith({"setText"}).size(), 2u);

    // The shell's box takes it all.
    extra().dialogExists = true;
    struct BoxHost : ConnectionHost {
        bool showMessageBox(const TString& t, const TString& m, bool q) override {
            record("host_showMessageBox " + str(t) + "|" + str(m) + "|" + std::to_string(q));
            return true;
        }
    } boxHost;
    ScopedSeam<HostProgram> boxSeam(boxHost);
    calls().clear();
    showMessageBoxNow("Error", "Bye", true);
    EXPECT_EQ(calls(), std::vector<std::string>{"host_showMessageBox Error|Bye|1"});
}

// --- shutdown and installation -------------------------------------------------------------

TEST_F(ConnectionFixture, ShutdownWithoutAGameSavesTheCachesOnly) {
    // A change of the URL cache is written at the shutdown without waiting for its due time.
    const TString cacheFile = getUserFolder() + "URLCACHE.txt";
    TURLCache::setLastModified("http://example.com/a.png", "Mon, 01 Jan 2024 00:00:00 GMT");
    shutdownGame();
    EXPECT_TRUE(gameWasShutDown()) << "the program's own end then leaves it alone";
    EXPECT_TRUE(callsStartingWith({"shutdownSound"}).empty());
    EXPECT_TRUE(isRegularFile(cacheFile));
    // The player's view has a tile buffer; the sound's stop tells whether it is gone by then.
    static TPlayer* viewer = nullptr;
    viewer = addLocalPlayer();
    createGame();
    PlayerView::of(*viewer).initTileBuffers();
    struct ViewsAtSoundStop : AlertRecordingShell {
        void shutdownSound() override {
            record(PlayerView::of(*viewer).tileBufferCount() == 0 ? "shutdownSound, views freed"
                                                                  : "shutdownSound");
        }
    } sound;
    ScopedSeam<PlatformShell> soundSeam(sound);
    calls().clear();
    ASSERT_EQ(removeFile(cacheFile), 0);
    TURLCache::setLastModified("http://example.com/b.png", "Tue, 02 Jan 2024 00:00:00 GMT");
    shutdownGame();
    EXPECT_EQ(callsStartingWith({"shutdownSound"}), (std::vector<std::string>{"shutdownSound, views freed"}));
    EXPECT_TRUE(isRegularFile(cacheFile));
}

// Closing a box marked to quit shuts the game down first, then quits once.
TEST_F(ConnectionFixture, ClosingAMarkedBoxShutsDownThenQuits) {
    TURLCache::setLastModified("http://example.com/a.png", "Mon, 01 Jan 2024 00:00:00 GMT");
    quitAfterMessageBox();
    const std::vector<std::string> order = callsStartingWith({"shutdownSound", "host_quit"});
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "host_quit");
    EXPECT_EQ(std::count(order.begin(), order.end(), "host_quit"), 1);
    // The shutdown ran: it wrote the URL cache at once.
    EXPECT_TRUE(isRegularFile(getUserFolder() + "URLCACHE.txt"));
}

TEST_F(ConnectionFixture, ProfilerReportOnlyWhenProfilingRan) {
    createFoldersForFile(getDocumentsFolder());
    ASSERT_NE(globalProfiler, nullptr);
    globalProfiler->clear();
    shutdownGame();
    EXPECT_FALSE(isRegularFile(getDocumentsFolder() + "profiler.txt"));
    static ProfilerRootData section("ShutdownTestSection");
    globalProfiler->requestProfiling(true);
    { ProfilerGuard guard(section); }
    { ProfilerGuard guard(section); }
    shutdownGame();
    EXPECT_TRUE(isRegularFile(getDocumentsFolder() + "profiler.txt"));
    globalProfiler->requestProfiling(false);
    globalProfiler->clear();
}

TEST(Install, DefaultFolderIsUnderHome) {
    TString folder = getDefaultInstallFolder();
    EXPECT_FALSE(folder.startsWith("~"));
    EXPECT_TRUE(folder.endsWith("/.kelno/kelno4/"));
    EXPECT_TRUE(folder.startsWith("/"));
}

TEST_F(ConnectionFixture, InstallCopiesIndexedEntriesWithTheirTimes) {
    dir.write("App.app/kelnov4_installfiles.txt", "a.png\nb.png\n");
    dir.write("App.app/ExeReplacer_temp.exe", "replacer");
    const std::string indexed = dir.write("App.app/pics/b.png", "bee");
    setFileModificationTime(indexed.c_str(), 1000000000);
    scanFolder(dataFolder().c_str());
    const std::string target = dir.path() + "target/";
    dir.write("target/FILENAMECACHE.txt", "old");
    installToFolder(target.c_str());
    EXPECT_TRUE(isRegularFile((target + "ExeReplacer.exe").c_str()));
    EXPECT_FALSE(isRegularFile((target + "a.png").c_str()));
    ASSERT_TRUE(isRegularFile((target + "b.png").c_str()));
    EXPECT_EQ(getFileModificationTime((target + "b.png").c_str()), 1000000000);
    EXPECT_FALSE(isRegularFile((target + "FILENAMECACHE.txt").c_str()));
    clearFileIndex();
}

TEST_F(ConnectionFixture, InstallOntoItsOwnFilesStopsAtTheFirstSelfEntry) {
    dir.write("App.app/kelnov4_installfiles.txt", "c.png\nu.png\n");
    dir.write("App.app/c.png", "c");
    dir.write("Documents/u.png", "u");
    dir.write("App.app/FILENAMECACHE.txt", "cache");
    scanFolder(dataFolder().c_str());
    scanFolder(userFolder().c_str());
    installToFolder(dataFolder().c_str());
    // u.png, listed after the self entry, is not copied.
    EXPECT_FALSE(isRegularFile((dataFolder() + "u.png").c_str()));
    EXPECT_EQ(getFileSize((dataFolder() + "c.png").c_str()), 1);
    EXPECT_FALSE(isRegularFile((dataFolder() + "FILENAMECACHE.txt").c_str()));
    clearFileIndex();
}

TEST_F(ConnectionFixture, ExeReplacerOnlyLogs) {
    startExeReplacer();
    EXPECT_EQ(log.texts("files").size(), 1u);
    EXPECT_TRUE(calls().empty());
}

}  // namespace

}  // namespace connection_test
