// The packet connection's codec against the plain library calls it wraps, on the same buffers.
//
// - Encode: packets appended with sendPacket and framed (compression, keystream, header, pieces),
//   written to a transport that takes everything, against compress() / BZ2_bzBuffToBuffCompress()
//   of the same buffer into a buffer allocated once. Mix: 200 small packets (one 4 KB zlib frame),
//   one 4 KB packet (zlib), one 64 KB packet (bzip2). Goal: at most 1.1 times the reference, no
//   allocation per frame after warm-up.
// - Decode: the same frames read back (compression bytes 3 and 5, which carry no keystream, so a
//   recorded frame can be fed again and again) and their packets handed to handlePacketBytes,
//   against uncompress() / BZ2_bzBuffToBuffDecompress() into a buffer allocated once. Goal: at
//   most 1.1 times, no allocation per frame.
// - Split: a 1 MB plain payload of packets cut into packets and handed to handlePacketBytes (the
//   hand-off of a client that queues what it receives), against a bare memchr loop over the same
//   bytes. Goal: at most 1.5 times. A second row shows the default hand-off, which copies each
//   packet into the reused string for handlePacket (no goal; it is a memcpy of the payload).
//
// The "allocs" counter is malloc/calloc/realloc calls per iteration, the codec libraries' own
// included, so ours are the difference to the reference row.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <malloc.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "bench/MallocCounting.h"
#include "net/TKelnoConnection.h"
#include "net/Wire.h"

namespace {

// Text-like packet data without line feeds.
std::string packetText(size_t size, uint32_t seed) {
    static const char* words[] = {
        "level", "npc", "weapon", "x=", "y=", "showimg", "player", "0.5", "chat", "ani"};
    std::string out;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        out += words[(seed >> 16) % 10];
        out += static_cast<char>(' ' + (seed >> 8) % 60);
    }
    out.resize(size);
    return out;
}

// A transport that takes every byte, or hands out one prepared stream on each read.
class BenchTransport : public TByteTransport {
public:
    void open(const TString&, int) override {}
    int readAvailable(std::string& into) override {
        into += *input;
        return static_cast<int>(input->size());
    }
    int write(const char*, int length) override { return length; }
    int getStatus() override { return statusOpen; }
    const TString& getErrorText() const override { return error_; }
    void close() override {}
    const std::string* input = nullptr;

private:
    TString error_;
};

class BenchConnection : public TKelnoConnection {
public:
    BenchConnection() {
        connect("127.0.0.1", "1");
        transport = static_cast<BenchTransport*>(getSocket());
        // The first frame is behind us: every frame is automatic from here on.
        sendPacket(0, "k");
        flush();
    }
    void handlePacket(int id, const TString& data) override {
        packets += 1;
        bytes += data.length();
    }
    void handlePacketBytes(int id, const char* data, int length) override {
        if (!byBytes) return TKelnoConnection::handlePacketBytes(id, data, length);
        packets += 1;
        bytes += length;
    }
    BenchTransport* transport;
    bool byBytes = false;
    long packets = 0;
    long bytes = 0;

protected:
    TByteTransport* createTransport() override { return new BenchTransport(); }
};

struct Mix {
    const char* name;
    std::vector<TString> packets;
    std::string buffer;  // the outgoing buffer they make: id, data, line feed each
};

std::vector<Mix>& mixes() {
    static std::vector<Mix> all = [] {
        std::vector<Mix> out(3);
        out[0].name = "200 small";
        for (int i = 0; i < 200; ++i) out[0].packets.push_back(TString(packetText(18, i).c_str()));
        out[1].name = "4 KB";
        out[1].packets.push_back(TString(packetText(4000, 1).c_str()));
        out[2].name = "64 KB";
        out[2].packets.push_back(TString(packetText(65000, 2).c_str()));
        for (Mix& mix : out) {
            for (const TString& p : mix.packets) {
                mix.buffer += char(33);
                mix.buffer.append(p.text(), static_cast<size_t>(p.length()));
                mix.buffer += '\n';
            }
        }
        return out;
    }();
    return all;
}

void encodeOurs(benchmark::State& state) {
    Mix& mix = mixes()[static_cast<size_t>(state.range(0))];
    BenchConnection connection;
    for (int i = 0; i < 3; ++i) {
        for (const TString& p : mix.packets) connection.sendPacket(1, p);
        connection.flush();
    }
    AllocationMeter meter(state);
    for (auto _ : state) {
        for (const TString& p : mix.packets) connection.sendPacket(1, p);
        connection.flush();
    }
    state.SetLabel(mix.name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mix.buffer.size()));
}

void encodeReference(benchmark::State& state) {
    Mix& mix = mixes()[static_cast<size_t>(state.range(0))];
    const bool bzip2 = mix.buffer.size() >= 4096;
    std::vector<char> out(mix.buffer.size() + 1024);
    AllocationMeter meter(state);
    for (auto _ : state) {
        if (bzip2) {
            unsigned produced = static_cast<unsigned>(out.size());
            BZ2_bzBuffToBuffCompress(out.data(), &produced, mix.buffer.data(),
                                     static_cast<unsigned>(mix.buffer.size()), 5, 0, 0);
            benchmark::DoNotOptimize(produced);
        } else {
            uLongf produced = out.size();
            compress(reinterpret_cast<Bytef*>(out.data()), &produced,
                     reinterpret_cast<const Bytef*>(mix.buffer.data()), mix.buffer.size());
            benchmark::DoNotOptimize(produced);
        }
    }
    state.SetLabel(mix.name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mix.buffer.size()));
}

