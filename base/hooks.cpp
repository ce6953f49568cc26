/*
 * Holds the process-wide host state and server name, plus the default bodies too long for the
 * header. The state is built on first use and read through small accessors, so folder paths are
 * normalised once, when they are set. Server classification reads the name afresh at each call.
 */
#include "base/hooks.h"

#include <unistd.h>

#include <cstdio>

#include "base/DeviceIdentifier.h"
#include "base/FileSystem.h"
#include "base/LogForwarding.h"
#include "base/MathUtil.h"

namespace {

TString asFolderPath(const TString& path) {
    if (path.isEmpty()) return TString();
    TString result = path;
    char* bytes = result.mutableBytes();
    if (!bytes) return TString();
    for (int i = 0; i < result.length(); ++i) {
        if (bytes[i] == '\\') bytes[i] = '/';
    }
    // The early return for an empty path keeps this index in range. "C:\data" ends up as
    // "C:/data/".
    if (bytes[result.length() - 1] != '/') result += '/';
    return result;
}

}  // namespace

// --- platform ----------------------------------------------------------------------------------

HostState& hostState() {
    // Never deleted, so it remains usable while other static objects are destroyed.
    static HostState& state = *new HostState;
    return state;
}

bool hostedMode() {
    return hostState().hostedMode;
}

void setDataFolders(const TString& base, const TString& user) {
    hostState().baseFolder = asFolderPath(base);
    hostState().userFolder = asFolderPath(user);
}

const TString& getBaseFolder() {
    return hostState().baseFolder;
}

const TString& getUserFolder() {
    return hostState().userFolder;
}

void HostProgram::quit() {
    // _exit does not flush stdio buffers, so pending output would be lost without this.
    std::fflush(nullptr);
    _exit(0);
}

TString DeviceIdentity::deviceUniqueIdentifier() {
    return defaultDeviceIdentifier("/etc/machine-id", getDocumentsFolder());
}

// --- network -----------------------------------------------------------------------------------

TString& currentServerName() {
    static TString& name = *new TString();
    return name;
}

int isOfflineOrLoginServer() {
    const TString& serverName = currentServerName();
    // This match is case-sensitive: "offline" falls through to the prefix test and gives 0.
    if (serverName == "Offline") return 2;
    static const char prefix[] = "login";
    const int n = static_cast<int>(sizeof(prefix) - 1);
    // Keeps the loop below within the text.
    if (serverName.length() < n) return 0;
    const char* text = serverName.text();
    for (int i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return 0;
    }
    return 1;
}

// --- the built-in library ----------------------------------------------------------------------

int BuiltInLibrary::randomInt(int a, int b) {
    const int64_t low = a < b ? a : b;
    const int64_t high = a < b ? b : a;
    // The range can hold 2^32 values, so it is counted in 64 bits.
    const uint64_t size = uint64_t(high - low) + 1;
    // For a = 5 and b = 2, low is 2 and size 4; a generator value of 10 leaves remainder 2 and
    // gives 4.
    return static_cast<int>(low + int64_t(randomNextSeed() % size));
}
