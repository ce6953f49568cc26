// ZipArchive: a zip archive read through minizip, for the file-name index: its member directory
// (listed when the archive is indexed) and the bytes of one member (read on demand).
//
// Reading a member goes straight to its directory record when the index kept its offset, and
// the archive read last stays open, so reading every member of an archive opens it once. The
// kept archive is trusted while its reads succeed; a record that is not the member's, or a
// failed read, makes it look at the file again and reopen it when it changed. Listing an archive
// again (what announcing a changed archive does) closes it. A read that comes up short or fails
// its CRC check gives no bytes. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

class TResourceObject;

class ZipArchive {
public:
    struct MemberInfo {
        TString path;              // the member's path inside the archive
        uint32_t dosDateTime = 0;  // packed DOS date (high 16 bits) and time
        uint32_t uncompressedSize = 0;
        int64_t directoryOffset = -1;  // of its record in the central directory
    };

    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool open(const TString& path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // The number of members in the directory; -1 when it cannot be read.
    int64_t memberCount();
    bool goToFirstMember();
    bool goToNextMember();
    // Through the offset kept from the listing; index is the member's position.
    bool goToMember(int64_t directoryOffset, int index);
    // Walking from the first member.
    bool goToMemberIndex(int index);
    // The current member's directory record.
    bool currentMember(MemberInfo& info);
    // The current member's bytes: exactly expectedSize of them, with a good CRC. Otherwise
    // false and bytes empty.
    bool readCurrentMember(int expectedSize, TString& bytes);

    // The bytes of a member entry of the index, through the archive kept open. False, with
    // bytes empty, when the archive cannot be opened or the member cannot be read whole.
    static bool readMemberEntry(const TResourceObject* member, TString& bytes);
    // Closes the archive kept open (when it is the one at path, for the first form).
    static void forgetOpenArchive(const TString& path);
    static void forgetOpenArchive();

private:
    void* handle_ = nullptr;  // unzFile
    TString path_;
};
