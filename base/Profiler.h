// The engine's instrumenting profiler.
//
// A profiled place owns one named section (a function-local static ProfilerRootData, made by
// PROFILE_SECTION) and brackets its work with a ProfilerGuard, which enters the section and
// leaves it on every way out. While profiling runs, the time between entry and exit is added
// to a node of a call tree (one node per section under each parent node) and to the
// section's totals; the report lists the sections by their own ("non-sub") time and prints
// the call tree. Profiling is off after start-up; requestProfiling switches it, and the switch
// takes effect only between top-level sections.
//
// Times are ticks of a monotonic counter (CLOCK_MONOTONIC in nanoseconds unless a test installs
// its own tick source); reports show only ratios of them. Game thread only, no locks.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/TString.h"

class TStringList;
struct ProfilerNode;

// One profiled section. Registers itself at the head of the global section chain when it is
// constructed, i.e. the first time its place runs; stays registered until it is destroyed.
class ProfilerRootData {
public:
    explicit ProfilerRootData(const TString& name);
    ~ProfilerRootData();
    ProfilerRootData(const ProfilerRootData&) = delete;
    ProfilerRootData& operator=(const ProfilerRootData&) = delete;

    TString name;
    uint32_t nameHash;                 // getNameHash of the name
    ProfilerNode* nodes = nullptr;     // this section's nodes, through nextOfSection, newest first
    ProfilerRootData* next = nullptr;  // next section of the global chain
    double totalTime = 0;              // ticks inside the section
    double childTime = 0;              // the part of totalTime spent in sections entered inside it
    int32_t invokeCount = 0;
    bool enabled = true;  // a disabled section's time counts for the enclosing one
};

// Head of the global section chain (newest first); null before any section ran.
ProfilerRootData* profilerSections();

// One node of the call tree: one section entered under one parent node.
struct ProfilerNode {
    static constexpr int kBucketCount = 32;

    ProfilerRootData* section = nullptr;  // null for the root
    ProfilerNode* nextOfSection = nullptr;
    ProfilerNode* nextNode = nullptr;      // in the profiler's allNodes list
    ProfilerNode* nextInBucket = nullptr;  // in the parent's bucket chain
    ProfilerNode* parent = nullptr;
    ProfilerNode* nextSibling = nullptr;
    ProfilerNode* firstChild = nullptr;
    ProfilerNode* buckets[kBucketCount] = {};  // children by sectionHash & 31
    ProfilerNode* lastChild = nullptr;         // child entered most recently (lookup cache)
    uint32_t sectionHash = 0;
    // Pending entries that opened no node while this node was current: re-entry of its own
    // section, a disabled section, or a node that could not be allocated.
    int32_t recursion = 0;
    int32_t invokeCount = 0;
    double startTime = 0;
    double totalTime = 0;
    double childTime = 0;
};

class ProfilerData {
public:
    using TickSource = uint64_t (*)();
    using NodeAllocator = ProfilerNode* (*)();

    ProfilerData();
    ~ProfilerData();
    ProfilerData(const ProfilerData&) = delete;
    ProfilerData& operator=(const ProfilerData&) = delete;

    // While nothing is measured, entering and leaving a section only counts the depth. The
    // first test of each takes that plain form whenever it cannot change leavesSectionsAlone's
    // answer (the depth stays inside its limit and, on leaving, no requested start waits for
    // depth 0), so the sections of per-object drawing cost two compares and a count.
    void enterSection(ProfilerRootData* section) {
        if (sectionsLeftAlone && depth < maxDepth - 1) [[likely]] {
            ++depth;
            return;
        }
        if (++depth > maxDepth) logOverflow();
        if (running) enterMeasured(section);
        noteSectionsLeftAlone();
    }
    void leaveSection() {
        if (sectionsLeftAlone && depth > 0 && (depth > 1 || !requested)) [[likely]] {
            --depth;
            return;
        }
        if (--depth < 0) handleUnderflow();
        if (running && !leaveMeasured()) {
            noteSectionsLeftAlone();
            return;
        }
        if (depth == 0) {
            if (!running && requested) startPeriod();
            running = requested;
        }
        noteSectionsLeftAlone();
    }
    // True when entering a section and leaving it at once would leave the profiler as it was: it
    // is not measuring, the depth stays within its limit, and the depth does not come back to 0
    // where a requested start would take effect. One read for the hottest callers (a script call
    // skips its section while this holds); kept current by every change of those fields.
    bool leavesSectionsAlone() const { return sectionsLeftAlone; }

