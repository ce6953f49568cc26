// HTTP requests of scripts and of the client: addresses, the request text, the response's header
// block and body, the bound on running requests and on what a server can make a request keep;
// and the URL cache with its file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/HttpRequest.h"
#include "net/UrlCache.h"
#include "net/tests/WebTestSupport.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "vm/TScriptMachineImpl.h"

// Everything below is local to this file (the tests build in unity batches).
namespace transfers_http_test {

using namespace web_test;

namespace {

// --- addresses and the request text -----------------------------------------------------------

class TransfersHttp : public WebFixture {};

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when unreadable.
long statusKiB(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        // strtol skips the white space after the field name and stops at the unit, so a line
        // "VmRSS:   1234 kB" gives 1234.
        if (std::strncmp(line, field, length) == 0) value = std::strtol(line + length, nullptr, 10);
    }
    std::fclose(status);
    return value;
}

TEST_F(TransfersHttp, WebAddressesAreTakenApart) {
    struct Case {
        const char* url;
        bool valid;
        const char* host;
        int port;
        const char* path;
    };
    // A port that is empty, zero, negative or not a number falls back to 80. A colon after the
    // first slash belongs to the path, as in /a:b/c. The path comes back as written, unescaped and
    // possibly empty, and the scheme must be in lower case.
    const Case cases[] = {
        {"http://h:/x", true, "h", 80, "/x"},
        {"http://h:0/x", true, "h", 80, "/x"},
        {"http://h:-5/x", true, "h", 80, "/x"},
        {"http://h:abc/x", true, "h", 80, "/x"},
        {"http://h:8080", true, "h", 8080, ""},
        {"http://h", true, "h", 80, ""},
        {"http://h/a:b/c", true, "h", 80, "/a:b/c"},
        {"http://h:81/a b", true, "h", 81, "/a b"},
        {"HTTP://h/", false, "", -1, ""},
        {"https://h/", false, "", -1, ""},
        {"", false, "", -1, ""},
    };
    for (const Case& c : cases) {
        // The results start with values no case expects, so a refused address must really set them
        // to empty and -1 and not merely leave them alone.
        TString host = "old";
        TString path = "old";
        int port = 0;
        EXPECT_EQ(splitHttpURL(c.url, host, port, path), c.valid) << c.url;
        EXPECT_EQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_EQ(path, c.path) << c.url;
    }
}

TEST_F(TransfersHttp, PathBytesServersReadSpeciallyAreEscaped) {
    // The underscore is escaped as well as the blank, and the slashes between the folders stay.
    EXPECT_EQ(str(THTTPRequest::escapePath("/a b_c")), "/a%20b%5Fc");
    EXPECT_EQ(str(THTTPRequest::escapePath("/\"#$%'+-")), "/%22%23%24%25%27%2B%2D");
    // Byte 127 and the other printable characters go as they are; controls and the upper half
    // do not.
    EXPECT_EQ(str(THTTPRequest::escapePath(TString("/\x7f~?=&:\x01\x80\xff", 10))), "/\x7f~?=&:%01%80%FF");
}

TEST_F(TransfersHttp, TheRequestNamesHostPortAndAgentAndGoesOverTheWire) {
    testing_support::HttpStub stub;
    ASSERT_TRUE(stub.listening());
    stub.respond(testing_support::HttpStub::response(200, "OK", {}, "hi"));
    THTTPRequest* request = getOrCreateHTTPRequest("127.0.0.1", stub.port(), "/dir/a b_1.txt", "");
    ASSERT_NE(request, nullptr);
    // The object's name is made of host, port and the path as given. The escaping happens only in
    // the request text, which is why the script still reads the plain path from "file" below.
    EXPECT_EQ(str(request->name), "HTTP_127.0.0.1_" + std::to_string(stub.port()) + "_/dir/a b_1.txt");
    ASSERT_TRUE(complete(request));
    ASSERT_TRUE(stub.waitForRequests(1));
    // The whole text is compared, so an added or reordered header fails here. The Host line
    // carries the port, and the blank line ends the request.
    EXPECT_EQ(stub.requests()[0], "GET /dir/a%20b%5F1.txt HTTP/1.0\r\nHost: 127.0.0.1:" +
                                      std::to_string(stub.port()) + "\r\nUser-Agent: Kelno/5.22\r\n\r\n");
    EXPECT_EQ(request->returncode, 200);
    EXPECT_EQ(request->data, "hi");
    // The script sees the results through the read-only class table.
    EXPECT_EQ(request->getMemberFloat("returncode"), 200);
    EXPECT_EQ(str(request->getMemberString("fulldata")), "hi");
    EXPECT_EQ(str(request->getMemberString("file")), "/dir/a b_1.txt");
    EXPECT_EQ(request->getMemberFloat("contentlength"), 2);
}

// An empty path is turned into "/" before the object is named, so both spellings lead to one
// object, for getOrCreateHTTPRequest as for getHTTPRequest.
TEST_F(TransfersHttp, AnEmptyPathAsksForTheRootAndFindsTheSameObject) {
    MemoryResponses responses;
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "", "");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->path, "/");
    EXPECT_EQ(getOrCreateHTTPRequest("h", 80, "/", ""), request);
    EXPECT_EQ(getHTTPRequest("h", 80, ""), request);
    EXPECT_EQ(getHTTPRequest("h", 81, "/"), nullptr) << "never made by a look-up";
    // The look-up on port 81 and the repeated calls have added no object.
    EXPECT_EQ(THTTPRequest::objectCount(), 1);
    // The upper-case scheme is refused by the splitting of the address, so there is no request and
    // the caller gets null.
    EXPECT_EQ(requestURL("HTTP://h/"), nullptr);
}

