#include "player/PlayerWeaponPackets.h"

#include "actors/TServerWeapon.h"
#include "base/EncodedFile.h"
#include "net/Dispatch.h"
#include "net/ScriptCodeHeader.h"
#include "net/TClient.h"
#include "player/TPlayer.h"

namespace {

// A short string's length character holds the length + 32.
constexpr int shortStringBias = 32;

const TString& weaponKind() {
    static const TString& kind = *new TString("weapon");
    return kind;
}

// Raises the login stage as every code packet does; false while the client mode keeps code out.
bool codeAllowed(TClient& client) {
    if (client.loginStage < codeLoginStage) client.loginStage = codeLoginStage;
    return client.clientMode != restrictedClientMode;
}

// The carried weapon a code packet names; null for another kind, a nameless weapon (it could be
// cached under no name) or a weapon the player does not carry (it must be added first).
TServerWeapon* carriedWeapon(TClient& client, const ScriptCodeHeader& header) {
    if (header.name.isEmpty() || !client.localPlayer) return nullptr;
    return dynamic_cast<TServerWeapon*>(client.localPlayer->findWeapon(header.name));
}

bool isWeaponHeader(const TString& kind) {
    return kind == weaponKind();
}

}  // namespace

void onWeaponAdd(TClient& client, const TString& data) {
    if (!codeAllowed(client) || data.isEmpty()) return;
    const int nameLength = static_cast<unsigned char>(data.charAt(0)) - shortStringBias;
    if (nameLength <= 0 || nameLength + 1 > data.length()) return;
    if (TPlayer* player = client.localPlayer) {
        player->addWeapon(data.subString(1, 1 + nameLength), data.subString(1 + nameLength));
    }
}

void onWeaponRemove(TClient& client, const TString& data) {
    if (TPlayer* player = client.localPlayer; player && !data.isEmpty()) player->deleteWeapon(data);
}

void onScriptCode(TClient& client, const TString& data) {
    ScriptCodeHeader header;
    if (!readScriptCodePacket(data, header) || !isWeaponHeader(header.kind)) {
        client.onScriptCode(data);
        return;
    }
    if (!codeAllowed(client)) return;
    if (TServerWeapon* weapon = carriedWeapon(client, header)) {
        weapon->receiveCode(header.code, kEncodedFileModeDes, header.key);
    }
}

void onScriptCodeCurrent(TClient& client, const TString& data) {
    ScriptCodeHeader header;
    if (!readScriptCodeCurrentPacket(data, header) || !isWeaponHeader(header.kind)) {
        client.onScriptCodeCurrent(data);
        return;
    }
    if (!codeAllowed(client)) return;
    if (TServerWeapon* weapon = carriedWeapon(client, header)) {
        weapon->loadCachedCode(kEncodedFileModeDes, header.key, header.checksum);
    }
}

void installPlayerWeaponPackets() {
    setPacketHandler(33, onWeaponAdd);
    setPacketHandler(34, onWeaponRemove);
    setPacketHandler(ServerPacket::scriptCode, onScriptCode);
    setPacketHandler(ServerPacket::scriptCodeCurrent, onScriptCodeCurrent);
}
