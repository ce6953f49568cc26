/*
 * Holds the session values shared across the client, as plain globals or behind functions that
 * create them on first use. Login servers pass through a private store: setLoginServers fills it
 * and platformLoginServers copies it out, and neither touches loginHosts or loginPort. Path
 * conversions return pointers into per-frame copies, which stay readable until clearPathScratch
 * deletes them.
 */
#include "client/SessionState.h"

#include "base/FileSystem.h"
#include "base/TList.h"
#include "base/hooks.h"

TString programPath;
TString loginHosts[3];
int loginPort = 0;
bool sessionInitialised = false;
TString spritesimage = "sprites.png";
TString statusimage = "state.png";
TString bombImage1;
TString bombImage2;

const TString& platformIdentifier() {
    // Allocated once and never deleted, so references to the name stay valid even while statics
    // are destroyed at exit.
    static const TString& name = *new TString("Talvoren.freebox");
    return name;
}

double waterheight = 0;
double gravity = 2.0;
char emoticonchar = ' ';
TString serverstartconnect;
TString serverstartparams;

namespace {

struct LoginServers {
    TString hosts[3] = {"127.0.0.1", "", ""};
    int port = 14900;
};

LoginServers& storedLoginServers() {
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
    // The list keeps pointers to heap copies, so adding more texts never moves characters already
    // handed out.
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

void setLoginServers(const TString& first, const TString& second, const TString& third, int port) {
    LoginServers& servers = storedLoginServers();
    servers.hosts[0] = first;
    servers.hosts[1] = second;
    servers.hosts[2] = third;
    servers.port = port;
}

void platformLoginServers(TString (&hosts)[3], int& port) {
    const LoginServers& servers = storedLoginServers();
    for (int i = 0; i < 3; ++i) hosts[i] = servers.hosts[i];
    port = servers.port;
}

bool host_selectPath(const TString& objectName, const TString& path) {
    return hostProgram().selectPath(objectName, toNativePath(path));
}

const char* toInternalPath(const TString& path) {
    return keepForFrame(path);
}

const char* toNativePath(const TString& path) {
    return keepForFrame(path);
}

void clearPathScratch() {
    TList& scratch = pathScratch();
    // The list holds bare pointers, so each copy is deleted before clear drops the last reference
    // to it.
    for (int i = 0; i < scratch.count(); ++i) delete static_cast<TString*>(scratch.get(i));
    scratch.clear();
}

bool programIsSetup() {
    return getLowerFileName(programPath).indexOf(TString("setup")) >= 0;
}