    // The wanted running state; takes effect when the depth next returns to 0.
    void requestProfiling(bool enabled) {
        requested = enabled;
        noteSectionsLeftAlone();
    }
    // Appends the report lines to list, then starts a new measuring period. Null does nothing.
    void report(TStringList* list);
    // Writes the report to path, replacing the file. False when it could not be written.
    bool saveReport(const TString& path);
    // Logs every report line (category "profiler").
    void printReport();
    // Clears everything (see clear), then sets the enabled flag of the sections that match:
    // "Prefix*" matches every name starting with Prefix, any other pattern only that exact
    // name; an empty pattern changes no flag.
    void enableSections(const TString& pattern, bool enabled);
    // Stops profiling and discards all nodes and statistics.
    void clear();

    // Replaces the monotonic counter (tests); null puts it back.
    void setTickSource(TickSource source) { tickSource = source; }
    double now() const { return static_cast<double>(tickSource ? tickSource() : monotonicTicks()); }
    // Replaces the allocation of new nodes (tests: an allocator that fails); null puts back
    // the plain one. The profiler frees nodes with delete.
    void setNodeAllocator(NodeAllocator allocator) { nodeAllocator = allocator; }

    ProfilerNode* currentNode;
    ProfilerNode* allNodes = nullptr;  // every non-root node through nextNode, newest first
    ProfilerNode* rootNode;
    // The state below is read by others and written only here: leavesSectionsAlone follows it.
    bool running = false;
    int32_t depth = 0;  // nesting of entered sections, counted whether profiling runs or not
    bool requested = false;
    static constexpr int32_t maxDepth = 256;
    double startTime;  // getAbsoluteTime when profiling started or the last report was made

private:
    // leavesSectionsAlone's answer worked out anew from running, depth and requested (the depth
    // from 0 to maxDepth less 1 in one unsigned compare).
    void noteSectionsLeftAlone() {
        sectionsLeftAlone = !running && static_cast<uint32_t>(depth) < static_cast<uint32_t>(maxDepth) &&
                            (depth > 0 || !requested);
    }

    static uint64_t monotonicTicks() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    }

    void enterMeasured(ProfilerRootData* section);
    // False when the leave only took back a pending entry (the depth-0 switch is then skipped).
    bool leaveMeasured();
    // Profiling switches on: the root's and the period's start times are now.
    void startPeriod();
    void logOverflow();
    void handleUnderflow();
    void freeNodes();
    void reportNode(TStringList* list, ProfilerNode* node, double total);
    void resetNode(ProfilerNode* node, double time);

    ProfilerNode root_;
    // See leavesSectionsAlone: not running, depth 0, nothing requested.
    bool sectionsLeftAlone = true;
    TickSource tickSource = nullptr;
    NodeAllocator nodeAllocator = nullptr;
};

// The one profiler of the process: created before the entry point, null after it has been
// destroyed at exit (brackets running later skip it).
extern ProfilerData* globalProfiler;

// Enters a section for the lifetime of the guard.
class ProfilerGuard {
public:
    explicit ProfilerGuard(ProfilerRootData& section) {
        if (globalProfiler) globalProfiler->enterSection(&section);
    }
    ~ProfilerGuard() {
        if (globalProfiler) globalProfiler->leaveSection();
    }
    ProfilerGuard(const ProfilerGuard&) = delete;
    ProfilerGuard& operator=(const ProfilerGuard&) = delete;
};

#define KELNO_PROFILER_JOIN2(a, b) a##b
#define KELNO_PROFILER_JOIN(a, b) KELNO_PROFILER_JOIN2(a, b)
// Brackets the rest of the enclosing scope as the named section.
#define PROFILE_SECTION(sectionName)                                                      \
    static ProfilerRootData KELNO_PROFILER_JOIN(profilerSection_, __LINE__)(sectionName); \
    ProfilerGuard KELNO_PROFILER_JOIN(profilerGuard_,                                     \
                                      __LINE__)(KELNO_PROFILER_JOIN(profilerSection_, __LINE__))
