/*
 * Tests translation catalogues from the text of a .po file up to the lookup a caller makes. The
 * first group parses one file into a catalogue and queries it directly; the second adds files to
 * languages, switches the current language and looks texts up through translate() and its plural
 * forms. The last test drives the same loading through the notice that a file has changed.
 * Languages, the file index and the recorded domains outlive a single test, so the fixture resets
 * them around each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/StringHelpers.h"
#include "testing/TempDir.h"

namespace {

using testing_support::bytes;
using testing_support::str;

// Filled through recordUpdated() and emptied in SetUp(); names left by an earlier test would upset
// the comparisons in the next.
std::vector<std::string> updatedDomains;

void recordUpdated(const TString& domain) {
    updatedDomains.push_back(bytes(domain));
}

// Catalogue files live in data/translations/ of a temporary folder and are entered into the
// file-name index as they are written.
class TranslationsTest : public ::testing::Test {
protected:
    ScopedValue<HostState> host_{hostState()};

    // The folders are set before any file is written, because registration and lookup work with
    // paths below them.
    void SetUp() override {
        setDataFolders(str(dir.file("data")), str(dir.file("user")));
        clearFileIndex();
        resetTranslations();
        updatedDomains.clear();
    }
    // Runs before the fixture's members are destroyed, so languages and index are emptied while
    // the temporary folder object still exists.
    void TearDown() override {
        resetTranslations();
        clearFileIndex();
    }

    // Writes the file and gives its full path.
    TString write(const std::string& name, const std::string& contents) {
        // Writing a name a second time replaces the contents under the same path, which the tests
        // use to play an updated file.
        std::string path = dir.write("data/translations/" + name, contents);
        registerFileByPath(str(path));
        return str(path);
    }

    testing_support::TempDir dir;
};

// A catalogue read from one file's text.
class TranslationsPoReading : public TranslationsTest {
protected:
    // Each call overwrites the same file and builds a new catalogue, so entries of one table case
    // cannot show up in the next. The returned reference is valid until the next call.
    TTranslationCatalogue& read(const std::string& contents) {
        write("test_de.po", contents);
        catalogue = std::make_unique<TTranslationCatalogue>("test_de.po");
        catalogue->readPoFile();
        return *catalogue;
    }
    // Asks the catalogue itself, so no language has to be added or made current.
    std::string text(const char* msgid) { return bytes(findCatalogueText(catalogue.get(), msgid)); }
    std::string plural(const char* msgid, int n) {
        return bytes(findCataloguePluralText(catalogue.get(), msgid, n));
    }

    // Null until the first read(), which therefore has to come before text() and plural().
    std::unique_ptr<TTranslationCatalogue> catalogue;
};

TEST_F(TranslationsPoReading, EntriesAreReadWithTheirQuotedContinuationLines) {
    struct Case {
        const char* name;
        std::string po;
        const char* msgid;
        std::string expected;  // "" when nothing is stored
    };
    // A value is the keyword line's quoted part joined with the quoted lines below it: "" then
    // "Hallo" then "!" gives "Hallo!". A blank line closes the value, so "Ser" stays as it is and
    // "vus" is ignored.
    const std::vector<Case> cases = {
        {"continued msgstr", "msgid \"Hello\"\nmsgstr \"\"\n\"Hallo\"\n\"!\"\n", "Hello", "Hallo!"},
        {"continued msgid", "msgid \"\"\n\"Good \"\n\"day\"\nmsgstr \"Guten Tag\"\n", "Good day",
         "Guten Tag"},
        {"blanks around lines", "  msgid \"Yes\"  \n   msgstr \"Ja\"\n", "Yes", "Ja"},
        {"CR LF lines", "msgid \"No\"\r\nmsgstr \"Nein\"\r\n", "No", "Nein"},
        {"escapes", "msgid \"a\\\"b\"\nmsgstr \"x\\ty\\n\"\n", "a\"b", "x\ty\n"},
        {"unquoted keyword line takes the quoted lines", "msgid \"Hi\"\nmsgstr -\n\"Servus\"\n", "Hi",
         "Servus"},
        {"a blank line ends the value", "msgid \"Hi\"\nmsgstr \"Ser\"\n\n\"vus\"\n", "Hi", "Ser"},
        {"untranslated entry", "msgid \"Hi\"\nmsgstr \"\"\n", "Hi", ""},
        {"keywords are case-sensitive", "msgid \"Hi\"\nMSGSTR \"Servus\"\n", "Hi", ""},
        {"msgctxt and comments are skipped", "# note\nmsgctxt \"menu\"\nmsgid \"Hi\"\nmsgstr \"Servus\"\n",
         "Hi", "Servus"},
        {"later entry replaces earlier", "msgid \"Hi\"\nmsgstr \"Servus\"\nmsgid \"Hi\"\nmsgstr \"Moin\"\n",
         "Hi", "Moin"},
        {"no final line feed", "msgid \"Hi\"\nmsgstr \"Servus\"", "Hi", "Servus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(c.po);
        EXPECT_EQ(text(c.msgid), c.expected);
    }
}

TEST_F(TranslationsPoReading, TranslationsMustKeepTheConversionsOfTheEnglishText) {
    struct Case {
        const char* name;
        std::string msgid;
        std::string msgstr;
        bool stored;
    };
    // The conversion letters must agree in order: "%5.2f and %ld" and "%-8.1f und %+d" both read
    // f, d and match. With "%%d and %s" the sole conversion is s, while "%d und %%s" has d, so it
    // is refused. A printf-style call using such a text would read an argument as the wrong type.
    const std::vector<Case> cases = {
        {"one percent in both", "%d left", "noch %d", true},
        {"percent dropped", "%d left", "noch einige", false},
        {"percent added", "Done", "Fertig %s", false},
        {"letter changed", "%d left", "noch %s", false},
        {"letters reordered", "%s has %d", "%d hat %s", false},
        {"flags, width, precision and l kept apart from the letter", "%5.2f and %ld", "%-8.1f und %+d", true},
        {"numbered argument", "%s of %s", "%2$s von %1$s", true},
        {"%% is text, not a conversion", "%%d and %s", "%s und %%d", true},
        {"%% hides what follows it", "%%d and %s", "%d und %%s", false},
        {"unknown conversion reads no argument", "100% sure", "100% sicher", true},
        {"conversion cut off at the end", "%d of 5%", "%d von 5%", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts go into the file unescaped, which works as long as no case contains a quote or
        // a backslash.
        read("msgid \"" + c.msgid + "\"\nmsgstr \"" + c.msgstr + "\"\n");
        EXPECT_EQ(text(c.msgid.c_str()), c.stored ? c.msgstr : "");
    }
}

TEST_F(TranslationsPoReading, ASecondPluralFormMustKeepTheConversionsToo) {
    // The first entry has a matching singular but %s in its second form, and that costs it the
    // singular too. The entry after it is still read.
    read(
        "msgid \"%d file\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"%s Dateien\"\n"
        "msgid \"%d page\"\nmsgstr[0] \"%d Seite\"\nmsgstr[1] \"%d Seiten\"\n");
    EXPECT_EQ(text("%d file"), "");
    EXPECT_EQ(plural("%d page", 5), "%d Seiten");
}

TEST_F(TranslationsPoReading, APluralMsgidIsIgnored) {
    // The entry is filed under its msgid alone; the plural text is no key, hence one entry and no
    // result for "Many files".
    read(
        "msgid \"One file\"\nmsgid_plural \"Many files\"\nmsgstr[0] \"Eine Datei\"\nmsgstr[1] \"Viele "
        "Dateien\"\n");
    EXPECT_EQ(text("One file"), "Eine Datei");
    EXPECT_EQ(plural("One file", 3), "Viele Dateien");
    EXPECT_EQ(text("Many files"), "");
    EXPECT_EQ(catalogue->entries.count(), 1);
}

TEST_F(TranslationsPoReading, OnlyTheExactPluralRuleInAnEarlyHeaderCountsAboveOne) {
    const std::string entry = "msgid \"file\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n";
    struct Case {
        const char* name;
        std::string po;
        int mode;
        const char* n0;  // the texts for n = 0, 1, 2
        const char* n1;
        const char* n2;
    };
    // The rule is matched as text, so "n > 1" with blanks does not count although it means the
    // same as "n>1". Mode 1 gives the first form for 0 and 1; mode 0 gives it for 1 alone, so 0
    // takes "Dateien".
    const std::vector<Case> cases = {
        {"n>1", "msgid \"\"\nmsgstr \"\"\n\"Plural-Forms: nplurals=2; plural=n>1;\\n\"\n" + entry, 1, "Datei",
         "Datei", "Dateien"},
        {"n != 1", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n" + entry, 0,
         "Dateien", "Datei", "Dateien"},
        {"n > 1 with blanks", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n > 1;\\n\"\n" + entry,
         0, "Dateien", "Datei", "Dateien"},
        {"rule on another header line",
         "msgid \"\"\nmsgstr \"Language: fr\\nX: nplurals=2; plural=n>1;\\n\"\n" + entry, 0, "Dateien",
         "Datei", "Dateien"},
        {"header after the first entry",
         entry + "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n>1;\\n\"\n", 0, "Dateien", "Datei",
         "Dateien"},
        {"no header", entry, 0, "Dateien", "Datei", "Dateien"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(c.po);
        EXPECT_EQ(catalogue->pluralMode, c.mode);
        EXPECT_EQ(plural("file", 0), c.n0);
        EXPECT_EQ(plural("file", 1), c.n1);
        EXPECT_EQ(plural("file", 2), c.n2);
        EXPECT_EQ(text(""), "");  // the header is never stored
        EXPECT_EQ(catalogue->entries.count(), 1);
    }
}

TEST_F(TranslationsPoReading, AnEmptySecondFormGivesTheFirstForEveryCount) {
    // Under the default rule 0, 2, 7 and -1 would pick the empty second form, and under n>1 the
    // counts 2 and 7 would. They must fall back to the first form instead of giving an empty text.
    for (const char* header : {"", "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n>1;\\n\"\n"}) {
        read(std::string(header) + "msgid \"file\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"\"\n");
        for (int n : {0, 1, 2, 7, -1}) EXPECT_EQ(plural("file", n), "Datei") << header << n;
    }
}

TEST_F(TranslationsPoReading, AMissingFileGivesNoEntries) {
    // This name was never written or registered, so reading finds no file and must leave a usable,
    // empty list.
    TTranslationCatalogue missing("nothing_de.po");
    missing.readPoFile();
    EXPECT_EQ(missing.entries.count(), 0);
}

// --- languages ---------------------------------------------------------------------------------

TEST_F(TranslationsTest, TheFirstFileAddedWinsAndKeepsItsPlaceWhenReadAgain) {
    TString first = write("a_de.po", "msgid \"Hello\"\nmsgstr \"Hallo A\"\n");
    TString second =
        write("b_de.po", "msgid \"Hello\"\nmsgstr \"Hallo B\"\nmsgid \"Bye\"\nmsgstr \"Tschuess\"\n");
    // Lookup follows the order of adding: "Hello" is in both files and comes from the first, while
    // "Bye" is missing there and is found in the second.
    addTranslationFile("de", first);
    addTranslationFile("de", second);
    setCurrentLanguage("de");
    EXPECT_STREQ(translate("Hello"), "Hallo A");
    EXPECT_STREQ(translate("Bye"), "Tschuess");

    write("a_de.po", "msgid \"Hello\"\nmsgstr \"Hallo A, neu\"\n");
    // Adding a known path reads it again into its old place. Were it appended instead, "Hello"
    // would come from the second file and the count would be 3.
    addTranslationFile("de", first);
    EXPECT_STREQ(translate("Hello"), "Hallo A, neu");
    ASSERT_EQ(findLanguage("de")->catalogues.count(), 2);
    EXPECT_EQ(static_cast<TTranslationCatalogue*>(findLanguage("de")->catalogues.get(0))->fileName, first);
}

TEST_F(TranslationsTest, NullAndEmptyTextsGiveNullAndUntranslatedTextsTheirOwnPointer) {
    // EXPECT_EQ on char pointers compares addresses, EXPECT_STREQ the characters. The literal is
    // kept in a variable because two equal literals need not share an address.
    const char* hello = "Hello";
    EXPECT_EQ(translate(nullptr), nullptr);
    EXPECT_EQ(translate(""), nullptr);
    EXPECT_EQ(translate(hello), hello);  // no language current
    EXPECT_STREQ(getCurrentLanguageName(), "en");

    addTranslationFile("en", write("menu_en.po", "msgid \"Hello\"\nmsgstr \"Hi there\"\n"));
    EXPECT_STREQ(translate(hello), "Hi there");  // "en" became current with its first file
    const char* other = "Unknown";
    EXPECT_EQ(translate(other), other);
    EXPECT_EQ(bytes(translateText("")), "");
    EXPECT_EQ(bytes(translateText("Unknown")), "Unknown");
    EXPECT_EQ(bytes(translateText("Hello")), "Hi there");
}

TEST_F(TranslationsTest, ALanguageWithoutFilesTranslatesNothingUntilOneIsAdded) {
    addTranslationFile("en", write("menu_en.po", "msgid \"Hello\"\nmsgstr \"Hi there\"\n"));
    // The choice is remembered although no such language exists yet, so the first "fr" file takes
    // effect below without a second setCurrentLanguage().
    setCurrentLanguage("fr");
    EXPECT_EQ(getCurrentLanguage(), nullptr);
    const char* hello = "Hello";
    EXPECT_EQ(translate(hello), hello);

    addTranslationFile("fr", write("menu_fr.po", "msgid \"Hello\"\nmsgstr \"Bonjour\"\n"));
    EXPECT_STREQ(translate(hello), "Bonjour");
    setCurrentLanguage("en");
    EXPECT_STREQ(translate(hello), "Hi there");
}

TEST_F(TranslationsTest, ACatalogueWithoutEntriesIsNotKept) {
    TString path = write("menu_de.po", "msgid \"Hello\"\nmsgstr \"\"\n");
    addTranslationFile("de", path);
    setCurrentLanguage("de");
    // The language entry stays even though its one catalogue was dropped, so a null check on
    // findLanguage() does not tell whether there are texts.
    ASSERT_NE(findLanguage("de"), nullptr);
    EXPECT_EQ(findLanguage("de")->catalogues.count(), 0);

    write("menu_de.po", "msgid \"Hello\"\nmsgstr \"Hallo\"\n");
    addTranslationFile("de", path);
    EXPECT_STREQ(translate("Hello"), "Hallo");

    // Read again after an update that left it empty: dropped.
    write("menu_de.po", "# nothing translated yet\n");
    addTranslationFile("de", path);
    EXPECT_EQ(findLanguage("de")->catalogues.count(), 0);
    const char* hello = "Hello";
    EXPECT_EQ(translate(hello), hello);
}

TEST_F(TranslationsTest, RemovingAFileForgetsItsTexts) {
    TString first = write("a_de.po", "msgid \"Hello\"\nmsgstr \"Hallo A\"\n");
    TString second = write("b_de.po", "msgid \"Hello\"\nmsgstr \"Hallo B\"\n");
    addTranslationFile("de", first);
    addTranslationFile("de", second);
    setCurrentLanguage("de");
    // Files are removed by the path they were added with. The second file's "Hello", hidden until
    // now, takes over.
    removeTranslationFile("de", first);
    EXPECT_STREQ(translate("Hello"), "Hallo B");
    removeTranslationFile("xx", first);  // unknown language: nothing
    // Removing must not create the language as a side effect.
    EXPECT_EQ(findLanguage("xx"), nullptr);
}

TEST_F(TranslationsTest, PluralsFollowTheCatalogueOrTheEnglishRule) {
    // Without a header the default rule applies, so the count 0 takes the second form.
    addTranslationFile("de",
                       write("menu_de.po", "msgid \"file\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n"));
    setCurrentLanguage("de");
    EXPECT_STREQ(translatePlural("file", "files", 1), "Datei");
    EXPECT_STREQ(translatePlural("file", "files", 3), "Dateien");
    EXPECT_EQ(bytes(translatePluralText("file", "files", 0)), "Dateien");

    // Untranslated: the English rule on the arguments themselves.
    const char* one = "page";
    const char* many = "pages";
    // The arguments come back as the same pointers. A null or empty plural falls back to the
    // singular, but a null singular gives null even when a plural is present.
    EXPECT_EQ(translatePlural(one, many, 1), one);
    EXPECT_EQ(translatePlural(one, many, 0), many);
    EXPECT_EQ(translatePlural(one, nullptr, 5), one);
    EXPECT_EQ(translatePlural(one, "", 5), one);
    EXPECT_EQ(translatePlural(nullptr, many, 5), nullptr);
    EXPECT_EQ(bytes(translatePluralText("page", "pages", 2)), "pages");
    EXPECT_EQ(bytes(translatePluralText("", "pages", 2)), "");
}

TEST_F(TranslationsTest, AnUpdatedCatalogueOfTheCurrentLanguageIsReadAgainAndAnnounced) {
    // The refresher installBase() added reaches the catalogue; the event goes to the scripts.
    struct RecordingEvents : ScriptEvents {
        void translationUpdated(const TString& domain) override { recordUpdated(domain); }
    } events;
    // Declared after events and so destroyed before it, which keeps the object alive for as long
    // as the seam exists.
    ScopedSeam<ScriptEvents> seam(events);
    setCurrentLanguage("de");
    write("menu_de.po", "msgid \"Hello\"\nmsgstr \"Hallo\"\n");
    write("menu_fr.po", "msgid \"Hello\"\nmsgstr \"Bonjour\"\n");

    // Neither file has been added to a language; writing just registered them. French is not
    // current, so its file is neither loaded nor announced.
    reloadFileDependants("menu_fr.po");
    EXPECT_TRUE(updatedDomains.empty());
    const char* hello = "Hello";
    EXPECT_EQ(translate(hello), hello);

    reloadFileDependants("menu_de.po");
    // The domain is the file name without the language part and extension: "menu_de.po" gives
    // "menu".
    EXPECT_EQ(updatedDomains, std::vector<std::string>{"menu"});
    EXPECT_STREQ(translate(hello), "Hallo");

    // Not in the index: nothing is loaded or announced.
    reloadFileDependants("missing_de.po");
    EXPECT_EQ(updatedDomains.size(), 1u);

    write("menu_de.po", "msgid \"Hello\"\nmsgstr \"Hallo, neu\"\n");
    reloadFileDependants("menu_de.po");
    EXPECT_STREQ(translate(hello), "Hallo, neu");
    // The second reload replaces the catalogue the first one loaded; a second copy would make this
    // 2.
    EXPECT_EQ(findLanguage("de")->catalogues.count(), 1);
}

}  // namespace
