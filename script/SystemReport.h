// The system report that answers the server's statistics request.
//
// The request is a text naming sections; a section is taken when the request is "all" or
// contains the section's word (case-sensitive). Sections come in a fixed order, each followed
// by an empty line: "system" (time, client version, operating system, processor), "graphics"
// (the graphics subsystem's information lines, nothing at all when it has none), "memory"
// (allocator figure and the engine's pixel-memory totals), "profiler" (only while the global
// profiler exists: its report, or on the first request the start of profiling) and "scripts"
// (the script CPU top list with per-function lines, which switches function profiling on).
// Game thread only.
#pragma once

#include "base/TString.h"

class TStringList;

// The client version the report names.
inline constexpr double clientVersion = 5.22;

// Appends the report lines for the request to list; a null list does nothing.
void appendSystemReport(const TString& request, TStringList* list);
