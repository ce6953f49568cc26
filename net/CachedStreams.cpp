/*
 * Derives the list key the same way, through getLowerFileName, whether a record is built, renamed
 * or looked up, and unlinks a record before deleting it, after which pointers from earlier lookups
 * dangle.
 */
#include "net/CachedStreams.h"

#include <vector>

#include "base/FileSystem.h"
#include "base/THashList.h"

TCachedStream::TCachedStream(const TString& path) : THashListObject(getLowerFileName(path)), path(path) {}

TCachedStream::~TCachedStream() = default;

void TCachedStream::setPath(const TString& newPath) {
    path = newPath;
    name = getLowerFileName(newPath);
}

void TCachedStream::resetBuffer() {
    buffer.clear();
}

void TCachedStream::append(const char* bytes, int count) {
    if (count <= 0) return;
    buffer.data.append(bytes, count);
    buffer.size = buffer.data.length();
    buffer.position = buffer.size;
}

THashList& downloadList() {
    // A heap object behind a static reference has no destructor run at exit, so code in other
    // static destructors can still use the list.
    static THashList& list = *new THashList;
    return list;
}

TCachedStream* findCachedStream(const TString& name) {
    // The cast holds only while nothing but TCachedStream objects enters the list.
    return static_cast<TCachedStream*>(downloadList().find(getLowerFileName(name)));
}

void deleteCachedStream(const TString& name) {
    TCachedStream* stream = findCachedStream(name);
    if (!stream) return;
    downloadList().remove(stream);
    delete stream;
}

void removeUpdatePackageStreams() {
    static const TString& kManifest = *new TString(".kupd");
    // Matches are gathered first, since removing them inside forEachObject would change the list
    // during its own walk.
    std::vector<TCachedStream*> manifests;
    downloadList().forEachObject([&](THashListObject* object) {
        auto* stream = static_cast<TCachedStream*>(object);
        if (getFileExtension(stream->path) == kManifest) manifests.push_back(stream);
    });
    for (TCachedStream* stream : manifests) {
        downloadList().remove(stream);
        delete stream;
    }
}
