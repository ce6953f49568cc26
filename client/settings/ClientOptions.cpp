#include "client/settings/ClientOptions.h"

#include <cfloat>
#include <cmath>

#include "base/FileNameCache.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/settings/TControlBinding.h"

namespace {

// --- reading ---------------------------------------------------------------------------------
// A key is the first line that begins with key "=" (case-sensitive, nothing trimmed); later lines
// of the same key are never read.

// The options file being read, for the lines about its values.
struct OptionLines {
    const TStringList& lines;
    const TString& fileName;
};

// A number read as a 32-bit float: out-of-range values saturate and NaN reads 0.
float toFloat(double value) {
    if (std::isnan(value)) return 0;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

bool isDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

bool isCBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the engine's conversions find a number at the start of a value: "true" or "false", "0x"
// and a hexadecimal digit, or after blanks a sign and a decimal digit (or a point and a digit).
// Text after the number is ignored, as the conversions ignore it.
bool startsWithNumber(const TString& value) {
    if (value == "true" || value == "false") return true;
    const char* p = value.text();
    const char* end = p + value.length();
    if (value.length() > 2 && p[0] == '0' && p[1] == 'x' && isDigit(p[2], true)) return true;
    while (p < end && isCBlank(*p)) ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const bool digitFirst = p < end && isDigit(*p, false);
    const bool pointFirst = end - p >= 2 && p[0] == '.' && isDigit(p[1], false);
    return digitFirst || pointFirst;
}

void reportBadNumber(const OptionLines& file, const char* key, const TString& value) {
    logBadOptionValue(file.fileName, key, value, "is not a number", "the default stays");
}

// The shared readers of numbers. A value without a number keeps the option as it was (its
// default, at start-up) and says so once; the conversions alone would give -1, and a volume or a
// port of -1 is silence or no port rather than what the player wrote. A value with a number reads
// by the engine's conversions, as files written for the client expect ("0.0" and "00" give -1).
bool readNumber(const OptionLines& file, const char* key, const TString& value, int& option) {
    if (!startsWithNumber(value)) {
        reportBadNumber(file, key, value);
        return false;
    }
    option = value.toInt();
    return true;
}

bool readNumber(const OptionLines& file, const char* key, const TString& value, float& option) {
    if (!startsWithNumber(value)) {
        reportBadNumber(file, key, value);
        return false;
    }
    option = toFloat(value.toDouble());
    return true;
}

// "Always" keys take their value even when the line is missing or empty: false, -1.
void readAlways(const OptionLines& file, const char* key, bool& option) {
    option = file.lines.getValue(key).toBool();
}

void readAlways(const OptionLines& file, const char* key, int& option) {
    const TString value = file.lines.getValue(key);
    if (value.isEmpty()) {
        option = -1;
        return;
    }
    readNumber(file, key, value, option);
}

// "If set" keys change the option only when the value is not empty; true when they did.
bool readIfSet(const OptionLines& file, const char* key, bool& option) {
    const TString value = file.lines.getValue(key);
    if (value.isEmpty()) return false;
    option = value.toBool();
    return true;
}

bool readIfSet(const OptionLines& file, const char* key, int& option) {
    const TString value = file.lines.getValue(key);
    return !value.isEmpty() && readNumber(file, key, value, option);
}

bool readIfSet(const OptionLines& file, const char* key, float& option) {
    const TString value = file.lines.getValue(key);
    return !value.isEmpty() && readNumber(file, key, value, option);
}

bool readIfSet(const OptionLines& file, const char* key, TString& option) {
    const TString value = file.lines.getValue(key);
    if (value.isEmpty()) return false;
    option = value;
    return true;
}

// --- writing ---------------------------------------------------------------------------------

// A text set by a script may hold a line break, which would plant lines of its own in the file:
// only the text before the first one is written.
TString oneLine(const TString& text) {
    const char* p = text.text();
    for (int i = 0; i < text.length(); ++i) {
        if (p[i] == '\n' || p[i] == '\r') return TString(p, i);
    }
    return text;
}

void write(TStringList& lines, const char* key, bool value) {
    lines.setValue(key, TString::fromBool(value));
}

void write(TStringList& lines, const char* key, int value) {
    lines.setValue(key, TString(value));
}

void write(TStringList& lines, const char* key, float value) {
    lines.setValue(key, TString(static_cast<double>(value)));
}

// An empty text removes the key's line; repeated lines of the key go with it, or the next would be
// read at the next load and two saves in a row would differ.
void write(TStringList& lines, const char* key, const TString& value) {
    const TString line = oneLine(value);
    if (line.isEmpty()) {
        lines.removeValues(key);
    } else {
        lines.setValue(key, line);
    }
}

// A kept line that ends in a carriage return would lose it at the next read, so the file would
// change from one save to the next: such returns are dropped now.
void keepLinesStable(TStringList& lines) {
    for (int i = 0; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        int end = line.length();
        while (end > 0 && line.text()[end - 1] == '\r') --end;
        if (end != line.length()) lines.set(i, line.subString(0, end));
    }
}

}  // namespace

ClientOptions& clientOptions() {
    static ClientOptions* const options = new ClientOptions;
    return *options;
}

void resetClientOptions() {
    clientOptions() = ClientOptions();
}

void logBadOptionValue(const TString& fileName, const TString& key, const TString& value, const char* problem,
                       const char* kept) {
    // A value is the rest of its line, which anyone may have filled with anything.
    constexpr int kShownLength = 80;
    const TString shown = value.length() > kShownLength ? value.subString(0, kShownLength) + "..." : value;
    logFailure(fileName + ": " + key + " = \"" + shown + "\" " + problem + "; " + kept, "files");
}

TString gameConfigPath() {
    return getUserFolder() + "game_config.txt";
}

TString olderGameConfigPath() {
    return getUserFolder() + "kelno4config.txt";
}

void readGameConfig() {
    TString path = gameConfigPath();
    if (!isRegularFile(path)) {
        path = olderGameConfigPath();
        if (!isRegularFile(path)) return;
    }
    TStringList lines;
    lines.loadFromFile(path);
    readGameConfigLines(lines, getFileName(path));
}

void readGameConfigLines(const TStringList& optionLines, const TString& fileName) {
    ClientOptions& o = clientOptions();
    loadControlBindings(&optionLines, fileName);
    const OptionLines lines{optionLines, fileName};

    readAlways(lines, "waitvertical", o.waitVertical);
    readAlways(lines, "reversestereo", o.reverseStereo);
    // Older keys: a false value silences that kind of sound; a later volume line overrides it.
    bool on = true;
    if (readIfSet(lines, "musicon", on) && !on) o.midiVolume = 0;
    if (readIfSet(lines, "soundfxon", on) && !on) o.sfxVolume = 0;
    readIfSet(lines, "midivolume", o.midiVolume);
    readIfSet(lines, "mp3volume", o.mp3Volume);
    readIfSet(lines, "radiovolume", o.radioVolume);
    readIfSet(lines, "voicevolume", o.voiceVolume);
    readIfSet(lines, "sfxvolume", o.sfxVolume);
    readIfSet(lines, "microactivationlevel", o.microActivationLevel);
    if (readIfSet(lines, "microvolumefactor", o.microVolumeFactor)) {
        if (o.microVolumeFactor < 1) o.microVolumeFactor = 1;
        if (o.microVolumeFactor > 100) o.microVolumeFactor = 100;
    }
    // Stored directly: loading does not start the microphone.
    readIfSet(lines, "microon", o.microOn);
    readIfSet(lines, "microactivatebyvolume", o.microActivateByVolume);
    readIfSet(lines, "microinputdevice", o.microInputDevice);
    readIfSet(lines, "voicecodec", o.voiceCodec);
    readIfSet(lines, "cachefilenames", cacheFileNames());
    readAlways(lines, "dontsavepms", o.dontSavePms);
    readIfSet(lines, "font", o.defaultFontName);
    if (readIfSet(lines, "fontsize", o.defaultFontSize) && o.defaultFontSize <= 0) o.defaultFontSize = 24;
    readIfSet(lines, "lighteffectsenabled", o.lightEffectsEnabled);
    readIfSet(lines, "tryloadsoundson64bit", o.tryLoadSoundsOn64bit);
    readAlways(lines, "fixedport", o.fixedPort);
    readAlways(lines, "fixedudpport", o.fixedUdpPort);
    readIfSet(lines, "noudp", o.noUdp);
    readAlways(lines, "nomassmessages", o.noMassMessages);
    readIfSet(lines, "loadbuddiesfromserver", o.loadBuddiesFromServer);
    readIfSet(lines, "globalpms", o.allowGlobalPms);
    readIfSet(lines, "buddytracking", o.showYourselfOnBuddyLists);
    readIfSet(lines, "docktodesktop", o.dockToDesktop);
    readIfSet(lines, "displaytrayicon", o.displayTrayIcon);
    readAlways(lines, "limitnicknames", o.limitNicknames);
    readAlways(lines, "nicknamelimit", o.nicknameLimit);
    readAlways(lines, "dontconnectlevels", o.dontConnectLevels);
    readAlways(lines, "notoalls", o.noToAlls);
    readAlways(lines, "dontloadlistheads", o.dontLoadListHeads);
    readAlways(lines, "dontsavepasswords", o.dontSavePasswords);
    // Stored as written; only the window's setters normalise a mode.
    readIfSet(lines, "windowmode", o.windowMode);
    readIfSet(lines, "fullscreenmode", o.fullScreenMode);
    readIfSet(lines, "fullscreenbitdepth", o.resolution);
    if (readIfSet(lines, "defaultguistyle", o.defaultGuiStyle) &&
        getFileExtension(o.defaultGuiStyle).isEmpty())
        o.defaultGuiStyle = TString();
    readIfSet(lines, "screenshotformat", o.screenShotFormat);
    readIfSet(lines, "visibledistance3D", o.visibleDistance);
    readIfSet(lines, "fogdistance3D", o.fogDistance);
    readIfSet(lines, "detailfactor3D", o.detailFactor);
    readIfSet(lines, "mousesensitivity", o.mouseSensitivity);
    readIfSet(lines, "lock3Darrays", o.lockArrays);
    // Written by every save, so read back too: every option the file holds survives a run.
    readIfSet(lines, "automapping", o.automapping);
    readIfSet(lines, "weathereffectsenabled", o.weatherEffectsEnabled);
    readIfSet(lines, "particleeffectsenabled", o.particleEffectsEnabled);
}

void writeGameConfigLines(TStringList& lines) {
    const ClientOptions& o = clientOptions();
    write(lines, "waitvertical", o.waitVertical);
    write(lines, "cachefilenames", cacheFileNames());
    saveControlBindings(&lines);
    write(lines, "reversestereo", o.reverseStereo);
    write(lines, "midivolume", o.midiVolume);
    write(lines, "mp3volume", o.mp3Volume);
    write(lines, "radiovolume", o.radioVolume);
    write(lines, "voicevolume", o.voiceVolume);
    write(lines, "sfxvolume", o.sfxVolume);
    write(lines, "microactivationlevel", o.microActivationLevel);
    write(lines, "microvolumefactor", o.microVolumeFactor);
    write(lines, "microon", o.microOn);
    write(lines, "microactivatebyvolume", o.microActivateByVolume ? 1 : 0);
    write(lines, "microinputdevice", o.microInputDevice);
    write(lines, "voicecodec", o.voiceCodec);
    write(lines, "dontsavepms", o.dontSavePms);
    write(lines, "language", o.currentLanguage);
    write(lines, "font", o.defaultFontName);
    write(lines, "fontsize", o.defaultFontSize);
    write(lines, "lighteffectsenabled", o.lightEffectsEnabled);
    write(lines, "weathereffectsenabled", o.weatherEffectsEnabled);
    write(lines, "particleeffectsenabled", o.particleEffectsEnabled);
    write(lines, "tryloadsoundson64bit", o.tryLoadSoundsOn64bit);
    write(lines, "fixedport", o.fixedPort);
    write(lines, "fixedudpport", o.fixedUdpPort);
    write(lines, "noudp", o.noUdp);
    write(lines, "nomassmessages", o.noMassMessages);
    write(lines, "limitnicknames", o.limitNicknames);
    write(lines, "nicknamelimit", o.nicknameLimit);
    write(lines, "dontconnectlevels", o.dontConnectLevels);
    write(lines, "notoalls", o.noToAlls);
    write(lines, "loadbuddiesfromserver", o.loadBuddiesFromServer);
    write(lines, "globalpms", o.allowGlobalPms);
    write(lines, "buddytracking", o.showYourselfOnBuddyLists);
    write(lines, "docktodesktop", o.dockToDesktop);
    write(lines, "displaytrayicon", o.displayTrayIcon);
    write(lines, "dontsavepasswords", o.dontSavePasswords);
    write(lines, "automapping", o.automapping);
    write(lines, "windowmode", o.windowMode);
    write(lines, "fullscreenmode", o.fullScreenMode);
    write(lines, "fullscreenbitdepth", o.resolution);
    write(lines, "defaultguistyle", o.defaultGuiStyle);
    write(lines, "screenshotformat", o.screenShotFormat);
    write(lines, "visibledistance3D", o.visibleDistance);
    write(lines, "fogdistance3D", o.fogDistance);
    write(lines, "detailfactor3D", o.detailFactor);
    write(lines, "lock3Darrays", o.lockArrays);
    // Read back by the loader, so a script's change lasts beyond the run.
    write(lines, "mousesensitivity", o.mouseSensitivity);
    write(lines, "dontloadlistheads", o.dontLoadListHeads);
}

bool writeGameConfig() {
    if (programKind().setupProgram()) return false;
    const TString path = gameConfigPath();
    TStringList lines;
    if (isRegularFile(path)) lines.loadFromFile(path);
    keepLinesStable(lines);
    writeGameConfigLines(lines);
    if (!lines.saveToFile(path, 0)) return false;
    // Only now that the settings are safe in the new file.
    const TString older = olderGameConfigPath();
    if (isRegularFile(older)) removeFile(older);
    return true;
}

int optionsAttributeValue() {
    const ClientOptions& o = clientOptions();
    return (o.noMassMessages ? 1 : 0) + (o.dontConnectLevels ? 2 : 0) + (o.noToAlls ? 4 : 0) +
           (o.voiceVolume <= 0 ? 8 : 0);
}
