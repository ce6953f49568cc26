// The client functions' table and the gate that reads it.
#include "vm/ClientFunctionGate.h"

#include <array>
#include <vector>

#include "base/Log.h"

namespace vm {

namespace {

using T = ClientFunctionTouches;
constexpr uint8_t none = calledByNoneShown;
constexpr uint8_t start = calledByStartScripts;
constexpr uint8_t login = calledByLoginServer;
constexpr uint8_t everyone = calledByStartScripts | calledByLoginServer | calledByGameServer;

// Who calls what: the login screens, the options, the server list and the player list are the
// scripts a login server sends (they use the login data, the options, reconnecting, muting and
// full-screen mode); the chat bar, the file selection dialog and the setup dialog are built-in
// start scripts. Functions that do nothing on this platform touch nothing.
constexpr std::array rows{
    // Without the prefix, for every script: the platform opens only web addresses (openurl and
    // openurl2 at most one a second; online, openKelnoURL first asks the server for a cookie);
    // the picker opens only on the user's choice.
    ClientFunctionRow{"openKelnoURL", T::processes, everyone},
    ClientFunctionRow{"openurl", T::processes, everyone},
    ClientFunctionRow{"openurl2", T::processes, everyone},
    ClientFunctionRow{"selectImageForUpload", T::readsFiles, everyone},
    ClientFunctionRow{"Zerazuzev_addDesktopIcon", T::other, none},  // nothing on this platform
    ClientFunctionRow{"Zerazuzev_addMenuLink", T::other, none},     // nothing on this platform
    ClientFunctionRow{"Zerazuzev_disablePingConnection", T::network, none},
    ClientFunctionRow{"Zerazuzev_enablePingConnection", T::network, none},
    ClientFunctionRow{"Zerazuzev_fileExists", T::readsFiles, none},
    ClientFunctionRow{"Zerazuzev_fileSize", T::readsFiles, none},
    ClientFunctionRow{"Zerazuzev_getBuildTime", T::other, none},
    ClientFunctionRow{"Zerazuzev_getControlBinding", T::other, none},
    ClientFunctionRow{"Zerazuzev_getEditAccountNames", T::account, login},
    ClientFunctionRow{"Zerazuzev_getEditNickName", T::account, login},
    ClientFunctionRow{"Zerazuzev_getFolder", T::readsFiles, none},
    ClientFunctionRow{"Zerazuzev_getInstallationPath", T::other, none},
    ClientFunctionRow{"Zerazuzev_getOSID", T::other, none},
    // The installation's identity; its time stamp file is the client's own, written once.
    ClientFunctionRow{"Zerazuzev_getSystemID", T::other, none},
    ClientFunctionRow{"Zerazuzev_getWindowList", T::other, none},
    // Copies the program and its data into a folder (the setup dialog).
    ClientFunctionRow{"Zerazuzev_installKelno", T::writesFiles, start},
    ClientFunctionRow{"Zerazuzev_invokeKeyEvent", T::other, none},
    ClientFunctionRow{"Zerazuzev_invokeMouseEvent", T::other, none},
    ClientFunctionRow{"Zerazuzev_openExternalOptions", T::other, none},  // false on this platform
    ClientFunctionRow{"Zerazuzev_openExternalPM", T::other, none},       // false on this platform
    // Without a connection it logs in with the stored account.
    ClientFunctionRow{"Zerazuzev_openServerList", T::account, login},
    ClientFunctionRow{"Zerazuzev_reconnect", T::other, login},
    ClientFunctionRow{"Zerazuzev_saveKelnoOptions", T::writesFiles, login},  // "game_config.txt"
    // The file selection dialog's steps choose the file an upload reads or the place a
    // download is written.
    ClientFunctionRow{"Zerazuzev_selectFileSelect", T::writesFiles, start},
    ClientFunctionRow{"Zerazuzev_selectFileSetFolder", T::writesFiles, start},
    ClientFunctionRow{"Zerazuzev_selectFileSetFolderByText", T::writesFiles, start},
    ClientFunctionRow{"Zerazuzev_selectFileShowHiddenFiles", T::writesFiles, start},
    ClientFunctionRow{"Zerazuzev_selectPath", T::other, none},  // null on this platform
    ClientFunctionRow{"Zerazuzev_setAccountName", T::account, login},
    ClientFunctionRow{"Zerazuzev_setAllowedPortsBind", T::network, none},
    ClientFunctionRow{"Zerazuzev_setAllowedSocketsConnect", T::network, none},
    ClientFunctionRow{"Zerazuzev_setChat", T::other, start},
    ClientFunctionRow{"Zerazuzev_setControlBinding", T::other, none},  // saved with the options
    // Changes a file's time and saves the file index.
    ClientFunctionRow{"Zerazuzev_setFileModTime", T::writesFiles, none},
    ClientFunctionRow{"Zerazuzev_setFullscreen", T::other, login},
    ClientFunctionRow{"Zerazuzev_setKelnoControlRecreate", T::other, none},
    ClientFunctionRow{"Zerazuzev_setNickName", T::account, login},
    ClientFunctionRow{"Zerazuzev_setPassWord", T::credentials, login},
    ClientFunctionRow{"Zerazuzev_startOfflineMode", T::other, login},  // nothing on this platform
    ClientFunctionRow{"Zerazuzev_updateMicroActivationLevel", T::other, none},
    ClientFunctionRow{"Zerazuzev_updateMidiVolume", T::other, none},
    ClientFunctionRow{"Zerazuzev_updateMp3Volume", T::other, none},
    ClientFunctionRow{"Zerazuzev_updatePlayerMuted", T::writesFiles, login},  // "mutedaccounts.txt"
    ClientFunctionRow{"Zerazuzev_updateRadioVolume", T::other, none},
};

// One flag per row: its refusal was logged.
std::vector<bool>& refusalsLogged() {
    static std::vector<bool>* logged = new std::vector<bool>(rows.size(), false);
    return *logged;
}

}  // namespace

std::span<const ClientFunctionRow> clientFunctionRows() {
    return rows;
}

const ClientFunctionRow* findClientFunctionRow(const TString& name) {
    for (const ClientFunctionRow& row : rows) {
        if (name.equalsNoCase(TString(row.name))) return &row;
    }
    return nullptr;
}

bool openToLoginServer(const ClientFunctionRow& row) {
    if (row.callers & calledByLoginServer) return true;
    switch (row.touches) {
        case T::writesFiles:
        case T::account:
        case T::credentials:
        case T::processes:
            return false;
        case T::other:
        case T::readsFiles:
        case T::network:
            break;
    }
    return true;
}

bool clientFunctionAllowed(const TString& name, int protectionLevel) {
    if (protectionLevel <= 0) return false;
    // The built-in start scripts and offline play have every right.
    if (protectionLevel >= 2) return true;
    const ClientFunctionRow* row = findClientFunctionRow(name);
    if (!row || openToLoginServer(*row)) return true;
    std::vector<bool>& logged = refusalsLogged();
    const size_t index = static_cast<size_t>(row - rows.data());
    if (!logged[index]) {
        logged[index] = true;
        TString line(row->name);
        line += " is for the built-in scripts only: refused to a login server's script";
        logError(line, "scripts");
    }
    return false;
}

void resetClientFunctionGateLog() {
    std::vector<bool>& logged = refusalsLogged();
    logged.assign(logged.size(), false);
}

}  // namespace vm
