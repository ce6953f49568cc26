// What the outgoing requests keep beyond the packets they send: the files the file selector
// asked the server for, each with the place it is to be written to. The senders themselves are
// TClient methods (net/TClient.h). Game thread only.
#pragma once

#include <vector>

#include "base/TString.h"

// One file the file selector asked for (packet 92): the server's file name, and the folder and
// name under which the arriving file is written. The file transfer takes the record out when
// the file has arrived.
struct TDownloadTarget {
    TString serverFile;
    TString folder;
    TString localName;
};

// The records in the order the requests were made.
std::vector<TDownloadTarget>& downloadTargets();
