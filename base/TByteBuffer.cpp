/*
 * Holds a run of bytes with one cursor shared by the byte and line readers, and fills it from
 * files. The loaders clear the buffer, ask for the file's size, read up to that many bytes and
 * then set size from what arrived, so a failed load leaves the buffer empty. The readers stop at
 * the smaller of size and data's real length, because these public fields can be changed
 * separately.
 */
#include "base/TByteBuffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"

namespace {

void reportOpenForReading(const TString& path) {
    logFailure("Couldn't open " + path + " for reading!", "files");
}

// Reads count bytes from offset into dst. Returns the number of bytes read (less at the end of
// the file) or -1 on an error.
long long readAt(int fd, char* dst, int count, long long offset) {
    long long done = 0;
    // pread may deliver fewer bytes than asked, so the loop resumes where it stopped; a call
    // interrupted by a signal is repeated.
    while (done < count) {
        ssize_t got =
            ::pread(fd, dst + done, static_cast<size_t>(count - done), static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

void TByteBuffer::clear() {
    data.clear();
    position = 0;
    size = 0;
}

void TByteBuffer::setSize(int n) {
    if (n < 0) n = 0;
    data.setLength(n, true);
    position = 0;
    // Taken from data, not from n, so size matches the length data really has.
    size = data.length();
}

void TByteBuffer::copyTo(TByteBuffer& target) const {
    target.data = data;
    target.size = size;
    target.position = 0;
}

int TByteBuffer::read(void* dst, int length) {
    if (length < 0 || data.isEmpty()) return 0;
    int end = size < data.length() ? size : data.length();
    if (position < 0) position = 0;
    if (position > size) position = size;
    int n = end - position;
    if (n > length) n = length;
    // The count is negative when size exceeds data's length and the cursor lies beyond the real
    // bytes; that counts as the end.
    if (n <= 0) return 0;
    std::memcpy(dst, data.text() + position, static_cast<size_t>(n));
    position += n;
    return n;
}

TString TByteBuffer::readLine() {
    int end = size < data.length() ? size : data.length();
    if (position < 0) position = 0;
    if (size <= 0 || position >= end) return TString();
    const char* bytes = data.text();
    const char* lineFeed =
        static_cast<const char*>(std::memchr(bytes + position, '\n', static_cast<size_t>(end - position)));
    int lineEnd = lineFeed ? static_cast<int>(lineFeed - bytes) : end;
    int start = position;
    // The cursor passes the line feed before the carriage return is trimmed, so both are consumed:
    // "ab\r\ncd" gives "ab" with position 4, then "cd" with position 6.
    position = lineFeed ? lineEnd + 1 : end;
    if (lineEnd > start && bytes[lineEnd - 1] == '\r') --lineEnd;
    return data.subString(start, lineEnd);
}

TStringList* TByteBuffer::readAllLines() {
    auto* lines = new TStringList();
    for (;;) {
        // An empty line and the end both read as empty text. The line counts when the cursor moved
        // and bytes remain: "a\n\nb\n" gives "a", "" and "b".
        int before = position;
        TString line = readLine();
        if (!line.isEmpty()) {
            lines->add(line);
        } else if (position < size && position != before) {
            lines->add(line);
        } else {
            break;
        }
    }
    return lines;
}

bool TByteBuffer::loadFromFile(const TString& path) {
    clear();
    int fileSize = getFileSize(path);
    if (fileSize <= 0) return true;
    int fd = ::open(path.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reportOpenForReading(path);
        return false;
    }
    data.setLength(fileSize);
    // Nothing is read unless data has the full length; otherwise this takes the same path as a
    // read error.
    long long got = data.length() == fileSize ? readAt(fd, data.mutableBytes(), fileSize, 0) : -1;
    ::close(fd);
    if (got < 0) {
        data.clear();
        reportOpenForReading(path);
        return false;
    }
    // The file may have shrunk since its size was taken.
    if (got < fileSize) data.setLength(static_cast<int>(got));
    size = data.length();
    return true;
}

bool TByteBuffer::loadFromFilePart(const TString& path, int offset, int length) {
    clear();
    if (offset < 0 || length < 0) return true;
    int fileSize = getFileSize(path);
    if (fileSize <= 0 || offset >= fileSize) return true;
    // Compared by subtraction because offset + length could overflow. With 100 bytes, offset 90
    // and length 20, the length becomes 10.
    if (length > fileSize - offset) length = fileSize - offset;
    if (length == 0) return true;
    int fd = ::open(path.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reportOpenForReading(path);
        return false;
    }
    data.setLength(length);
    long long got = data.length() == length ? readAt(fd, data.mutableBytes(), length, offset) : -1;
    ::close(fd);
    if (got < 0) {
        data.clear();
        reportOpenForReading(path);
        return false;
    }
    if (got < length) data.setLength(static_cast<int>(got));
    size = data.length();
    return true;
}

bool TByteBuffer::saveToFile(const TString& path, int mode) const {
    // Writes all of data; neither the cursor nor size limits it.
    return saveBytesToFile(path, data.text(), data.length(), mode);
}
