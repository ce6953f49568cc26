/*
 * Turns an image name into a decoded bitmap in two stages that can also be used apart.
 * findImageEntry resolves the name to an index entry and sends the server requests; loadBitmap
 * opens that entry as a stream and passes it to decodeImage, which chooses a reader from the table
 * by type. Failure travels as null through each stage, and only decodeImage logs it.
 */
#include "graphics/images/ImageLoading.h"

#include <cstring>
#include <memory>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/MemStream.h"
#include "base/Profiler.h"
#include "base/TResourceObject.h"
#include "base/hooks.h"
#include "graphics/images/GraphicsGlobals.h"
#include "graphics/images/ImageReaders.h"
#include "graphics/images/TBitmap.h"

namespace {

struct ReaderEntry {
    const char* type;
    ImageReader reader;  // null: the type is known but this build has no reader for it yet
};

// One reader per image extension; ".jp2" and anything else have none.
constexpr ReaderEntry kReaders[] = {
    {".jpg", readJPEG},     {".jpeg", readJPEG}, {".png", readPNGorMNG},
    {".mng", readPNGorMNG}, {".gif", readGIF},   {".dds", readDDS},
    {".bmp", readBMP},      {".dib", readBMP},   {".tga", readTGA},
};

ImageReader readerFor(const TString& type) {
    for (const ReaderEntry& entry : kReaders) {
        if (type == entry.type) return entry.reader;
    }
    return nullptr;
}

}  // namespace

TString detectImageType(Stream* stream) {
    if (!stream) return TString();
    uint8_t head[13] = {};
    // A shorter file leaves zeros, which match no signature.
    (void)stream->read(sizeof head, head);
    // Readers parse from the file's first byte, so the probe must be undone before one runs.
    stream->setPosition(0);
    if (std::memcmp(head, pngSignature().text(), 8) == 0) return ".png";
    if (std::memcmp(head, mngSignature().text(), 8) == 0) return ".mng";
    if (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0) return ".gif";
    static const uint8_t jpegStart[4] = {255, 216, 255, 224};
    // Bytes 4 and 5 hold the segment length and are skipped. Comparing 5 bytes includes the zero
    // that ends "JFIF".
    if (std::memcmp(head, jpegStart, 4) == 0 && std::memcmp(head + 6, "JFIF", 5) == 0) return ".jpg";
    return TString();
}

TBitmap* decodeImage(const TString& name, Stream* stream) {
    auto bitmap = std::make_unique<TBitmap>(name);
    // An image extension wins over the content: PNG data named .jpg goes to readJPEG.
    const TString type = isImageFile(name) ? getFileExtension(name) : detectImageType(stream);
    const ImageReader reader = readerFor(type);
    // The stream is tested before the reader is called. When a reader fails, the guard frees the
    // bitmap, however much of it was filled in.
    if (!stream || !reader || !reader(bitmap.get(), stream)) {
        logFailure("Couldn't decode image " + name, "files");
        return nullptr;
    }
    return bitmap.release();
}

TResourceObject* findImageEntry(const TString& name) {
    if (name.isEmpty()) return nullptr;
    TResourceObject* entry = findImageFileEntry(name);
    if (!entry) {
        // The index is not searched again after the request, so this call gives null and only a
        // later one can find the file.
        gameServer().requestFile(name);
        return nullptr;
    }
    if (!isFileEntryReadable(entry)) return nullptr;
    // Asks by the entry's own name, since the given one may lack its extension. The present entry
    // is returned without regard to the request.
    gameServer().requestFileUpdate(entry->name);
    return entry;
}

TBitmap* loadBitmap(TResourceObject* entry) {
    if (!entry || !isFileEntryReadable(entry)) return nullptr;
    // The guard leaves the section on every way out.
    PROFILE_SECTION("LoadBitmap");
    std::unique_ptr<MemStream> stream(openEntryStream(entry));
    if (!stream) return nullptr;
    return decodeImage(entry->name, stream.get());
}

TBitmap* loadBitmapFile(const TString& name) {
    // A null entry needs no test here because loadBitmap turns it into a null bitmap.
    return loadBitmap(findImageEntry(name));
}
