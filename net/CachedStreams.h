// The download list: every file the game server sends passes through a TCachedStream, a named
// record of the bytes received so far, where they go and the time the server gave. The records
// live in one process-wide list keyed by the lower-case file name. A chunked file grows its
// record chunk by chunk; a complete file is written from it and the record stays: manifests
// (".kupd") and maps (".kmap") keep their bytes for their readers, other files an empty buffer,
// a file the server reported missing an empty record. Game thread only; the list has no lock.
#pragma once

#include <cstdint>

#include "base/TByteBuffer.h"
#include "base/THashListObject.h"

class THashList;

class TCachedStream : public THashListObject {
public:
    // Name: the lower-case file name of path; path as given. Not added to the list.
    explicit TCachedStream(const TString& path);
    ~TCachedStream() override;

    // The list hashes by name: take the record out before and add it again after.
    void setPath(const TString& newPath);
    // Bytes gone, position and size 0.
    void resetBuffer();
    // Appends bytes; the buffer's position and size both become the new length. Growth is
    // amortised, so a file of many chunks is not copied once per chunk.
    void append(const char* bytes, int count);

    TByteBuffer buffer;
    // The destination, or a bare name until the file is placed.
    TString path;
    // Seconds since 1970; 0 when not known.
    int32_t modTime = 0;
    // The destination was chosen by the user (the file selector's download).
    bool explicitTarget = false;
};

// The records by lower-case file name; never deleted.
THashList& downloadList();
// The record of the file name of name (folders and case ignored); null when none.
TCachedStream* findCachedStream(const TString& name);
// Takes the record of that name out of the list and deletes it; nothing when there is none.
void deleteCachedStream(const TString& name);
// Every record whose path is a manifest (".kupd") goes, so that the next server's manifests are
// not confused with the old ones.
void removeUpdatePackageStreams();
