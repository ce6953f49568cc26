// TServerLevelLink: a rectangle of a level that leads to another level. Its text form is one
// line of words: destination level, x, y, width, height, then optionally destination x and y,
// each a number or "playerx"/"playery" with an optional "+n" or "-n".
//
// Game thread only.
#pragma once

#include "base/TString.h"
#include "script/TKelnoVar.h"

class TStringList;

class TServerLevelLink : public TKelnoVar {
public:
    TServerLevelLink();
    ~TServerLevelLink() override;

    // Fills the link from its text form (words split at blanks).
    void setFromString(const TString& text);
    void setFromWords(const TStringList& words);
    // The text form as the web-level cache writes it.
    TString getLine() const;

    // The script table; made on first use, lives as long as the process.
    static TProperties* table();

    TString destlevel;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    TString destXText;
    TString destYText;
};

// The destination value of a text for a player (a TLevelObject, or null): a number, or the
// player's coordinate with an optional offset.
double evalLinkDestination(const TString& text, TKelnoVar* player);

// Registers the script table "TServerLevelLink".
void registerLevelLinks();
