/*
 * Builds a plain-text diagnostic report by appending lines to a list that the caller owns. The
 * entry point tests the request once per section and calls that section's helper, so the order of
 * words in the request has no effect. Each helper reads its figures afresh from the engine, the
 * platform or the profilers, and nothing is kept here between calls.
 */
#include "script/SystemReport.h"

#include <ctime>

#include "base/Clock.h"
#include "base/Profiler.h"
#include "base/Statistics.h"
#include "base/SystemIdentifiers.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ScriptCpuTopList.h"

namespace {

// The word matches as a substring, so "systems" also selects "system", but "all" counts only when
// it is the whole request.
bool wants(const TString& request, const char* word) {
    return request == "all" || request.indexOf(TString(word)) >= 0;
}

// ctime's text of the clock's calendar time, with ctime's own line feed; empty when the time
// cannot be shown.
TString calendarTimeText() {
    const time_t now = static_cast<time_t>(getUnixTime());
    char text[64];
    return ctime_r(&now, text) ? TString(text) : TString();
}

void appendSystem(TStringList* list) {
    list->add("System:");
    list->add("  Time: " + calendarTimeText());
    TString version("  Client-version: ");
    version += clientVersion;
    list->add(version);
    list->add("  OS: " + platformName() + " " + getOSID());
    list->add("  CPU: " + getProcessorName());
    list->add(TString());
}

void appendGraphics(TStringList* list) {
    const TStringList* lines = graphicsResources().graphicsInformationLines();
    if (!lines || lines->isEmpty()) return;
    list->appendList(lines);
    list->add(TString());
}

TString figure(double bytes) {
    TString text;
    text += bytes;
    return text;
}

void appendMemory(TStringList* list) {
    list->add("Memory (in bytes):");
    const uint64_t used = getUsedMemoryBytes();
    // A figure of 0 means that no usage could be read.
    list->add(used >= 1 ? "  Total: " + TString(static_cast<unsigned long long>(used))
                        : TString("  Total: unknown"));
    list->add("  Bitmaps: " + figure(bitmapBytes));
    list->add("  Drawing panels: " + figure(panelBufferBytes));
    list->add("  Textures (possibly in video RAM): " + figure(textureBytes));
    list->add(TString());
}

void appendProfiler(TStringList* list) {
    if (!globalProfiler) return;
    list->add("Game engine profiler:");
    if (globalProfiler->running) {
        globalProfiler->report(list);
    } else {
        // Asking has a side effect: a request of "all" also lands here and turns a stopped
        // profiler on.
        globalProfiler->requestProfiling(true);
        list->add("Started the engine profiler, it will be displayed on next call.");
    }
    list->add(TString());
}

void appendScripts(TStringList* list) {
    printScriptCpuTopList(list, true);
    list->add(TString());
}

}  // namespace

void appendSystemReport(const TString& request, TStringList* list) {
    if (!list) return;
    // The tests are independent: "profiler memory" gives both sections, memory first, and an
    // unknown word adds nothing.
    if (wants(request, "system")) appendSystem(list);
    if (wants(request, "graphics")) appendGraphics(list);
    if (wants(request, "memory")) appendMemory(list);
    if (wants(request, "profiler")) appendProfiler(list);
    if (wants(request, "scripts")) appendScripts(list);
}
