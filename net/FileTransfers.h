// File requests and what arrives for them: the two request queues of the current client (each
// with ten names in flight), the answers of the game server (whole files, chunks, missing files,
// the keys of encoded files), the place a received file is written to below the user folder, and
// the download list of the streams the chunks fill. Game thread only.
#pragma once

#include <cstdint>

#include "base/TString.h"

// The destination below the user folder of a file the server sent by name only, chosen from its
// extension and the shape of its name.
TString placeReceivedFile(const TString& path);
// The path of a file in the update-package folder: the user folder's "updatepackages/", on a
// game server followed by the escaped server name and "/".
TString getUpdatePackagePath(const TString& name);
