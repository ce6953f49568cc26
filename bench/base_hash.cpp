// Name lookups and pointer lists against the standard containers.
//
// - findNoCase on tables of 100, 10000 and 100000 names (queries in another letter case, so
//   the case-free comparison does its work) against std::unordered_map with a case-folding
//   hash and equality. Goal: at most 1.5 times the reference. The table's benchmark carries
//   its chain-length histogram as counters (buckets, chains of each length, longest chain).
// - getNameHash alone against the reference's folding hash.
// - TList: 200 adds then 200 removals from the end against std::vector push_back/pop_back.
//   Goal: at most 2 times the reference.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/THashList.h"
#include "base/TList.h"

namespace {

// Names shaped like the ones the engine looks up: file names, object and variable names.
std::vector<std::string> makeNames(int n) {
    // The fixed seed makes each call with the same n return the same names, so the table and its
    // reference are filled and queried with identical data.
    std::mt19937 random(12345);
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    std::vector<std::string> names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
        // The index is the only run of digits in a name, whichever case builds it, so no two names
        // are equal even after case folding. Both tables therefore hold exactly n entries.
        std::string id = std::to_string(i);
        switch (i % 5) {
            case 0:
                names.push_back("level_" + id + ".nw");
                break;
            case 1:
                names.push_back("Player" + id);
                break;
            case 2:
                names.push_back("gui/images/Icon" + id + ".png");
                break;
            case 3:
                names.push_back("clientr." + id);
                break;
            default: {
                std::string word;
                // Gives 5 to 14 characters, drawn from the 53 in letters: 26 small, 26 capital and
                // the underscore.
                int length = 5 + static_cast<int>(random() % 10);
                for (int k = 0; k < length; ++k) word += letters[random() % 53];
                names.push_back(word + id);
                break;
            }
        }
    }
    return names;
}

// Swaps the case of ASCII letters and leaves other bytes alone, so "Player6" becomes "pLAYER6".
// The else keeps a letter that was just raised from being lowered again.
std::string flipCase(const std::string& name) {
    std::string flipped = name;
    for (char& c : flipped) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return flipped;
}

