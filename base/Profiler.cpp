#include "base/Profiler.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/THashList.h"
#include "base/TStringList.h"

ProfilerData* globalProfiler = nullptr;

namespace {

ProfilerRootData* sectionChain = nullptr;

// Percentage of `part` in `total`; 0 when nothing was measured, so that a report of an empty
// period prints figures instead of NaN or infinity.
double percentOf(double part, double total) {
    if (!(total > 0)) return 0;
    const double percent = part * 100.0 / total;
    return std::isfinite(percent) ? percent : 0;
}

// Puts a node back to the state of a fresh root: no children, nothing counted.
void resetRoot(ProfilerNode* node) {
    *node = ProfilerNode();
}

}  // namespace

// --- sections -------------------------------------------------------------------------------

ProfilerRootData::ProfilerRootData(const TString& sectionName)
    : name(sectionName), nameHash(getNameHash(sectionName)) {
    next = sectionChain;
    sectionChain = this;
}

ProfilerRootData::~ProfilerRootData() {
    for (ProfilerRootData** link = &sectionChain; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    // No node may keep pointing at a section that is gone.
    if (nodes && globalProfiler) globalProfiler->clear();
}

ProfilerRootData* profilerSections() {
    return sectionChain;
}

// --- the profiler ---------------------------------------------------------------------------

ProfilerData::ProfilerData() : currentNode(&root_), rootNode(&root_), startTime(getAbsoluteTime()) {}

ProfilerData::~ProfilerData() {
    running = false;
    noteSectionsLeftAlone();
    freeNodes();
    resetRoot(rootNode);
    currentNode = rootNode;
    if (globalProfiler == this) globalProfiler = nullptr;
}

void ProfilerData::enterMeasured(ProfilerRootData* section) {
    ProfilerNode* current = currentNode;
    if (!section->enabled || current->section == section) {
        ++current->recursion;
        return;
    }
    ProfilerNode* node = current->lastChild;
    if (!node || node->section != section) {
        node = current->buckets[section->nameHash & (ProfilerNode::kBucketCount - 1)];
        while (node && node->section != section) node = node->nextInBucket;
        if (!node) {
            node = nodeAllocator ? nodeAllocator() : new (std::nothrow) ProfilerNode();
            if (!node) {
                // Not measured; the matching leave takes back this pending entry.
                ++current->recursion;
                return;
            }
            node->section = section;
            node->sectionHash = section->nameHash;
            node->parent = current;
            node->nextOfSection = section->nodes;
            section->nodes = node;
            node->nextNode = allNodes;
            allNodes = node;
            ProfilerNode*& bucket = current->buckets[section->nameHash & (ProfilerNode::kBucketCount - 1)];
            node->nextInBucket = bucket;
            bucket = node;
            node->nextSibling = current->firstChild;
            current->firstChild = node;
        }
    }
    ++section->invokeCount;
    ++node->invokeCount;
    node->startTime = now();
    current->lastChild = node;
    currentNode = node;
}

bool ProfilerData::leaveMeasured() {
    ProfilerNode* node = currentNode;
    if (node->recursion > 0) {
        --node->recursion;
        return false;
    }
    ProfilerNode* parent = node->parent;
    // A leave without an entry finds the root current: there is nothing to close above it.
    if (!parent) return true;
    const double elapsed = now() - node->startTime;
    node->totalTime += elapsed;
    parent->childTime += elapsed;
    if (parent->section) parent->section->childTime += elapsed;
    node->section->totalTime += elapsed;
    currentNode = parent;
    return true;
}

void ProfilerData::startPeriod() {
    currentNode->startTime = now();
    startTime = getAbsoluteTime();
}

void ProfilerData::logOverflow() {
    logMessage("Error: stack overflow in profiler", 1, 0, 0, "");
}

void ProfilerData::handleUnderflow() {
    logMessage("Echo: stack underflow in profiler", 1, 0, 0, "");
    // Counting on from -1 would make every later balanced pair underflow again and keep the
    // running state from ever switching.
    depth = 0;
    noteSectionsLeftAlone();
}

void ProfilerData::freeNodes() {
    ProfilerNode* node = allNodes;
    while (node) {
        ProfilerNode* next = node->nextNode;
        delete node;
        node = next;
    }
    allNodes = nullptr;
    for (ProfilerRootData* section = sectionChain; section; section = section->next) {
        section->nodes = nullptr;
        section->totalTime = 0;
        section->childTime = 0;
        section->invokeCount = 0;
    }
}

void ProfilerData::clear() {
    running = false;
    freeNodes();
    resetRoot(rootNode);
    currentNode = rootNode;
    noteSectionsLeftAlone();
}

void ProfilerData::enableSections(const TString& pattern, bool enabled) {
    clear();
    if (pattern.isEmpty()) return;
    const bool isPrefix = pattern.charAt(pattern.length() - 1) == '*';
    const TString prefix = isPrefix ? pattern.subString(0, pattern.length() - 1) : pattern;
    for (ProfilerRootData* section = sectionChain; section; section = section->next) {
        if (isPrefix ? section->name.startsWith(prefix) : section->name == pattern)
            section->enabled = enabled;
    }
}

// --- report ---------------------------------------------------------------------------------

void ProfilerData::report(TStringList* list) {
    if (!list) return;

    // Close the open nodes up to now, without moving their start times.
    const double closeTime = now();
    for (ProfilerNode* node = currentNode; node; node = node->parent) {
        const double elapsed = closeTime - node->startTime;
        node->totalTime += elapsed;
        if (node->parent) {
            node->parent->childTime += elapsed;
            if (node->parent->section) node->parent->section->childTime += elapsed;
        }
        if (node->section) node->section->totalTime += elapsed;
    }

    // Nothing entered while the report is built is measured or switches the state.
    const bool wasRunning = running;
    running = false;
    ++depth;
    noteSectionsLeftAlone();

    list->add("Measured time: " + TString(getAbsoluteTime() - startTime) + " seconds");

    std::vector<ProfilerRootData*> sections;
    double total = 0;
    for (ProfilerRootData* section = sectionChain; section; section = section->next) {
        sections.push_back(section);
        total += section->totalTime - section->childTime;
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const ProfilerRootData* a, const ProfilerRootData* b) {
                         return a->totalTime - a->childTime > b->totalTime - b->childTime;
                     });

    list->add("Ordered by non-sub total time:");
    list->add("%NSTime  % Time  Invoke #  Name");
    TString line;
    for (const ProfilerRootData* section : sections) {
        const double selfPercent = percentOf(section->totalTime - section->childTime, total);
        if (!(section->totalTime > 0) || selfPercent < 0.01) continue;
        line.format(false, "%7.3f %7.3f %8d %s", selfPercent, percentOf(section->totalTime, total),
                    section->invokeCount, section->name);
        list->add(line);
    }
    list->add("");
    list->add("Function tree:");
    list->add("%NSTime  % Time  Invoke #  Name");
    reportNode(list, rootNode, total);

    // A new measuring period; the tree keeps its nodes with zeroed figures.
    const double restartTime = now();
    for (ProfilerRootData* section = sectionChain; section; section = section->next) {
        section->invokeCount = 0;
        section->totalTime = 0;
        section->childTime = 0;
    }
    resetNode(rootNode, restartTime);
    // Open nodes restart too, also one whose count an earlier report inside the same
    // bracket already zeroed (resetNode passes over such nodes).
    for (ProfilerNode* node = currentNode; node; node = node->parent) {
        node->totalTime = 0;
        node->childTime = 0;
        node->startTime = restartTime;
    }

    startTime = getAbsoluteTime();
    running = wasRunning;
    --depth;
    noteSectionsLeftAlone();
}