// --- the response -----------------------------------------------------------------------------

TEST_F(TransfersHttp, StatusLineAndHeadersAreRead) {
    struct Case {
        const char* name;
        std::string response;
        int code;
        const char* message;
        const char* type;
        int length;
        std::string body;
        size_t fileLines;
    };
    // A usable status line needs three words, and the message is the third alone: "404 Not Found"
    // gives "Not". Without one the code is -1, though a body after the header block is still kept.
    // Without a Content-Length the figure stays 0 even if a body came. 104857600 is accepted and
    // one more is refused with one line; 99999999999 is held at 2147483647, the largest 32-bit
    // value, and refused the same way.
    const Case cases[] = {
        {"not found", "HTTP/1.1 404 Not Found\r\n\r\n", 404, "Not", "", 0, "", 0},
        {"type cut at ';', values trimmed",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nSERVER:  stub 1 \r\n"
         "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\nContent-Language: de\r\nContent-Length: "
         "4\r\n\r\nbody",
         200, "OK", "text/html", 4, "body", 0},
        {"line feeds alone", "HTTP/1.0 200 OK\nContent-Length: 2\n\nab", 200, "OK", "", 2, "ab", 0},
        {"the largest length accepted", "HTTP/1.0 200 OK\r\nContent-Length: 104857600\r\n\r\nxyz", 200, "OK",
         "", 104857600, "xyz", 0},
        {"a length past the limit refused", "HTTP/1.0 200 OK\r\nContent-Length: 104857601\r\n\r\nxyz", -1,
         "OK", "", 104857601, "", 1},
        {"a length past 32 bits refused", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nxyz", -1,
         "OK", "", 2147483647, "", 1},
        {"no status line", "garbage\r\n\r\nbody", -1, "", "", 0, "body", 0},
        {"a status line of two words", "HTTP/1.0 200\r\n\r\nbody", -1, "", "", 0, "body", 0},
        {"a first line empty is never a header", "\r\nHTTP/1.0 200 OK\r\n\r\nbody", -1, "", "", 0, "", 0},
        {"closed inside the header", "HTTP/1.0 200 OK\r\nServer: x\r\n", -1, "", "", 0, "", 0},
        {"nothing at all", "", -1, "", "", 0, "", 0},
    };
    MemoryResponses responses;
    for (const Case& c : cases) {
        MemoryResponse::bytes() = c.response;
        MemoryResponse::chunkSize() = 7;  // headers split anywhere
        log.clear();
        // The case's name serves as the path, so each case gets an object of its own and the
        // look-up after the loop can find one of them again.
        THTTPRequest* request = getOrCreateHTTPRequest("h", 80, c.name, "");
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(complete(request)) << c.name;
        EXPECT_EQ(request->returncode, c.code) << c.name;
        EXPECT_EQ(str(request->returnmessage), c.message) << c.name;
        EXPECT_EQ(str(request->contenttype), c.type) << c.name;
        // This is the length the server announced, not the number of bytes received: the largest
        // accepted case has 104857600 here and a body of three bytes.
        EXPECT_EQ(request->contentlength, c.length) << c.name;
        EXPECT_EQ(request->data, c.body) << c.name;
        EXPECT_EQ(log.texts("files").size(), c.fileLines) << c.name;
    }
    const THTTPRequest* typed = getHTTPRequest("h", 80, "type cut at ';', values trimmed");
    ASSERT_NE(typed, nullptr);
    // The header came as "SERVER:  stub 1 ", so names are matched without regard to case and
    // blanks around the value are cut, while the blank inside it stays.
    EXPECT_EQ(typed->server, "stub 1");
    EXPECT_EQ(typed->lastmodified, "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(typed->contentlanguage, "de");
}

TEST_F(TransfersHttp, TheBodysLinesDropACarriageReturnBeforeALineFeed) {
    MemoryResponses responses;
    // The body has every kind of line end: CR LF, a line feed alone, an empty line, a CR inside a
    // line and a CR at the very end.
    MemoryResponse::bytes() = "HTTP/1.0 200 OK\r\n\r\na\r\nb\n\nc\rd\r";
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "/lines", "");
    ASSERT_TRUE(complete(request));
    TKelnoVar* lines = request->dataLines();
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> got;
    for (int i = 0; i < lines->getArraySize(); ++i) got.push_back(str(lines->getArrayCellString(i)));
    // "a" loses its CR because a line feed follows it. The two feeds after "b" make an empty line.
    // In the last piece no feed follows either CR, so both stay.
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "c\rd\r"}));
    EXPECT_EQ(request->data, "a\r\nb\n\nc\rd\r") << "the full data stays as it came";
}

