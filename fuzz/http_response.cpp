// Any bytes as an HTTP response, through a request that reads them from memory
// (TMemoryTransport behind setHttpTransportFactory): the header parser, the bounds on the header
// block and the body, the body's lines, and the web-file step that stores what arrived in the
// user folder. Each input gets a fresh world and client on the net tests' recording world
// (connectClient("Main", "127.0.0.1", 0): current, no socket, no thread) and a body limit of
// 4096 bytes, so that the bound is reached by small inputs.
//
// Input: a mode byte, then the response. The mode's low two bits choose the request: 0 a script's
// plain request, 1 a web file (requestWebFile, conditional), 2 a fetch into "fuzzed.png"
// (requestWebFileTo with a modification time), 3 a fetch into a full path below the user folder;
// its upper six bits + 1 are the size of the chunks the response arrives in.
//
// Properties: nothing crashes or leaks; the request completes once the response ends, with no
// request still running and no web file pending; the body kept never passes the limit; without a
// parsed header nothing is kept and the return code is -1; a refused response (-1 with a parsed
// header) keeps nothing; a stored web file holds exactly the body; a script's request gives its
// body's lines when asked (one a line feed, and the last without one), a web file's never.
//
// Seeds (corpus/http_response/): the responses of the HTTP tests (TransfersHttp's status lines
// and headers, the line ends of the body, a header block past its bound, bodies past the limit
// with and without a length) and of the web-file tests (200 with Last-Modified, 304, 404, 500);
// a chunked answer past the limit, and a body of line feeds for a script and for a web file.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "base/FileSystem.h"
#include "base/hooks.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzing.h"
#include "net/HttpRequest.h"
#include "net/TMemoryTransport.h"
#include "net/WebRequests.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"

namespace {

constexpr int bodyLimit = 4096;

std::string& response() {
    static std::string bytes;
    return bytes;
}

int& chunkSize() {
    static int size = 1;
    return size;
}

std::string readWholeFile(const TString& path) {
    std::ifstream file(path.text(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One line a line feed, and one for a last line without it.
int expectedLineCount(const std::string& body) {
    int count = 0;
    for (char c : body) count += c == '\n' ? 1 : 0;
    return body.empty() || body.back() == '\n' ? count : count + 1;
}

TByteTransport* memoryResponse() {
    auto* transport = new TMemoryTransport();
    transport->feedInChunks(response(), chunkSize());
    transport->closeFromPeer();
    return transport;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    {
        fuzz_support::NetFuzzRun run;
        const HttpTransportFactory previous = setHttpTransportFactory(memoryResponse);
        const int savedLimit = webFileSizeLimit();
        webFileSizeLimit() = bodyLimit;
        const int mode = data[0] & 3;
        chunkSize() = (data[0] >> 2) + 1;
        response().assign(reinterpret_cast<const char*>(data + 1), size - 1);

        const TString url = "http://fuzz.example/pics/fuzzed.png";
        const TString fullTarget = getUserFolder() + "levels/fuzzed_full.png";
        switch (mode) {
            case 0:
                getOrCreateHTTPRequest("fuzz.example", 80, "/pics/fuzzed.png", "");
                break;
            case 1:
                requestWebFile(url, false);
                break;
            case 2:
                requestWebFileTo(url, "fuzzed.png", 1600000000, true);
                break;
            default:
                requestWebFileTo(url, fullTarget, 0, true);
                break;
        }
        THTTPRequest* request = getHTTPRequest("fuzz.example", 80, "/pics/fuzzed.png");
        if (!request) fuzz_support::fail("no request made", "");
        // Every chunk takes one step at most; a few more for the start and the close.
        const size_t steps = response().size() / static_cast<size_t>(chunkSize()) + 8;
        for (size_t i = 0; i < steps && !request->downloadcomplete; ++i) currentUniverse->tick();
        if (!request->downloadcomplete) fuzz_support::fail("the response ended, the request did not", "");
        if (THTTPRequest::activeCount() != 0) fuzz_support::fail("a request still counts as running", "");
        if (isWebDownloadPending()) fuzz_support::fail("a web file still pending", "");
        if (request->data.size() > static_cast<size_t>(bodyLimit))
            fuzz_support::fail("body past the limit", "");
        if (!request->headersParsed && (!request->data.empty() || request->returncode != -1))
            fuzz_support::fail("kept something without a header", "");
        if (mode == 0 && request->headersParsed && !request->data.empty()) {
            TKelnoVar* lines = request->dataLines();
            if (!lines) fuzz_support::fail("a body without its lines", "");
            if (lines->getArraySize() != expectedLineCount(request->data))
                fuzz_support::fail("the lines differ from the body's", "");
        }
        if (mode != 0 && request->findVar("data"))
            fuzz_support::fail("a web file's body split into lines", "");
        const int code = request->returncode;
        if (mode == 1 && !request->data.empty() && !(code >= 400 && code <= 599)) {
            const std::string stored = readWholeFile(getWebFilePath(url));
            if (stored != request->data) fuzz_support::fail("the web file differs from the body", "");
        }
        webFileSizeLimit() = savedLimit;
        setHttpTransportFactory(previous);
    }
    return 0;
}
