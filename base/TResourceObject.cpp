#include "base/TResourceObject.h"

#include <memory>

#include "base/Crc32.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TByteBuffer.h"
#include "base/THashList.h"

TResourceObject::TResourceObject(const TString& name) : THashListObject(name) {}

TResourceObject::~TResourceObject() {
    // The alternatives go with their primary. The list is taken first so that their own
    // destructors do not walk it while it is being emptied.
    if (alternatives) {
        TList* list = alternatives;
        alternatives = nullptr;
        for (int i = list->count() - 1; i >= 0; --i) {
            auto* alternative = static_cast<TResourceObject*>(list->get(i));
            if (!alternative) continue;
            alternative->owner = nullptr;
            delete alternative;
        }
        delete list;
    }
    if (owner) {
        if (owner->alternatives) {
            owner->alternatives->remove(this);
            if (owner->alternatives->isEmpty()) {
                delete owner->alternatives;
                owner->alternatives = nullptr;
            }
        }
        owner = nullptr;
    } else if (fileIndex().contains(this)) {
        fileIndex().remove(this);
    }
    if (archive) {
        if (archive->members) archive->members->remove(this);
        archive = nullptr;
    }
    // The members leave the index as the archive goes. A member that leads its name hands the
    // lead to its first alternative instead of taking the other files of that name with it.
    deleteArchiveMembers(this);
}

void TResourceObject::refreshSize() {
    if (sizeModTime >= modTime) return;
    size = getFileSize(folder + name);
    sizeModTime = modTime;
}

void TResourceObject::updateChecksum() {
    if (crcModTime >= modTime) return;
    std::unique_ptr<TByteBuffer> buffer(loadEntryBuffer(this));
    crc = (buffer && buffer->data.length() > 0) ? crc32Checksum(buffer->data) : 0;
    crcModTime = modTime;
}

TResourceObjectSimple::~TResourceObjectSimple() = default;