TEST_F(TransfersHttp, ACompletedRequestAskedAgainRunsAgainWithTheSameObject) {
    MemoryResponses responses;
    MemoryResponse::bytes() = "HTTP/1.0 200 OK\r\n\r\nfirst\n";
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "/again", "");
    int events = 0;
    countEvents(request, events);
    ASSERT_TRUE(complete(request));
    // Further frames after the completion must not raise the event again.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(events, 1) << "once per completion";

    MemoryResponse::bytes() = "HTTP/1.0 201 Created\r\n\r\nsecond\n";
    // Asking again only marks the object for a new start. The start itself waits for a later
    // frame, so a script can still read the answer 200 in between.
    EXPECT_EQ(getOrCreateHTTPRequest("h", 80, "/again", ""), request);
    EXPECT_TRUE(request->startPending);
    EXPECT_EQ(request->returncode, 200) << "the old results stay readable until the start";
    ASSERT_TRUE(complete(request));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(request->returncode, 201);
    ASSERT_NE(request->dataLines(), nullptr);
    EXPECT_EQ(str(request->dataLines()->getArrayCellString(0)), "second");
    // The lines of the first answer are replaced, not added to. The feed at the end of "second\n"
    // closes that line and does not begin an empty one.
    EXPECT_EQ(request->dataLines()->getArraySize(), 1);
    EXPECT_EQ(THTTPRequest::objectCount(), 1);
}

