/*
 * Keeps a process-wide table from web address to Last-Modified text and mirrors it in a token
 * file. Changes go through setLastModified and remove, which set the save time ahead; saveURLCache
 * returns early until that time has come, unless it is told to ignore it. loadURLCache feeds the
 * stored lines back through setLastModified, so the same filters apply to them, and a line it
 * accepts schedules a save as any other change does.
 */
#include "net/UrlCache.h"

#include <cmath>
#include <map>
#include <string>

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"

namespace {

struct Entry {
    TString url;
    TString lastModified;
};

// Keyed by the url in ASCII lower case, so that look-ups ignore letter case; the order of the
// file's lines means nothing.
std::map<std::string, Entry>& entries() {
    // Allocated once and never deleted, so the table stays usable while other static objects are
    // destroyed at exit.
    static auto* const table = new std::map<std::string, Entry>;
    return *table;
}

double saveTime = 0;

const TString& cacheFileName() {
    static const TString& name = *new TString("URLCACHE.txt");
    return name;
}

const TString& compiledScriptExtension() {
    static const TString& extension = *new TString(".code");
    return extension;
}

std::string keyOf(const TString& url) {
    const TString lower = url.toLower();
    return std::string(lower.text(), static_cast<size_t>(lower.length()));
}

// Each change moves the due time on: changes at 10 s and 13 s give one write, due at 18 s.
void scheduleSave() {
    saveTime = getAbsoluteTime() + TURLCache::saveDelay;
}

}  // namespace

TString TURLCache::getLastModified(const TString& url) {
    if (url.isEmpty()) return {};
    const auto found = entries().find(keyOf(url));
    return found == entries().end() ? TString() : found->second.lastModified;
}

void TURLCache::setLastModified(const TString& url, const TString& text) {
    if (url.isEmpty() || text.isEmpty()) return;
    if (getFileExtension(url) == compiledScriptExtension()) return;
    Entry& entry = entries()[keyOf(url)];
    // An empty url means operator[] has just created the entry, since empty addresses were turned
    // away above.
    if (entry.url.isEmpty()) entry.url = url;
    entry.lastModified = text;
    scheduleSave();
}

void TURLCache::remove(const TString& url) {
    if (url.isEmpty()) return;
    // Removing an address that has no entry leaves the file's content as it was, so no write is
    // scheduled.
    if (entries().erase(keyOf(url)) > 0) scheduleSave();
}

int TURLCache::count() {
    return static_cast<int>(entries().size());
}

double TURLCache::saveDueTime() {
    return saveTime;
}

void TURLCache::clear() {
    entries().clear();
    saveTime = 0;
}

bool loadURLCache() {
    TStringList lines;
    lines.loadFromFile(getUserFolder() + cacheFileName());
    for (int i = 0; i < lines.count(); ++i) {
        const TStringList tokens(lines.at(i));
        if (tokens.count() >= 2) TURLCache::setLastModified(tokens.at(0), tokens.at(1));
    }
    return true;
}

bool saveURLCache(bool ignoreTime) {
    // NaN compares false with everything: it counts as nothing pending.
    if (!(saveTime > 0)) return true;
    if (!ignoreTime && getAbsoluteTime() < saveTime) return true;
    saveTime = 0;
    TStringList lines;
    for (const auto& [key, entry] : entries()) {
        TStringList pair;
        pair.add(entry.url);
        pair.add(entry.lastModified);
        lines.add(pair.joinTokens());
    }
    const TString path = getUserFolder() + cacheFileName();
    createFoldersForFile(path);
    // Mode 0 writes beside the file and renames over it: a failed write leaves the old cache.
    return lines.saveToFile(path, 0);
}
