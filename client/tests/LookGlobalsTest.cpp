// The script names of the session's look globals: the sprites and status images (functions and
// variables), allstats and emoticonchar, which scripts cannot write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/SessionState.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"

// Everything below is local to this file (the tests build in unity batches).
namespace look_globals_test {

namespace {

using testing_support::bytes;

TScriptProperty* global(const char* name) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty(TString(name));
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

void call(const char* name, const char* text) {
    TScriptProperty* entry = global(name);
    if (!entry || !entry->function) return;
    const std::vector<TNativeValue> args = {TNativeValue::ofText(TString(text))};
    entry->function(args);
}

TEST(LookGlobals, TheStandardImagesAreSetByFunctionAndByVariable) {
    ScopedValue<TString> sprites(spritesimage);
    ScopedValue<TString> status(statusimage);
    struct Row {
        const char* variable;
        const char* setter;
        TString* global;
    };
    for (const Row& row : {Row{"spritesimage", "setspritesimage", &spritesimage},
                           Row{"statusimage", "setstatusimage", &statusimage}}) {
        SCOPED_TRACE(row.variable);
        TScriptProperty* variable = global(row.variable);
        ASSERT_NE(variable, nullptr);
        call(row.setter, "mine.png");
        EXPECT_EQ(bytes(*row.global), "mine.png");
        EXPECT_EQ(bytes(variable->readString(nullptr)), "mine.png");
        variable->writeString(nullptr, TString("other.png"));
        EXPECT_EQ(bytes(*row.global), "other.png");
        call(row.setter, "");
        EXPECT_EQ(bytes(variable->readString(nullptr)), "");
    }
    // The other one is untouched by each.
    spritesimage = "a.png";
    call("setstatusimage", "b.png");
    EXPECT_EQ(bytes(spritesimage), "a.png");
}

TEST(LookGlobals, AllStatsAndTheEmoticonCharacterAreReadOnly) {
    TScriptProperty* allstats = global("allstats");
    TScriptProperty* emoticon = global("emoticonchar");
    ASSERT_NE(allstats, nullptr);
    ASSERT_NE(emoticon, nullptr);
    EXPECT_EQ(allstats->readFloat(nullptr), 2047);
    allstats->writeFloat(nullptr, 5);
    EXPECT_EQ(allstats->readFloat(nullptr), 2047);

    ScopedValue<char> saved(emoticonchar);
    struct Row {
        char stored;
        const char* read;
    };
    // A space at start; the byte is signed.
    for (const Row& row : {Row{' ', "32"}, Row{'a', "97"}, Row{static_cast<char>(200), "-56"}}) {
        emoticonchar = row.stored;
        EXPECT_EQ(bytes(emoticon->readString(nullptr)), row.read);
    }
    emoticonchar = ' ';
    emoticon->writeString(nullptr, TString("65"));
    EXPECT_EQ(emoticonchar, ' ');
}

}  // namespace

}  // namespace look_globals_test
