// The table that TClient::dispatch reads: one entry per server packet id 0 to 198, each with the
// handler's name and the handler. An entry whose topic has not landed yet keeps its name and no
// handler, and its packet is ignored like those of ids without an entry.
#pragma once

#include "base/TString.h"

class TClient;

struct DispatchEntry {
    // Empty for an id the client never handles.
    const char* name = "";
    void (*handler)(TClient& client, const TString& data) = nullptr;
};

// Ids 0 to 198; 199 and above have no entry.
inline constexpr int dispatchTableSize = 199;

// The entry of an id; the empty entry outside the table.
const DispatchEntry& dispatchEntry(int id);
