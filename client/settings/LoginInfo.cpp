#include "client/settings/LoginInfo.h"

#include <memory>

#include "base/Log.h"
#include "base/Registry.h"
#include "base/ScrambledName.h"
#include "base/StoredString.h"
#include "base/SystemIdentifiers.h"
#include "base/TStringList.h"
#include "client/settings/ClientOptions.h"
#include "client/settings/hooks.h"
#include "script/hooks.h"

namespace {

constexpr int maxRecentAccounts = 5;

// The three texts, each held scrambled.
struct LoginRecord {
    TString nickname;
    TString accountName;
    TString password;
};

std::unique_ptr<LoginRecord>& recordHolder() {
    static auto* const holder = new std::unique_ptr<LoginRecord>;
    return *holder;
}

LoginRecord& record() {
    std::unique_ptr<LoginRecord>& holder = recordHolder();
    if (!holder) holder = std::make_unique<LoginRecord>();
    return *holder;
}

TStringList& recentList() {
    static auto* const list = new TStringList;
    return *list;
}

TString& keySetting() {
    static TString& key = *new TString;
    return key;
}

TString passKey(const TString& account) {
    return account + ":pass";
}

// The recent accounts as stored: the escaped join, whose backslash escapes the reader undoes. A
// name holding a comma cannot be told apart from two names, so it is never put in the list.
TString joinAccounts() {
    return recentList().joinEscaped();
}

void splitAccounts(const TString& text) {
    TStringList& list = recentList();
    list.clear();
    const char* p = text.text();
    const int n = text.length();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && p[i] != ',') continue;
        const TString piece = TString(p + start, i - start).trim();
        start = i + 1;
        if (i == n && piece.isEmpty()) break;  // a final empty piece is dropped
        list.add(piece.unescapeQuotes());
    }
}

void storePassword(const TString& account, const TString& password) {
    // One stored form (one random filler) under both keys.
    const TString stored = scramblePassword(password);
    setRegistryValue("password", stored);
    if (!account.isEmpty()) setRegistryValue(passKey(account), stored);
}

void removeStoredPassword(const TString& account) {
    setRegistryValue("password", TString());
    if (!account.isEmpty()) setRegistryValue(passKey(account), TString());
}

}  // namespace

TString loginNickname() {
    const std::unique_ptr<LoginRecord>& holder = recordHolder();
    return holder ? unscrambleName(holder->nickname) : TString();
}

TString loginAccountName() {
    const std::unique_ptr<LoginRecord>& holder = recordHolder();
    return holder ? unscrambleName(holder->accountName) : TString();
}

TString loginPassword() {
    const std::unique_ptr<LoginRecord>& holder = recordHolder();
    return holder ? unscrambleName(holder->password) : TString();
}

void loadLoginInfo() {
    LoginRecord& r = record();
    TString nickname = getRegistryValue("nickname");
    if (nickname.isEmpty()) nickname = "iPhone player";
    r.nickname = scrambleName(nickname);

    splitAccounts(getRegistryValue("accountname"));
    const TString account = recentList().get(0);
    r.accountName = scrambleName(account);

    // The account's own password: "password" holds the last one saved for any account, so it is
    // read only when there is no account name. Nothing stored reads as no password; a damaged
    // entry reads "###".
    const TString stored = getRegistryValue(account.isEmpty() ? TString("password") : passKey(account));
    r.password = scrambleName(stored.isEmpty() ? TString() : unscramblePassword(stored));
}

void setLoginNickname(const TString& nickname) {
    record().nickname = scrambleName(nickname);
    setRegistryValue("nickname", nickname);
}

void setLoginAccountName(const TString& account) {
    record().accountName = scrambleName(account);
}

void selectLoginAccount(const TString& account) {
    setLoginAccountName(account);
    if (scriptLocalPlayers().localPlayer()) settingsLocalPlayer().setAccountName(account);
    if (isGuestOrCookieName(account)) return;
    bool hasComma = false;
    for (int i = 0; i < account.length(); ++i) hasComma = hasComma || account.text()[i] == ',';
    if (hasComma) return;

    TStringList& list = recentList();
    list.removeAll(account);
    list.insert(0, account);
    while (list.count() > maxRecentAccounts) list.remove(list.count() - 1);
    setRegistryValue("accountname", joinAccounts());
}

void setLoginPassword(const TString& password) {
    record().password = scrambleName(password);
    if (clientOptions().dontSavePasswords) return;
    const TString account = loginAccountName();
    if (isGuestOrCookieName(account)) return;
    if (password.length() > maxStoredPasswordLength) {
        // It would read back cut short, a wrong password next run; an older stored one must not
        // be sent instead either.
        removeStoredPassword(account);
        logMessage("Passwords longer than 23 characters are kept for this session only", 0.5, 0, 0, "login");
        return;
    }
    storePassword(account, password);
}

void renewLoginInfoBuffers() {
    std::unique_ptr<LoginRecord>& holder = recordHolder();
    if (!holder) return;
    for (TString* field : {&holder->nickname, &holder->accountName, &holder->password}) {
        // The copy is made while the old buffer still exists, so it cannot reuse its place.
        TString fresh(field->text(), field->length());
        *field = fresh;
    }
}

TString loginInfoHeldText(int field) {
    const std::unique_ptr<LoginRecord>& holder = recordHolder();
    if (!holder) return TString();
    switch (field) {
        case 0:
            return holder->nickname;
        case 1:
            return holder->accountName;
        case 2:
            return holder->password;
        default:
            return TString();
    }
}

const TStringList& recentAccountNames() {
    return recentList();
}

void resetLoginInfo() {
    recordHolder().reset();
    recentList().clear();
}

bool isGuestOrCookieName(const TString& account) {
    const TString lower = account.toLower();
    return lower == "guest" || lower.startsWith("guest_") || lower == "cookie";
}

TString scramblePassword(const TString& password) {
    return TString("1") + scrambleStoredString(password, passwordStoreKey());
}

TString unscramblePassword(const TString& stored) {
    TString rest = stored;
    rest.removeFirst(1);
    return unscrambleStoredString(rest, passwordStoreKey());
}

const TString& passwordStoreKey() {
    TString& key = keySetting();
    if (key.isEmpty()) {
        // Two fixed bytes, then six from this installation's device digest.
        key = "\x4B\x70";
        key += getDeviceIdDigest().subString(0, 6);
    }
    return key;
}

void setPasswordStoreKey(const TString& key) {
    keySetting() = key.subString(0, 8);
}
