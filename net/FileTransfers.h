// File requests and what arrives for them: the two request queues of the current client (each
// with ten names in flight), the answers of the game server (whole files, chunks, missing files,
// the keys of encoded files), the place a received file is written to below the user folder, and
// the download list of the streams the chunks fill (net/CachedStreams.h). Game thread only.
//
// Everything the server names stays below the user folder: a name with "..", an absolute name
// or one with control bytes is refused with one "files" line. Only a folder the user chose in the
// file selector (downloadTargets, net/Requests.h) may lie elsewhere. Received files never replace
// or run the program itself.
#pragma once

#include <cstdint>

#include "base/TString.h"

// The log category of everything about files the server sends.
inline constexpr const char* kFilesLogCategory = "files";

class TCachedStream;
class THashStrings;

// The destination below the user folder of a file the server sent by name only, chosen from its
// extension and the shape of its name. Empty when the name cannot be placed there (a name with
// control bytes, "." or "..", or a base-package path that would leave the user folder).
TString placeReceivedFile(const TString& path);
// The path of a file in the update-package folder: the user folder's "updatepackages/", on a
// game server followed by the escaped server name and "/".
TString getUpdatePackagePath(const TString& name);

// Writes the stream's bytes (nothing for an empty buffer) to its destination, placed below the
// user folder unless the user chose it, through a temporary file renamed over the old one. On
// success the stream's path is the full destination and its time that of the file. False (one
// "files" line, the old file kept) when the destination was refused or the write failed.
bool saveReceivedFile(TCachedStream& stream);
// Saves a complete file and announces it to the file index; manifests and maps keep their bytes
// in memory, other streams are emptied. A stream written outside the data folders leaves the
// download list and is deleted. Nothing for a null stream or an empty buffer (true). False when
// the write failed: the index keeps its old entry.
bool finishFileTransfer(TCachedStream* stream);

// The largest file a stream may collect (bytes): the web limit.
inline constexpr int maxStreamSize = 104857600;
// Seconds a request window may stay idle, and how often its names are sent again before they
// are given up.
inline constexpr double fileRequestIdleSeconds = 5.0;
inline constexpr int maxFileRequestResends = 3;

// What outlives the client (the large file's announced size is server_change::largeFileSize).
// Web addresses answered on any connection.
THashStrings& handledURLs();
// The file the server is sending in chunks; empty when none.
extern TString largeFileName;
// A large file dropped at the stream limit (or for its name) while the server still sends it:
// its later chunks are ignored until its end. Empty when none.
extern TString droppedLargeFileName;
// The file of the last chunk (or of the last large-file start).
extern TString lastDownloadFile;
// Never set: received files never replace the program (the update packages read it).
extern bool mainExecutableReplaced;

// The current client's time-out of its request windows (TClient::checkFileRequestTimeout); the
// session's network step calls it once per frame. Nothing without a client.
void retryFileRequests();
// The world's clearing: the large file is forgotten (its stream leaves the download list) and
// every manifest stream goes.
void forgetReceivedFiles();
// isdownloading, isdownloadingfiles, downloadfile, lastdownloadfile, downloadpos, downloadsize.
void registerFileTransferFunctions();
