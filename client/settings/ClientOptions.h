// The client options: process-wide values with built-in defaults, alive for the whole run.
// Scripts change the running values through their preference variables; the options file makes
// them permanent. Only the options the start-up, the drawing entry and the text measuring read
// are here so far; the rest join this record with the options file. Game thread only.
#pragma once

#include "base/TString.h"

struct ClientOptions {
    // $pref::Kelno::defaultfontname: the face of text drawn without a font name.
    TString defaultFontName = "Arial";
    // $pref::Kelno::defaultfontsize.
    int defaultFontSize = 24;
    // $pref::Video::windowMode and $pref::Video::fullScreenMode: width "x" height, handed to
    // the host at start-up.
    TString windowMode = "800x600";
    TString fullScreenMode = "640x480";
};

ClientOptions& clientOptions();
