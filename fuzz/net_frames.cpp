// Arbitrary bytes from a server, fed to a packet connection over the memory transport.
//
// Input: one byte for the reading mode (even: the connection has not sent its first frame, so
// it reads zlib frames without compression byte; odd: it has, so frames are automatic), one
// byte for the key (taken modulo 128), then the stream, fed in reads whose sizes come from the
// stream's own bytes. Every packet delivered must have an id from 0 to 223 and, outside raw
// blocks, no line feed in its data. Seeds: the frames the net tests' peer sent and received
// (KELNO_NET_CORPUS=<folder> while running net_tests).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Clock.h"
#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "net/TKelnoConnection.h"
#include "net/TMemoryTransport.h"
#include "net/Wire.h"

namespace {

class FixedClock : public ClockSource {
public:
    explicit FixedClock(int64_t unix) : unix_(unix) {}
    double absoluteTime() override { return 0; }
    int64_t unixTime() override { return unix_; }

private:
    int64_t unix_;
};

class FuzzConnection : public TKelnoConnection {
public:
    void handlePacket(int id, const TString& data) override {
        if (id < 0 || id > wire::maxPacketId)
            fuzz_support::fail("packet id out of range", std::to_string(id));
        if (inRawBlock_) {
            inRawBlock_ = false;
        } else if (data.indexOf('\n') >= 0) {
            fuzz_support::fail("line feed outside a raw block", std::to_string(id));
        }
        if (id == 100 && data.length() >= 3) {
            setRawBlockPending(static_cast<int>(wire::readNumber(data.text(), 3)));
            inRawBlock_ = true;
        }
    }
    TMemoryTransport* memory() const { return static_cast<TMemoryTransport*>(getSocket()); }

protected:
    TByteTransport* createTransport() override { return new TMemoryTransport(); }

private:
    bool inRawBlock_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (setLogToConsole(false), true);
    (void)quiet;
    if (size < 2) return 0;
    FixedClock clock(1700000000 + (data[1] % 128));
    ClockSource* previous = setClockSource(&clock);
    {
        FuzzConnection connection;
        connection.name = "fuzz";
        connection.connect("127.0.0.1", "1");
        if (data[0] & 1) {
            connection.sendPacket(0, "x");
            connection.flush();
        }
        size_t at = 2;
        while (at < size && !connection.hasFailedFlag()) {
            // Read sizes from 1 to 4096, chosen by the stream itself.
            const size_t chunk = 1 + (static_cast<size_t>(data[at]) * 16) % 4096;
            const size_t take = chunk < size - at ? chunk : size - at;
            connection.memory()->feed(std::string(reinterpret_cast<const char*>(data + at), take));
            connection.receive();
            at += take;
        }
        connection.memory()->closeFromPeer();
        connection.receive();
    }
    setClockSource(previous);
    return 0;
}
