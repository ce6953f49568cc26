/*
 * Brings the client session up once and keeps the state it works on. The platform stores login
 * servers and data folders first; clientStart then hands the program path to sessionInit, which
 * takes the servers over, loads the configuration, creates the local player and gives it language
 * and nickname. The flag sessionInitialised sends later calls down a short path. The view
 * functions walk the same player list, and path conversions hand out frame-long copies that
 * clearPathScratch deletes.
 */
#include "client/Session.h"

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/TList.h"
#include "base/hooks.h"
#include "client/Game.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "script/ScriptCpuTopList.h"
#include "script/hooks.h"
#include "vm/hooks.h"

TString programPath;
TString loginHosts[3];
int loginPort = 0;
bool sessionInitialised = false;
TString spritesimage = "sprites.png";
TString statusimage = "state.png";
TString bombImage1;
TString bombImage2;
const TString platformIdentifier = "Talvoren.freebox";
double waterheight = 0;
double gravity = 2.0;

namespace {

struct LoginServers {
    TString hosts[3] = {"127.0.0.1", "", ""};
    int port = 14900;
};

LoginServers& platformLoginServers() {
    static LoginServers servers;
    return servers;
}

// The texts the path conversions handed out this frame. Each call keeps its own copy, so a
// second conversion in the same frame never overwrites the characters of the first.
TList& pathScratch() {
    static TList scratch;
    return scratch;
}

const char* keepForFrame(const TString& text) {
    auto* kept = new TString(text.text(), text.length());
    pathScratch().add(kept);
    return kept->text();
}

}  // namespace

TList& localPlayers() {
    static TList players;
    return players;
}

TKelnoVar* localPlayer() {
    return static_cast<TKelnoVar*>(localPlayers().get(0));
}

// Only stores the values: sessionInit copies them into loginHosts and loginPort on its first run,
// so a later call no longer changes those globals.
void setLoginServers(const TString& first, const TString& second, const TString& third, int port) {
    LoginServers& servers = platformLoginServers();
    servers.hosts[0] = first;
    servers.hosts[1] = second;
    servers.hosts[2] = third;
    servers.port = port;
}

void setupDataDirectories(const TString& dataFolder, const TString& userFolder) {
    setDataFolders(dataFolder, userFolder);
    const TString& data = getBaseFolder();
    // With the data folder "/apps/client/" the last slash is dropped, getFileFolder of
    // "/apps/client" gives "/apps/", and the user folder becomes "/apps/Documents/". An empty data
    // folder is left alone, as it has no last character to drop.
    if (userFolder.isEmpty() && !data.isEmpty()) {
        setDataFolders(data, getFileFolder(data.subString(0, data.length() - 1)) + "Documents/");
    }
    logMessage("Data directory: " + getBaseFolder(), 0, 0, 0, "files");
    if (getUserFolder() != getBaseFolder()) {
        logMessage("User data directory: " + getUserFolder(), 0, 0, 0, "files");
    }
}

bool clientStart(const TString& path) {
    return sessionInit(toInternalPath(path));
}

bool sessionInit(const TString& path) {
    const ClientOptions& options = clientOptions();
    if (sessionInitialised) {
        host_setWindowMode(options.windowMode);
        host_setFullScreenMode(options.fullScreenMode);
        initScripting();
        return true;
    }
    if (programPath.isEmpty()) programPath = path;

    const LoginServers& servers = platformLoginServers();
    for (int i = 0; i < 3; ++i) loginHosts[i] = servers.hosts[i];
    loginPort = servers.port;

    initControlBindings();
    loadGameConfig();
    scanFolderStructure();
    loadURLCache();
    createLocalPlayer();
    loginInfo_load();
    loadLanguage();
    host_setWindowMode(options.windowMode);
    host_setFullScreenMode(options.fullScreenMode);
    // Comes after createLocalPlayer and loginInfo_load, which supply the player and the nickname.
    // Without a player the step is skipped and the session still counts as initialised.
    if (TKelnoVar* player = localPlayer()) {
        setPlayerLanguage(player, clientOptions().currentLanguage);
        setNick(player, loginInfo_getNickname());
    }
    // Set last, so code run by the steps above still reads false; a sessionInit call from one of
    // them would start the whole set-up again.
    sessionInitialised = true;
    return true;
}

void createLocalPlayer() {
    // Numbers are read and written in the "C" form by the engine's own conversions, so the
    // process locale is never touched here (setlocale is not thread-safe).
    currentFrameTime = getAbsoluteTime();
    initScripting();
    rebuildScriptCpuTopList();
    if (TKelnoVar* player = newLocalPlayer()) {
        localPlayers().add(player);
        // A weapon's level is its local player's: names the scripts looked up there may move.
        levelsChanged();
    }
    for (int i = 0; i < localPlayers().count(); ++i) {
        updateViewArea(static_cast<TKelnoVar*>(localPlayers().get(i)));
    }
}

void initGameDefaults() {
    const bool hosted = hostedMode();
    if (!hosted) updateTileset();
    // These two are reset in hosted mode too, so a name a script wrote before is lost here; the
    // bomb images below keep theirs when hosted.
    spritesimage = "sprites.png";
    statusimage = "state.png";
    if (!hosted) {
        bombImage1 = "bomb1.png";
        bombImage2 = "bomb2.png";
    }
    resetStandardAnimations();
    resetGroundHeights();
    loadMutedAccounts();
    loadBuddyAccounts();
    loadIgnoredAccounts();
}

void rebuildPlayerViews(TGame*) {
    for (int i = 0; i < localPlayers().count(); ++i) {
        initTileBuffers(static_cast<TKelnoVar*>(localPlayers().get(i)));
    }
}

void freePlayerViews() {
    for (int i = 0; i < localPlayers().count(); ++i) {
        freeTileBuffers(static_cast<TKelnoVar*>(localPlayers().get(i)));
    }
}

void rebuildPlayerViewsIfWorldView() {
    if (currentGame) rebuildPlayerViews(currentGame);
}

void freePlayerViewsIfWorldView() {
    if (currentGame) freePlayerViews();
}

bool host_selectPath(const TString& objectName, const TString& path) {
    auto* hook = platformHooks().selectPath;
    if (!hook) return false;
    // The native path lives in the frame's scratch list: a hook that needs it after
    // clearPathScratch must copy the characters.
    hook(objectName.text(), toNativePath(path));
    return true;
}

const char* toInternalPath(const TString& path) {
    return keepForFrame(path);
}

const char* toNativePath(const TString& path) {
    return keepForFrame(path);
}

void clearPathScratch() {
    TList& scratch = pathScratch();
    for (int i = 0; i < scratch.count(); ++i) delete static_cast<TString*>(scratch.get(i));
    scratch.clear();
}

bool programIsSetup() {
    // Only the file name counts: "/setup/client" gives "client" and answers false, while
    // "/apps/MySetup" gives "mysetup", where the word is found at index 2, and answers true.
    return getLowerFileName(programPath).indexOf(TString("setup")) >= 0;
}
