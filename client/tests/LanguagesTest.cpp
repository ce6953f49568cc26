// The languages: the code of a name before and after the translations folders were scanned, the
// code a catalogue file ends with, the installed names, the start-up from ".registry" or the
// device, the catalogues scripts name with loadTranslation, and a catalogue of the current code
// arriving while the game runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/FileUpdates.h"
#include "client/ConnectMessage.h"
#include "client/Languages.h"
#include "client/tests/LanguageFixture.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "testing/LogCapture.h"

// Everything below is local to this file (the tests build in unity batches).
namespace languages_test {

namespace {

using namespace language_test;

// Runs the language functions against small .po catalogues written into a data and a user folder.
// A test writes its files, then scans, loads or announces them, and reads the outcome back as a
// code, a list of names, a translated text or a recorded request. The order of these steps
// matters: a name without a rule of its own resolves to "en" until a scan has found a catalogue of
// its code. The chosen language, the found codes and the loaded texts outlive a single call, so a
// test that starts up several times has to reset them in between.
std::string code(const std::string& name) {
    return bytes(getLanguageCode(str(name)));
}

// Goes through the global script table, so the entry itself is tested along with the loading. A
// failed ASSERT leaves only this helper: the calling test runs on, marked as failed.
void callLoadTranslation(const char* name) {
    TScriptProperty* entry = TScriptUniverseProperties::get()->findProperty("loadTranslation");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->function);
    const std::vector<TNativeValue> args{TNativeValue::ofText(name)};
    entry->function(args);
}

using Languages = LanguageFolders;

TEST_F(Languages, NamesWithoutARuleAreKnownOnceTheirCataloguesAreFound) {
    struct Row {
        const char* name;
        const char* before;  // nothing found
        const char* after;   // menu_ru.po and x_ch.po found
    };
    // Svenska and Korean show that a rule need not give the first two letters: they give "se" and
    // "kr". Chinese, Russian and RU have no rule and change only once "ch" and "ru" are found;
    // Klingon and the empty name stay at "en" throughout.
    const Row rows[] = {
        {"Deutsch", "de", "de"},      {"German", "de", "de"},  {"Svenska", "se", "se"},
        {"Portugu\xEAs", "pt", "pt"}, {"Korean", "kr", "kr"},  {"English", "en", "en"},
        {"Chinese", "en", "ch"},      {"Russian", "en", "ru"}, {"RU", "en", "ru"},
        {"Klingon", "en", "en"},      {"", "en", "en"},
    };
    // Must run before the scan below, since found codes change the answers for the same names.
    for (const Row& row : rows) EXPECT_EQ(code(row.name), row.before) << row.name;

    addDataFile("translations/menu_ru.po", poFile("Yes", "Da"));
    addUserFile("translations/x_ch.po", poFile("Yes", "Shi"));
    // Only a catalogue's name counts: this one ends in no code.
    addDataFile("translations/notes.po", poFile("Yes", "?"));
    scanInstalledLanguages();
    // Found codes come from both folders, the data folder's "ru" ahead of the user folder's "ch",
    // and notes.po adds none.
    EXPECT_EQ(items(foundLanguageCodes()), (std::vector<std::string>{"ru", "ch"}));
    for (const Row& row : rows) EXPECT_EQ(code(row.name), row.after) << row.name << " after the scan";
}

// Four files add only two names. The two ru catalogues share one entry, DE is folded to "de",
// which Deutsch already covers, and a_b_zz.po counts by its last underscore. An unknown code is
// listed with a capital: Ru, Zz.
TEST_F(Languages, TheInstalledNamesAreTheNineAndOneForEachUnknownFoundCodeSorted) {
    addDataFile("translations/menu_ru.po", poFile("Yes", "Da"));
    addDataFile("translations/menu_DE.po", poFile("Yes", "Ja"));
    addUserFile("translations/quest_ru.po", poFile("No", "Net"));
    addUserFile("translations/a_b_zz.po", poFile("No", "Zz"));
    scanInstalledLanguages();
    // The French name is cut in two because a hex escape takes in every hex digit after it:
    // written in one piece, the "a" of "ais" would become part of \xE7.
    const std::vector<std::string> expected = {"Deutsch",
                                               "English",
                                               "Espa\xF1ol",
                                               "Fran\xE7"
                                               "ais",
                                               "Italiano",
                                               "Nederlands",
                                               "Norsk",
                                               "Portugu\xEAs",
                                               "Ru",
                                               "Svenska",
                                               "Zz"};
    EXPECT_EQ(items(installedLanguages()), expected);

    TScriptProperty* variable = TScriptUniverseProperties::get()->findProperty("installedlanguages");
    ASSERT_NE(variable, nullptr);
    EXPECT_FALSE(variable->setter) << "read-only";
    TStringList read;
    // The variable hands out the whole list as one text, so it is split into tokens again before
    // comparing. Names with bytes above 127 have to survive that round trip.
    read.loadTokens(variable->readString(currentUniverse));
    EXPECT_EQ(items(read), expected);
}

TEST(CatalogueLanguageCode, IsWhatStandsBetweenTheLastUnderscoreAndTheExtension) {
    struct Row {
        const char* file;
        const char* code;
    };
    // The rows fit a cut of three characters at the end, dot or not: "a_bcde" loses "cde" and
    // leaves "b", while "a_b" has nothing left. No underscore, or nothing after it, gives an empty
    // code.
    const Row rows[] = {
        {"menu.po", ""}, {"a_b_fr.po", "fr"}, {"menu_DE.po", "de"}, {"x_.po", ""},        {"_", ""},
        {"", ""},        {"a_b", ""},         {"a_bcde", "b"},      {"menu_de.po", "de"},
    };
    for (const Row& row : rows) EXPECT_EQ(bytes(getCatalogueLanguageCode(row.file)), row.code) << row.file;
}

TEST_F(Languages, StartUpTakesTheStoredOrTheDeviceLanguageAndLoadsItsCatalogues) {
    struct Row {
        const char* name;
        const char* stored;  // "" : none stored
        const char* device;
        const char* language;
        const char* code;
        const char* yes;  // how "Yes" reads afterwards
    };
    const Row rows[] = {
        {"stored", "Deutsch", "fr", "Deutsch", "de", "Ja"},
        {"the device's", "", "de", "de", "de", "Ja"},
        // No rule for Japanese, and the scan comes last: the English catalogues.
        {"stored without a rule", "ja", "de", "ja", "en", "Yes!"},
        {"stored code of a found catalogue", "Ru", "de", "Ru", "en", "Yes!"},
    };
    addDataFile("translations/menu_de.po", poFile("Yes", "Ja"));
    addDataFile("translations/menu_en.po", poFile("Yes", "Yes!"));
    addDataFile("translations/menu_ru.po", poFile("Yes", "Da"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one process. If the codes found in an earlier row stayed known, the last
        // row would resolve Ru to "ru" and read "Da" where it expects "en" and "Yes!".
        resetTranslations();
        resetLanguages();
        hostLanguages.clear();
        // The call stands first in the condition so that it also runs for an empty value;
        // otherwise the second row would still see the Deutsch stored by the first. Its false
        // result is accepted only there.
        ASSERT_TRUE(setRegistryValue("language", row.stored) || !*row.stored);
        deviceLanguage = row.device;
        loadLanguage();
        EXPECT_EQ(bytes(clientOptions().currentLanguage), row.language);
        EXPECT_EQ(hostLanguages, std::vector<std::string>{row.language});
        // Despite its name the function gives the code, so it can differ from the stored language:
        // Ru is kept as the language while "en" is in use.
        EXPECT_STREQ(getCurrentLanguageName(), row.code);
        EXPECT_EQ(translated("Yes"), row.yes);
        EXPECT_EQ(installedLanguages().count(), 10) << "the nine and Ru";
    }
    // Once scanned, the stored code finds its catalogue (as setting it again would).
    EXPECT_EQ(code("Ru"), "ru");
}

TEST_F(Languages, TheBaseCataloguesComeBeforeTheUserOnesAndOnlyOfTheCode) {
    addDataFile("translations/b_de.po", poFile("Yes", "Ja"));
    addDataFile("translations/a_de.po", poFile("No", "Nein"));
    addDataFile("translations/a_fr.po", poFile("No", "Non"));
    addUserFile("translations/c_de.po", poFile("Yes", "Jawohl"));
    // Stays out of the loaded files: here the code must match in its case, although the scan reads
    // DE as "de".
    addUserFile("translations/c_DE.po", poFile("Yes", "?"));
    clientOptions().currentLanguage = "Deutsch";
    loadLanguageCatalogues();
    std::vector<std::string> files = catalogueFiles("de");
    // Has to stop the test on a mismatch, because the sort below reaches two elements past the
    // beginning. Sorting just those two leaves the user's file where it was loaded, in last place.
    ASSERT_EQ(files.size(), 3u);
    std::sort(files.begin(), files.begin() + 2);  // the listing order within a folder is the disk's
    EXPECT_EQ(files, (std::vector<std::string>{"a_de.po", "b_de.po", "c_de.po"}));
    EXPECT_TRUE(catalogueFiles("fr").empty());
}

TEST_F(Languages, ANamedCatalogueLoadsOnceAndIsRequestedWhenMissing) {
    clientOptions().currentLanguage = "Deutsch";
    setCurrentLanguage("de");
    // The folder is dropped and the rest put in lower case, so both spellings name "menu" and ask
    // for menu_de.po a single time.
    callLoadTranslation("Quests/Menu");
    callLoadTranslation("quests/MENU");
    EXPECT_EQ(requests, std::vector<std::string>{"file menu_de.po"});
    EXPECT_EQ(items(namedTranslations()), std::vector<std::string>{"menu"});

    // One the index knows is loaded at once, and a newer one asked for (the file loader asks as
    // well): nothing is requested as missing.
    requests.clear();
    addUserFile("levels/shop_de.po", poFile("Buy", "Kaufen"));
    callLoadTranslation("Shop");
    EXPECT_FALSE(requests.empty());
    // The number of requests is left open; what counts is that each asks for an update and none
    // for a missing file.
    for (const std::string& request : requests) EXPECT_EQ(request, "update shop_de.po");
    EXPECT_EQ(translated("Buy"), "Kaufen");
    const size_t asked = requests.size();
    callLoadTranslation("shop");
    EXPECT_EQ(requests.size(), asked);
}

TEST_F(Languages, AtMostAHundredCataloguesAreNamed) {
    clientOptions().currentLanguage = "Deutsch";
    testing_support::LogCapture log;
    // Offers five names more than the list holds. None has a catalogue on disk, so each accepted
    // name makes one request, and the five refused ones make none.
    for (int i = 0; i < kMaxNamedTranslations + 5; ++i) loadTranslation(str("menu" + std::to_string(i)));
    EXPECT_EQ(namedTranslations().count(), kMaxNamedTranslations);
    EXPECT_EQ(requests.size(), size_t(kMaxNamedTranslations));
    EXPECT_EQ(log.texts("scripts").size(), 1u) << "one line for the refused names";
    // A name already listed still does nothing, quietly.
    loadTranslation("menu0");
    EXPECT_EQ(log.texts("scripts").size(), 1u);
}

TEST_F(Languages, AnUpdatedCatalogueOfTheCurrentCodeIsLoadedAndAnnounced) {
    clientOptions().currentLanguage = "Deutsch";
    setCurrentLanguage("de");
    const std::string french = addUserFile("levels/x_fr.po", poFile("Yes", "Oui"));
    // The French file is passed over because its code is not the current "de": no event is raised
    // and "Yes" reads as itself.
    notifyFileUpdated(str(french), false);
    EXPECT_TRUE(universeEvents->named("onTranslationUpdated").empty());
    EXPECT_EQ(translated("Yes"), "Yes");

    const std::string german = user.write("levels/x_de.po", poFile("Yes", "Ja"));
    notifyFileUpdated(str(german), false);
    EXPECT_EQ(translated("Yes"), "Ja");
    // The event carries the catalogue's bare name: x_de.po is announced as "x", without folder,
    // code or extension.
    EXPECT_EQ(universeEvents->named("onTranslationUpdated"),
              (std::vector<std::vector<std::string>>{{"onTranslationUpdated", "x"}}));
}

}  // namespace

}  // namespace languages_test
