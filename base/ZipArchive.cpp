#include "base/ZipArchive.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstring>

#include "base/FolderScan.h"
#include "base/TResourceObject.h"

namespace {

unzFile asUnz(void* handle) {
    return static_cast<unzFile>(handle);
}

// Room for the longest name a zip directory record can hold.
constexpr int kNameRoom = 65536;

char* nameBuffer() {
    static char* buffer = new char[kNameRoom + 1];
    return buffer;
}

// The archive read last, kept open with what identified its file when it was opened: a file
// replaced or changed since then is opened again.
struct OpenArchive {
    ZipArchive archive;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
};

OpenArchive& openArchive() {
    static OpenArchive* instance = new OpenArchive();
    return *instance;
}

bool sameFile(const OpenArchive& open, const struct stat& st) {
    return open.device == st.st_dev && open.inode == st.st_ino && open.size == st.st_size &&
           open.modified.tv_sec == st.st_mtim.tv_sec && open.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// True when the member's path inside the archive is folderPart + name, where folderPart is
// what its index folder holds after the archive's own path and '/'.
bool memberPathMatches(const char* path, int length, const TResourceObject* member, const TString& prefix) {
    const TString& folder = member->folder;
    if (!folder.startsWith(prefix)) return true;  // cannot tell; trust the kept offset
    int folderPart = folder.length() - prefix.length();
    if (length != folderPart + member->name.length()) return false;
    // Folders may be written with either separator inside the archive.
    const char* f = folder.text() + prefix.length();
    for (int i = 0; i < folderPart; ++i) {
        char a = path[i], b = f[i];
        if (a == '\\') a = '/';
        if (b == '\\') b = '/';
        if (a != b) return false;
    }
    return std::memcmp(path + folderPart, member->name.text(), static_cast<size_t>(member->name.length())) ==
           0;
}

}  // namespace

ZipArchive::~ZipArchive() {
    close();
}

bool ZipArchive::open(const TString& path) {
    close();
    if (path.isEmpty() || static_cast<int>(std::strlen(path.text())) != path.length()) return false;
    handle_ = unzOpen64(path.text());
    if (!handle_) return false;
    path_ = path;
    return true;
}

void ZipArchive::close() {
    if (handle_) unzClose(asUnz(handle_));
    handle_ = nullptr;
    path_ = TString();
}

int64_t ZipArchive::memberCount() {
    if (!handle_) return -1;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(asUnz(handle_), &info) != UNZ_OK) return -1;
    return info.number_entry > static_cast<ZPOS64_T>(INT64_MAX) ? INT64_MAX
                                                                : static_cast<int64_t>(info.number_entry);
}

bool ZipArchive::goToFirstMember() {
    return handle_ && unzGoToFirstFile(asUnz(handle_)) == UNZ_OK;
}

bool ZipArchive::goToNextMember() {
    return handle_ && unzGoToNextFile(asUnz(handle_)) == UNZ_OK;
}

bool ZipArchive::goToMember(int64_t directoryOffset, int index) {
    if (!handle_ || directoryOffset < 0 || index < 0) return false;
    unz64_file_pos position;
    position.pos_in_zip_directory = static_cast<ZPOS64_T>(directoryOffset);
    position.num_of_file = static_cast<ZPOS64_T>(index);
    return unzGoToFilePos64(asUnz(handle_), &position) == UNZ_OK;
}

bool ZipArchive::goToMemberIndex(int index) {
    if (!goToFirstMember() || index < 0) return false;
    for (int i = 0; i < index; ++i) {
        if (!goToNextMember()) return false;
    }
    return true;
}

