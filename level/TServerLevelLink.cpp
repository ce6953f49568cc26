#include "level/TServerLevelLink.h"

#include <cmath>

#include "anim/TLevelObject.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/MathUtil.h"
#include "base/TStringList.h"

namespace {

// The destination level of a link as level lookups and level files use it: the lower-case file
// part of the given name. The name comes from level files and servers, so it must never lead
// out of the levels' folder: a NUL ends it (as it would end the name of a file) and a bare "."
// or ".." names no level.
TString linkDestinationName(const TString& given) {
    const int nul = given.indexOf('\0');
    TString name = getLowerFileName(nul >= 0 ? given.subString(0, nul) : given);
    if (nul >= 0 || name == "." || name == "..") {
        if (name == "." || name == "..") name = TString();
        TString line("Link destination reduced to \"");
        line += name;
        line += "\"";
        logFailure(line, "levels");
    }
    return name;
}

// A coordinate of the text form: its integer part and, when positive, its first decimal digit.
void appendLinkNumber(TString& line, double value) {
    line += saturateToInt32(value);
    const double digit = std::trunc(value * 10) - 10 * std::trunc(value);
    if (digit > 0 && digit <= 9) {
        line += '.';
        line += static_cast<char>('0' + static_cast<int>(digit));
    }
}

void appendWithoutBlanks(TString& line, const TString& text) {
    const char* bytes = text.text();
    for (int i = 0; i < text.length(); ++i) {
        if (bytes[i] != ' ') line += bytes[i];
    }
}

// The coordinate of the player that "playerx" or "playery" keeps.
double playerCoordinate(TLevelObject* player, bool horizontal) {
    return horizontal ? player->getlocalx() : player->getlocaly();
}

}  // namespace

TServerLevelLink::TServerLevelLink() : TKelnoVar(TString()) {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = table();
}

TServerLevelLink::~TServerLevelLink() = default;

void TServerLevelLink::setFromString(const TString& text) {
    TStringList words;
    words.tokenize(text, " ");
    setFromWords(words);
}

void TServerLevelLink::setFromWords(const TStringList& words) {
    if (words.count() < 5) return;
    destlevel = linkDestinationName(words.at(0));
    x = words.at(1).toDouble();
    y = words.at(2).toDouble();
    width = words.at(3).toDouble();
    height = words.at(4).toDouble();
    destXText = words.count() < 6 || words.at(5) == "-1" ? TString("playerx") : words.at(5);
    destYText = words.count() < 7 || words.at(6) == "-1" ? TString("playery") : words.at(6);
}

TString TServerLevelLink::getLine() const {
    TString line;
    appendLinkNumber(line, x);
    line += ' ';
    appendLinkNumber(line, y);
    line += ' ';
    appendLinkNumber(line, width);
    line += ' ';
    appendLinkNumber(line, height);
    line += ' ';
    appendWithoutBlanks(line, destXText);
    line += ' ';
    appendWithoutBlanks(line, destYText);
    // A decimal comma would split a number when the line is read back.
    char* bytes = line.mutableBytes();
    for (int i = 0; i < line.length(); ++i) {
        if (bytes[i] == ',') bytes[i] = '.';
    }
    TString result = destlevel;
    result += ' ';
    result += line;
    return result;
}

double evalLinkDestination(const TString& text, TKelnoVar* player) {
    auto* object = dynamic_cast<TLevelObject*>(player);
    if (!object) return 0;
    for (bool horizontal : {true, false}) {
        const char* keep = horizontal ? "playerx" : "playery";
        if (text == keep) return playerCoordinate(object, horizontal);
        if (!text.startsWith(keep) || text.length() < 8) continue;
        const char sign = text.charAt(7);
        if (sign == '+') return playerCoordinate(object, horizontal) + text.subString(8).toDouble();
        if (sign == '-') return playerCoordinate(object, horizontal) - text.subString(8).toDouble();
    }
    return text.toDouble();
}
