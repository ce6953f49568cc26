// Encoded script files: compiled script code kept on the device (class files received from the
// server, offline copies of scripts, weapon code).
//
//   offset 0   8 bytes   the magic "KLESCR01"
//   offset 8   n bytes   the code: every whole 8-byte block DES-ECB encrypted with the caller's
//                        key, the last n % 8 bytes stored as they are
//
// There is no length, padding or stored checksum; the body runs to the end of the file. Its
// integrity value is the CRC-32 of the body as stored (encrypted), which callers that know it
// pass in. Mode 1 (DES with the caller's key) is the only mode; any other mode writes nothing
// and reads nothing. Keys are 8 bytes. Game thread only (files are found through the index).
#pragma once

#include <cstdint>

#include "base/TString.h"

// The one defined encoding mode.
constexpr int kEncodedFileModeDes = 1;

// Writes code as an encoded script file at path (folders created, an older file replaced).
// False for another mode, a null key, or a failed write (which the writer logs).
bool saveEncodedScriptFile(const TString& path, const TString& code, int mode, const uint8_t* key);

// The decoded code of an encoded script file, or "" for another mode, a null key, a file that is
// not available (found through the file-name index; a ".code" path the index lacks is read
// straight from the disk), a file of 7 bytes or less, a file without the magic, or a CRC
// mismatch (a file holding only the magic is empty code). crcOk becomes true only when
// expectedCrc is not 0 and matches.
TString loadEncodedScriptFile(const TString& path, int mode, const uint8_t* key, uint32_t expectedCrc,
                              bool& crcOk);

// CRC-32 of the stored body of an encoded script file (found as by loadEncodedScriptFile); 0 when
// it is not available, too short or has no magic.
uint32_t getEncodedFileCrc(const TString& path);

// A copy of text with every whole 8-byte block decrypted (no magic expected); "" for another
// mode or a null key.
TString decodeEncodedText(const TString& text, int mode, const uint8_t* key);
