// The console log: one line per message on standard output. Colour and category travel with
// every message (scripts and tests see them) but are not printed.
#pragma once

#include "base/TString.h"

// Colours in use: (1,0,0) errors, (0.5,0,0) failed operations, (0,0.5,0) progress and
// success, (0,0,0.5) game messages. Categories are short lower-case words ("files", "net",
// "scripts", "scripterrors", "echo", "levels", "tiles", "pms", "game", "engine", "profiler").
void logMessage(const TString& text, double red, double green, double blue, const char* category);

// printf-style variant through the engine formatter; no colour, no category.
template <typename... Args>
void logFormatted(const char* format, const Args&... args) {
    TString line;
    line.format(false, format, args...);
    logMessage(line, 0, 0, 0, "");
}

// Shorthands for the common colours.
inline void logError(const TString& text, const char* category) {
    logMessage(text, 1, 0, 0, category);
}
inline void logFailure(const TString& text, const char* category) {
    logMessage(text, 0.5, 0, 0, category);
}
inline void logProgress(const TString& text, const char* category) {
    logMessage(text, 0, 0.5, 0, category);
}

// Every message also reaches the installed sink (none by default). Tests install one to see
// what was logged; the script log forwarder installs one later. Passing null removes it.
struct LogRecord {
    TString text;
    double red, green, blue;
    const char* category;
};
using LogSink = void (*)(const LogRecord& record, void* context);
void setLogSink(LogSink sink, void* context);
// When false, messages reach only the sink, not standard output (tests keep their output quiet).
void setLogToConsole(bool enabled);