// The reference: FNV-1a over ASCII-folded bytes, and strcasecmp-style equality.
struct FoldHash {
    size_t operator()(const std::string& s) const {
        uint64_t h = 1469598103934665603ull;
        // Reading the bytes as unsigned keeps values above 127 from being sign-extended before the
        // XOR. Folding comes before the mixing because the map needs keys that FoldEqual calls
        // equal to have equal hashes.
        for (unsigned char c : s) {
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
            h = (h ^ c) * 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};
struct FoldEqual {
    bool operator()(const std::string& a, const std::string& b) const {
        // The sizes are compared first because strncasecmp looks at a.size() bytes only. Without
        // that test "icon1" would equal "icon10".
        return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
    }
};

// The smallest object the table accepts. The reference map points to the same type, so both sides
// store like entries.
struct Named : THashListObject {
    explicit Named(const TString& name) : THashListObject(name) {}
};

void BM_HashListFindNoCase(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = makeNames(n);
    THashList table;
    for (const std::string& name : names) table.add(new Named(name.c_str()));
    std::vector<TString> queries;
    // The queries are converted before the timed loop, so neither the case flip nor the TString
    // construction counts as lookup time.
    for (const std::string& name : names) queries.emplace_back(flipCase(name).c_str());

    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.findNoCase(queries[i]));
        // Walks the queries in insertion order and starts again after the last one. Comparing and
        // resetting avoids a division in each timed lookup.
        if (++i == queries.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());

    // Chain lengths, from the bucket rule the table uses: hash AND (buckets - 1).
    std::vector<int> chain(table.bucketCount());
    for (const std::string& name : names) {
        // The AND picks the right bucket only while the bucket count is a power of two: with 8
        // buckets, hash 13 gives 13 & 7 = 5. If the table changes its bucket rule, this line has
        // to follow or the histogram describes chains that don't exist.
        ++chain[getNameHash(name.c_str()) & static_cast<uint32_t>(table.bucketCount() - 1)];
    }
    int histogram[5] = {};
    int longest = 0;
    for (int length : chain) {
        // Chains of four or more share the last slot, so a chain of 6 counts in histogram[4].
        // Empty buckets count in histogram[0], and the five slots add up to the bucket count.
        ++histogram[length < 4 ? length : 4];
        if (length > longest) longest = length;
    }
    state.counters["buckets"] = table.bucketCount();
    state.counters["chains0"] = histogram[0];
    state.counters["chains1"] = histogram[1];
    state.counters["chains2"] = histogram[2];
    state.counters["chains3"] = histogram[3];
    state.counters["chains4+"] = histogram[4];
    state.counters["longest"] = longest;
}
BENCHMARK(BM_HashListFindNoCase)->Arg(100)->Arg(10000)->Arg(100000);

void BM_UnorderedMapFindNoCase(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> names = makeNames(n);
    std::unordered_map<std::string, Named*, FoldHash, FoldEqual> table;
    // Owns the objects. The map holds bare pointers to them and finds entries by its own copy of
    // the name.
    std::vector<std::unique_ptr<Named>> objects;
    for (const std::string& name : names) {
        objects.push_back(std::make_unique<Named>(name.c_str()));
        table.emplace(name, objects.back().get());
    }
    std::vector<std::string> queries;
    for (const std::string& name : names) queries.push_back(flipCase(name));

    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.find(queries[i]));
        if (++i == queries.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapFindNoCase)->Arg(100)->Arg(10000)->Arg(100000);

void BM_GetNameHash(benchmark::State& state) {
    std::vector<std::string> names = makeNames(1000);
    // The texts are built up front, so an iteration is one hash and one index step.
    std::vector<TString> texts;
    for (const std::string& name : names) texts.emplace_back(name.c_str());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getNameHash(texts[i]));
        if (++i == texts.size()) i = 0;
    }
}
BENCHMARK(BM_GetNameHash);

void BM_FoldHashReference(benchmark::State& state) {
    std::vector<std::string> names = makeNames(1000);
    FoldHash hash;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hash(names[i]));
        if (++i == names.size()) i = 0;
    }
}
BENCHMARK(BM_FoldHashReference);

// Shared by both push/pop benchmarks, which also use it to report time per item. Changing it
// changes both rows alike.
constexpr int pushPopItems = 200;

void BM_TListPushPop(benchmark::State& state) {
    std::vector<int> values(pushPopItems);
    for (auto _ : state) {
        // The list is created inside the timed loop, so growing from empty and destroying it are
        // part of the cost, as in the vector version. It stores addresses of elements of values,
        // which outlives every iteration.
        TList list;
        for (int i = 0; i < pushPopItems; ++i) list.add(&values[i]);
        // The test keeps count() - 1 from reaching -1. The index runs from 199 down to 0, so a
        // removal never has later items to move.
        while (list.count() > 0) {
            benchmark::DoNotOptimize(list.get(list.count() - 1));
            list.removeAt(list.count() - 1);
        }
        benchmark::ClobberMemory();
    }
    // One item is an add together with its removal.
    state.SetItemsProcessed(state.iterations() * pushPopItems);
}
BENCHMARK(BM_TListPushPop);

void BM_VectorPushPop(benchmark::State& state) {
    std::vector<int> values(pushPopItems);
    for (auto _ : state) {
        // Holds void* so that its elements are untyped pointers like those given to TList.
        std::vector<void*> list;
        for (int i = 0; i < pushPopItems; ++i) list.push_back(&values[i]);
        // pop_back on an empty vector is undefined, so emptiness is tested before each step.
        while (!list.empty()) {
            benchmark::DoNotOptimize(list.back());
            list.pop_back();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pushPopItems);
}
BENCHMARK(BM_VectorPushPop);

}  // namespace
