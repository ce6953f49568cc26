// Who logs in to the login server. The login server is always entered as a guest (or, inside a
// web page's plug-in, with that page's cookie); a named account logs in later, on the game server
// the user picks. So before each connect to a login host the login record's account and password
// are replaced for this run: the account's own stored password in ".registry" stays as it is, and
// the guest name keeps it out of the recent accounts.
//
// The guest password ships in the program as one 8-byte block encrypted with DES under an
// 8-character key. Both are settings, so a build for other login servers can give its own pair.
// This hides the password from a look at the program's strings and from nobody else: the key sits
// beside the block. The decrypted bytes are a zero-terminated text of at most 8 bytes.
//
// Nothing here logs the key, the block or the password; the decrypted bytes are wiped as soon as
// the login record has taken its scrambled copy. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

// The length of the key and of the block, in bytes.
constexpr int guestLoginKeyLength = 8;
constexpr int guestPasswordBlockLength = 8;

// The key the guest password block is decrypted with: the default until setGuestLoginKey.
const uint8_t* guestLoginKey();
// The built-in key, "Rw4kPz7m".
const uint8_t* defaultGuestLoginKey();
// Replaces the key with guestLoginKeyLength bytes; null puts back the default.
void setGuestLoginKey(const uint8_t* key);

// The encrypted guest password: the default until setGuestPasswordBlock.
const uint8_t* guestPasswordBlock();
// The built-in block, the guest password of this program encrypted under the built-in key.
const uint8_t* defaultGuestPasswordBlock();
// Replaces the block with guestPasswordBlockLength bytes; null puts back the default.
void setGuestPasswordBlock(const uint8_t* block);

// The account a guest logs in with when not empty, else "guest". Empty on this platform. A name
// that isGuestOrCookieName (client/settings/LoginInfo.h) does not accept is treated as a named
// account by the login record, which stores the guest password under it.
const TString& defaultLoginAccount();
// Replaces the account; empty puts back the default (empty).
void setDefaultLoginAccount(const TString& account);

// The login record's account and password for the login server: "cookie" and the plug-in's
// cookie when running as a plug-in with a cookie, else the default account (or "guest") and the
// decrypted guest password. The local player, when there is one, takes the account name.
void chooseLoginServerAccount();