TEST_F(TransfersHttp, TheEleventhRequestStartsWhenOneOfTenCompletes) {
    testing_support::HttpStub stub;
    ASSERT_TRUE(stub.listening());
    // The stub holds its answers back, so the ten started requests stay active for as long as the
    // test needs.
    stub.hold();
    std::vector<THTTPRequest*> requests;
    for (int i = 0; i < 11; ++i) {
        // The number in the path makes eleven different objects; with one path they would all be
        // the same request.
        requests.push_back(getOrCreateHTTPRequest("127.0.0.1", stub.port(), TString("/") + TString(i), ""));
    }
    ASSERT_TRUE(net_test::runUntil(tick, [&] { return stub.requests().size() >= 10; }));
    // Ten requests have reached the stub by now. The extra frames give the eleventh every chance
    // to start too early.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(THTTPRequest::activeCount(), THTTPRequest::maxActive);
    EXPECT_EQ(stub.requests().size(), 10u);
    EXPECT_TRUE(requests[10]->startPending);

    stub.release();
    bool oneDoneAtStart = false;
    ASSERT_TRUE(net_test::runUntil(tick, [&] {
        // The ten are looked at on the first check that finds the eleventh started. At least one
        // must be complete by then, since a later look would find completed requests in any case.
        if (requests[10]->startPending) return false;
        for (int i = 0; i < 10; ++i)
            oneDoneAtStart = oneDoneAtStart || requests[static_cast<size_t>(i)]->downloadcomplete;
        return true;
    }));
    EXPECT_TRUE(oneDoneAtStart);
    for (THTTPRequest* request : requests) ASSERT_TRUE(complete(request));
    EXPECT_EQ(THTTPRequest::activeCount(), 0);
    // Each request reached the stub exactly once, the waiting one included.
    EXPECT_EQ(stub.requests().size(), 11u);
}

// --- what a server can make a request keep -----------------------------------------------------

TEST_F(TransfersHttp, AHeaderBlockPast64KiBEndsTheRequest) {
    MemoryResponses responses;
    std::string header = "HTTP/1.0 200 OK\r\n";
    // Lines are added until the block is just over the limit, and it is then closed properly with
    // an empty line. Only its length can therefore be the reason for the refusal.
    while (header.size() <= static_cast<size_t>(THTTPRequest::headerLimit))
        header += "X-Padding: 0123456789abcdef\r\n";
    MemoryResponse::bytes() = header + "\r\nbody";
    // The last argument is the address the log line names; the request itself goes by host, port
    // and path.
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "/huge-header", "http://h/huge-header");
    ASSERT_TRUE(complete(request));
    EXPECT_EQ(request->returncode, -1);
    EXPECT_TRUE(request->data.empty());
    EXPECT_EQ(
        log.texts("files"),
        std::vector<std::string>{"Web response header too long, download stopped: http://h/huge-header"});
}

TEST_F(TransfersHttp, ABodyPastTheLimitEndsTheRequestWithOrWithoutItsLength) {
    int& limit = webFileSizeLimit();
    // The limit is a reference to shared state, so the real value is put back when the test ends.
    ScopedValue<int> lowered(limit);
    limit = 1000;
    struct Case {
        const char* name;
        std::string header;
        size_t bodySize;
        int code;
    };
    // What counts is the bytes received, not the length announced: a server that promises 10 bytes
    // and sends 1001 is refused like one that promises nothing. Exactly 1000 bytes are accepted.
    const Case cases[] = {
        {"/no-length", "HTTP/1.0 200 OK\r\n\r\n", 1001, -1},
        {"/against-length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\n", 1001, -1},
        {"/at-limit", "HTTP/1.0 200 OK\r\n\r\n", 1000, 200},
    };
    MemoryResponses responses;
    for (const Case& c : cases) {
        MemoryResponse::bytes() = c.header + std::string(c.bodySize, 'x');
        MemoryResponse::chunkSize() = 100;
        log.clear();
        THTTPRequest* request = getOrCreateHTTPRequest("h", 80, c.name, "");
        ASSERT_TRUE(complete(request)) << c.name;
        EXPECT_EQ(request->returncode, c.code) << c.name;
        // Nothing of a refused body is left for scripts to read, not even the part below the
        // limit.
        EXPECT_EQ(request->data.size(), c.code == 200 ? c.bodySize : 0u) << c.name;
        EXPECT_EQ(log.texts("files").size(), c.code == 200 ? 0u : 1u) << c.name;
    }
}

