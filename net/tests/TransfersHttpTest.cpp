// HTTP requests of scripts and of the client: addresses, the request text, the response's header
// block and body, the bound on running requests and on what a server can make a request keep;
// and the URL cache with its file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/HttpRequest.h"
#include "net/UrlCache.h"
#include "net/tests/WebTestSupport.h"
#include "script/TKelnoVar.h"
#include "testing/ControllableClock.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace transfers_http_test {

using namespace web_test;

namespace {

// --- addresses and the request text -----------------------------------------------------------

class TransfersHttp : public WebFixture {};

TEST_F(TransfersHttp, WebAddressesAreTakenApart) {
    struct Case {
        const char* url;
        bool valid;
        const char* host;
        int port;
        const char* path;
    };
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
    EXPECT_EQ(str(request->name), "HTTP_127.0.0.1_" + std::to_string(stub.port()) + "_/dir/a b_1.txt");
    ASSERT_TRUE(complete(request));
    ASSERT_TRUE(stub.waitForRequests(1));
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

TEST_F(TransfersHttp, AnEmptyPathAsksForTheRootAndFindsTheSameObject) {
    MemoryResponses responses;
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "", "");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->path, "/");
    EXPECT_EQ(getOrCreateHTTPRequest("h", 80, "/", ""), request);
    EXPECT_EQ(getHTTPRequest("h", 80, ""), request);
    EXPECT_EQ(getHTTPRequest("h", 81, "/"), nullptr) << "never made by a look-up";
    EXPECT_EQ(THTTPRequest::objectCount(), 1);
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
        THTTPRequest* request = getOrCreateHTTPRequest("h", 80, c.name, "");
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(complete(request)) << c.name;
        EXPECT_EQ(request->returncode, c.code) << c.name;
        EXPECT_EQ(str(request->returnmessage), c.message) << c.name;
        EXPECT_EQ(str(request->contenttype), c.type) << c.name;
        EXPECT_EQ(request->contentlength, c.length) << c.name;
        EXPECT_EQ(request->data, c.body) << c.name;
        EXPECT_EQ(log.texts("files").size(), c.fileLines) << c.name;
    }
    const THTTPRequest* typed = getHTTPRequest("h", 80, "type cut at ';', values trimmed");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->server, "stub 1");
    EXPECT_EQ(typed->lastmodified, "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(typed->contentlanguage, "de");
}

TEST_F(TransfersHttp, TheBodysLinesDropACarriageReturnBeforeALineFeed) {
    MemoryResponses responses;
    MemoryResponse::bytes() = "HTTP/1.0 200 OK\r\n\r\na\r\nb\n\nc\rd\r";
    THTTPRequest* request = getOrCreateHTTPRequest("h", 80, "/lines", "");
    ASSERT_TRUE(complete(request));
    TKelnoVar* lines = request->findVar("data");
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> got;
    for (int i = 0; i < lines->getArraySize(); ++i) got.push_back(str(lines->getArrayCellString(i)));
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
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(events, 1) << "once per completion";

    MemoryResponse::bytes() = "HTTP/1.0 201 Created\r\n\r\nsecond\n";
    EXPECT_EQ(getOrCreateHTTPRequest("h", 80, "/again", ""), request);
    EXPECT_TRUE(request->startPending);
    EXPECT_EQ(request->returncode, 200) << "the old results stay readable until the start";
    ASSERT_TRUE(complete(request));
    EXPECT_EQ(events, 2);
    EXPECT_EQ(request->returncode, 201);
    EXPECT_EQ(str(request->findVar("data")->getArrayCellString(0)), "second");
    EXPECT_EQ(request->findVar("data")->getArraySize(), 1);
    EXPECT_EQ(THTTPRequest::objectCount(), 1);
}

TEST_F(TransfersHttp, TheEleventhRequestStartsWhenOneOfTenCompletes) {
    testing_support::HttpStub stub;
    ASSERT_TRUE(stub.listening());
    stub.hold();
    std::vector<THTTPRequest*> requests;
    for (int i = 0; i < 11; ++i) {
        requests.push_back(getOrCreateHTTPRequest("127.0.0.1", stub.port(), TString("/") + TString(i), ""));
    }
    ASSERT_TRUE(net_test::runUntil(tick, [&] { return stub.requests().size() >= 10; }));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(THTTPRequest::activeCount(), THTTPRequest::maxActive);
    EXPECT_EQ(stub.requests().size(), 10u);
    EXPECT_TRUE(requests[10]->startPending);

    stub.release();
    bool oneDoneAtStart = false;
    ASSERT_TRUE(net_test::runUntil(tick, [&] {
        if (requests[10]->startPending) return false;
        for (int i = 0; i < 10; ++i)
            oneDoneAtStart = oneDoneAtStart || requests[static_cast<size_t>(i)]->downloadcomplete;
        return true;
    }));
    EXPECT_TRUE(oneDoneAtStart);
    for (THTTPRequest* request : requests) ASSERT_TRUE(complete(request));
    EXPECT_EQ(THTTPRequest::activeCount(), 0);
    EXPECT_EQ(stub.requests().size(), 11u);
}

