// The URL cache: the Last-Modified text each web address was last downloaded with, so that the
// next request for it can ask "If-Modified-Since". It lives for the whole process and is kept in
// the user folder's "URLCACHE.txt" (one token list of URL and text per line), read once at
// start-up and written a few seconds after a change, so that a burst of downloads gives one
// write. Compiled script files (".code") are never cached. Game thread only.
#pragma once

#include "base/TString.h"

class TURLCache {
public:
    // The Last-Modified text of the url (letter case ignored); empty when none.
    static TString getLastModified(const TString& url);
    // Stores the text; nothing for an empty url or text, or a ".code" url. A url differing only
    // in letter case updates the first entry, which keeps its own text of the url. Schedules a
    // write 5 s from now.
    static void setLastModified(const TString& url, const TString& text);
    // Drops the url's entry (letter case ignored) and schedules a write when there was one.
    static void remove(const TString& url);

    // The entries held, and the absolute time a write is due (0: none pending).
    static int count();
    static double saveDueTime();
    // Tests: no entries, nothing pending.
    static void clear();

    // Seconds between a change and the write it schedules.
    static constexpr double saveDelay = 5.0;
};

// Reads "URLCACHE.txt" of the user folder: each line of at least two tokens is stored (the rest
// of a line is ignored, shorter lines are skipped); a missing file gives nothing. Returns true.
bool loadURLCache();
// Writes the file, replacing it whole through a temporary file, when a write is pending and due
// (ignoreTime: due at once, the shutdown's call). False only when a write failed (logged by the
// file layer, "files"); the pending mark is cleared either way, so the next change tries again.
bool saveURLCache(bool ignoreTime);
