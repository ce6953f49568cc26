/*
 * Gives client tests a session whose effects on its surroundings are written down as lines of
 * text. The recording host, shell, players and views pass their lines to record(), and tests read
 * the shared list in order or by prefix. ClientFixture puts the session's globals back to known
 * values before and after a test, and its add functions supply players and canvases that the same
 * reset destroys. The order inside that reset matters, because players touch the shared lists
 * while they are being deleted.
 */
#include "session/tests/ClientTestSupport.h"

#include "actors/TServerPlayer.h"
#include "base/LogForwarding.h"
#include "base/TList.h"
#include "client/Host.h"
#include "client/TextMeasure.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/TControlBinding.h"
#include "gui/GuiCanvas.h"
#include "net/Lookups.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/TStreamSocket.h"
#include "net/UrlCache.h"
#include "player/TPlayer.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"
#include "session/ChatBar.h"
#include "session/FirstGui.h"
#include "session/Frame.h"
#include "session/Game.h"
#include "session/Session.h"
#include "session/Shutdown.h"
#include "view/PlayerView.h"

namespace client_test {

// Not owned, and not set by addCanvas: the main canvas stays null until a test points this at one.
GuiCanvas* guiCoreCanvas = nullptr;
bool dirtyRegionEmpty = true;

std::vector<std::string>& calls() {
    // Made on first use, so a line can be recorded whatever order the globals of different files
    // are set up in.
    static std::vector<std::string> list;
    return list;
}

void record(const std::string& line) {
    calls().push_back(line);
}

std::vector<std::string> callsStartingWith(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& call : calls()) {
        for (const std::string& prefix : prefixes) {
            // rfind with position 0 can match only at the start of the line. The break below adds
            // a line once even if several prefixes fit, and the result keeps the order of the
            // calls.
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
                break;
            }
        }
    }
    return out;
}

std::map<TKelnoVar*, FakePlayer>& remotePlayers() {
    static std::map<TKelnoVar*, FakePlayer> players;
    return players;
}

std::vector<std::unique_ptr<GuiCanvas>>& canvases() {
    // The list holds pointers, so a canvas keeps its address when the list grows.
    static std::vector<std::unique_ptr<GuiCanvas>> list;
    return list;
}

namespace {

std::string text(const TString& s) {
    // Copies by length, so a zero byte inside the text does not cut it short.
    return std::string(s.text(), static_cast<size_t>(s.length()));
}

std::string nameOf(TKelnoVar* player) {
    return player ? text(player->name) : "null";
}

// A remote player that records its deletion and leaves the fakes' id table and the universe's
// players as it goes.
class RecordingRemotePlayer : public TServerPlayer {
public:
    using TServerPlayer::TServerPlayer;
    ~RecordingRemotePlayer() override {
        // This body runs before the base destructors, so the name can still be read here.
        record("remote player deleted " + nameOf(this));
        remotePlayers().erase(this);
        if (currentUniverse && currentUniverse->allPlayers) currentUniverse->allPlayers->remove(this);
    }
};

// A local player whose frame and view only record themselves: the frame's order is the session's,
// what a player does in it is the player folder's.
class RecordingLocalPlayer : public TPlayer {
public:
    explicit RecordingLocalPlayer(const char* playerName) : TPlayer(1) {
        name = TString(playerName);
        account = "account1";
        // Blank, so that what the session gives the player shows.
        language = TString();
        nick = TString();
    }
    void onFrame() override { record("frameTimer " + nameOf(this)); }
};

// Its view records its frame in the same way.
class RecordingLocalView : public PlayerView {
public:
    using PlayerView::PlayerView;
    void drawView() override { record("drawView " + nameOf(&player())); }
};

}  // namespace

void RecordingHost::setLanguage(const TString& language) {
    record("host_setLanguage " + text(language));
}

bool RecordingHost::showMessageBox(const TString& title, const TString& message, bool quit) {
    // A refused box leaves no line, so a test can tell the two cases apart by the list as well as
    // by the result.
    if (!takesMessageBoxes) return false;
    record("showMessageBox " + text(title) + "|" + text(message) + "|" + std::to_string(quit));
    return true;
}

void RecordingHost::setWindowMode(const TString& mode) {
    record("host_setWindowMode " + text(mode));
}

void RecordingHost::setFullScreenMode(const TString& mode) {
    record("host_setFullScreenMode " + text(mode));
}

void RecordingHost::setBusy(int flag) {
    // The folder scan ends by switching the busy indicator off.
    if (flag == 0) record("scanFolderStructure");
}

void RecordingHost::openURL(const TString& url, bool flag) {
    record("host_openURL " + text(url) + " " + std::to_string(flag));
}

void RecordingHost::quit() {
    record("host_quit");
}

std::string currentConnect() {
    if (!currentClient()) return {};
    const std::string name = text(server_change::lastServerName);
    return (hostState().hostedMode ? "3 " + name : name) + "|" + text(server_change::targetHost) + "|" +
           std::to_string(server_change::targetPort);
}

GuiCanvas* RecordingGuiCore::mainCanvas() {
    return guiCoreCanvas;
}