// A response of one fed piece: the transport hands out only what a step asks for.
TEST_F(TransfersHttp, AStepReadsAtMostItsShareAndNeverPastTheBound) {
    int& limit = webFileSizeLimit();
    ScopedValue<int> lowered(limit);
    // The limit is two and a half shares. Two steps fit below it and the third would pass it, so
    // an endless body ends in step three and the limit is not reached at the edge of a share.
    limit = static_cast<int>(THTTPRequest::maxReadPerStep * 5 / 2);
    const size_t share = THTTPRequest::maxReadPerStep;
    std::string chunked;
    // The hexadecimal 100000 is 1048576, one share, so each chunk carries a share of data between
    // its size line and its line end. The client reads all of it, size lines included, as body.
    for (int i = 0; i < 4; ++i) chunked += "100000\r\n" + std::string(share, 'c') + "\r\n";
    struct Case {
        const char* path;
        std::string response;
        int code;
        size_t steps;
    };
    // The first two bodies go past the limit and are refused in their third step. The body of
    // /feeds is two shares long, 2097152 bytes, stays below the limit and is complete in the third
    // step; as lines it would be two million empty ones, which must not slow the reading down.
    const Case cases[] = {
        {"/endless", "HTTP/1.0 200 OK\r\n\r\n" + std::string(5 * share, 'x'), -1, 3},
        {"/chunked", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked, -1, 3},
        {"/feeds", "HTTP/1.0 200 OK\r\nContent-Length: 2097152\r\n\r\n" + std::string(2 * share, '\n'), 200,
         3},
    };
    MemoryResponses responses;
    MemoryResponse::chunkSize() = 1 << 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MemoryResponse::bytes() = c.response;
        log.clear();
        const std::string url = std::string("http://h") + c.path;
        THTTPRequest* request = getOrCreateHTTPRequest("h", 80, c.path, tstr(url));
        size_t steps = 0;
        // The count of 100 keeps a request that never completes from hanging the test.
        while (!request->downloadcomplete && steps < 100) {
            const size_t before = request->data.size();
            tick();
            ++steps;
            // The step that ends a request may empty its data. The size would then be smaller than
            // before, and the unsigned difference below would wrap round to a huge number.
            if (request->downloadcomplete) break;
            EXPECT_LE(request->data.size() - before, share) << "step " << steps;
            EXPECT_LE(request->data.size(), static_cast<size_t>(limit));
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(request->returncode, c.code);
        if (c.code == -1) {
            EXPECT_TRUE(request->data.empty());
            EXPECT_EQ(log.texts("files"),
                      std::vector<std::string>{"Web file is too huge, download stopped: " + url +
                                               " (more than " + std::to_string(limit) + " bytes)"});
        } else {
            EXPECT_EQ(request->data.size(), 2 * share);
            EXPECT_TRUE(log.texts("files").empty());
        }
    }
}

// Over the loopback: a server that never stops sending, plainly or in chunks (which the client
// does not ask for and reads as body bytes).
TEST_F(TransfersHttp, AServerThatNeverStopsSendingHoldsNoFrame) {
    int& limit = webFileSizeLimit();
    ScopedValue<int> lowered(limit);
    // Four shares are allowed, and at most one is read in a frame, so the refusal cannot come
    // before the fourth frame.
    limit = static_cast<int>(THTTPRequest::maxReadPerStep * 4);
    const std::string piece(THTTPRequest::maxReadPerStep, 'x');
    struct Case {
        const char* path;
        std::string head;
        std::string piece;
    };
    const Case cases[] = {
        {"/endless", "HTTP/1.0 200 OK\r\n\r\n", piece},
        {"/endless-chunks", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "100000\r\n" + piece + "\r\n"},
    };
    testing_support::HttpStub stub;
    ASSERT_TRUE(stub.listening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        stub.respondEndless(c.head, c.piece);
        log.clear();
        const std::string url = stub.url(c.path);
        THTTPRequest* request = requestURL(tstr(url));
        ASSERT_NE(request, nullptr);
        size_t frames = 0;
        size_t most = 0;
        ASSERT_TRUE(net_test::runUntil(
            [&] {
                const size_t before = request->data.size();
                tick();
                ++frames;
                // Only frames that leave the request running count: the last one empties the data,
                // and the unsigned difference would wrap.
                if (!request->downloadcomplete) most = std::max(most, request->data.size() - before);
            },
            [&] { return request->downloadcomplete; }));
        EXPECT_LE(most, THTTPRequest::maxReadPerStep);
        EXPECT_GE(frames, 4u) << "the bound is reached in shares, one a frame";
        EXPECT_EQ(request->returncode, -1);
        EXPECT_TRUE(request->data.empty());
        EXPECT_EQ(log.texts("files"),
                  std::vector<std::string>{"Web file is too huge, download stopped: " + url + " (more than " +
                                           std::to_string(limit) + " bytes)"});
    }
    EXPECT_TRUE(stub.waitUntilIdle()) << "the client closed both connections";
}

