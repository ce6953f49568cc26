// The client's global script functions and variables as the whole engine registers them: each
// name resolves in the global table with its result letter and signature (a function) or its
// type letter and whether scripts may write it (a variable).
#include <gtest/gtest.h>

#include <string>

#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"

// Everything below is local to this file (the tests build in unity batches).
namespace client_script_catalogue_test {

namespace {

// One expectation about one name. The strings are literals, so a row owns nothing and copies
// freely. Fields are filled by position: {"gravity", 'v', "d", false} is a variable with type
// letter d that scripts may write, and {"onwall", 'f', "bdd", false} is a function with result
// letter b and signature dd.
struct CatalogueRow {
    const char* name;
    // The test compares this only with 'f'; any other letter sends the row down the variable
    // branch.
    char kind;            // 'f' function, 'v' variable
    // For a function the result letter comes first and the signature follows with no separator:
    // "viX" is result v with signature iX, and a lone "v" is result v with nothing after it. For a
    // variable it must be exactly one letter, since it is compared with a string built from a
    // single type letter.
    const char* letters;  // result letter and signature, or the variable's type letter
    // True demands that the entry has no setter, false that it has one. Function rows carry false
    // merely to fill the field; the function branch doesn't read it.
    bool readOnly;        // variables only
};

// The expected side of the test, written out here rather than read from the registry, so a letter
// changed there shows up as a difference. A change to a listed name, signature, type letter or
// setter needs its row changed with it. The array takes its length from its rows, so a new row
// needs no count. Row order and the group headings don't affect a lookup; order only decides which
// failure comes first. The check runs one way: a registered name without a row is not looked at.
const CatalogueRow kCatalogue[] = {
    // player look and animation
    {"setani", 'f', "vss", false},
    {"setbeltcolor", 'f', "vs", false},
    {"setcoatcolor", 'f', "vs", false},
    {"setshoecolor", 'f', "vs", false},
    {"setskincolor", 'f', "vs", false},
    {"setsleevecolor", 'f', "vs", false},
    {"sethead", 'f', "vs", false},
    {"setgender", 'f', "vs", false},
    {"setletters", 'f', "vs", false},
    {"setplayerdir", 'f', "vs", false},
    {"setshield", 'f', "vsi", false},
    {"setsword", 'f', "vsi", false},
    {"setspritesimage", 'f', "vs", false},
    {"setstatusimage", 'f', "vs", false},
    {"spritesimage", 'v', "s", false},
    {"statusimage", 'v', "s", false},
    {"allstats", 'v', "i", true},
    {"emoticonchar", 'v', "s", true},
    // player control, features, weapons and combat
    {"freezeplayer", 'f', "vd", false},
    {"hideplayer", 'f', "vd", false},
    {"hidesword", 'f', "vd", false},
    {"enabledefmovement", 'f', "v", false},
    {"disabledefmovement", 'f', "v", false},
    {"enablefeatures", 'f', "vu", false},
    {"enablemap", 'f', "v", false},
    {"disablemap", 'f', "v", false},
    {"enablepause", 'f', "v", false},
    {"disablepause", 'f', "v", false},
    {"enableselectweapons", 'f', "v", false},
    {"disableselectweapons", 'f', "v", false},
    {"enableweapons", 'f', "v", false},
    {"disableweapons", 'f', "v", false},
    {"callweapon", 'f', "viX", false},
    {"findweapon", 'f', "os", false},
    {"attachplayertoobj", 'f', "vii", false},
    {"detachplayer", 'f', "v", false},
    {"hitplayer", 'f', "viddd", false},
    {"hitnpc", 'f', "viddd", false},
    {"hitobjects", 'f', "vddd", false},
    {"noplayerkilling", 'f', "v", false},
    {"allfeatures", 'v', "i", true},
    {"weapons", 'v', "o", true},
    {"weaponsenabled", 'v', "b", false},
    {"selectedweapon", 'v', "i", false},
    {"selectedsword", 'v', "i", false},
    {"carriesnpc", 'v', "b", true},
    {"carriesbush", 'v', "b", true},
    {"carriessign", 'v', "b", true},
    {"carriesvase", 'v', "b", true},
    {"carriesstone", 'v', "b", true},
    {"carriesblackstone", 'v', "b", true},
    {"iscarrying", 'v', "b", true},
    {"canspin", 'v', "b", true},
    {"ghostsnear", 'v', "b", true},
    {"isleader", 'v', "b", true},
    // world and level queries
    {"onwall", 'f', "bdd", false},
    {"onwall2", 'f', "bdddd", false},
    {"onwater", 'f', "bdd", false},
    {"onwater2", 'f', "bdddd", false},
    {"getz", 'f', "ddd", false},
    {"testplayer", 'f', "idd", false},
    {"findlevel", 'f', "os", false},
    {"findnpcbyid", 'f', "oi", false},
    {"addtiledef", 'f', "vssi", false},
    {"addtiledef2", 'f', "vssii", false},
    {"removetiledefs", 'f', "vs", false},
    {"updateboard", 'f', "viiii", false},
    {"updateterrain", 'f', "v", false},
    {"loadmap", 'f', "vs", false},
    {"setminimap", 'f', "vssdd", false},
    {"levelorgx", 'v', "d", true},
    {"levelorgy", 'v', "d", true},
    {"isonmap", 'v', "b", true},
    {"gravity", 'v', "d", false},
    {"waterheight", 'v', "d", false},
    {"allrenderobjecttypes", 'v', "i", true},
    {"wasshooted", 'v', "b", true},
    {"shotbyplayer", 'v', "b", true},
    {"shotbybaddy", 'v', "b", true},
    // image pixels, text measuring and wrapping, screen effect
    {"getimgpixel", 'f', "osii", false},
    {"isimgpixeltransparent", 'f', "bsii", false},
    {"isimgrectangletransparent", 'f', "bsiiii", false},
    {"gettextwidth", 'f', "idsss", false},
    {"gettextheight", 'f', "idss", false},
    {"wraptext", 'f', "oiss", false},
    {"wraptext2", 'f', "oidss", false},
    {"makeScreenShot2", 'f', "vsidddii", false},
    {"seteffect", 'f', "vdddd", false},
    // landed before
    {"replaceani", 'f', "vss", false},
    {"findani", 'f', "os", false},
    {"showstats", 'f', "vu", false},
    {"showterraingrid", 'v', "b", false},
    {"Zerazuzev_getEditNickName", 'f', "s", false},
    {"Zerazuzev_getEditAccountNames", 'f', "o", false},
    {"Zerazuzev_setNickName", 'f', "vs", false},
    {"Zerazuzev_setAccountName", 'f', "vs", false},
    {"getLoginAccountName", 'f', "s", false},
    {"Zerazuzev_setPassWord", 'f', "vs", false},
    {"Zerazuzev_updatePlayerMuted", 'f', "vob", false},
    {"Zerazuzev_saveKelnoOptions", 'f', "v", false},
    {"Zerazuzev_setChat", 'f', "vs", false},
    {"Zerazuzev_addMenuLink", 'f', "vsss", false},
    {"Zerazuzev_addDesktopIcon", 'f', "vsss", false},
    // sound
    {"stopsounds", 'f', "vb", false},
    {"stopsound", 'f', "vs", false},
    {"issoundplaying", 'f', "bs", false},
    {"getMusicFilename", 'f', "s", false},
    {"ismusicplaying", 'f', "b", false},
    {"stopmusic", 'f', "v", false},
    {"stopmidi", 'f', "v", false},
    {"musicpos", 'v', "f", true},
    {"musiclen", 'v', "f", true},
    {"setmusicvolume", 'f', "vdd", false},
    {"Zerazuzev_updateMidiVolume", 'f', "v", false},
    {"Zerazuzev_updateMp3Volume", 'f', "v", false},
    {"Zerazuzev_updateRadioVolume", 'f', "v", false},
    {"play", 'f', "vs", false},
    {"play2", 'f', "vsddd", false},
    {"playlooped", 'f', "vs", false},
    {"playlooped2", 'f', "vsddd", false},
    {"play3D", 'f', "vsbss", false},
    {"Zerazuzev_updateMicroActivationLevel", 'f', "v", false},
    // keys, pointer, focus and view
    {"keydown", 'f', "bi", false},
    {"keydown2", 'f', "bib", false},
    {"keydownglobal", 'f', "bi", false},
    {"keydown2global", 'f', "bib", false},
    {"getkeycode", 'f', "is", false},
    {"keyname", 'f', "si", false},
    {"keyname2", 'f', "si", false},
    {"kelnocontrolhasfocus", 'f', "bb", false},
    {"setfocus", 'f', "vdd", false},
    {"resetfocus", 'f', "v", false},
    {"screenx", 'f', "idd", false},
    {"screeny", 'f', "idd", false},
    {"worldx", 'f', "ddd", false},
    {"worldy", 'f', "ddd", false},
    {"setcursor2", 'f', "vs", false},
    {"addcontrol", 'f', "vo", false},
    {"Zerazuzev_invokeKeyEvent", 'f', "viisi", false},
    {"Zerazuzev_invokeMouseEvent", 'f', "viiddib", false},
    {"mousex", 'v', "d", false},
    {"mousey", 'v', "d", false},
    {"mousescreenx", 'v', "i", false},
    {"mousescreeny", 'v', "i", false},
    {"mousebuttons", 'v', "i", true},
    {"mousebuttonsglobal", 'v', "i", true},
    {"leftmousebutton", 'v', "b", true},
    {"leftmousebuttonglobal", 'v', "b", true},
    {"middlemousebutton", 'v', "b", true},
    {"middlemousebuttonglobal", 'v', "b", true},
    {"rightmousebutton", 'v', "b", true},
    {"rightmousebuttonglobal", 'v', "b", true},
    {"mousewheeldelta", 'v', "i", true},
    {"mouseyaw", 'v', "f", true},
    {"mousepitch", 'v', "f", true},
    {"focusx", 'v', "d", true},
    {"focusy", 'v', "d", true},
    {"isfocused", 'v', "b", true},
    {"screenwidth", 'v', "i", true},
    {"screenheight", 'v', "i", true},
    {"scriptedcontrols", 'v', "b", true},
    {"scriptedplayerlist", 'v', "b", true},
    // account, connection and platform
    {"Zerazuzev_startOfflineMode", 'f', "v", false},
    {"Zerazuzev_selectPath", 'f', "os", false},
    {"Zerazuzev_getWindowList", 'f', "o", false},
    {"Zerazuzev_getInstallationPath", 'f', "s", false},
    {"Zerazuzev_openServerList", 'f', "v", false},
    {"Zerazuzev_reconnect", 'f', "v", false},
    {"Zerazuzev_setKelnoControlRecreate", 'f', "vb", false},
    {"Zerazuzev_openExternalPM", 'f', "bo", false},
    {"Zerazuzev_openExternalOptions", 'f', "b", false},
    {"isfullscreenmode", 'f', "b", false},
    {"Zerazuzev_setFullscreen", 'f', "vb", false},
    {"Zerazuzev_installKelno", 'f', "vsbb", false},
    {"isOfflineMode", 'f', "b", false},
    {"isChosenOfflineMode", 'f', "b", false},
    {"selectImageForUpload", 'f', "vsb", false},
    {"isImageSourceSupported", 'f', "bs", false},
    {"getPlatform", 'f', "s", false},
    {"switchToOpenGL", 'f', "v", false},
    {"switchToDirectX", 'f', "v", false},
    {"openurl", 'f', "vs", false},
    {"openurl2", 'f', "vsii", false},
    {"openKelnoURL", 'f', "vs", false},
    {"freeFileResources", 'f', "vs", false},
    {"kelnoversion", 'v', "d", true},
    {"iskelno3d", 'v', "b", true},
    {"isopengl", 'v', "b", true},
    {"isapplicationactive", 'v', "b", true},
    // server commands, triggers and file requests
    {"sendtext", 'f', "vssX", false},
    {"requesttext", 'f', "vss", false},
    {"sendtorc", 'f', "vs", false},
    {"triggeraction", 'f', "vddsX", false},
    {"triggerserver", 'f', "vss", false},
    {"requestfiledeletion", 'f', "vs", false},
    {"requestfilerename", 'f', "vss", false},
    {"requestfilesmove", 'f', "vss", false},
    {"uploadfile", 'f', "vs", false},
    {"sendrpgmessage", 'f', "vs", false},
    {"savelog", 'f', "vs", false},
    {"loadclass", 'f', "vs", false},
    {"isClassLoaded", 'f', "bs", false},
    {"isadminguild", 'f', "bs", false},
    // languages and word prediction
    {"loadTranslation", 'f', "vs", false},
    {"$pref::Kelno::language", 'v', "s", false},
    {"installedlanguages", 'v', "s", true},
    {"loadT9Words", 'f', "vs", false},
    {"getT9Words", 'f', "os", false},
};

// Walks the table and compares each row with the entry registered under that name. It looks only
// at the entry's description: it calls no script function and reads or writes no script variable.
// It installs nothing itself, so the names must be registered before it runs. The two kinds of
// check differ in reach: a failed EXPECT is recorded and the walk goes on, while a failed ASSERT
// returns from the test body and leaves the later rows unchecked.
TEST(ClientScriptCatalogue, EveryNameResolvesAsAGlobalWithItsLetters) {
    for (const CatalogueRow& row : kCatalogue) {
        // The letter checks below don't print the row's name; this trace adds it to a failure
        // raised in this round and goes away when the round ends.
        SCOPED_TRACE(row.name);
        // Functions and variables are looked up through the same call, so the entry itself has to
        // show which of the two it is.
        TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(row.name);
        // Guards the dereferences below: a name that doesn't resolve stops the test here instead
        // of being read through a null pointer.
        ASSERT_NE(entry, nullptr);
        if (row.kind == 'f') {
            // A name that resolves but has no function stops the test before its letters are
            // compared.
            ASSERT_NE(entry->function, nullptr) << "not a function";
            // Joins both parts so that one comparison covers them: for hitplayer, result letter v
            // and signature iddd give "viddd". An added, lost or reordered signature letter fails,
            // and so does a changed result. The left side is a std::string, so the characters are
            // compared, not the pointers.
            EXPECT_EQ(std::string(1, entry->resultLetter) + entry->signature.text(), row.letters);
        } else {
            ASSERT_TRUE(entry->isProperty()) << "not a variable";
            // Makes a one-character string of the letter, "d" for gravity, to set against the
            // row's text.
            EXPECT_EQ(std::string(1, entry->typeLetter), row.letters);
            // The negation turns a missing setter into true: allstats expects true and must have
            // no setter, gravity expects false and must have one. A variable that gains or loses
            // its setter therefore fails until its row follows.
            EXPECT_EQ(!entry->setter, row.readOnly);
            // Required of read-only and writable variables alike. The cast asks only whether a
            // getter is set; it doesn't call it.
            EXPECT_TRUE(static_cast<bool>(entry->getter));
        }
    }
}

}  // namespace

}  // namespace client_script_catalogue_test
