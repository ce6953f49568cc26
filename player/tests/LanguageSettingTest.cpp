// Changing the language through $pref::Kelno::language: the same name changes nothing; a new one
// is stored, handed to the host, marks the local player's language, loads the base, the user and
// the named catalogues of its code and is announced to the scripts; names that would plant lines
// in the files that keep it are refused. A catalogue received from the server is loaded only
// for the current code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/Registry.h"
#include "base/Translations.h"
#include "client/Languages.h"
#include "client/SessionState.h"
#include "client/tests/LanguageFixture.h"
#include "net/CachedStreams.h"
#include "net/FileTransfers.h"
#include "net/ReceivedFilePaths.h"
#include "player/LanguageSetting.h"
#include "player/TPlayer.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace language_setting_test {

namespace {

using namespace language_test;

constexpr int kLanguageAttribute = 52;

class LanguageSetting : public LanguageFolders {
protected:
    LanguageSetting() {
        localPlayers().insert(0, &player);
        world.setLocalPlayer(&player);
        universeEvents->labels.push_back({&player, "the local player"});
    }
    ~LanguageSetting() override {
        world.setLocalPlayer(nullptr);
        localPlayers().remove(&player);
    }

    static TScriptProperty* variable() {
        return TScriptUniverseProperties::get()->findProperty("$pref::Kelno::language");
    }
    static void assign(const std::string& name) { variable()->writeString(currentUniverse, str(name)); }
    static std::string read() { return bytes(variable()->readString(currentUniverse)); }

    TPlayer player{1};
};

TEST_F(LanguageSetting, TheSameNameChangesNothing) {
    ASSERT_NE(variable(), nullptr);
    EXPECT_EQ(read(), "English");
    assign("English");
    EXPECT_TRUE(hostLanguages.empty());
    EXPECT_TRUE(universeEvents->named("onPlayerLanguageChanges").empty());
    EXPECT_EQ(bytes(getRegistryValue("language")), "");
    EXPECT_FALSE(player.isChanged(kLanguageAttribute));
}

TEST_F(LanguageSetting, ANewNameIsStoredAnnouncedAndLoadsItsCatalogues) {
    addDataFile("translations/menu_de.po", poFile("Yes", "Ja"));
    addDataFile("translations/menu_fr.po", poFile("Yes", "Oui"));
    addUserFile("translations/user_de.po", poFile("No", "Nein"));
    // Named while English was current: its German catalogue comes with the change.
    addUserFile("levels/quest_de.po", poFile("Quest", "Aufgabe"));
    addUserFile("levels/quest_en.po", poFile("Quest", "Task"));
    loadTranslation("Quest");
    requests.clear();

    assign("Deutsch");
    EXPECT_EQ(read(), "Deutsch");
    EXPECT_EQ(bytes(clientOptions().currentLanguage), "Deutsch");
    EXPECT_EQ(bytes(getRegistryValue("language")), "Deutsch");
    EXPECT_EQ(hostLanguages, std::vector<std::string>{"Deutsch"});
    EXPECT_EQ(bytes(player.language), "Deutsch");
    EXPECT_TRUE(player.isChanged(kLanguageAttribute));
    EXPECT_EQ(catalogueFiles("de"), (std::vector<std::string>{"menu_de.po", "user_de.po", "quest_de.po"}));
    // The named catalogue is asked for in a newer version (the file loader asks for every file it
    // reads as well); nothing is missing.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "update quest_de.po"), requests.end());
    for (const std::string& request : requests) EXPECT_EQ(request.rfind("update ", 0), 0u) << request;
    EXPECT_STREQ(getCurrentLanguageName(), "de");
    EXPECT_EQ(translated("Yes"), "Ja");
    EXPECT_EQ(translated("Quest"), "Aufgabe");
    EXPECT_EQ(
        universeEvents->named("onPlayerLanguageChanges"),
        (std::vector<std::vector<std::string>>{{"onPlayerLanguageChanges", "the local player", "Deutsch"}}));

    // Without a local player the event still comes, with no object.
    world.setLocalPlayer(nullptr);
    localPlayers().remove(&player);
    const std::string french =
        "Fran\xE7"
        "ais";
    assign(french);
    EXPECT_EQ(universeEvents->named("onPlayerLanguageChanges").back(),
              (std::vector<std::string>{"onPlayerLanguageChanges", "", french}));
    EXPECT_EQ(translated("Yes"), "Oui");
    EXPECT_EQ(requests.back(), "file quest_fr.po") << "a missing named catalogue is requested";
}

TEST_F(LanguageSetting, NamesThatWouldPlantLinesAreRefused) {
    struct Row {
        const char* name;
        std::string text;
        bool taken;
    };
    const Row rows[] = {
        {"a line feed", "Deutsch\nlanguage=x", false},
        {"a carriage return", "Deutsch\r", false},
        {"a tab", "Deu\ttsch", false},
        {"a NUL", std::string("Deu\0tsch", 8), false},
        {"DEL", "Deutsch\x7F", false},
        {"65 bytes", std::string(kMaxLanguageNameLength + 1, 'x'), false},
        {"64 bytes", std::string(kMaxLanguageNameLength, 'x'), true},
        {"Latin-1 letters", "Portugu\xEAs", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testing_support::LogCapture log;
        const std::string before = read();
        assign(row.text);
        if (row.taken) {
            EXPECT_EQ(read(), row.text);
            EXPECT_EQ(bytes(getRegistryValue("language")), row.text);
        } else {
            EXPECT_EQ(read(), before);
            EXPECT_EQ(log.texts("scripts").size(), 1u);
        }
    }
    EXPECT_EQ(hostLanguages.size(), 2u) << "only the names taken reach the host";
}

TEST_F(LanguageSetting, AReceivedCatalogueIsLoadedOnlyForTheCurrentCode) {
    assign("Deutsch");
    universeEvents->events.clear();
    for (const char* name : {"x_fr.po", "x_de.po"}) {
        auto* stream = new TCachedStream(name);
        const std::string po = poFile("Yes", std::string(name) == "x_de.po" ? "Ja" : "Oui");
        stream->append(po.data(), static_cast<int>(po.size()));
        ASSERT_TRUE(finishFileTransfer(stream)) << name;
        EXPECT_TRUE(liesBelow(stream->path, getUserFolder())) << bytes(stream->path);
        delete stream;
        if (std::string(name) == "x_fr.po") {
            EXPECT_EQ(translated("Yes"), "Yes") << "another language's catalogue is ignored";
            EXPECT_TRUE(universeEvents->named("onTranslationUpdated").empty());
        }
    }
    EXPECT_EQ(translated("Yes"), "Ja");
    EXPECT_EQ(universeEvents->named("onTranslationUpdated"),
              (std::vector<std::vector<std::string>>{{"onTranslationUpdated", "x"}}));
}

}  // namespace

}  // namespace language_setting_test
