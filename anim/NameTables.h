// The constant texts and name tables the animation unit keeps for the whole engine: the HTTP
// user agent, direction names, the default look of animated objects, the texts of the
// connection messages and of the world view's HUD, item names, the objects that can be thrown or
// carried, and the glyph orders of the bitmap letters image.
//
// Made on first use, never changed, alive as long as the process. Index lookups give an empty
// text outside their table.
#pragma once

#include <span>

#include "base/TString.h"

// "Kelno/" and the engine version, "Kelno/5.22".
const TString& userAgent();

// "up", "left", "down", "right": the index is the direction 0 to 3.
std::span<const TString, 4> directionNames();

// The colour names body parts 0 to 4 start with: "orange", "darkred", "black", "darkred",
// "black".
std::span<const TString, 5> defaultBodyColors();
const TString& defaultBodyImage();  // "body.png"
const TString& defaultHeadImage();  // "head26.png"

const TString& warningCaption();       // "Warning"
const TString& connectFailedText();    // "The connection could not be established."
const TString& disconnectedText();     // "You have been disconnected from the game server."
const TString& adminMessageCaption();  // "Administrator Message"
// Shown when datagrams from nearby players stop arriving.
const TString& udpWarningText();
const TString& mapCaption();   // "Map"
const TString& othersLabel();  // "Others:", drawn with a space and a count after it

// "greenrupee", "bluerupee" … "spinattack": the index is the item number 0 to 24.
std::span<const TString, 25> itemNames();
// The item number of a name: the index of the first equal entry (exact), -1 when none.
int itemIndex(const TString& name);

// "bush", "sign", "vase", "stone", "blackstone": what an NPC can be pelted with.
std::span<const TString, 5> throwableNames();
// "bush" … "hotjoltbomb", "none": the index selects the sprite an NPC carries (0 to 10).
std::span<const TString, 11> carryObjectNames();

// The 97 glyphs of the bitmap letters image in their order: the letters, the digits, then
// punctuation, a space and a line feed, with "#" standing in for glyphs no character selects.
const TString& fontGlyphOrder();
// A character's glyph number: the position of its first occurrence in fontGlyphOrder; -1 for a
// character without a glyph.
int glyphNumber(char c);
// "ABXYudlrhxyz4.": the letters that may follow "#" in bitmap-letter text, each selecting a group
// of special glyphs.
const TString& buttonGlyphOrder();