// The memory a hostile server can make the client hold, at the real body limit: measured in a
// child process (its peak resident set from the moment before the request), so that the test's
// own memory does not count. A sanitizer keeps freed memory aside, which makes the figure say
// nothing: the Release tree runs it.
TEST_F(TransfersHttp, AnEndlessBodyHoldsBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "peak memory is meaningless under a sanitizer";
#endif
    // A full body is 100 MiB, so 50 MiB remain for everything else. A second complete copy of the
    // body, 200 MiB together, would fail the test.
    constexpr long boundKiB = 150 * 1024;
    const std::string piece(THTTPRequest::maxReadPerStep, 'x');
    struct Case {
        const char* path;
        std::string head;
        std::string piece;
    };
    const Case cases[] = {
        {"/endless", "HTTP/1.0 200 OK\r\n\r\n", piece},
        {"/endless-chunks", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "100000\r\n" + piece + "\r\n"},
    };
    testing_support::HttpStub stub;
    ASSERT_TRUE(stub.listening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        stub.respondEndless(c.head, c.piece);
        const std::string url = stub.url(c.path);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        // The fork copies only the calling thread, so the stub goes on serving from the parent
        // while the child is its client. The stub was set up before, so the child knows its
        // address.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            // The peak from here on (writing 5 to clear_refs resets it).
            if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
                std::fputs("5", refs);
                std::fclose(refs);
            }
            // The base is read after the peak was reset, so the difference at the end covers the
            // request alone and not the memory the test held before.
            const long base = statusKiB("VmRSS:");
            THTTPRequest* request = requestURL(tstr(url));
            const bool done = request && net_test::runUntil(tick, [&] { return request->downloadcomplete; });
            // The first figure is 1 only if the request was made, completed in time and ended with
            // -1. The second is the highest resident set since the reset less the base.
            long figures[2] = {done && request->returncode == -1 ? 1L : 0L, statusKiB("VmHWM:") - base};
            // The two numbers are far smaller than a pipe's buffer, so they go out in one piece
            // and the child does not wait for the parent to read.
            if (::write(pipeEnds[1], figures, sizeof figures) != static_cast<ssize_t>(sizeof figures))
                _exit(1);
            // _exit leaves without destructors or exit handlers. The child holds copies of the
            // fixture and of the test framework, and a normal exit would clean up and report a
            // second time.
            _exit(0);
        }
        ::close(pipeEnds[1]);
        long figures[2] = {0, 0};
        // The parent has closed its own writing end, so a child that dies before writing gives an
        // end of file, 0 bytes, and not an endless wait.
        const ssize_t got = ::read(pipeEnds[0], figures, sizeof figures);
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child has been waited for by now, so a failure here leaves no process behind.
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof figures));
        EXPECT_EQ(figures[0], 1) << "refused with -1";
        EXPECT_LT(figures[1], boundKiB) << "peak over the base, KiB";
        std::printf("%s: peak %ld KiB over the base\n", c.path, figures[1]);
    }
}

// --- the body's lines ------------------------------------------------------------------------------

// The current universe runs a machine of the script engine, with an element budget, while it lives.
class RunningBudget {
public:
    // The budget is set before the machine is hung into the universe, so nothing runs with the
    // machine's own figure. The universe's former machine is kept for the destructor.
    explicit RunningBudget(int64_t elements)
        : machine_(machineServices().newScriptMachine()), saved_(currentUniverse->machine) {
        TScriptMachineImpl::from(machine_)->elementsLeft = elements;
        currentUniverse->machine = machine_;
    }
    ~RunningBudget() {
        // The former machine goes back first, so the universe does not point to a deleted one at
        // any moment.
        currentUniverse->machine = saved_;
        delete machine_;
    }
    // A copy would delete the same machine a second time, so there is none.
    RunningBudget(const RunningBudget&) = delete;
    RunningBudget& operator=(const RunningBudget&) = delete;
    // Reads the figure from the machine itself, so it shows what the look-ups have taken so far.
    int64_t left() const { return TScriptMachineImpl::from(machine_)->elementsLeft; }

private:
    // Made and deleted by this object.
    TScriptMachine* machine_;
    // Only borrowed: it belongs to the universe and is put back, not deleted.
    TScriptMachine* saved_;
};

