// The client's global script functions and variables as the whole engine registers them: each
// name resolves in the global table with its result letter and signature (functions) or its type
// letter and writability (variables).
#include <gtest/gtest.h>

#include <string>

#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "startup/Startup.h"

namespace {

struct CatalogueRow {
    const char* name;
    // 'f' a function, 'v' a variable.
    char kind;
    // A function's result letter followed by its signature; a variable's type letter.
    const char* letters;
    // A variable without a setter.
    bool readOnly;
};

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
};

std::string text(const TString& value) {
    return std::string(value.text(), static_cast<size_t>(value.length()));
}

TEST(ClientScriptCatalogue, EveryNameResolvesAsAGlobalWithItsLetters) {
    installEngine();
    TScriptUniverseProperties* globals = TScriptUniverseProperties::get();
    for (const CatalogueRow& row : kCatalogue) {
        SCOPED_TRACE(row.name);
        TScriptProperty* entry = globals->findProperty(TString(row.name));
        ASSERT_NE(entry, nullptr);
        if (row.kind == 'f') {
            ASSERT_TRUE(entry->isMethod());
            EXPECT_FALSE(entry->isProperty());
            EXPECT_EQ(std::string(1, entry->resultLetter) + text(entry->signature), row.letters);
        } else {
            ASSERT_TRUE(entry->isProperty());
            EXPECT_FALSE(entry->isMethod());
            EXPECT_EQ(std::string(1, entry->typeLetter), row.letters);
            EXPECT_TRUE(static_cast<bool>(entry->getter));
            EXPECT_EQ(!entry->setter, row.readOnly);
        }
    }
}

}  // namespace
