// The login data: who logs in. The record of this run holds the nickname, the account name and
// its password, each only in the scrambled in-memory form of base/ScrambledName.h and moved to
// fresh memory every frame; ".registry" in the user folder keeps, across runs, the nickname, the
// last five account names and the passwords of named accounts.
//
// A stored password is "1" followed by the 48-character form of base/StoredString.h under the
// password store key. That form is obfuscation, not protection: the key is derived from this
// installation's device identifier, and anyone who can read the user folder and this code can
// read the passwords back. What protects them is the file's mode 0600.
//
// Guest and cookie logins ("guest", "guest_…", "cookie" in any letter case) are never
// remembered, and the option dontSavePasswords keeps every password in memory only. Passwords,
// their stored forms and the key are never logged. Game thread only.
#pragma once

#include "base/TString.h"

class TStringList;

// The plain texts of the record; empty while no record exists.
TString loginNickname();
TString loginAccountName();
TString loginPassword();

// Fills the record from ".registry": the nickname ("iPhone player" when none is stored), the
// recent accounts, the first of them as the account, and that account's own stored password
// (empty when nothing is stored for it; "###" when what is stored is damaged).
void loadLoginInfo();
// Sets the nickname and stores it.
void setLoginNickname(const TString& nickname);
// Sets the account name in the record only.
void setLoginAccountName(const TString& account);
// Sets the account name, gives it to the local player and, unless it is a guest or cookie name,
// puts it at the front of the recent accounts (at most five) and stores the list.
void selectLoginAccount(const TString& account);
// Sets the password and stores it under the account unless that is forbidden (guest or cookie
// account, dontSavePasswords). A password over 23 bytes is kept for the run but not stored: it
// could not be read back whole, and the account's stored entries are removed.
void setLoginPassword(const TString& password);
// Moves each text of the record to a freshly allocated buffer with the same value.
void renewLoginInfoBuffers();
// The account names last selected, most recent first.
const TStringList& recentAccountNames();
// The held (scrambled) form of field 0 nickname, 1 account name, 2 password; empty without a
// record. For tests of the in-memory form.
TString loginInfoHeldText(int field);
// Forgets the record and the recent accounts (tests: a new run).
void resetLoginInfo();

// True for "guest", names beginning with "guest_", and "cookie", in any letter case.
bool isGuestOrCookieName(const TString& account);

// Stored form to and from the plain text.
TString scramblePassword(const TString& password);
TString unscramblePassword(const TString& stored);

// The longest password the stored form holds whole.
constexpr int maxStoredPasswordLength = 23;

// The 8-byte key of the password store: a setting whose default is two fixed bytes followed by
// the first six characters of the device identifier's digest (getDeviceIdDigest), the same on
// every run of one installation. Built on first use.
const TString& passwordStoreKey();
// Replaces the key (its first 8 bytes; a shorter key is padded with zero bytes). An empty key
// puts back the default, built again on next use.
void setPasswordStoreKey(const TString& key);