void ProfilerData::reportNode(TStringList* list, ProfilerNode* top, double total) {
    // Depth-first with an explicit stack: the tree can be deeper than the native stack allows
    // when sections call each other alternately.
    struct Pending {
        ProfilerNode* node;
        int indent;
    };
    std::vector<Pending> pending{{top, 0}};
    TString line;
    TString prefix;
    while (!pending.empty()) {
        const Pending item = pending.back();
        pending.pop_back();
        ProfilerNode* node = item.node;

        const double totalPercent = percentOf(node->totalTime, total);
        if (totalPercent < 0.01 && !node->firstChild) continue;
        prefix.clear();
        for (int i = 0; i < item.indent; ++i) prefix += ' ';
        line.format(false, "%7.3f %7.3f %8d %s%s", percentOf(node->totalTime - node->childTime, total),
                    totalPercent, node->invokeCount, prefix,
                    node->section ? node->section->name : TString("Other applications"));
        list->add(line);

        // Children by total time, largest first; each one is put before the first child that
        // does not exceed it, so equal totals turn round.
        ProfilerNode* sorted = nullptr;
        ProfilerNode* child = node->firstChild;
        while (child) {
            ProfilerNode* following = child->nextSibling;
            ProfilerNode** link = &sorted;
            while (*link && (*link)->totalTime > child->totalTime) link = &(*link)->nextSibling;
            child->nextSibling = *link;
            *link = child;
            child = following;
        }
        node->firstChild = sorted;

        const size_t firstPushed = pending.size();
        for (ProfilerNode* c = sorted; c; c = c->nextSibling) {
            if (c->invokeCount != 0) pending.push_back({c, item.indent + 2});
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(firstPushed), pending.end());
    }
}

void ProfilerData::resetNode(ProfilerNode* top, double time) {
    std::vector<ProfilerNode*> pending{top};
    while (!pending.empty()) {
        ProfilerNode* node = pending.back();
        pending.pop_back();
        node->totalTime = 0;
        node->childTime = 0;
        node->invokeCount = 0;
        node->startTime = time;
        for (ProfilerNode* child = node->firstChild; child; child = child->nextSibling) {
            if (child->invokeCount != 0) pending.push_back(child);
        }
    }
}

bool ProfilerData::saveReport(const TString& path) {
    TStringList lines;
    report(&lines);
    return lines.saveToFile(path, 0);
}

void ProfilerData::printReport() {
    TStringList lines;
    report(&lines);
    for (int i = 0; i < lines.count(); ++i) logMessage(lines.get(i), 0, 0.5, 0, "profiler");
}

// --- the process-wide instance ----------------------------------------------------------------

namespace {

struct GlobalProfiler {
    ProfilerData data;
    GlobalProfiler() { globalProfiler = &data; }
};

GlobalProfiler processProfiler;

}  // namespace
