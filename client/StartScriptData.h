// The built-in start scripts as the build stores them: zlib streams of compiled scripts,
// generated from client/startscripts/*.kasm.
#pragma once

#include <cstdint>

struct StartScriptBlob {
    const char* name;  // the script object's name; null ends the table
    const uint8_t* data;
    int length;
};

extern const StartScriptBlob startScriptBlobs[];
