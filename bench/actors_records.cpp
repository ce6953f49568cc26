// NPC attribute records: 10^4 records of moves and looks through TServerNPC::applyAttributes
// (BM_NpcRecords) against a byte loop that decodes the same values into a plain struct
// (BM_ByteLoopDecode). Goal: at most 3 times the byte loop.
//
// The records alternate between a move (half-tile x and y, the sprite and direction, pixel x and
// y) and a look (visibility and blocking flags, the hurt direction, the five colours, the image
// part and the image name the NPC already shows), as the server sends them while NPCs walk. One
// NPC without a level takes every record, so the figure is the parser's and the setters' own.
// The counter "allocs" is the allocations (operator new) of one pass.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "actors/TServerNPC.h"
#include "base/Log.h"
#include "bench/AllocationCounting.h"
#include "startup/Startup.h"

namespace {

constexpr int kRecords = 10000;

char num(int value) {
    return static_cast<char>(value + 32);
}

std::vector<std::string> makeRecords() {
    std::vector<std::string> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::string r;
        if (i % 2 == 0) {
            const int px = (i % 900) * 2;
            r += {num(2), num(i % 120)};
            r += {num(3), num((i / 2) % 120)};
            r += {num(18), num(i % 40)};
            r += {num(75), num(px / 128), num(px % 128)};
            r += {num(76), num((px + 6) / 128), num((px + 6) % 128)};
        } else {
            r += {num(13), num(1 | ((i & 1) << 1))};
            r += {num(14), num(i % 16)};
            r += {num(16), static_cast<char>(64 + i % 32), static_cast<char>(64 - i % 32)};
            r += {num(19), num(i % 7), num(i % 11), num(i % 13), num(1), num(2)};
            r += {num(34), num(0), num(i % 100), num(0), num(16), num(32), num(32)};
            r += {num(0), num(8)};
            r += "sign.png";
        }
        records.push_back(std::move(r));
    }
    return records;
}

const std::vector<std::string>& records() {
    static const std::vector<std::string> made = [] {
        setLogToConsole(false);
        installEngine();
        return makeRecords();
    }();
    return made;
}

struct Decoded {
    double x = 0, y = 0, hurtX = 0, hurtY = 0;
    int dir = 0, step = 0, layer = 0, flags = 0, blocking = 0;
    int colors[5] = {};
    int part[4] = {};
    int imageLength = 0;
};

// The same values, decoded without any object behind them.
void decode(const std::string& r, Decoded& d) {
    const auto* p = reinterpret_cast<const unsigned char*>(r.data());
    const int n = static_cast<int>(r.size());
    int at = 0;
    auto byte = [&]() { return (at < n ? p[at++] : (++at, 0)) - 32; };
    while (n - at >= 2) {
        const int id = byte();
        switch (id) {
        case 2: d.x = byte() / 2.0; break;
        case 3: d.y = byte() / 2.0; break;
        case 18: {
            const int s = byte();
            d.step = s / 4;
            d.dir = s % 4;
            break;
        }
        case 75:
        case 76: {
            const int v = byte() * 128;
            const int c = v + byte();
            const double t = (c >> 1) / 16.0;
            (id == 75 ? d.x : d.y) = (c & 1) ? -t : t;
            break;
        }
        case 13: d.flags = byte(); d.layer = (d.flags & 2) ? 1 : 0; break;
        case 14: d.blocking = byte(); break;
        case 16:
            d.hurtX = (byte() + 32 - 64) / 32.0;
            d.hurtY = (byte() + 32 - 64) / 32.0;
            break;
        case 19:
            for (int& c : d.colors) c = byte();
            break;
        case 34:
            d.part[0] = byte() * 128;
            d.part[0] += byte();
            d.part[1] = byte() * 128;
            d.part[1] += byte();
            d.part[2] = byte();
            d.part[3] = byte();
            break;
        case 0: {
            const int len = byte();
            d.imageLength = len;
            at += len > 0 ? len : 0;
            break;
        }
        default: at = n; break;
        }
    }
}

void BM_ByteLoopDecode(benchmark::State& state) {
    const auto& all = records();
    Decoded d;
    for (auto _ : state) {
        for (const std::string& r : all) decode(r, d);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ByteLoopDecode)->Unit(benchmark::kMicrosecond);

void BM_NpcRecords(benchmark::State& state) {
    const auto& all = records();
    std::vector<TString> texts;
    texts.reserve(all.size());
    for (const std::string& r : all) texts.emplace_back(r.data(), static_cast<int>(r.size()));

    auto* npc = new TServerNPC(5);
    npc->image = "sign.png";
    // Check before timing: a look and a move land where they should.
    TString look = texts[1];
    npc->applyAttributes(look);
    TString move = texts[2];
    npc->applyAttributes(move);
    if (npc->imagePart[1] != 16 || npc->getlocalx() != 0.125 || npc->image != "sign.png" || !look.isEmpty()) {
        state.SkipWithError("the records did not apply");
        delete npc;
        return;
    }

    size_t allocs = 0;
    for (auto _ : state) {
        const size_t before = allocationCount;
        for (const TString& r : texts) {
            TString record = r;  // shares the buffer; the parser empties its own copy
            npc->applyAttributes(record);
        }
        allocs = allocationCount - before;
    }
    state.counters["allocs"] = static_cast<double>(allocs);
    state.SetItemsProcessed(state.iterations() * kRecords);
    delete npc;
}
BENCHMARK(BM_NpcRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
