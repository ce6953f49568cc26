// Any sequence of file-transfer packets from a game server (102 chunks, 69 completions, 30
// missing files, 84 sizes, 104 keys, 45 current files, 68 large-file starts, 109 web-file
// downloads), mixed with the client's own requests and the passing of time, given to a client
// over the recording world's temporary user and data folders: the client is made by
// connectClient("Main", "127.0.0.1", 0) (current, failed for want of a socket, no network thread,
// so each packet is dispatched at once). Each input gets a fresh world and client; the download
// list, the large file, the encoded-file keys and the index are emptied after it.
//
// Input: records of a selector byte, a length byte and that many data bytes (cut at the end of
// the input). The selector modulo 11 picks: 0 to 7 the packets 102, 69, 30, 84, 104, 45, 68, 109
// with the data; 8 TClient::requestFile and 9 TClient::requestFileUpdate with the data as the
// name (skipped when it is a web address, which would be fetched over the network); 10 the clock moves on by
// the first data byte in tenths of a second and the client's time-out runs.
//
// Properties: nothing crashes or leaks; nothing is written outside the user folder (the temporary
// folder holds only "user" and "data" afterwards, and "data" stays empty); a stream never holds
// more than the stream limit; the request windows never exceed ten names in flight (a queue's
// set holds exactly its queue's names).
//
// Seeds (corpus/net_transfers/): the sequences of the net tests' Transfers suites: a whole file,
// a large file of two chunks with and without its size, missing and quiet names, keys short and
// whole, names that would leave the user folder, twelve requests answered one by one, an idle
// window given up, and the chunks and end of a large file dropped for its name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Clock.h"
#include "base/EncodedFileKeys.h"
#include "base/FolderScan.h"
#include "base/THashList.h"
#include "base/THashStrings.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzing.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/Requests.h"
#include "net/ServerChange.h"
#include "net/TClient.h"
#include "net/tests/RecordingWorld.h"

namespace {

constexpr int packetIds[] = {102, 69, 30, 84, 104, 45, 68, 109};
constexpr int selectorCount = 11;

// A clock the input moves.
class MovingClock : public ClockSource {
public:
    double absoluteTime() override { return now; }
    int64_t unixTime() override { return 1700000000 + static_cast<int64_t>(now); }
    double now = 5000;
};

void resetTransfers() {
    downloadList().clear(true);
    handledURLs().clear();
    largeFileName = "";
    droppedLargeFileName = "";
    lastDownloadFile = "";
    server_change::largeFileSize = 0;
    downloadTargets().clear();
    encodedFileKeys().clear(true);
    clearFileIndex();
}

void checkQueues(TClient& client) {
    if (client.fileRequests->count() != client.requestedFiles->count() ||
        client.updateRequests->count() != client.requestedUpdates->count()) {
        fuzz_support::fail("a request queue and its set differ", "");
    }
    downloadList().forEachObject([](THashListObject* object) {
        if (static_cast<TCachedStream*>(object)->buffer.size > maxStreamSize) {
            fuzz_support::fail("a stream passed the limit", "");
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzz_support::NetFuzzRun run;
        MovingClock clock;
        ClockSource* previous = setClockSource(&clock);
        resetTransfers();
        TClient& client = run.client();
        size_t at = 0;
        while (at + 2 <= size) {
            const int selector = data[at] % selectorCount;
            const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
            const TString text = fuzz_support::toText(data + at + 2, length);
            at += 2 + length;
            if (selector < 8) {
                client.dispatch(packetIds[selector], text);
            } else if (selector < 10) {
                // A web address would be fetched over the network: the target stays on this host.
                if (text.indexOf("://") >= 0) continue;
                if (selector == 8) {
                    client.requestFile(text);
                } else {
                    client.requestFileUpdate(text);
                }
            } else {
                clock.now += (length > 0 ? data[at - length] : 0) / 10.0;
                client.checkFileRequestTimeout();
            }
            checkQueues(client);
        }
        fuzz_support::checkOnlyUserFolderWritten(run.world().dir.path());
        resetTransfers();
        setClockSource(previous);
    }
    return 0;
}