bool ZipArchive::currentMember(MemberInfo& info) {
    if (!handle_) return false;
    unz_file_info64 record;
    char* name = nameBuffer();
    if (unzGetCurrentFileInfo64(asUnz(handle_), &record, name, kNameRoom, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    int length = record.size_filename < static_cast<uLong>(kNameRoom) ? static_cast<int>(record.size_filename)
                                                                      : kNameRoom;
    info.path = TString(name, length);
    info.dosDateTime = static_cast<uint32_t>(record.dosDate);
    info.uncompressedSize = record.uncompressed_size > 0xFFFFFFFFu
                                ? 0xFFFFFFFFu
                                : static_cast<uint32_t>(record.uncompressed_size);
    unz64_file_pos position;
    info.directoryOffset = unzGetFilePos64(asUnz(handle_), &position) == UNZ_OK
                               ? static_cast<int64_t>(position.pos_in_zip_directory)
                               : -1;
    return true;
}

bool ZipArchive::readCurrentMember(int expectedSize, TString& bytes) {
    bytes.clear();
    if (!handle_ || expectedSize < 0) return false;
    if (unzOpenCurrentFile(asUnz(handle_)) != UNZ_OK) return false;
    bool ok = true;
    if (expectedSize > 0) {
        bytes.setLength(expectedSize, false);
        char* out = bytes.mutableBytes();
        if (!out) {
            ok = false;
        } else {
            int done = 0;
            while (done < expectedSize) {
                int got = unzReadCurrentFile(asUnz(handle_), out + done,
                                             static_cast<unsigned>(expectedSize - done));
                if (got <= 0) break;
                done += got;
            }
            ok = done == expectedSize;
        }
    }
    // Closing checks the CRC once every byte was read; a mismatch means damaged contents.
    if (unzCloseCurrentFile(asUnz(handle_)) != UNZ_OK) ok = false;
    if (!ok) bytes.clear();
    return ok;
}

namespace {

enum class Attempt { read, failed, notThere };

// Reads the member through the offset kept from the listing, after checking that the record
// found there is the member's.
Attempt readByOffset(ZipArchive& zip, const TResourceObject* member, const TString& prefix, TString& bytes) {
    ZipArchive::MemberInfo info;
    if (!zip.goToMember(member->directoryOffset, member->memberIndex) || !zip.currentMember(info) ||
        !memberPathMatches(info.path.text(), info.path.length(), member, prefix)) {
        return Attempt::notThere;
    }
    if (info.uncompressedSize > static_cast<uint32_t>(kMaxArchiveMemberSize)) return Attempt::failed;
    return zip.readCurrentMember(static_cast<int>(info.uncompressedSize), bytes) ? Attempt::read
                                                                                 : Attempt::failed;
}

// Opens the archive at path (already queried into st) as the one kept open.
bool reopen(OpenArchive& kept, const TString& path, const struct stat& st) {
    if (!kept.archive.open(path)) return false;
    kept.device = st.st_dev;
    kept.inode = st.st_ino;
    kept.size = st.st_size;
    kept.modified = st.st_mtim;
    return true;
}

}  // namespace

bool ZipArchive::readMemberEntry(const TResourceObject* member, TString& bytes) {
    bytes.clear();
    if (!member || !member->archive) return false;
    const TResourceObject* archiveEntry = member->archive;
    TString path = archiveEntry->folder + archiveEntry->name;
    if (path.isEmpty()) return false;
    OpenArchive& kept = openArchive();
    struct stat st;
    // The archive kept open is trusted while its reads succeed: a changed file shows itself by
    // a record that is not the member's or by a failed CRC, and only then is the file looked at
    // again. (Files the engine replaces are announced, and announcing drops the kept archive.)
    bool fresh = false;
    if (!kept.archive.isOpen() || kept.archive.path_ != path) {
        if (::stat(path.text(), &st) != 0 || !reopen(kept, path, st)) {
            kept.archive.close();
            return false;
        }
        fresh = true;
    }
    TString prefix = path + '/';
    Attempt attempt = readByOffset(kept.archive, member, prefix, bytes);
    if (attempt == Attempt::read) return true;
    if (!fresh) {
        if (::stat(path.text(), &st) != 0) {
            kept.archive.close();
            return false;
        }
        if (!sameFile(kept, st)) {
            if (!reopen(kept, path, st)) {
                kept.archive.close();
                return false;
            }
            attempt = readByOffset(kept.archive, member, prefix, bytes);
            if (attempt == Attempt::read) return true;
        }
    }
    if (attempt == Attempt::failed) return false;
    // No offset kept, or the directory changed: walk to the member's position.
    ZipArchive& zip = kept.archive;
    MemberInfo info;
    if (!zip.goToMemberIndex(member->memberIndex) || !zip.currentMember(info)) return false;
    if (info.uncompressedSize > static_cast<uint32_t>(kMaxArchiveMemberSize)) return false;
    return zip.readCurrentMember(static_cast<int>(info.uncompressedSize), bytes);
}

void ZipArchive::forgetOpenArchive(const TString& path) {
    OpenArchive& kept = openArchive();
    if (kept.archive.isOpen() && kept.archive.path_ == path) kept.archive.close();
}

void ZipArchive::forgetOpenArchive() {
    openArchive().archive.close();
}