void RecordingShell::shutdownSound() {
    record("shutdownSound");
}

void RecordingShell::clearSoundCache() {
    record("clearSoundCache");
}

void RecordingShell::updateMusic() {
    record("updateMusic");
}

void RecordingShell::updateMicrophoneQuality() {
    record("updateMicrophoneQuality");
}

// Adds nothing here; SetUp calls it after the reset and before the data folders are set.
void ClientFixture::installFakes() {}

void ClientFixture::resetClientState() {
    // The game goes first, while the players, canvases and client it may refer to still exist.
    deleteGame();
    // Remote players deleted further down still record their lines. Those left after a TearDown
    // are cleared by the reset in the next SetUp.
    calls().clear();
    TURLCache::clear();
    // A player going reads the first local player (its height over the ground): take them all off
    // the list before deleting any.
    std::vector<TKelnoVar*> local;
    for (int i = 0; i < localPlayers().count(); ++i)
        local.push_back(static_cast<TKelnoVar*>(localPlayers().get(i)));
    localPlayers().clear();
    for (TKelnoVar* player : local) delete player;
    // A real player takes itself off the known list as it goes: delete from a copy.
    std::vector<TKelnoVar*> known;
    for (int i = 0; i < knownPlayers().count(); ++i) {
        known.push_back(static_cast<TKelnoVar*>(knownPlayers().get(i)));
    }
    knownPlayers().clear();
    for (TKelnoVar* player : known) {
        // Taken out before the delete, so the universe never holds a pointer to a player that is
        // gone.
        if (currentUniverse && currentUniverse->allPlayers) currentUniverse->allPlayers->remove(player);
        delete player;
    }
    // Comes after the deletions, since a recording remote player erases its own entry here as it
    // goes.
    remotePlayers().clear();
    canvases().clear();
    // The canvas this pointed to may have just been destroyed with the list, so the pointer must
    // not outlive it.
    guiCoreCanvas = nullptr;
    dirtyRegionEmpty = true;
    delete currentClient();
    server_change::lastServerName = "";
    server_change::targetHost = "";
    server_change::targetPort = 0;
    server_change::reconnectRequested = false;
    removeAllControlBindings();
    resetLoginInfo();
    // Called for the zeroing alone; the returned counts are dropped.
    exchangeBytesReceived(0);
    exchangeBytesSent(0);

    programPath = "";
    sessionInitialised = false;
    for (TString& host : loginHosts) host = "";
    loginPort = 0;
    setLoginServers("127.0.0.1", "", "", 14900);
    spritesimage = "sprites.png";
    statusimage = "state.png";
    bombImage1 = bombImage2 = "";
    pendingServerConnect = "";
    frameCounter = framesPerSecond = 0;
    bytesSentPerSecond = bytesReceivedPerSecond = lastStatSecond = 0;
    showBandwidth = showFps = false;
    endFrameCounter = 0;
    screenEffectColour = ColorF{};
    quitFlag = false;
    // Assigning a fresh object restores every option, including those added to the class later.
    clientOptions() = ClientOptions();
    clearPathScratch();
    clearLogRecordQueue();
}

void ClientFixture::SetUp() {
    // Resetting here as well as in TearDown keeps state left by code outside this fixture from
    // reaching the test.
    resetClientState();
    installFakes();
    setupDataDirectories(TString(dataFolder().c_str()), TString(userFolder().c_str()));
    // Cleared last, so messages from the reset and the folder setup do not count as the test's
    // own.
    log.clear();
}

void ClientFixture::TearDown() {
    // Runs while the data folders are still set, so deleting the game and the players does not
    // happen without them.
    resetClientState();
    setDataFolders("", "");
}

TPlayer* ClientFixture::addLocalPlayer() {
    // Numbered from the list's length: the first player is "player1", the next "player2".
    const std::string name = "player" + std::to_string(localPlayers().count() + 1);
    auto* player = new RecordingLocalPlayer(name.c_str());
    // The recording view is in place before the player joins the list, so the session never finds
    // the player without it.
    PlayerView::adopt(std::make_unique<RecordingLocalView>(*player));
    localPlayers().add(static_cast<TKelnoVar*>(player));
    return player;
}

GuiCanvas* ClientFixture::addCanvas() {
    // The list keeps ownership; the returned pointer is good until the next reset.
    canvases().push_back(std::make_unique<GuiCanvas>(nullptr));
    return canvases().back().get();
}

TServerPlayer* ClientFixture::addRemotePlayer(const std::string& name, int id, bool inUniverse) {
    auto* player = new RecordingRemotePlayer(id);
    player->name = TString(name.c_str());
    // Moved until a frame clears it, so that only the players a step cleared show.
    player->movedFlag = true;
    // Indexing creates the entry, which the player's destructor later erases by the same address.
    remotePlayers()[player].id = id;
    knownPlayers().add(player);
    // Without a universe the request is passed over silently, and the player is only on the known
    // list.
    if (inUniverse && currentUniverse && currentUniverse->allPlayers)
        currentUniverse->allPlayers->add(player);
    return player;
}

}  // namespace client_test
