// The tile definition file of a server: "tiledefs" + the escaped server name + ".txt", one rule
// a line. It is read on every connect (and again when the server sends a new copy) and written
// back in the frame after the rules changed.
#include <cstring>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "level/TileDefinitions.h"

namespace tiledefs {

namespace {

bool reloadMarked = false;
// Set while writes fail, so that a folder that stays unwritable is reported once, not in every
// frame that tries again.
bool saveFailing = false;

// A text field goes into the file as it is unless the token reader would split it (a comma),
// take it for a quoted token (a leading quote) or see a line end in it; such a field is written
// as a quoted token. A line feed cannot be kept inside a line and is dropped.
void appendField(TString& line, const TString& field) {
    const char* bytes = field.text();
    const int length = field.length();
    const bool plain = (length == 0 || bytes[0] != '"') &&
                       !std::memchr(bytes, ',', static_cast<size_t>(length)) &&
                       !std::memchr(bytes, '\n', static_cast<size_t>(length));
    if (plain) {
        line += field;
        return;
    }
    line += '"';
    for (int i = 0; i < length; ++i) {
        const char c = bytes[i];
        if (c == '\n') continue;
        if (c == '"' || c == '\\') line += '\\';
        line += c;
    }
    line += '"';
}

}  // namespace

TString tileDefinitionFileName() {
    return "tiledefs" + percentEscapeFileName(currentServerName()) + ".txt";
}

TString tileDefinitionFilePath(bool requestIfMissing) {
    const TString name = tileDefinitionFileName();
    TString path = getFullFilePath(name, requestIfMissing);
    if (path.isEmpty()) path = getDocumentsFolder() + "levels/tiledefs/" + name;
    return path;
}

void readTileDefinitionLines(const TStringList& lines, std::vector<TTileDefinition>& rules) {
    TStringList tokens;
    for (int i = 0; i < lines.count(); ++i) {
        tokens.loadTokens(lines.at(i));
        if (tokens.count() < 3) continue;
        TTileDefinition rule;
        rule.image = getLowerFileNameOrUrl(tokens.at(0));
        rule.levelPrefix = tokens.at(1);
        // The text helpers' integer reading: saturated beyond 32 bits, -1 for a non-number.
        rule.kind = tokens.at(2).toInt();
        if (tokens.count() >= 5) {
            rule.x = tokens.at(3).toInt();
            rule.y = tokens.at(4).toInt();
        }
        rules.push_back(std::move(rule));
    }
}

TString tileDefinitionText(const std::vector<TTileDefinition>& rules) {
    TString text;
    for (const TTileDefinition& rule : rules) {
        appendField(text, rule.image);
        text += ',';
        appendField(text, rule.levelPrefix);
        text += ',';
        text += static_cast<int>(rule.kind);
        text += ',';
        text += static_cast<int>(rule.x);
        text += ',';
        text += static_cast<int>(rule.y);
        text += '\n';
    }
    return text;
}

void loadTileDefinitions() {
    const TString& server = currentServerName();
    logMessage("Loading tile definitions for " +
                   (server == "Offline" ? TString("offline mode") : "server " + server),
               0, 0.5, 0, "tiles");
    tileDefinitions.clear();
    TStringList lines;
    lines.loadFromFile(tileDefinitionFilePath(true));
    readTileDefinitionLines(lines, tileDefinitions);
    updateTileset();
}

bool saveTileDefinitions() {
    tileDefinitionsChanged = false;
    const TString path = tileDefinitionFilePath(false);
    const TString text = tileDefinitionText(tileDefinitions);
    createFoldersForFile(path);
    // A replacing write: the old file stays whole when this one fails.
    if (saveBytesToFile(path, text.text(), text.length(), 0)) {
        saveFailing = false;
        return true;
    }
    // Kept set so that the next frame tries again.
    tileDefinitionsChanged = true;
    if (!saveFailing) logMessage("The tile definitions could not be saved to " + path, 0.5, 0, 0, "tiles");
    saveFailing = true;
    return false;
}

void saveTileDefinitionsIfChanged() {
    if (tileDefinitionsChanged) saveTileDefinitions();
}

void markTileDefinitionsReload() {
    reloadMarked = true;
}

bool tileDefinitionsReloadMarked() {
    return reloadMarked;
}

void reloadTileDefinitionsIfMarked() {
    if (reloadMarked) {
        reloadMarked = false;
        loadTileDefinitions();
    }
    saveTileDefinitionsIfChanged();
}

}  // namespace tiledefs