TEST_F(TransfersHttp, TheBodysLinesAreMadeAtTheirFirstLookUpFromTheElementBudget) {
    MemoryResponses responses;
    MemoryResponse::bytes() = "HTTP/1.0 200 OK\r\n\r\none\ntwo\nthree";
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "/three", "");
    ASSERT_TRUE(complete(request));
    // findVar reports only what exists already, so it can check for the lines without causing them
    // to be made, unlike the property look-ups below.
    EXPECT_EQ(request->findVar("data"), nullptr) << "nothing made before a look-up";
    {
        // Too few elements: nothing is made, and a later look-up tries again.
        RunningBudget budget(2);
        TKelnoVar* owner = nullptr;
        EXPECT_EQ(request->findProperty("data", owner), nullptr);
        EXPECT_EQ(request->findVar("data"), nullptr);
        // Three lines do not fit into two elements. The failed attempt must take nothing, so the 2
        // are still there and no part of the array exists.
        EXPECT_EQ(budget.left(), 2);
    }
    {
        // Each line costs one element: of 10, the three lines leave the 7 checked below.
        RunningBudget budget(10);
        TKelnoVar* owner = nullptr;
        // What a script's member look-up asks first; the lines are then a variable.
        EXPECT_EQ(request->findPropertyHashed(getNameHash(TString("data")), "data", owner), nullptr);
        TKelnoVar* lines = request->findVar("data");
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->getArraySize(), 3);
        EXPECT_EQ(str(lines->getArrayCellString(2)), "three");
        EXPECT_EQ(budget.left(), 7);
        // A second look-up returns the same array and takes nothing more from the budget.
        EXPECT_EQ(request->dataLines(), lines) << "made once";
        EXPECT_EQ(budget.left(), 7);
    }
    EXPECT_EQ(request->data, "one\ntwo\nthree") << "the bytes stay";
}

// --- the URL cache -------------------------------------------------------------------------------

class TransfersUrlCache : public ::testing::Test {
protected:
    TransfersUrlCache() {
        // The cache is static and shared by all tests, so it is emptied before and after each one.
        // The members are already built at this point, so the temporary folder exists for the next
        // line.
        TURLCache::clear();
        setDataFolders(TString(dir.file("data/").c_str()), TString(dir.file("user/").c_str()));
        // The path ends in a slash, so all of it is folders and the user folder itself is created;
        // the first write would otherwise have no place to go.
        createFoldersForFile(getUserFolder());
    }
    ~TransfersUrlCache() override { TURLCache::clear(); }
    std::string cacheFile() const { return dir.read("user/URLCACHE.txt"); }
    bool cacheWritten() const { return dir.exists("user/URLCACHE.txt"); }

    // Declared first, so it is restored last, after the folder, the clock and the log are gone.
    ScopedValue<HostState> host_{hostState()};
    testing_support::TempDir dir;
    // Starting at 1000 keeps a real due time, about 1005, apart from 0, which means that no write
    // is due.
    testing_support::ControllableClock clock{1000.0};
    testing_support::LogCapture log;
};

TEST_F(TransfersUrlCache, WhatIsStoredAndWhatIsNot) {
    // Three entries are refused: addresses ending in .code, in either letter case, and an empty
    // time for an address that is not yet known.
    TURLCache::setLastModified("http://h/script.code", "Mon, 01 Jan 2024 00:00:00 GMT");
    TURLCache::setLastModified("http://h/SCRIPT.CODE", "Mon, 01 Jan 2024 00:00:00 GMT");
    TURLCache::setLastModified("http://h/a.png", "");
    EXPECT_EQ(TURLCache::count(), 0);
    EXPECT_EQ(TURLCache::saveDueTime(), 0) << "nothing stored, nothing to write";

    TURLCache::setLastModified("http://H/A.png", "first");
    TURLCache::setLastModified("http://h/a.png", "second");
    // An empty time does not erase what is stored: "second" is still there in the checks below.
    TURLCache::setLastModified("http://h/a.png", "");
    EXPECT_EQ(TURLCache::count(), 1);
    // Addresses are compared without regard to case over their whole length, so all four spellings
    // here mean one entry.
    EXPECT_EQ(TURLCache::getLastModified("HTTP://h/a.PNG"), "second");
    ASSERT_TRUE(saveURLCache(true));
    EXPECT_EQ(cacheFile(), "http://H/A.png,second\n") << "the entry keeps its first text of the url";

    TURLCache::remove("http://h/A.PNG");
    EXPECT_EQ(TURLCache::count(), 0);
    // A removal is a change too and makes a write due, or the entry would come back from the file
    // at the next start.
    EXPECT_GT(TURLCache::saveDueTime(), 0);
}

