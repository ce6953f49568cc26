// Translations: gettext-style ".po" catalogues, grouped by language, one language current.
//
// A lookup takes the English text itself (the msgid) as its key and gives the first non-empty
// translation among the current language's catalogues, in the order their files were added, or
// the text unchanged. Two plural forms per entry are read (msgstr[0] and msgstr[1]).
//
// Catalogues come from servers, so an entry is kept only when its translations hand a format
// text exactly the conversions the English text has: the same count of '%' and the same
// conversion letters in the same order (as the engine formatter reads them; "%%" is text).
//
// At start there are no languages, the current language name is "en" and no language is
// current: every text stays untranslated until a file of the current name is added.
// Game thread only; nothing here is locked.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"

// One catalogue entry; its name is the msgid.
class TTranslatedText : public THashListObject {
public:
    explicit TTranslatedText(const TString& msgid) : THashListObject(msgid) {}
    ~TTranslatedText() override;

    TString singularText;  // msgstr or msgstr[0]
    TString pluralText;    // msgstr[1]; empty when the entry has none
};

// One loaded ".po" file.
class TTranslationCatalogue {
public:
    explicit TTranslationCatalogue(const TString& fileName) : fileName(fileName) {}
    TTranslationCatalogue(const TTranslationCatalogue&) = delete;
    TTranslationCatalogue& operator=(const TTranslationCatalogue&) = delete;

    // Deletes every entry and sets pluralMode 0.
    void clear();
    // clear, then readPoFile.
    void reload();
    // Reads the file (through the file-name index; a missing file gives no entries) and adds
    // its entries.
    void readPoFile();
    // Commits one collected entry: nothing for an empty singular; an empty msgid before the
    // first entry is the header (only its plural rule is read); otherwise the entry is stored,
    // replacing an earlier one of the same msgid, unless its conversions disagree.
    void addTranslation(const TString& msgid, const TString& singular, const TString& plural);

    // The name under which the file was added, looked up through the file-name index.
    TString fileName;
    // TTranslatedText by msgid, exact comparison; owned.
    THashList entries;
    // 0: the plural text serves every count except 1. 1: it serves counts above 1.
    int32_t pluralMode = 0;
};

// One language and its catalogues.
class TTranslationLanguage {
public:
    explicit TTranslationLanguage(const TString& name) : name(name) {}
    TTranslationLanguage(const TTranslationLanguage&) = delete;
    TTranslationLanguage& operator=(const TTranslationLanguage&) = delete;
    // Deletes the catalogues.
    ~TTranslationLanguage();

    TString name;
    // TTranslationCatalogue*, owned, in the order their files were added.
    TList catalogues;
};

// --- loading and choosing ----------------------------------------------------------------------
// Loads a file into the language (made, and made current when none is current and its name is
// the current name, on first use). Adding a file again reads it again in place, keeping its
// position; a file that gives no entries is dropped.
void addTranslationFile(const TString& language, const TString& poFile);
// The loading step of addTranslationFile for a known language record.
void loadLanguageCatalogue(TTranslationLanguage* language, const TString& fileName);
// Removes and deletes the language's first catalogue of that file name; nothing when absent.
void removeTranslationFile(const TString& language, const TString& poFile);
void removeLanguageCatalogue(TTranslationLanguage* language, const TString& fileName);
// Chooses the current language by exact name; a name without files leaves no language current
// until a file of that name is added.
void setCurrentLanguage(const TString& name);
// The record of that exact name; null when none.
TTranslationLanguage* findLanguage(const TString& name);
const char* getCurrentLanguageName();
// The current record; null while the current name has none.
TTranslationLanguage* getCurrentLanguage();
// Every language record (TTranslationLanguage*) in the order first added.
const TList& translationLanguages();

// --- lookups (exact msgid) -----------------------------------------------------------------------
// The entry's singular text; "" without entry.
TString findCatalogueText(const TTranslationCatalogue* catalogue, const TString& msgid);
// The text for the count n by the catalogue's plural mode; "" without entry.
TString findCataloguePluralText(const TTranslationCatalogue* catalogue, const TString& msgid, int n);
// The first non-empty answer over the language's catalogues in order; "".
TString lookupTranslation(const TTranslationLanguage* language, const TString& msgid);
TString lookupPluralTranslation(const TTranslationLanguage* language, const TString& msgid, int n);

// --- translating -------------------------------------------------------------------------------
// "" for ""; the text itself when no language is current or nothing translates it.
TString translateText(const TString& text);
// Null for null or ""; the argument itself (the same pointer) when no language is current or
// nothing translates it; otherwise the translation, whose bytes stay valid until the next call
// of translate or translatePlural.
const char* translate(const char* text);
// "" for an empty singular; the current language's translation for n, else the plural when n
// is not 1 and the plural is not empty, else the singular.
TString translatePluralText(const TString& singular, const TString& plural, int n);
// Null for a null or empty singular; a translation as translate gives it, else the plural
// argument when it is not null or empty and n is not 1, else the singular argument.
const char* translatePlural(const char* singular, const char* plural, int n);

// --- updated files ---------------------------------------------------------------------------
// An updated catalogue (lower-case file name): when the name ends with "_" + the current
// language name + ".po" and the index knows the file, it is loaded for the current language
// (under its full path) and the scripts hear "onTranslationUpdated" with the name without that
// ending (ScriptEvents, base/hooks.h). installBase() makes it the refresher of the
// translations step for ".po" files.
void reloadCurrentLanguageFile(const TString& lowerFileName);

// --- tests -------------------------------------------------------------------------------------
// Deletes every language and catalogue; the current name is "en" again and no language is
// current.
void resetTranslations();
