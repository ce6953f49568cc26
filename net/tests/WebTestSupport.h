// What the web-request tests share: a world with a universe and a user folder, the loopback HTTP
// stub, responses fed from memory, and ticks of the universe until a request completes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/HttpRequest.h"
#include "net/TMemoryTransport.h"
#include "net/UrlCache.h"
#include "net/tests/RecordingWorld.h"
#include "script/TEventObject.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "testing/LogCapture.h"
#include "testing/http/HttpStub.h"

namespace web_test {

// Counts the events raised on one object.
class EventCounter : public TEventObject {
public:
    explicit EventCounter(int& count) : count_(count) {}
    void dispatchEvent(const TString&, TKelnoVar*) override { ++count_; }
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    int& count_;
};

// The response every new request reads from memory while a MemoryResponses lives: fed in chunks
// of chunkSize, then the peer's close.
struct MemoryResponse {
    static std::string& bytes() {
        static std::string text;
        return text;
    }
    static int& chunkSize() {
        static int size = 4096;
        return size;
    }
    static TByteTransport* make() {
        auto* transport = new TMemoryTransport();
        transport->feedInChunks(bytes(), chunkSize());
        transport->closeFromPeer();
        return transport;
    }
};

class MemoryResponses {
public:
    MemoryResponses() : previous_(setHttpTransportFactory(MemoryResponse::make)) {}
    ~MemoryResponses() {
        setHttpTransportFactory(previous_);
        MemoryResponse::bytes().clear();
        MemoryResponse::chunkSize() = 4096;
    }

private:
    HttpTransportFactory previous_;
};

class WebFixture : public ::testing::Test {
protected:
    WebFixture() {
        TURLCache::clear();
        net_test::recordUniverseEvents(true);
        net_test::worldCalls().clear();
    }
    ~WebFixture() override { TURLCache::clear(); }

    static void tick() { currentUniverse->tick(); }
    // Ticks until the request completed; false after 20 s.
    static bool complete(THTTPRequest* request) {
        return net_test::runUntil(tick, [request] { return request->downloadcomplete; });
    }
    // Counts the events raised on the request from now on.
    static void countEvents(THTTPRequest* request, int& count) {
        TScriptState* state = request->createScriptState();
        delete state->eventObject;
        state->eventObject = new EventCounter(count);
    }
    static std::string str(const TString& text) {
        return std::string(text.text(), static_cast<size_t>(text.length()));
    }
    static TString tstr(const std::string& text) {
        return TString(text.data(), static_cast<int>(text.size()));
    }
    std::string userFile(const std::string& name) const { return world.userFolder() + name; }

    net_test::RecordingWorld world;
    testing_support::LogCapture log;
};

}  // namespace web_test
