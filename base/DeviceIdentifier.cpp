#include "base/DeviceIdentifier.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/FileWriteCalls.h"
#include "base/Log.h"
#include "base/Md5.h"

const char* const deviceIdFileName = "deviceid.dat";

namespace {

// Mixed into the machine id so that our identifier cannot be matched with another program's
// digest of the same file. Changing it changes every device's identifier.
constexpr char kApplicationKey[] = "kelno client device identifier 1\n";

// Identifier files are a few dozen bytes; anything longer is not one.
constexpr int kMaxIdentifierFile = 128;

// The first bytes of a small file; empty when it is missing or unreadable. Silent: a missing
// file is the normal case on first use.
TString readSmallFile(const TString& path) {
    if (path.isEmpty()) return TString();
    const int fd = open(path.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TString();
    char bytes[kMaxIdentifierFile];
    int count = 0;
    while (count < kMaxIdentifierFile) {
        const ssize_t n = read(fd, bytes + count, static_cast<size_t>(kMaxIdentifierFile - count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        count += static_cast<int>(n);
    }
    close(fd);
    return TString(bytes, count);
}

// 32 hexadecimal digits, lower-cased; empty when the text, without the blanks and line ends
// around it, is not exactly that.
TString asIdentifier(const TString& text) {
    int start = 0;
    int end = text.length();
    while (start < end && static_cast<unsigned char>(text.charAt(start)) <= ' ') ++start;
    while (end > start && static_cast<unsigned char>(text.charAt(end - 1)) <= ' ') --end;
    const TString trimmed = text.subString(start, end);
    if (trimmed.length() != 32) return TString();
    for (int i = 0; i < 32; ++i) {
        const char c = trimmed.charAt(i);
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return TString();
    }
    return trimmed.toLower();
}

// 128 random bits as 32 hexadecimal digits.
TString randomIdentifier() {
    uint8_t bytes[16];
    if (systemRandomBytes(bytes, sizeof bytes)) return lowerHexOf(bytes, sizeof bytes);
    // Without the kernel's generator: a digest of what differs between runs and calls.
    static std::atomic<uint64_t> counter{0};
    struct {
        double time;
        int64_t pid;
        uint64_t count;
        const void* address;
    } seed = {getAbsoluteTime(), static_cast<int64_t>(getpid()), counter++, &seed};
    return md5Hex(&seed, sizeof seed);
}

bool writeAll(int fd, const TString& text) {
    const char* bytes = text.text();
    size_t left = static_cast<size_t>(text.length());
    while (left > 0) {
        const ssize_t n = fileWriteCalls().write(fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The identifier kept in the user folder, made on first use. Two processes starting together
// agree: the first file to be linked into place wins and the other process reads it. The file is
// flushed to the disk before it gets its name, and the folder after, so that a power cut never
// leaves an empty or torn file that the next start would replace with another identifier.
TString keptRandomIdentifier(const TString& userFolder) {
    if (userFolder.isEmpty()) return randomIdentifier();
    const TString path = userFolder + deviceIdFileName;
    TString id = asIdentifier(readSmallFile(path));
    if (!id.isEmpty()) return id;

    id = randomIdentifier();
    createFoldersForFile(path);
    TString temporary = path + ".new";
    temporary += static_cast<int>(getpid());
    unlink(temporary.text());
    const int fd =
        fileWriteCalls().open(temporary.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        logFailure("Couldn't open " + temporary + " for writing!", "files");
        return id;
    }
    const bool written = writeAll(fd, id) && flushFileToDisk(fd);
    if (fileWriteCalls().close(fd) != 0 || !written) {
        unlink(temporary.text());
        logFailure("Couldn't write " + temporary + "!", "files");
        return id;
    }
    if (link(temporary.text(), path.text()) == 0) {
        unlink(temporary.text());
        flushFolderOf(path, false);
        return id;
    }
    // Another process was first, or an unusable file is in the way.
    const TString other = asIdentifier(readSmallFile(path));
    if (!other.isEmpty()) {
        unlink(temporary.text());
        return other;
    }
    if (fileWriteCalls().rename(temporary.text(), path.text()) != 0) {
        unlink(temporary.text());
        logFailure("Couldn't write " + path + "!", "files");
        return id;
    }
    flushFolderOf(path, false);
    return id;
}

}  // namespace

TString defaultDeviceIdentifier(const TString& machineIdPath, const TString& userFolder) {
    const TString machineId = asIdentifier(readSmallFile(machineIdPath));
    if (!machineId.isEmpty()) return md5Hex(kApplicationKey + machineId);
    return keptRandomIdentifier(userFolder);
}

bool systemRandomBytes(uint8_t* bytes, size_t count) {
    size_t got = 0;
    while (got < count) {
        const ssize_t n = getrandom(bytes + got, count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

TString lowerHexOf(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    TString out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
