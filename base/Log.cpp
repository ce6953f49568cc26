#include "base/Log.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {
std::atomic<LogSink> g_sink{nullptr};
std::atomic<void*> g_sinkContext{nullptr};
std::atomic<bool> g_toConsole{true};

// One write call per line, so lines from different threads never interleave.
void writeLine(const char* text) {
    size_t n = std::strlen(text);
    char stackLine[512];
    char* line = n + 1 <= sizeof stackLine ? stackLine : static_cast<char*>(::operator new(n + 1));
    std::memcpy(line, text, n);
    line[n] = '\n';
    const char* p = line;
    size_t left = n + 1;
    while (left > 0) {
        ssize_t w = ::write(STDOUT_FILENO, p, left);
        if (w <= 0) break;
        p += w;
        left -= static_cast<size_t>(w);
    }
    if (line != stackLine) ::operator delete(line);
}
}  // namespace

void logMessage(const TString& text, double red, double green, double blue, const char* category) {
    if (g_toConsole.load(std::memory_order_relaxed)) writeLine(text.text());
    if (LogSink sink = g_sink.load(std::memory_order_acquire)) {
        LogRecord record{text, red, green, blue, category ? category : ""};
        sink(record, g_sinkContext.load(std::memory_order_relaxed));
    }
}

void setLogSink(LogSink sink, void* context) {
    g_sinkContext.store(context, std::memory_order_relaxed);
    g_sink.store(sink, std::memory_order_release);
}

void setLogToConsole(bool enabled) {
    g_toConsole.store(enabled, std::memory_order_relaxed);
}

// Address-sanitizer builds: the runtime's tracking of dynamically loaded libraries' thread-local
// blocks misreads the blocks of the GL driver the drawing tests load, and the leak check at exit
// then crashes in its own scan (depending on nothing but allocation patterns). Every program logs,
// so this file is in every program, and the default turns that tracking off; ASAN_OPTIONS still
// overrides it.
#if defined(__SANITIZE_ADDRESS__)
#define KELNO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELNO_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KELNO_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
