// TByteBuffer: the bytes of a whole file (or of any byte run) in a TString, with a read cursor.
// The common way to load a file, read it by bytes or lines, and write bytes back.
// No locking: a buffer belongs to one thread at a time.
#pragma once

#include "base/TString.h"

class TStringList;

class TByteBuffer {
public:
    TByteBuffer() = default;

    // Empties data; position and size 0.
    void clear();
    // data becomes n bytes (n < 0 counts as 0): existing bytes stay, added bytes are zero.
    // Position 0, size n.
    void setSize(int n);
    // target shares this buffer's data; target position 0.
    void copyTo(TByteBuffer& target) const;

    // Copies up to length bytes from the cursor into dst and advances; returns the count
    // (0 at the end, for a negative length or an empty buffer).
    int read(void* dst, int length);
    // The bytes from the cursor to the next line feed (or the end), without the line feed and
    // without one carriage return before it; empty at the end.
    TString readLine();
    // New list of every line (readLine); a trailing empty line is never added. The caller
    // deletes the list.
    TStringList* readAllLines();

    // Replaces the contents with the whole file (empty for a missing file or folder; an
    // existing file that cannot be read logs "Couldn't open <path> for reading!"). Returns
    // false only when an existing non-empty file could not be read.
    bool loadFromFile(const TString& path);
    // Replaces the contents with length bytes of the file from offset (cut at the end of the
    // file). Returns false only when an existing file could not be read.
    bool loadFromFilePart(const TString& path, int offset, int length);
    // Writes data to the file: mode 0 replace, 1 append, other overwrite in place; see
    // saveBytesToFile (base/FileSystem.h). Returns false when the file was not written.
    bool saveToFile(const TString& path, int mode) const;

    int position = 0;  // read cursor, a byte index into data
    int size = 0;      // count of valid bytes, equal to data.length() after every fill
    TString data;
};
