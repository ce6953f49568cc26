#include "session/GuestLogin.h"

#include <cstring>

#include "base/DesCipher.h"
#include "client/settings/LoginInfo.h"
#include "client/settings/PreferenceVariables.h"
#include "client/settings/hooks.h"
#include "player/TPlayer.h"
#include "session/Session.h"

namespace {

constexpr uint8_t builtInKey[guestLoginKeyLength] = {'R', 'w', '4', 'k', 'P', 'z', '7', 'm'};
// The guest password zero-padded to 8 bytes, DES-encrypted under builtInKey.
constexpr uint8_t builtInBlock[guestPasswordBlockLength] = {0xC3, 0x0C, 0xA7, 0xD8, 0xC7, 0xF5, 0x12, 0xBA};

struct GuestSettings {
    GuestSettings() {
        std::memcpy(key, builtInKey, guestLoginKeyLength);
        std::memcpy(block, builtInBlock, guestPasswordBlockLength);
    }
    uint8_t key[guestLoginKeyLength];
    uint8_t block[guestPasswordBlockLength];
    TString account;
};

GuestSettings& guestSettings() {
    static auto* const state = new GuestSettings;
    return *state;
}

// Decrypts the block into the login record as the password. The plain bytes live only in this
// frame's buffers and are wiped before it returns; the record holds its scrambled form.
void setGuestPassword() {
    uint8_t plain[guestPasswordBlockLength + 1] = {};
    std::memcpy(plain, guestSettings().block, guestPasswordBlockLength);
    desDecryptBlock(guestSettings().key, plain);
    TString password(
        reinterpret_cast<const char*>(plain),
        static_cast<int>(strnlen(reinterpret_cast<const char*>(plain), guestPasswordBlockLength)));
    explicit_bzero(plain, sizeof plain);
    setLoginPassword(password);
    // The record copied what it keeps, so this buffer is ours alone.
    if (!password.isEmpty()) explicit_bzero(password.mutableBytes(), static_cast<size_t>(password.length()));
}

}  // namespace

const uint8_t* guestLoginKey() {
    return guestSettings().key;
}

const uint8_t* defaultGuestLoginKey() {
    return builtInKey;
}

void setGuestLoginKey(const uint8_t* key) {
    std::memcpy(guestSettings().key, key ? key : builtInKey, guestLoginKeyLength);
}

const uint8_t* guestPasswordBlock() {
    return guestSettings().block;
}

const uint8_t* defaultGuestPasswordBlock() {
    return builtInBlock;
}

void setGuestPasswordBlock(const uint8_t* block) {
    std::memcpy(guestSettings().block, block ? block : builtInBlock, guestPasswordBlockLength);
}

const TString& defaultLoginAccount() {
    return guestSettings().account;
}

void setDefaultLoginAccount(const TString& account) {
    guestSettings().account = account;
}

void chooseLoginServerAccount() {
    const TString cookie = runsAsPlugin() ? pluginCookie() : TString();
    if (!cookie.isEmpty()) {
        // The account is set first: the record stores no password under "cookie".
        setLoginAccountName("cookie");
        setLoginPassword(cookie);
    } else {
        const TString& account = defaultLoginAccount();
        setLoginAccountName(account.isEmpty() ? TString("guest") : account);
        setGuestPassword();
    }
    if (TPlayer* player = asLocalPlayer(localPlayer())) player->account = loginAccountName();
}
