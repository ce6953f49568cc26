#include "base/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/FileWriteCalls.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"
#include "base/hooks.h"

namespace {

constexpr char kFileNameCharacters[] = "_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

struct FileNameCharTable {
    bool keep[256] = {};
    constexpr FileNameCharTable() {
        for (const char* c = kFileNameCharacters; *c; ++c) keep[static_cast<unsigned char>(*c)] = true;
    }
};
constexpr FileNameCharTable kFileNameTable;

bool isFileNameChar(char c) {
    return kFileNameTable.keep[static_cast<unsigned char>(c)];
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// A path the file system can be asked about: not empty and free of zero bytes (which would
// silently cut the path short at the system call).
bool usablePath(const TString& path) {
    int len = path.length();
    return len > 0 && std::memchr(path.text(), 0, static_cast<size_t>(len)) == nullptr;
}

// 0-based index of the last separator, -1 when none.
int lastSeparator(const TString& path) {
    const char* text = path.text();
    for (int i = path.length() - 1; i >= 0; --i) {
        if (isSeparator(text[i])) return i;
    }
    return -1;
}

// Bytes start..end-1 of text, ASCII lower-cased, in one allocation.
TString lowerRange(const TString& text, int start, int end) {
    if (end <= start) return TString();
    const char* src = text.text();
    bool changes = false;
    for (int i = start; i < end && !changes; ++i) changes = src[i] >= 'A' && src[i] <= 'Z';
    if (!changes) return text.subString(start, end);
    TString result(src + start, end - start);
    char* bytes = result.mutableBytes();
    if (!bytes) return TString();
    for (int i = 0; i < end - start; ++i) bytes[i] = asciiLower(bytes[i]);
    return result;
}

bool isUrl(const TString& path) {
    return path.indexOf(urlMark()) >= 0 || path.indexOf(escapedUrlMark()) >= 0;
}

bool statRegular(const TString& path, struct stat& st) {
    return usablePath(path) && ::stat(path.text(), &st) == 0 && S_ISREG(st.st_mode);
}

// --- writing ---------------------------------------------------------------------------------

bool silentFailures(const TString& path) {
    return getFileExtension(path) == ".log";
}

void reportOpenForWriting(const TString& path, bool silent) {
    if (!silent) logFailure("Couldn't open " + path + " for writing!", "files");
}

void reportWriteError(const TString& path, bool silent) {
    if (!silent) logFailure("Couldn't write " + path + "!", "files");
}

void reportOpenForReading(const TString& path) {
    logFailure("Couldn't open " + path + " for reading!", "files");
}

bool writeAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = fileWriteCalls().write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool closeChecked(int fd) {
    // After close fails the descriptor is gone either way; the data may not have reached the
    // file, so the save counts as failed.
    return fileWriteCalls().close(fd) == 0;
}

std::atomic<unsigned> temporaryCounter{0};

// Opens a new temporary file beside target. Returns the descriptor (or -1) and its path (empty
// unless the file was created here, so that nobody else's file is ever removed). Its name
// carries the target's name unless that would pass the system's limit for one name.
int openTemporaryBeside(const TString& target, TString& temporaryPath, mode_t permissions) {
    int nameStart = lastSeparator(target) + 1;
    TString stem = target.length() - nameStart <= 200 ? target : target.subString(0, nameStart);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporaryPath = stem;
        temporaryPath += ".~tmp";
        temporaryPath += static_cast<unsigned int>(::getpid());
        temporaryPath += '-';
        temporaryPath += temporaryCounter.fetch_add(1, std::memory_order_relaxed);
        int fd =
            fileWriteCalls().open(temporaryPath.text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    temporaryPath.clear();
    return -1;
}

// How the finished bytes reach the target.
enum class Placement {
    // Written into the target itself (appending, or truncating it first).
    inPlace,
    // Written to a temporary file beside a regular (or missing) target and renamed over it, so
    // that a failure leaves the old file as it was.
    replace,
    // As replace, and flushed to the disk before and after the rename (base/FileWriteCalls.h),
    // so that a power cut leaves the old file or the new one, never a torn or empty one.
    durableReplace,
};

// Where the finished bytes go: into a temporary file that is renamed over the target, or,
// for targets that are not regular files (devices, pipes) and in-place writes, straight into
// the target.
class FileWriter {
public:
    // A private file is readable and writable by its owner only, from its first byte on.
    FileWriter(const TString& target, int openFlags, Placement placement, bool silent,
               bool privateFile = false)
        : target_(target), silent_(silent) {
        struct stat st;
        bool exists = ::stat(target.text(), &st) == 0;
        if (placement != Placement::inPlace && (!exists || S_ISREG(st.st_mode))) {
            durable_ = placement == Placement::durableReplace;
            fd_ = openTemporaryBeside(target, temporaryPath_, privateFile ? 0600 : 0666);
            // The umask may have taken bits away, never added any; an old file's mode is not kept.
            if (fd_ >= 0 && privateFile && ::fchmod(fd_, 0600) != 0) {
                fileWriteCalls().close(fd_);
                fd_ = -1;
            }
        } else {
            fd_ = fileWriteCalls().open(target.text(), openFlags | O_CLOEXEC, 0666);
        }
        if (fd_ < 0) reportOpenForWriting(target_, silent_);
    }
    ~FileWriter() {
        if (fd_ >= 0) fileWriteCalls().close(fd_);
        if (!temporaryPath_.isEmpty()) ::unlink(temporaryPath_.text());
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }

    bool write(const char* bytes, size_t count) {
        if (fd_ < 0) return false;
        if (writeAll(fd_, bytes, count)) return true;
        fail();
        return false;
    }

    // Flushes (when durable), closes the file and puts it in place; false (reported) when any
    // of that failed, with the old file untouched and the temporary file gone.
    bool finish() {
        if (fd_ < 0) return false;
        if (durable_ && !flushFileToDisk(fd_)) {
            fail();
            return false;
        }
        int fd = fd_;
        fd_ = -1;
        if (!closeChecked(fd)) {
            fail();
            return false;
        }
        if (!temporaryPath_.isEmpty()) {
            if (fileWriteCalls().rename(temporaryPath_.text(), target_.text()) != 0) {
                fail();
                return false;
            }
            temporaryPath_.clear();
            // The new file is complete and in place, and every reader sees it; only its name may
            // not have reached the disk, so a power cut could bring back the whole old file,
            // never a torn one. The save therefore counts as done: false would tell the caller
            // that the old file is still there, which is not so. The logged line says what is unsure.
            if (durable_) flushFolderOf(target_, silent_);
        }
        return true;
    }

private:
    void fail() {
        if (!failed_) reportWriteError(target_, silent_);
        failed_ = true;
    }

    TString target_;
    TString temporaryPath_;
    int fd_ = -1;
    bool silent_;
    bool durable_ = false;
    bool failed_ = false;
};

// topTarget is the folder the whole copy goes to: when it lies inside the source it is not
// copied into itself. depth stops loops through links that point back up the tree.
void copyFolderAt(const TString& target, const TString& source, const TString& topTarget, int depth) {
    if (target == source || !folderExists(source)) return;
    createFoldersForFile(target);
    TStringList* names = listFolder(source, "*", true, true);
    for (int i = 0; i < names->count(); ++i) {
        const TString& name = names->at(i);
        TString from = source + name;
        if (folderExists(from)) {
            TString fromFolder = from + "/";
            if (fromFolder != topTarget && depth < copyFolderMaxDepth) {
                copyFolderAt(target + name + "/", fromFolder, topTarget, depth + 1);
            }
        } else {
            copyFile(target + name, from);
        }
    }
    delete names;
}

}  // namespace

// --- character sets ----------------------------------------------------------------------

const TString& pathSeparators() {
    static const TString& value = *new TString("/\\");
    return value;
}

const TString& fileNameCharacters() {
    static const TString& value = *new TString(kFileNameCharacters);
    return value;
}

const TString& urlMark() {
    static const TString& value = *new TString("://");
    return value;
}

const TString& escapedUrlMark() {
    static const TString& value = *new TString("%058%047%047");
    return value;
}

// --- queries -------------------------------------------------------------------------------

bool isRegularFile(const TString& path) {
    struct stat st;
    return statRegular(path, st);
}

int getFileSize(const TString& path) {
    struct stat st;
    return statRegular(path, st) ? saturateInt64ToInt32(static_cast<int64_t>(st.st_size)) : 0;
}

int getFileModificationTime(const TString& path) {
    struct stat st;
    return statRegular(path, st) ? saturateInt64ToInt32(static_cast<int64_t>(st.st_mtime)) : 0;
}

bool getFileSizeAndTime(const TString& path, int& size, int& time) {
    struct stat st;
    if (!statRegular(path, st)) return false;
    size = saturateInt64ToInt32(static_cast<int64_t>(st.st_size));
    time = saturateInt64ToInt32(static_cast<int64_t>(st.st_mtime));
    return true;
}

void setFileModificationTime(const TString& path, int time) {
    if (!usablePath(path)) return;
    struct utimbuf times;
    times.actime = ::time(nullptr);
    times.modtime = static_cast<time_t>(time);
    ::utime(path.text(), &times);
}

bool folderExists(const TString& path) {
    if (!usablePath(path)) return false;
    int len = path.length();
    TString trimmed = isSeparator(path.text()[len - 1]) ? path.subString(0, len - 1) : path;
    struct stat st;
    return !trimmed.isEmpty() && ::stat(trimmed.text(), &st) == 0 && S_ISDIR(st.st_mode);
}

int removeFile(const TString& path) {
    if (!usablePath(path)) return -1;
    return ::unlink(path.text());
}

TString getDocumentsFolder() {
    return getUserFolder();
}

int getFileLocationFlags(const TString& folder, const TString& name) {
    return (!folder.isEmpty() && !name.isEmpty()) ? 2 : 0;
}

// --- folders and copying -------------------------------------------------------------------

void createFoldersForFile(const TString& path) {
    if (!usablePath(path)) return;
    int folderEnd = lastSeparator(path);
    if (folderEnd < 0) return;
    // Walk up from the file's folder to the first ancestor that exists, then create the missing
    // folders outermost first. Done in place over one copy of the folder part, so a path with
    // very many separators costs neither deep recursion nor a string per ancestor.
    std::string folder(path.text(), static_cast<size_t>(folderEnd) + 1);
    std::vector<int> separators;
    for (int i = 0; i <= folderEnd; ++i) {
        if (isSeparator(folder[i])) separators.push_back(i);
    }
    size_t firstMissing = separators.size() - 1;
    while (firstMissing > 0) {
        // The parent without its final separator; names longer than the system accepts cannot
        // exist.
        int parentLength = separators[firstMissing - 1];
        bool exists = false;
        if (parentLength > 0 && parentLength < PATH_MAX) {
            char saved = folder[parentLength];
            folder[parentLength] = 0;
            struct stat st;
            exists = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            folder[parentLength] = saved;
        }
        if (exists) break;
        --firstMissing;
    }
    for (size_t k = firstMissing; k < separators.size(); ++k) {
        int length = separators[k] + 1;
        if (length >= PATH_MAX) break;
        char saved = folder[length];
        folder[length] = 0;
        ::mkdir(folder.c_str(), 0775);
        folder[length] = saved;
    }
}

TStringList* listFolder(const TString& folder, const TString& pattern, bool files, bool folders) {
    auto* list = new TStringList();
    if (!usablePath(folder)) return list;
    bool matchAll = pattern.isEmpty() || pattern == "*";
    DIR* dir = ::opendir(folder.text());
    if (!dir) return list;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        TString entryName(name);
        if (!matchAll && !entryName.matchesWildcard(pattern)) continue;
        if (files && folders) {
            list->add(entryName);
            continue;
        }
        if (!files && !folders) continue;
        struct stat st;
        bool isFolder = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        if (isFolder) {
            if (folders) list->add(entryName);
        } else if (files) {
            list->add(entryName);
        } else if (getFileExtension(entryName) == ".zip") {
            list->add(entryName);
        }
    }
    ::closedir(dir);
    return list;
}

bool copyFile(const TString& target, const TString& source) {
    if (!isRegularFile(source)) return false;
    if (!usablePath(target)) {
        reportOpenForWriting(target, false);
        return false;
    }
    int in = ::open(source.text(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reportOpenForReading(source);
        return false;
    }
    bool ok = true;
    {
        // A copy is not flushed to the disk: copyFolder copies whole trees (the install), where a
        // flush per file would cost seconds, and the source still holds the bytes.
        FileWriter out(target, O_WRONLY | O_CREAT | O_TRUNC, Placement::replace, false);
        ok = out.isOpen();
        char chunk[65536];
        while (ok) {
            ssize_t got = ::read(in, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                logFailure("Couldn't read " + source + "!", "files");
                ok = false;
                break;
            }
            if (got == 0) break;
            ok = out.write(chunk, static_cast<size_t>(got));
        }
        if (ok) ok = out.finish();
    }
    ::close(in);
    return ok;
}

void copyFolder(const TString& target, const TString& source) {
    copyFolderAt(target, source, target, 0);
}

bool saveBytesToFile(const TString& path, const char* bytes, int count, int mode) {
    if (path.isEmpty()) return false;
    bool silent = silentFailures(path);
    if (!usablePath(path)) {
        reportOpenForWriting(path, silent);
        return false;
    }
    if (count < 0 || (count > 0 && !bytes)) {
        // A caller's bad count must never turn into "replace with nothing", which deletes.
        reportWriteError(path, silent);
        return false;
    }
    if (count == 0) {
        // Nothing to write: mode 0 only deletes an existing file.
        if (mode == 0 && isRegularFile(path)) return removeFile(path) == 0;
        return true;
    }
    int flags = O_WRONLY | O_CREAT | (mode == 1 ? O_APPEND : O_TRUNC);
    FileWriter out(path, flags, mode == 0 ? Placement::durableReplace : Placement::inPlace, silent);
    if (!out.isOpen()) return false;
    if (!out.write(bytes, static_cast<size_t>(count))) return false;
    return out.finish();
}

bool savePrivateFile(const TString& path, const char* bytes, int count) {
    if (path.isEmpty() || count < 0 || (count > 0 && !bytes)) return false;
    bool silent = silentFailures(path);
    if (!usablePath(path)) {
        reportOpenForWriting(path, silent);
        return false;
    }
    FileWriter out(path, O_WRONLY | O_CREAT | O_TRUNC, Placement::durableReplace, silent, true);
    if (!out.isOpen()) return false;
    if (count > 0 && !out.write(bytes, static_cast<size_t>(count))) return false;
    return out.finish();
}

// --- path-name rules -----------------------------------------------------------------------

TString getFileFolder(const TString& path) {
    int sep = lastSeparator(path);
    return sep < 0 ? TString() : path.subString(0, sep + 1);
}

TString getFileName(const TString& path) {
    return path.subString(lastSeparator(path) + 1).trim();
}

TString getFileTitle(const TString& path) {
    TString name = getFileName(path);
    int dot = name.lastIndexOf('.');  // 1-based, 0 when none
    return dot > 0 ? name.subString(0, dot - 1) : name;
}

TString getLowerFileName(const TString& path) {
    return lowerRange(path, lastSeparator(path) + 1, path.length());
}

TString getLowerFileTitle(const TString& path) {
    int start = lastSeparator(path) + 1;
    const char* text = path.text();
    int end = start;
    while (end < path.length() && text[end] != '.') ++end;
    return lowerRange(path, start, end);
}

TString getLowerFileNameOrUrl(const TString& path) {
    return isUrl(path) ? path : getLowerFileName(path);
}

TString getLowerFileTitleOrUrl(const TString& path) {
    return isUrl(path) ? path : getLowerFileTitle(path);
}

TString getLowerImageTitle(const TString& path) {
    TString name = getLowerFileName(path);
    int gif = name.indexOf(TString(".gif"));
    return gif >= 0 ? name.subString(0, gif) : name;
}

TString getFileExtension(const TString& path) {
    const char* text = path.text();
    int len = path.length();
    for (int i = len - 1; i >= 0; --i) {
        if (text[i] == '.') return lowerRange(path, i, len);
        if (text[i] == '%' && len - i - 1 >= 3 && text[i + 1] == '0' && text[i + 2] == '4' &&
            text[i + 3] == '6') {
            return "." + lowerRange(path, i + 4, len);
        }
    }
    return TString();
}

int getImageNumber(TString& name, const TString& prefix) {
    name = getLowerImageTitle(name);
    if (prefix.length() >= name.length()) return -1;
    if (!name.startsWith(prefix)) return -1;
    name = name.subString(prefix.length());
    return name.isNumber() ? name.toInt() : -1;
}

TString getWebFileName(const TString& url) {
    TString name = percentEscapeFileName(url);
    if (name.length() <= webFileNameLimit) return name;
    // The checksum keeps addresses that share a long beginning apart.
    TString shortened = name.subString(0, webFileNameKept) + "_";
    const uint32_t crc = crc32Checksum(url);
    for (int shift = 28; shift >= 0; shift -= 4) shortened += "0123456789abcdef"[(crc >> shift) & 15];
    return shortened;
}

TString percentEscapeFileName(const TString& text) {
    const char* src = text.text();
    int len = text.length();
    int escaped = 0;
    for (int i = 0; i < len; ++i) escaped += isFileNameChar(src[i]) ? 0 : 1;
    if (escaped == 0) return text;
    TString result;
    long long total = static_cast<long long>(len) + 3LL * escaped;
    if (total > INT_MAX) return TString();
    result.setLength(static_cast<int>(total));
    char* out = result.mutableBytes();
    if (!out) return TString();
    for (int i = 0; i < len; ++i) {
        char c = src[i];
        if (isFileNameChar(c)) {
            *out++ = c;
            continue;
        }
        unsigned value = static_cast<unsigned char>(c);
        *out++ = '%';
        *out++ = static_cast<char>('0' + value / 100);
        *out++ = static_cast<char>('0' + value / 10 % 10);
        *out++ = static_cast<char>('0' + value % 10);
    }
    return result;
}

TString percentUnescapeFileName(const TString& text) {
    const char* src = text.text();
    int len = text.length();
    if (!std::memchr(src, '%', static_cast<size_t>(len))) return text;
    TString result;
    int i = 0;
    while (i < len) {
        const char* percent =
            static_cast<const char*>(std::memchr(src + i, '%', static_cast<size_t>(len - i)));
        int stop = percent ? static_cast<int>(percent - src) : len;
        if (stop > i) result.append(src + i, stop - i);
        if (!percent) break;
        int digitsStart = stop + 1;
        int digitsEnd = digitsStart + 3 < len ? digitsStart + 3 : len;
        int first = digitsStart;
        while (first < digitsEnd && src[first] == '0') ++first;
        if (first < digitsEnd) {
            int value = TString(src + first, digitsEnd - first).toInt();
            result += static_cast<char>(value & 0xFF);
        }
        i = digitsEnd;
    }
    return result;
}

TString normalizeSlashes(const TString& path) {
    if (path.indexOf('\\') < 0) return path;
    TString result = path;
    char* bytes = result.mutableBytes();
    if (!bytes) return TString();
    for (int i = 0; i < result.length(); ++i) {
        if (bytes[i] == '\\') bytes[i] = '/';
    }
    return result;
}

TString getAccountFilePath(const TString& account) {
    if (account.startsWith(TString("pc:"))) {
        int n = account.subString(3).toInt();
        // Digits of the magnitude, so that a negative number still names a two-digit folder.
        unsigned magnitude = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
        TString result("g");
        result += static_cast<char>('0' + magnitude / 10 % 10);
        result += static_cast<char>('0' + magnitude % 10);
        result += '/';
        result += n;
        result += ".txt";
        return result;
    }
    if (account.length() >= 2 && isFileNameChar(account.charAt(0)) && isFileNameChar(account.charAt(1))) {
        return account.subString(0, 2) + "/" + percentEscapeFileName(account) + ".txt";
    }
    return "special/" + percentEscapeFileName(account) + ".txt";
}
