// The standard animations: the 31 names the engine knows by heart (walking, sword, carrying,
// riding, swimming…), the standard type every loaded animation takes from its name, the
// replacements with which scripts make other animations count as standard ones (replaceani), the
// other name tables of the animation unit, the animation cache, and the word dictionary that
// shortens animation and image names in look messages between nearby players.
//
// The type drives an animated object's classic sprite number and the script property kanitype.
// A name is classified by exact, case-sensitive comparison; animation names are stored in lower
// case, so a replacement written with capitals never matches anything.
//
// The tables are made on first use and live as long as the process. Game thread only.
#pragma once

#include "base/THashList.h"
#include "base/TString.h"

class TKelnoVar;

inline constexpr int standardAniCount = 31;
inline constexpr int kaniTypeCount = 26;
inline constexpr int spriteImageKindCount = 10;
inline constexpr int actorKindCount = 4;

// The standard animations by index, in the order of their names: "idle" is 0, "carried" 30.
namespace standard_ani {
enum Index : int {
    idle,
    walk,
    walkslow,
    kick,
    sword,
    ridesword,
    spin,
    push,
    grab,
    pull,
    lift,
    carrystill,
    hiddenstill,
    carry,
    hidden,
    shoot,
    ridestill,
    ridefire,
    rideeat,
    ride,
    sit,
    sleep,
    hurt,
    ridehurt,
    dead,
    maps1,
    maps2,
    maps3,
    swim,
    lava,
    carried
};
}  // namespace standard_ani

// The standard types an animation takes from its name, in the order of their kanitype texts.
// "def" (1) and "bomy_walk" (23) are not a plain row of standard names; "hurt" and "ridehurt"
// give hurt, "swim" and "lava" give swim, "maps1" and "maps2" give maps.
namespace standard_type {
enum Type : int {
    normal,
    def,
    walk,
    kick,
    sword,
    swordspin,
    push,
    grab,
    pull,
    lift,
    carrystill,
    hiddenstill,
    carry,
    hidden,
    shoot,
    ridestill,
    ridefire,
    rideeat,
    ride,
    sit,
    sleep,
    hurt,
    dead,
    bomywalk,
    swim,
    maps
};
}  // namespace standard_type

// "idle", "walk", "walkslow" … "carried" for 0 to 30; empty for any other index.
const TString& standardAniName(int index);
// The index of the first standard name equal to the text (exact); -1 when none.
int standardAniIndex(const TString& name);
// The current replacement of a standard name: empty at start, set by replaceani, the standard
// name itself after restoreStandardAniNames. Empty for an index outside 0 to 30.
const TString& standardAniReplacement(int index);

// kanitype texts: "normal", "def", "walk" … "maps" for types 0 to 25; empty otherwise.
const TString& kaniTypeName(int type);
// Image kinds of a sprite: "normal", "body", "head" … "attr" for 0 to 9; empty otherwise.
const TString& spriteImageKindName(int kind);
// Movie actor kinds: "CHAR", "SPRITE", "SOUND", "TEXT" for 0 to 3; empty otherwise.
const TString& actorKindName(int kind);

// The standard type of an animation name: 1 for "def"; then the rows of types 2 to 22, 24 and
// 25, each trying its standard names before their replacements, the first match winning; then
// 23 for "bomy_walk"; otherwise 0. "idle", "maps3" and "carried" have no row and give 0, as does
// the empty name (an empty replacement is a cleared slot, not a name).
int classifyStandardAniName(const TString& name);

// Stores name as the replacement of standard name `index` and classifies every cached animation
// again. Only a change does anything: an index outside 0 to 30, or the replacement it already
// has, leaves everything as it is. True when the replacement changed.
bool setStandardAniReplacement(int index, const TString& name);

// Makes every replacement its own standard name again (on a new login and a reset of the
// built-in images) and classifies every cached animation again.
void restoreStandardAniNames();

// The loaded kani animations (script objects), each stored under its lower-case name. The
// loader fills and empties it; the table does not own its animations and is never destroyed, so
// that nothing is deleted at process exit behind the universes' backs.
THashList& animationCache();

// The look-message dictionary: the nearby players' look datagrams carry animation names in
// this short form.
namespace ani_names {

// Shortens a name for a look message: the text is lower-cased, then each dictionary word (in
// the dictionary's order) is replaced, at every occurrence, by its capital letter, "walk.png"
// becoming "WP". The result's capitals all stand for words.
TString abbreviateAniName(const TString& text);
// The other way: every capital A to Z becomes its word, a capital without a word (E, J, Q, Y)
// is dropped, every other byte is kept.
TString expandAniName(const TString& text);

}  // namespace ani_names

// Registers the script function replaceani(standardName, newName).
void registerStandardAniFunctions();
