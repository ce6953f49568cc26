// The client options: the settings that last from one run to the next (sound volumes, voice
// chat, network and chat preferences, display texts and sizes, the GUI style, effect switches),
// with their built-in defaults, and the options file "game_config.txt" in the user folder that
// keeps them.
//
// Scripts see most options as "$pref::" variables (PreferenceVariables.h); the reader stores
// straight into the options and runs none of those setters. The same file carries the key-binding
// lines; unknown lines and their order survive every save. Game thread only.
#pragma once

#include "base/TString.h"

class TStringList;

struct ClientOptions {
    // Kept only in the options file.
    bool waitVertical = false;
    bool tryLoadSoundsOn64bit = false;

    // Sound: volumes are percentages 0 to 100; 0 or less silences that kind of sound.
    bool reverseStereo = false;
    int midiVolume = 100;
    int mp3Volume = 100;
    int radioVolume = 50;
    int voiceVolume = 100;
    int sfxVolume = 100;

    // Voice chat.
    int microActivationLevel = 50;
    int microVolumeFactor = 64;  // 1 to 100
    bool microOn = false;
    bool microActivateByVolume = true;
    int microInputDevice = 0;
    int voiceCodec = -1;

    // Network and chat.
    bool dontSavePms = false;
    bool fixedPort = false;
    int fixedUdpPort = 14899;
    bool noUdp = true;
    bool noMassMessages = false;
    bool loadBuddiesFromServer = true;
    bool allowGlobalPms = true;
    bool showYourselfOnBuddyLists = true;
    bool dockToDesktop = true;
    bool displayTrayIcon = true;
    bool limitNicknames = false;
    int nicknameLimit = 50;
    bool dontConnectLevels = false;
    bool noToAlls = false;
    bool dontLoadListHeads = false;
    bool dontSavePasswords = false;
    bool automapping = false;

    // Display.
    TString defaultFontName = "Arial";
    int defaultFontSize = 24;
    bool lightEffectsEnabled = true;
    bool weatherEffectsEnabled = false;
    bool particleEffectsEnabled = false;
    TString windowMode = "800x600";
    TString fullScreenMode = "640x480";
    int resolution = 16;  // the full-screen bit depth
    TString defaultGuiStyle = "toon.wba";
    TString screenShotFormat = "PNG";
    float visibleDistance = 1000;
    float fogDistance = 750;
    float detailFactor = 1;
    float mouseSensitivity = 1;
    bool lockArrays = true;

    // The chosen language, written to the options file; kept in ".registry" as well.
    TString currentLanguage = "English";
};

// The options of this run.
ClientOptions& clientOptions();
// Every option back at its default (tests, and a fresh start).
void resetClientOptions();

// The options file in the user folder, and the older name read when it is missing.
TString gameConfigPath();
TString olderGameConfigPath();

// Reads "game_config.txt" (else "kelno4config.txt") into the options and the key bindings; with
// neither file every option keeps its value. Any bytes load: each value converts by its type's
// rule. A number or key value that cannot be read leaves its option or binding as it was and
// logs one line (logBadOptionValue).
void readGameConfig();
// Loads the options and bindings from the lines of an options file (the reader's second half,
// also used by the fuzz target); fileName names the file in the log lines.
void readGameConfigLines(const TStringList& lines, const TString& fileName = "game_config.txt");
// The line for a value of the options file that cannot be used, on the "files" channel:
//   game_config.txt: fontsize = "abc" is not a number; the default stays
// Values longer than a line's worth are cut.
void logBadOptionValue(const TString& fileName, const TString& key, const TString& value, const char* problem,
                       const char* kept);
// Writes the options into "game_config.txt", keeping the lines of keys it does not know in their
// places, then deletes an older "kelno4config.txt" once the new file is written. Nothing is
// written by the setup program. False when nothing was written (the writer logs a failure).
// The main window's resize reaches it through GraphicsSettings::saveGameConfig (graphics/hooks.h).
bool writeGameConfig();
// Sets every option and binding line into the lines of an options file, in the file's key order.
void writeGameConfigLines(TStringList& lines);

// The local player's server-visible options attribute: 1 no mass messages, 2 don't connect
// levels, 4 no to-alls, 8 voice volume 0 or less.
int optionsAttributeValue();
