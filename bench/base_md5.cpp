// MD5 against OpenSSL's MD5, the reference, on inputs from a password to a large file.
//
// - md5Hex (digest as 32 hexadecimal digits in a new string) against MD5() followed by the same
//   hex conversion into a std::string. Goal: at most 1.5 times the reference.
// - The bare digest (md5Init/md5Update/md5Final) against MD5(), to separate the hashing from the
//   string handling.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <cstdint>
#include <string>

#include "base/Md5.h"

namespace {

std::string makeInput(size_t size) {
    std::string data(size, '\0');
    uint32_t x = 12345;
    for (auto& c : data) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    return data;
}

void BM_Md5Hex(benchmark::State& state) {
    const std::string data = makeInput(size_t(state.range(0)));
    for (auto _ : state) {
        TString hex = md5Hex(data.data(), data.size());
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSslMd5Hex(benchmark::State& state) {
    static const char digits[] = "0123456789abcdef";
    const std::string data = makeInput(size_t(state.range(0)));
    for (auto _ : state) {
        unsigned char digest[MD5_DIGEST_LENGTH];
        MD5(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
        std::string hex(32, '\0');
        for (int i = 0; i < 16; ++i) {
            hex[2 * i] = digits[digest[i] >> 4];
            hex[2 * i + 1] = digits[digest[i] & 15];
        }
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Md5Digest(benchmark::State& state) {
    const std::string data = makeInput(size_t(state.range(0)));
    for (auto _ : state) {
        uint8_t digest[16];
        Md5Context context;
        md5Init(&context);
        md5Update(&context, data.data(), data.size());
        md5Final(digest, &context);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OpenSslMd5Digest(benchmark::State& state) {
    const std::string data = makeInput(size_t(state.range(0)));
    for (auto _ : state) {
        unsigned char digest[MD5_DIGEST_LENGTH];
        MD5(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

#define MD5_SIZES ->Arg(5)->Arg(64)->Arg(1024)->Arg(65536)
BENCHMARK(BM_Md5Hex) MD5_SIZES;
BENCHMARK(BM_OpenSslMd5Hex) MD5_SIZES;
BENCHMARK(BM_Md5Digest) MD5_SIZES;
BENCHMARK(BM_OpenSslMd5Digest) MD5_SIZES;

}  // namespace