// --- what a server can make a request keep -----------------------------------------------------

TEST_F(TransfersHttp, AHeaderBlockPast64KiBEndsTheRequest) {
    MemoryResponses responses;
    std::string header = "HTTP/1.0 200 OK\r\n";
    while (header.size() <= static_cast<size_t>(THTTPRequest::headerLimit))
        header += "X-Padding: 0123456789abcdef\r\n";
    MemoryResponse::bytes() = header + "\r\nbody";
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
    ScopedValue<int> lowered(limit);
    limit = 1000;
    struct Case {
        const char* name;
        std::string header;
        size_t bodySize;
        int code;
    };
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
        EXPECT_EQ(request->data.size(), c.code == 200 ? c.bodySize : 0u) << c.name;
        EXPECT_EQ(log.texts("files").size(), c.code == 200 ? 0u : 1u) << c.name;
    }
}

// --- the URL cache -------------------------------------------------------------------------------

class TransfersUrlCache : public ::testing::Test {
protected:
    TransfersUrlCache() {
        TURLCache::clear();
        setDataFolders(TString(dir.file("data/").c_str()), TString(dir.file("user/").c_str()));
        createFoldersForFile(getUserFolder());
    }
    ~TransfersUrlCache() override { TURLCache::clear(); }
    std::string cacheFile() const { return dir.read("user/URLCACHE.txt"); }
    bool cacheWritten() const { return dir.exists("user/URLCACHE.txt"); }

    ScopedValue<HostState> host_{hostState()};
    testing_support::TempDir dir;
    testing_support::ControllableClock clock{1000.0};
    testing_support::LogCapture log;
};

TEST_F(TransfersUrlCache, WhatIsStoredAndWhatIsNot) {
    TURLCache::setLastModified("http://h/script.code", "Mon, 01 Jan 2024 00:00:00 GMT");
    TURLCache::setLastModified("http://h/SCRIPT.CODE", "Mon, 01 Jan 2024 00:00:00 GMT");
    TURLCache::setLastModified("http://h/a.png", "");
    EXPECT_EQ(TURLCache::count(), 0);
    EXPECT_EQ(TURLCache::saveDueTime(), 0) << "nothing stored, nothing to write";

    TURLCache::setLastModified("http://H/A.png", "first");
    TURLCache::setLastModified("http://h/a.png", "second");
    TURLCache::setLastModified("http://h/a.png", "");
    EXPECT_EQ(TURLCache::count(), 1);
    EXPECT_EQ(TURLCache::getLastModified("HTTP://h/a.PNG"), "second");
    ASSERT_TRUE(saveURLCache(true));
    EXPECT_EQ(cacheFile(), "http://H/A.png,second\n") << "the entry keeps its first text of the url";

    TURLCache::remove("http://h/A.PNG");
    EXPECT_EQ(TURLCache::count(), 0);
    EXPECT_GT(TURLCache::saveDueTime(), 0);
}

TEST_F(TransfersUrlCache, AChangeIsWrittenFiveSecondsLaterOrAtTheShutdown) {
    TURLCache::setLastModified("http://h/a.png", "one");
    clock.advance(TURLCache::saveDelay - 0.01);
    EXPECT_TRUE(saveURLCache(false));
    EXPECT_FALSE(cacheWritten());
    clock.advance(0.01);
    EXPECT_TRUE(saveURLCache(false));
    EXPECT_TRUE(cacheWritten());
    ASSERT_EQ(removeFile(TString(dir.file("user/URLCACHE.txt").c_str())), 0);
    EXPECT_TRUE(saveURLCache(true));
    EXPECT_FALSE(cacheWritten()) << "a second call writes nothing until the next change";

    TURLCache::setLastModified("http://h/b.png", "two");
    EXPECT_TRUE(saveURLCache(true));
    EXPECT_TRUE(cacheWritten()) << "the shutdown's call writes at once";
}

TEST_F(TransfersUrlCache, TheFileReadsBackWhatWasWritten) {
    TURLCache::setLastModified("http://h/a b.png", "Mon, 01 Jan 2024 00:00:00 GMT");
    TURLCache::setLastModified("http://h/q.png", "say \"hi\\\"");
    ASSERT_TRUE(saveURLCache(true));
    TURLCache::clear();
    ASSERT_TRUE(loadURLCache());
    EXPECT_EQ(TURLCache::getLastModified("http://h/a b.png"), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(TURLCache::getLastModified("http://h/q.png"), "say \"hi\\\"");

    // Lines of one token are skipped, tokens past the second ignored, CR LF read as LF.
    TURLCache::clear();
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
    EXPECT_TRUE(folderExists(TString(dir.file("user/URLCACHE.txt/").c_str())));
    EXPECT_EQ(TURLCache::saveDueTime(), 0) << "the next change tries again";
}

}  // namespace

}  // namespace transfers_http_test