TEST_F(TransfersUrlCache, AChangeIsWrittenFiveSecondsLaterOrAtTheShutdown) {
    TURLCache::setLastModified("http://h/a.png", "one");
    // Just before the five seconds are over. The call still returns true, because true means that
    // nothing failed and not that something was written.
    clock.advance(TURLCache::saveDelay - 0.01);
    EXPECT_TRUE(saveURLCache(false));
    EXPECT_FALSE(cacheWritten());
    clock.advance(0.01);
    EXPECT_TRUE(saveURLCache(false));
    EXPECT_TRUE(cacheWritten());
    // The file is deleted so that a second write would show by its return.
    ASSERT_EQ(removeFile(TString(dir.file("user/URLCACHE.txt").c_str())), 0);
    EXPECT_TRUE(saveURLCache(true));
    EXPECT_FALSE(cacheWritten()) << "a second call writes nothing until the next change";

    TURLCache::setLastModified("http://h/b.png", "two");
    EXPECT_TRUE(saveURLCache(true));
    EXPECT_TRUE(cacheWritten()) << "the shutdown's call writes at once";
}

TEST_F(TransfersUrlCache, TheFileReadsBackWhatWasWritten) {
    // A blank in the address, a comma in the time, and quotes with a backslash in the next value
    // are the characters that a line of comma-separated tokens could lose if they were written
    // bare.
    TURLCache::setLastModified("http://h/a b.png", "Mon, 01 Jan 2024 00:00:00 GMT");
    TURLCache::setLastModified("http://h/q.png", "say \"hi\\\"");
    ASSERT_TRUE(saveURLCache(true));
    // The cache is emptied in between, so the values found afterwards can only come from the file.
    TURLCache::clear();
    ASSERT_TRUE(loadURLCache());
    EXPECT_EQ(TURLCache::getLastModified("http://h/a b.png"), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(TURLCache::getLastModified("http://h/q.png"), "say \"hi\\\"");

    // Lines of one token are skipped, tokens past the second ignored, CR LF read as LF.
    TURLCache::clear();
    // Of the three lines only the second counts: "lonely" has no time, the last one is empty, and
    // "extra" is a token too many. The quotes keep the comma inside the date from splitting it.
    dir.write("user/URLCACHE.txt", "lonely\r\nhttp://h/c.png,\"Tue, 02 Jan 2024\",extra\r\n\r\n");
    ASSERT_TRUE(loadURLCache());
    EXPECT_EQ(TURLCache::count(), 1);
    EXPECT_EQ(TURLCache::getLastModified("http://h/c.png"), "Tue, 02 Jan 2024");
    EXPECT_GT(TURLCache::saveDueTime(), 0) << "a start with a non-empty cache writes it again";
}

TEST_F(TransfersUrlCache, AFailedWriteKeepsTheOldFileAndIsReported) {
    // A folder where the file belongs: the rename over it fails.
    createFoldersForFile(TString(dir.file("user/URLCACHE.txt/keep").c_str()));
    TURLCache::setLastModified("http://h/a.png", "one");
    EXPECT_FALSE(saveURLCache(true));
    EXPECT_EQ(log.texts("files").size(), 1u);
    // The folder in the way is still there, so the failed write has not removed what stood at the
    // file's place.
    EXPECT_TRUE(folderExists(TString(dir.file("user/URLCACHE.txt/").c_str())));
    // No write is due after the failure, so the same error is not met and reported again on every
    // later call.
    EXPECT_EQ(TURLCache::saveDueTime(), 0) << "the next change tries again";
}

}  // namespace

}  // namespace transfers_http_test
