// Web files: request names that are web addresses fetched from the loopback HTTP stub into the
// user folder's "webfiles/", packet 109's fetch into a named file, the confinement of every
// destination to the user folder, and the whole round with the URL cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Crc32.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "net/FileTransfers.h"
#include "net/HttpRequest.h"
#include "net/TClient.h"
#include "net/UrlCache.h"
#include "net/WebRequests.h"
#include "net/tests/WebTestSupport.h"
#include "script/hooks.h"
#include "testing/ControllableClock.h"
#include "testing/TempDir.h"

// Everything below is local to this file (the tests build in unity batches).
namespace transfers_web_test {

using namespace web_test;
using testing_support::HttpStub;

namespace {

// Shared fixture for web file downloads. A test queues the stub's answer, starts a request, and
// runs settle() to drive ticks until nothing is pending. Only then does it look at the file on
// disk, the "files" log, the file index and the cached Last-Modified date.
class TransfersWebFiles : public WebFixture {
protected:
    TransfersWebFiles() { EXPECT_TRUE(stub.listening()); }
    // Ticks until no web file is pending.
    static bool settle() {
        // A false result means a download was still pending when the wait ended, so callers assert
        // it before they look at files.
        return net_test::runUntil(tick, [] { return !isWebDownloadPending(); });
    }
    std::string webFile(const std::string& url) const { return testing_support::readFileBytes(path(url)); }
    std::string path(const std::string& url) const { return str(getWebFilePath(tstr(url))); }