// The mix's buffer as one automatic frame without keystream (3 or 5), and its compressed payload.
std::string frameOf(const Mix& mix, std::string& payload) {
    const bool bzip2 = mix.buffer.size() >= 4096;
    std::vector<char> out(mix.buffer.size() + 1024);
    if (bzip2) {
        unsigned produced = static_cast<unsigned>(out.size());
        BZ2_bzBuffToBuffCompress(out.data(), &produced, const_cast<char*>(mix.buffer.data()),
                                 static_cast<unsigned>(mix.buffer.size()), 5, 0, 0);
        payload.assign(out.data(), produced);
    } else {
        uLongf produced = out.size();
        compress(reinterpret_cast<Bytef*>(out.data()), &produced,
                 reinterpret_cast<const Bytef*>(mix.buffer.data()), mix.buffer.size());
        payload.assign(out.data(), produced);
    }
    char header[wire::maxHeaderSize];
    const int size = wire::writeFrameHeader(header, static_cast<int64_t>(payload.size()), bzip2 ? 5 : 3);
    return std::string(header, static_cast<size_t>(size)) + payload;
}

void decodeOurs(benchmark::State& state) {
    Mix& mix = mixes()[static_cast<size_t>(state.range(0))];
    std::string payload;
    const std::string frame = frameOf(mix, payload);
    BenchConnection connection;
    connection.byBytes = true;
    connection.transport->input = &frame;
    for (int i = 0; i < 3; ++i) connection.receive();
    connection.packets = 0;
    AllocationMeter meter(state);
    for (auto _ : state) connection.receive();
    if (connection.hasFailedFlag() ||
        connection.packets != state.iterations() * static_cast<long>(mix.packets.size())) {
        state.SkipWithError("decoded packets differ");
    }
    state.SetLabel(mix.name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mix.buffer.size()));
}

void decodeReference(benchmark::State& state) {
    Mix& mix = mixes()[static_cast<size_t>(state.range(0))];
    std::string payload;
    frameOf(mix, payload);
    const bool bzip2 = mix.buffer.size() >= 4096;
    std::vector<char> out(65536);
    AllocationMeter meter(state);
    for (auto _ : state) {
        if (bzip2) {
            unsigned produced = static_cast<unsigned>(out.size());
            BZ2_bzBuffToBuffDecompress(out.data(), &produced, payload.data(),
                                       static_cast<unsigned>(payload.size()), 0, 0);
            benchmark::DoNotOptimize(produced);
        } else {
            uLongf produced = out.size();
            uncompress(reinterpret_cast<Bytef*>(out.data()), &produced,
                       reinterpret_cast<const Bytef*>(payload.data()), payload.size());
            benchmark::DoNotOptimize(produced);
        }
    }
    state.SetLabel(mix.name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mix.buffer.size()));
}

// About 1 MB of packets of 10 to 200 bytes.
const std::string& megabyteOfPackets() {
    static const std::string payload = [] {
        std::string out;
        uint32_t seed = 5;
        while (out.size() < 1000000) {
            seed = seed * 1103515245u + 12345u;
            out += char(33 + (seed >> 24) % 100);
            out += packetText(10 + (seed >> 8) % 190, seed);
            out += '\n';
        }
        return out;
    }();
    return payload;
}

void splitOurs(benchmark::State& state) {
    const std::string& payload = megabyteOfPackets();
    char header[wire::maxHeaderSize];
    const int size = wire::writeFrameHeader(header, static_cast<int64_t>(payload.size()), 1);
    const std::string frame = std::string(header, static_cast<size_t>(size)) + payload;
    BenchConnection connection;
    connection.byBytes = state.range(0) == 0;
    state.SetLabel(connection.byBytes ? "handlePacketBytes" : "handlePacket (copies)");
    connection.transport->input = &frame;
    connection.receive();
    const long perFrame = connection.packets;
    AllocationMeter meter(state);
    for (auto _ : state) connection.receive();
    if (connection.packets != perFrame * (state.iterations() + 1)) state.SkipWithError("split differs");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}

void splitReference(benchmark::State& state) {
    const std::string& payload = megabyteOfPackets();
    AllocationMeter meter(state);
    for (auto _ : state) {
        long packets = 0;
        long bytes = 0;
        const char* at = payload.data();
        const char* end = at + payload.size();
        while (at < end) {
            const char* line = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            if (!line) break;
            bytes += line - at - 1;
            ++packets;
            at = line + 1;
        }
        benchmark::DoNotOptimize(packets);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}

}  // namespace

BENCHMARK(encodeOurs)->DenseRange(0, 2);
BENCHMARK(encodeReference)->DenseRange(0, 2);
BENCHMARK(decodeOurs)->DenseRange(0, 2);
BENCHMARK(decodeReference)->DenseRange(0, 2);
BENCHMARK(splitOurs)->DenseRange(0, 1);
BENCHMARK(splitReference);
