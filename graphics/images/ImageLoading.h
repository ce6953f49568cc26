// Image loading: an image name to a TBitmap. The texture code calls it the first time an image is
// drawn. The file is found in the file index (missing files and possibly newer versions are asked
// of the server through base/hooks.h), read into memory once, and handed to the reader its
// type calls for: the name's image extension, or, for a name without one, the first bytes.
//
// Readers stay silent; a present, readable file that no reader decodes gives one log line
// "Couldn't decode image <name>" (category "files"). A missing file is only requested. Game
// thread only.
#pragma once

#include "base/TString.h"

class Stream;
class TBitmap;
class TResourceObject;

// findImageEntry, then loadBitmap. The caller owns the bitmap; null on any failure.
TBitmap* loadBitmapFile(const TString& name);
// The index entry of an image name (a name without extension tries every image extension in the
// index's order). A missing file is requested from the server and gives null; an encoded file
// whose key has not arrived gives null; a found file is checked for a newer version.
TResourceObject* findImageEntry(const TString& name);
// Decodes an entry's whole contents; null when the entry is null or unreadable, or the decode
// fails.
TBitmap* loadBitmap(TResourceObject* entry);
// ".png", ".mng", ".gif" or ".jpg" (JFIF only) from the first 13 bytes; "" for anything else or a
// null stream. The stream is put back at position 0.
TString detectImageType(Stream* stream);
// Steps shared by loadBitmap and tools: a bitmap named `name` from the stream, typed by the
// name's image extension or else by content. Null, after the log line, when no reader decodes it.
TBitmap* decodeImage(const TString& name, Stream* stream);
