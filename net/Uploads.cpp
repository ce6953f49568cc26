// Uploads: local files sent to the game server a chunk at a time. A file of one chunk goes as one
// raw block (packet 93: a length character, the name, the bytes); a longer one is framed by its
// start (155) and end (156). Chunks are only handed to the connection while its outgoing load is
// low, so an upload never crowds out the game's own packets. Game thread only.
#include <algorithm>
#include <mutex>

#include "base/FileSystem.h"
#include "base/TByteBuffer.h"
#include "net/NetworkThread.h"
#include "net/PacketIds.h"
#include "net/TClient.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int maxUploadSize = 20000000;
constexpr int uploadChunkSize = 32000;
// The outgoing load (buffered bytes plus 1000 per queued frame piece) at which uploads pause
// until a later flush.
constexpr int uploadLoadLimit = 65536;
// The chunk's name is announced by one character (length + 32), so a longer name is cut.
constexpr int maxChunkNameLength = 223;
constexpr int nameLengthOffset = 32;

int packetId(ClientPacket id) {
    return static_cast<int>(id);
}

// With the network thread running, sent packets wait in the outgoing queue, where the load
// cannot see them: they are moved into the connection first, under its mutex.
int outgoingLoad(const TClient& client) {
    if (!isNetworkThreadRunning()) return client.getOutgoingLoad();
    moveQueuedOutgoingPackets();
    std::lock_guard<std::mutex> lock(connectionMutex());
    return client.getOutgoingLoad();
}

}  // namespace

void TClient::uploadFile(const TString& path) {
    if (getFileSize(path) > maxUploadSize) {
        if (TScriptUniverse* universe = currentUniverse) {
            TString message = "File " + path + " is too big to upload (max ";
            message += maxUploadSize;
            message += " bytes)";
            universe->triggerEvent("onFolderLog", "s", message.text());
        }
        return;
    }
    TUploadEntry entry;
    entry.fileName = getFileName(path);
    entry.folder = getFileFolder(path);
    uploads.push_back(std::move(entry));
}

void TClient::sendUploads() {
    if (uploads.empty()) return;
    while (!uploads.empty()) {
        if (outgoingLoad(*this) >= uploadLoadLimit) return;
        TUploadEntry& entry = uploads.front();
        const TString path = entry.folder + entry.fileName;
        const int size = getFileSize(path);
        // Negative when the file shrank below what was sent: the entry then ends at once.
        const int chunkLength =
            size - entry.sentBytes >= uploadChunkSize ? uploadChunkSize : size - entry.sentBytes;
        if (entry.sentBytes == 0 && size > chunkLength) {
            entry.announced = true;
            sendPacket(packetId(ClientPacket::uploadStart), entry.fileName);
        }
        TByteBuffer chunk;
        if (chunkLength > 0 && !chunk.loadFromFilePart(path, entry.sentBytes, chunkLength)) {
            // The read has logged its line. Sending on would hand the server a file with a hole
            // in it as if whole: the upload stops here instead.
            uploads.erase(uploads.begin());
            continue;
        }
        const int nameLength = std::min(entry.fileName.length(), maxChunkNameLength);
        TString data;
        data += static_cast<char>(nameLength + nameLengthOffset);
        data += entry.fileName.subString(0, nameLength);
        data += chunk.data;
        sendPacket(packetId(ClientPacket::rawBlockData), data);
        entry.sentBytes += chunkLength;
        if (entry.sentBytes >= size) {
            const bool announced = entry.announced;
            const TString fileName = entry.fileName;
            uploads.erase(uploads.begin());
            if (announced) sendPacket(packetId(ClientPacket::uploadEnd), fileName);
        }
    }
    if (TScriptUniverse* universe = currentUniverse) universe->triggerEvent("onFilesUploaded", "");
}
