// The printable scrambled form of a short stored string (the saved password): 48 characters,
// each from space (0x20) to '/' (0x2F), holding a DES-encrypted 24-byte block of the length,
// the text (at most 23 bytes) and random filler.
//
// The key is the first 8 bytes of `key` (a shorter key is padded with zero bytes). The caller
// owns the key; nothing here stores it or writes it anywhere.
#pragma once

#include "base/TString.h"

// The scrambled form of the first 23 bytes of text. Draws its filler from randomInt, so two
// scrambles of one text differ; game thread only.
TString scrambleStoredString(const TString& text, const TString& key);
// The text back: "###" for a text shorter than 48 characters (the login code relies on that
// marker), "" when the decrypted length is above 23; characters after the 48th are ignored.
TString unscrambleStoredString(const TString& text, const TString& key);
