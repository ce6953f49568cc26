// The contact reader: the desktop's contact picker is a ".vcf" file dropped on the window, and
// this turns its first card into the entries the engine announces with "onSelectedContact".
//
// Entries are name=value items in this order, each only when the card has it and its text can be
// written in Latin-1: "firstname", "middlename" and "lastname" (the given, additional and family
// parts of N; without a name there, the words of FN: the first, the middle ones, the last),
// "nick" (the first NICKNAME) and "email" (the first EMAIL).
//
// The file is outside input: it is read only when it is a regular file of at most 1 MiB; folded
// lines, quoted-printable values, the charset parameter and backslash escapes are understood;
// a line that cannot be read (no ':', a broken escape, bytes that are not UTF-8 in a UTF-8
// value, control characters) is skipped. Uses only strings and lists: safe on the UI thread.
#pragma once

#include <cstdint>
#include <string>

#include "base/TString.h"

class TStringList;

// The largest ".vcf" file taken.
inline constexpr int kMaxVCardBytes = 1 << 20;

// Reads the first card of the text (from "BEGIN:VCARD" to "END:VCARD" or the end) into entries,
// appending; false when the text holds no card.
bool readVCardContact(const TString& text, TStringList& entries);

// The same for a file. A file refused (missing, not a regular file, unreadable, larger than
// kMaxVCardBytes, or without a card) gives false after one log line (category "files").
bool readVCardFile(const TString& path, TStringList& entries);

// The bytes of a file dropped on the window when it is a regular file of at most `limit` bytes;
// false after one "files" log line naming `what`. Never blocks on a named pipe.
bool readDroppedFile(const TString& path, int64_t limit, const char* what, std::string& bytes);
