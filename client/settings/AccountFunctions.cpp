/*
 * Lets scripts read and change the login nickname, account and password, and apply the client
 * options. Each native function hands its work to the login info, the options or the network, and
 * registerAccountFunctions puts them in the script table under their script names. A setter called
 * without an argument stores an empty text.
 */
#include "client/settings/AccountFunctions.h"

#include <memory>
#include <span>

#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

TNativeValue getEditNickName(std::span<const TNativeValue>) {
    return TNativeValue::ofText(loginNickname());
}

TNativeValue getEditAccountNames(std::span<const TNativeValue>) {
    TStringList copy = recentAccountNames();
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(&copy, true));
}

// The nickname goes to the login info even when no local player exists; an existing player is
// renamed as well.
TNativeValue setNickName(std::span<const TNativeValue> args) {
    const TString nickname = args.empty() ? TString() : args[0].asText();
    setLoginNickname(nickname);
    if (scriptLocalPlayers().localPlayer()) settingsLocalPlayer().setNickname(nickname);
    return {};
}

TNativeValue setAccountName(std::span<const TNativeValue> args) {
    selectLoginAccount(args.empty() ? TString() : args[0].asText());
    return {};
}

// With a client connection the network's account name wins over the one held for the login.
TNativeValue getLoginAccountName(std::span<const TNativeValue>) {
    return TNativeValue::ofText(gameServer().hasClient() ? settingsNetwork().accountName()
                                                         : loginAccountName());
}

TNativeValue setPassWord(std::span<const TNativeValue> args) {
    setLoginPassword(args.empty() ? TString() : args[0].asText());
    return {};
}

TNativeValue saveKelnoOptionsFunction(std::span<const TNativeValue>) {
    saveKelnoOptions();
    return {};
}

}  // namespace

// Applies the options to the running client, then writes the config, connected or not.
void saveKelnoOptions() {
    const ClientOptions& o = clientOptions();
    if (gameServer().hasClient()) {
        const int32_t port = settingsNetwork().udpPort();
        // With fixedPort set and fixedUdpPort 5000, a socket on 5001 is made anew and one on 5000
        // stays, unless noUdp is set. Port 0 always leads to a new socket.
        if ((o.fixedPort && port != o.fixedUdpPort) || o.noUdp || port == 0)
            settingsNetwork().createUDPSocket();
    }
    if (o.midiVolume <= 0) settingsSound().stopMidi();
    if (o.sfxVolume <= 0) settingsSound().stopAllSoundEffects();
    writeGameConfig();
}

void registerAccountFunctions() {
    // The global table owns every entry.
    new TScriptProperty("Zerazuzev_getEditNickName", 's', "", getEditNickName);
    new TScriptProperty("Zerazuzev_getEditAccountNames", 'o', "", getEditAccountNames);
    new TScriptProperty("Zerazuzev_setNickName", 'v', "s", setNickName);
    new TScriptProperty("Zerazuzev_setAccountName", 'v', "s", setAccountName);
    new TScriptProperty("getLoginAccountName", 's', "", getLoginAccountName);
    new TScriptProperty("Zerazuzev_setPassWord", 'v', "s", setPassWord);
    new TScriptProperty("Zerazuzev_saveKelnoOptions", 'v', "", saveKelnoOptionsFunction);
}