    HttpStub stub;
};

TEST_F(TransfersWebFiles, AWebNameLandsInWebfilesAndIsAnnounced) {
    const std::string url = stub.url("/pics/a b_c.png");
    stub.respond(HttpStub::response(200, "OK", {"Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT"}, "PNGDATA"));
    requestWebFile(tstr(url), true);
    EXPECT_TRUE(isWebDownloadPending());
    ASSERT_TRUE(settle());
    // The whole address, with scheme, host and port, is escaped into a single file name, so
    // "/pics/" in the address does not become a folder below webfiles/.
    EXPECT_EQ(path(url), world.userFolder() + "webfiles/" + str(percentEscapeFileName(tstr(url))));
    EXPECT_EQ(webFile(url), "PNGDATA");
    EXPECT_NE(findFileEntry(tstr(url)), nullptr) << "the index maps the address to the file";
    EXPECT_EQ(TURLCache::getLastModified(tstr(url)), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(log.texts("files"), std::vector<std::string>{"File download: " + url + " (size: 7) done"});
}

TEST_F(TransfersWebFiles, NotModifiedKeepsTheCopyAndSaysNothing) {
    const std::string url = stub.url("/kept.png");
    stub.respond(HttpStub::response(200, "OK", {"Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT"}, "OLD"));
    requestWebFile(tstr(url), true);
    ASSERT_TRUE(settle());
    // Drops the first fetch's "done" line; otherwise the check for an empty log below would fail
    // on it.
    log.clear();
    stub.respond(HttpStub::response(304, "Not Modified", {}, "", false));
    requestWebFile(tstr(url), false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(webFile(url), "OLD");
    EXPECT_TRUE(log.texts("files").empty());
    ASSERT_EQ(stub.requests().size(), 2u);
    // The date goes back exactly as the server first sent it. It can only come from the cache
    // entry that the first download made.
    EXPECT_NE(stub.requests()[1].find("If-Modified-Since: Mon, 01 Jan 2024 00:00:00 GMT\r\n"),
              std::string::npos);
}

TEST_F(TransfersWebFiles, ServerErrorsAreLoggedAndNothingIsStored) {
    struct Case {
        int status;
        const char* reason;
        const char* line;
    };
    // Only the 404 row needs a line text. Status 500 takes the general error wording, which is
    // built in the loop.
    const Case cases[] = {
        {404, "Not Found", " not found"},
        {500, "Internal Server Error", ""},
    };
    for (const Case& c : cases) {
        const std::string url = stub.url("/missing" + std::to_string(c.status) + ".png");
        // The error answers carry a body and a Last-Modified header on purpose: if one were
        // handled like a good answer, the file check or the cache check below would show it.
        stub.respond(HttpStub::response(c.status, c.reason, {"Last-Modified: x"}, "error page"));
        log.clear();
        requestWebFile(tstr(url), true);
        ASSERT_TRUE(settle());
        const std::string expected = c.status == 404 ? "File download: " + url + c.line
                                                     : "File download: error when downloading " + url;
        EXPECT_EQ(log.texts("files"), std::vector<std::string>{expected}) << c.status;
        EXPECT_FALSE(isRegularFile(tstr(path(url)))) << c.status;
        EXPECT_TRUE(TURLCache::getLastModified(tstr(url)).isEmpty()) << c.status;
    }
}

TEST_F(TransfersWebFiles, ALongEscapedNameIsShortenedWithTheAddressChecksum) {
    // 300 letters push the escaped name over the limit, which the ASSERT confirms. Should the
    // limit ever grow past this, the test stops there instead of passing without any shortening.
    const std::string url = stub.url("/" + std::string(300, 'a') + ".png");
    const TString escaped = percentEscapeFileName(tstr(url));
    ASSERT_GT(escaped.length(), webFileNameLimit);
    // A shortened name is the first webFileNameKept characters of the escaped name, "_", and the
    // CRC32 of the unescaped address. The checksum tells apart long addresses that begin alike.
    TString expected = escaped.subString(0, webFileNameKept) + "_";
    // Eight hex digits and the closing null. %08x pads small checksums with zeros, so the part
    // after the kept characters is 9 long, counting the "_".
    char hex[9];
    std::snprintf(hex, sizeof(hex), "%08x", crc32Checksum(tstr(url)));
    expected += hex;
    EXPECT_EQ(getWebFileName(tstr(url)), expected);
    // At the limit the name stays whole.
    const std::string atLimit = std::string(static_cast<size_t>(webFileNameLimit) - 12, 'b') + "://";
    // The address is limit - 12 letters plus "://". The letters stay as they are and the three
    // signs escape to 12 characters together, so the name is exactly webFileNameLimit long: the
    // limit itself is still allowed.
    EXPECT_EQ(getWebFileName(tstr(atLimit)), percentEscapeFileName(tstr(atLimit)));
    EXPECT_EQ(getWebFileName(tstr(atLimit)).length(), webFileNameLimit);

    stub.respond(HttpStub::response(200, "OK", {}, "long"));
    requestWebFile(tstr(url), true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(testing_support::readFileBytes(world.userFolder() + "webfiles/" + str(expected)), "long");
    // The index is keyed by the full address even though the file on disk has the shortened name.
    EXPECT_NE(findFileEntry(tstr(url)), nullptr);
}

TEST_F(TransfersWebFiles, AFailedWriteIsReportedAndLeavesNoCacheEntry) {
    // A file where the folder belongs: nothing can be written below it.
    createFoldersForFile(tstr(world.userFolder()));
    // The name has no slash at its end, so this makes a plain file called "webfiles". It is
    // asserted because without this obstacle the download would simply succeed.
    ASSERT_TRUE(saveBytesToFile(tstr(world.userFolder() + "webfiles"), "x", 1, 0));
    const std::string url = stub.url("/blocked.png");
    stub.respond(HttpStub::response(200, "OK", {"Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT"}, "data"));
    requestWebFile(tstr(url), true);
    ASSERT_TRUE(settle());
    const std::vector<std::string> lines = log.texts("files");
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the very start, so this tests that the line begins
    // with "Couldn't"; the rest of the wording is left open.
    EXPECT_EQ(lines[0].rfind("Couldn't", 0), 0u) << lines[0];
    // A date kept without its file would make the next request conditional, and a 304 answer would
    // then leave the client with no file at all.
    EXPECT_TRUE(TURLCache::getLastModified(tstr(url)).isEmpty())
        << "no copy: the next request asks for it whole";
    EXPECT_EQ(findFileEntry(tstr(url)), nullptr);
}

TEST_F(TransfersWebFiles, ATargetOutsideTheUserFolderIsRefused) {
    // A second temporary folder gives an absolute path that is writable but not below the user
    // folder, so a missing file means a refusal and not a failed write.
    testing_support::TempDir elsewhere;
    const std::string url = stub.url("/outside.png");
    stub.respond(HttpStub::response(200, "OK", {}, "data"));
    requestWebFileTo(tstr(url), tstr(elsewhere.file("x.png")), 0, true);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(elsewhere.exists("x.png"));
    EXPECT_EQ(log.texts("files"),
              std::vector<std::string>{"File download: " + url +
                                       " refused, its destination lies outside the user folder"});
}

TEST_F(TransfersWebFiles, AFullTargetBelowTheUserFolderGetsItsTimeAndRaisesTheEvent) {
    const std::string url = stub.url("/given.png");
    const std::string target = world.userFolder() + "levels/given.png";
    stub.respond(HttpStub::response(200, "OK", {"Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT"}, "given"));
    // The time passed here wins over the Last-Modified header of the answer: the file ends up with
    // 1600000000, and the header's date is not cached either.
    requestWebFileTo(tstr(url), tstr(target), 1600000000, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(testing_support::readFileBytes(target), "given");
    EXPECT_EQ(getFileModificationTime(tstr(target)), 1600000000);
    EXPECT_TRUE(TURLCache::getLastModified(tstr(url)).isEmpty())
        << "a file with the server's time is not cached";
    // For a full target path the event carries that whole path, followed by the size in bytes:
    // "given" is 5.
    EXPECT_EQ(net_test::worldCallsStartingWith({"event onFileDownloaded"}),
              std::vector<std::string>{"event onFileDownloaded(" + target + ",5)"});
    ASSERT_EQ(stub.requests().size(), 1u);
    EXPECT_EQ(stub.requests()[0].find("If-Modified-Since"), std::string::npos);
}

// --- packet 109 --------------------------------------------------------------------------------

class TransfersWebPacket : public TransfersWebFiles {
protected:
    TransfersWebPacket() {
        // No peer is started for this fixture. Tests pass packet bodies directly to the client's
        // dispatch through give(), so only the web stub is really contacted.
        EXPECT_TRUE(net_test::connectClient("Main", "127.0.0.1", 0));
        client = currentClient();
    }
    // Time (five characters), name and address with their lengths + 32.
    static std::string packet(const std::string& time, const std::string& name, const std::string& url) {
        // A length travels as one character, so "x.png" (5) is sent as character 37. Name and
        // address must each stay within 223 characters, or length + 32 no longer fits a byte.
        return time + static_cast<char>(name.size() + 32) + name + static_cast<char>(url.size() + 32) + url;
    }
    void give(const std::string& data) { client->dispatch(109, tstr(data)); }

    TClient* client = nullptr;
};

TEST_F(TransfersWebPacket, MalformedPacketsAreIgnored) {
    const std::string url = stub.url("/x.png");
    // The third entry is five spaces of time and a sixth that reads as name length 0. Character 31
    // would give length -1. The last entry promises 40 address characters but holds 10.
    const std::string cases[] = {
        "",
        "     ",
        "      ",
        std::string("     ") + static_cast<char>(32) + static_cast<char>(32 + 5) + url,  // name length 0
        std::string("     ") + static_cast<char>(31) + "x.png",                          // below 32
        std::string("     ") + static_cast<char>(32 + 5) + "x.png",                      // no address length
        std::string("     ") + static_cast<char>(32 + 5) + "x.png" + static_cast<char>(32 + 40) +
            url.substr(0, 10),
    };
    // The checks come after the loop and cover the cases together: none may leave a download, a
    // request object or a log line.
    for (const std::string& data : cases) give(data);
    EXPECT_FALSE(isWebDownloadPending());
    EXPECT_EQ(THTTPRequest::objectCount(), 0);
    EXPECT_TRUE(log.texts("files").empty());
}

TEST_F(TransfersWebPacket, NamesThatCouldLeaveTheUserFolderAreRefused) {
    const std::string url = stub.url("/x.png");
    // The names cover parent steps, a root path, a drive prefix, control characters and a missing
    // file name. The explicit length 6 keeps the null character inside the string; built from the
    // bare literal it would end after "x".
    const std::string names[] = {"../x.png", "a/../../x.png",           "/etc/x.png", "C:x.png",
                                 "..",       std::string("x\0.png", 6), "x\x01.png",  "dir/"};
    for (const std::string& name : names) {
        log.clear();
        give(packet("     ", name, url));
        // Unlike a malformed packet, which is dropped silently, a refused name writes exactly one
        // log line.
        EXPECT_EQ(log.texts("files").size(), 1u) << name;
    }
    EXPECT_FALSE(isWebDownloadPending());
    EXPECT_EQ(THTTPRequest::objectCount(), 0);
}

TEST_F(TransfersWebPacket, AGoodPacketFetchesIntoThePlacedTarget) {
    const std::string url = stub.url("/Pics/Banner.PNG");
    // A date is planted first so that the test can see it vanish. Left in place, it could make the
    // fetch conditional, and a 304 would bring no data for the new target.
    TURLCache::setLastModified(tstr(url), "Mon, 01 Jan 2024 00:00:00 GMT");
    stub.respond(HttpStub::response(200, "OK", {}, "banner"));
    // 1600000000 as a five-character number: 7 bits a character, + 32 each.
    std::string time;
    // The groups from the top are 5, 122, 120, 32 and 0, sent as characters 37, 154, 152, 64 and
    // 32. Two of them lie above 127, so a reader has to take them as unsigned.
    for (int shift = 28; shift >= 0; shift -= 7)
        time += static_cast<char>(((1600000000 >> shift) & 127) + 32);
    give(packet(time, "Levels/Banner.PNG", url));
    ASSERT_TRUE(isWebDownloadPending());
    // Asking for the same address yields the request that the packet started, as its target and
    // time show. The single stub request counted below confirms that no second fetch began.
    THTTPRequest* request = requestURL(tstr(url));
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->downloadTo);
    // The folder part of the packet's name is dropped and the rest put in lower case:
    // "Levels/Banner.PNG" becomes "banner.png". placeReceivedFile then picks the folder.
    EXPECT_EQ(request->target, "banner.png");
    EXPECT_EQ(request->targetModTime, 1600000000);
    EXPECT_TRUE(TURLCache::getLastModified(tstr(url)).isEmpty()) << "a fresh fetch drops the cached time";
    ASSERT_TRUE(settle());
    ASSERT_EQ(stub.requests().size(), 1u);
    EXPECT_EQ(stub.requests()[0].find("If-Modified-Since"), std::string::npos);

    const TString destination = placeReceivedFile("banner.png");
    // The skip leaves the test here, so the checks on the request and the cache above have already
    // run in either case.
    if (!isBelowUserFolder(destination)) GTEST_SKIP() << "received files are not placed in this build";
    EXPECT_EQ(testing_support::readFileBytes(str(destination)), "banner");
    EXPECT_EQ(getFileModificationTime(destination), 1600000000);
    EXPECT_EQ(net_test::worldCallsStartingWith({"event onFileDownloaded"}),
              std::vector<std::string>{"event onFileDownloaded(banner.png,6)"});
}

TEST_F(TransfersWebPacket, AWebFileWhoseRequestGoesUnansweredIsFinishedAndNothingStored) {
    struct Case {
        const char* path;
        bool packet;
    };
    // A requested web name, and packet 109's fetch into the file the client asked for.
    for (const Case c : {Case{"/held.png", false}, Case{"/fetched.png", true}}) {
        SCOPED_TRACE(c.path);
        const std::string url = stub.url(c.path);
        // The stub's list keeps growing over both passes, so the wait below compares with the
        // count at the start of this pass.
        const size_t asked = stub.requests().size();
        stub.hold();
        // A web name is its own request name. For the packet the client asks for a plain name, and
        // the address arrives only with packet 109.
        const std::string requested = c.packet ? "fetched.png" : url;
        client->requestFile(tstr(requested));
        if (c.packet) give(packet("     ", "fetched.png", url));
        ASSERT_TRUE(isWebDownloadPending());
        ASSERT_TRUE(client->isDownloadingFile(tstr(requested)));
        // Waits until the stub has received the request, so that the release below hits one that
        // is really under way.
        ASSERT_TRUE(net_test::runUntil(tick, [&] { return stub.requests().size() == asked + 1; }));
        THTTPRequest* request = getHTTPRequest("127.0.0.1", stub.port(), c.path);
        ASSERT_NE(request, nullptr);
        // What a script's destroy, or the collector, does to a running request.
        machineServices().releaseVar(request);
        // No tick runs between the release and these checks, so releasing the request must itself
        // end the download and clear the client's list of awaited files.
        EXPECT_FALSE(isWebDownloadPending());
        EXPECT_FALSE(client->isDownloadingFile(tstr(requested)));
        EXPECT_TRUE(client->fileRequests->isEmpty());

        // The answer is queued before the stub is let go, so the held request gets a complete
        // reply that comes too late.
        stub.respond(HttpStub::response(200, "OK", {}, "late"));
        stub.release();
        // A fixed number of ticks, because settle() would return at once with nothing pending and
        // give the late answer no chance to do harm.
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_FALSE(isRegularFile(tstr(path(url))));
        EXPECT_FALSE(isRegularFile(placeReceivedFile("fetched.png")));
        EXPECT_EQ(getHTTPRequest("127.0.0.1", stub.port(), c.path), nullptr);
    }
}

TEST_F(TransfersWebFiles, AWebFilesBodyIsNeverSplitIntoLines) {
    const std::string url = stub.url("/many-lines.txt");
    stub.respond(HttpStub::response(200, "OK", {}, std::string(1000, '\n')));
    requestWebFile(tstr(url), true);
    ASSERT_TRUE(settle());
    THTTPRequest* request = getHTTPRequest("127.0.0.1", stub.port(), "/many-lines.txt");
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(webFile(url), std::string(1000, '\n'));
    EXPECT_EQ(request->dataLines(), nullptr);
    TKelnoVar* owner = nullptr;
    // The property is asked for first, as a script would do, and only then is the variable looked
    // up: even a read must not build a list of lines from the body.
    request->findProperty("data", owner);
    EXPECT_EQ(request->findVar("data"), nullptr);
}

// --- the whole round ----------------------------------------------------------------------------

class TransfersWeb : public TransfersWebFiles {
protected:
    // Time moves only through advance(), so the save delay can be tested on both sides of its
    // edge.
    testing_support::ControllableClock clock{5000.0};
};

TEST_F(TransfersWeb, AWebFileIsCachedAndTheNextRequestIsConditional) {
    const std::string url = stub.url("/demo/banner.png");
    const std::string date = "Wed, 16 Dec 2026 18:00:00 GMT";
    stub.respond(
        HttpStub::response(200, "OK", {"Last-Modified: " + date, "Content-Type: image/png"}, "PNG1"));
    requestWebFile(tstr(url), true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(webFile(url), "PNG1");

    // The cache's file follows 5 s after the change, not before.
    const std::string cacheFile = world.userFolder() + "URLCACHE.txt";
    // The two steps, 4.5 s and 0.5 s, add up to exactly the delay. The save has to happen at the 5
    // s mark itself, not just after it.
    clock.advance(TURLCache::saveDelay - 0.5);
    saveURLCache(false);
    EXPECT_FALSE(isRegularFile(tstr(cacheFile)));
    clock.advance(0.5);
    saveURLCache(false);
    // The date holds a comma, the separator of the cache file, and is therefore written in quotes.
    EXPECT_EQ(testing_support::readFileBytes(cacheFile), url + ",\"" + date + "\"\n");

    // A new start reads the file; the next request asks whether the copy is still current.
    TURLCache::clear();
    // Memory was emptied just before, so the date in the second request can only have come from
    // the file.
    loadURLCache();
    stub.respond(HttpStub::response(304, "Not Modified", {}, "", false));
    requestWebFile(tstr(url), false);
    ASSERT_TRUE(settle());
    ASSERT_EQ(stub.requests().size(), 2u);
    EXPECT_EQ(stub.requests()[0].find("If-Modified-Since"), std::string::npos);
    EXPECT_NE(stub.requests()[1].find("\r\nIf-Modified-Since: " + date + "\r\n"), std::string::npos);
    // The empty body of the 304 answer must not replace the stored copy.
    EXPECT_EQ(webFile(url), "PNG1");
}

}  // namespace

}  // namespace transfers_web_test
