#include "net/FileTransfers.h"

#include "net/TClient.h"

TString placeReceivedFile(const TString& path) {
    return path;
}

TString getUpdatePackagePath(const TString& name) {
    return name;
}

void TClient::finishFileRequest(const TString&) {}
