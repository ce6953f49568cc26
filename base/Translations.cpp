/*
 * Loads .po catalogues into language records and replaces English texts with the current
 * language's translations. One process-wide state object holds the records, the chosen name, a
 * borrowed pointer to the chosen record and two reused strings. Loading collects msgid and msgstr
 * texts from a file's lines, and an entry must pass the conversion check before it is stored;
 * lookups ask the catalogues in order until one answers. The chosen name is kept even without a
 * record, so a language can be chosen before its first file arrives. The const char* translators
 * may return a pointer into shared state.
 */
#include "base/Translations.h"

#include <cstring>
#include <memory>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/TStringList.h"
#include "base/hooks.h"

namespace {

// Never destroyed: texts may be translated until the very end of the run, and a returned
// translation must stay readable until the next call.
struct TranslationState {
    // TTranslationLanguage*, owned; resetTranslations deletes them.
    TList languages;
    TString currentName{"en"};
    // Points at a record in languages and owns nothing; null while currentName has no record.
    TTranslationLanguage* current = nullptr;
    // Backs the pointers that translate and translatePlural return for a translated text.
    TString resultText;
    // The key of translate and translatePlural, reused so that a lookup allocates nothing once
    // the buffer is large enough.
    TString key;
};

TranslationState& state() {
    static TranslationState* instance = new TranslationState;
    return *instance;
}

// The key string holds the bytes of text (without its terminator).
const TString& keyOf(const char* text) {
    // The reference returned is to the shared string, which the next call overwrites, so it serves
    // one lookup at a time.
    TString& key = state().key;
    int length = static_cast<int>(std::strlen(text));
    key.setLength(length);
    if (char* bytes = key.mutableBytes()) std::memcpy(bytes, text, static_cast<size_t>(length));
    return key;
}

// Walks the whole length and counts both signs of a "%%", so "%d%%" gives 3.
int countPercentSigns(const TString& text) {
    int count = 0;
    const char* bytes = text.text();
    for (int i = 0; i < text.length(); ++i) count += bytes[i] == '%';
    return count;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// strchr also finds the terminating zero of the string it searches, hence the separate test for 0.
bool isConversionLetter(char c) {
    return c != 0 && std::strchr("xXcdiufs", c) != nullptr;
}

// The conversion letters of a format text in order, read as the formatter reads them: flags
// (+ - #), a number (width, or an argument number before '$'), a precision, one l, then the
// conversion byte. "%%" is text, an unknown conversion reads no argument, and a conversion
// cut off by the end of the text (or by a zero byte, where the formatter stops) is dropped.
TString conversionLetters(const TString& format) {
    // "%2$s: %-5.2f%%" gives "sf": argument number, flag, width and precision are passed over, and
    // the final "%%" adds no letter.
    TString letters;
    const char* p = format.text();
    for (;;) {
        p = std::strchr(p, '%');
        if (!p) break;
        ++p;
        while (*p == '+' || *p == '-' || *p == '#') ++p;
        while (isDigit(*p)) ++p;
        if (*p == '$') ++p;
        if (*p == '.') {
            ++p;
            while (isDigit(*p)) ++p;
        }
        if (*p == 'l') ++p;
        char conversion = *p;
        if (conversion == 0) break;
        // Stepping over the conversion byte keeps the second '%' of "%%" from starting a
        // conversion of its own.
        ++p;
        if (isConversionLetter(conversion)) letters += conversion;
    }
    return letters;
}

// Whether a translation hands a format text the same conversions as the English text.
bool conversionsAgree(const TString& translated, int englishPercents, const TString& englishLetters) {
    // Neither test is enough alone: "%d" and "%d%%" share the letters "d" but have 1 and 3 signs,
    // while "%d %s" and "%s %d" have 2 signs each but the letters "ds" and "sd".
    return countPercentSigns(translated) == englishPercents &&
           conversionLetters(translated) == englishLetters;
}

bool isQuoted(const TString& line) {
    return !line.isEmpty() && line.charAt(0) == '"' && line.charAt(line.length() - 1) == '"';
}

// A lone quote mark passes isQuoted, being first and last character at once; the length test gives
// it an empty text.
TString quotedInner(const TString& line) {
    return line.length() < 2 ? TString() : line.subString(1, line.length() - 1).unescape();
}

// A keyword's text: the quoted text of its own line (when it is quoted), then the inner text of
// every following quoted line; index moves past the lines taken.
TString readPoString(const TStringList& lines, const TString& first, int& index) {
    TString value;
    // An unquoted rest of the keyword line adds nothing, but the quoted lines below it are still
    // taken.
    if (isQuoted(first)) value = quotedInner(first);
    while (index < lines.count()) {
        TString line = lines.at(index).trim();
        // The line that ends the run is not consumed, so the caller's loop reads it next and can
        // find a keyword there.
        if (!isQuoted(line)) break;
        value += quotedInner(line);
        ++index;
    }
    return value;
}

int indexOfCatalogue(const TTranslationLanguage* language, const TString& fileName) {
    for (int i = 0; i < language->catalogues.count(); ++i) {
        auto* catalogue = static_cast<TTranslationCatalogue*>(language->catalogues.get(i));
        if (catalogue->fileName == fileName) return i;
    }
    return -1;
}

}  // namespace

// --- records -------------------------------------------------------------------------------------

TTranslatedText::~TTranslatedText() = default;

TTranslationLanguage::~TTranslationLanguage() {
    for (int i = 0; i < catalogues.count(); ++i)
        delete static_cast<TTranslationCatalogue*>(catalogues.get(i));
    catalogues.clear();
}

void TTranslationCatalogue::clear() {
    entries.clear(true);
    // Loading sets the mode to 1 but not back to 0, so without this a file whose header lost the
    // rule would keep the old mode after a reload.
    pluralMode = 0;
}

// The clearing must come first: addTranslation reads a header just while there are no entries, and
// msgids gone from the file would otherwise survive.
void TTranslationCatalogue::reload() {
    clear();
    readPoFile();
}

// An entry has no end mark, so it is collected in three strings and committed when the next msgid
// line or the end of the file shows that it is complete. Lines that match no keyword, such as
// comments and msgid_plural with its quoted lines, are passed over.
void TTranslationCatalogue::readPoFile() {
    std::unique_ptr<TStringList> lines(loadFileLines(fileName, true));
    TString msgid, singular, plural;
    int index = 0;
    while (index < lines->count()) {
        TString line = lines->at(index).trim();
        ++index;
        if (line.startsWith("msgid ")) {
            // Commits the entry before this one. At the first msgid all three strings are still
            // empty, and addTranslation ignores that call.
            addTranslation(msgid, singular, plural);
            msgid = readPoString(*lines, line.subString(6).trim(), index);
            // Without clearing, an entry that lacks a msgstr line would inherit the texts of the
            // entry before it.
            singular.clear();
            plural.clear();
        } else if (line.startsWith("msgstr ")) {
            singular = readPoString(*lines, line.subString(7).trim(), index);
        } else if (line.startsWith("msgstr[0] ")) {
            singular = readPoString(*lines, line.subString(10).trim(), index);
        } else if (line.startsWith("msgstr[1] ")) {
            plural = readPoString(*lines, line.subString(10).trim(), index);
        }
    }
    // The last entry has no msgid after it to commit it.
    addTranslation(msgid, singular, plural);
}

void TTranslationCatalogue::addTranslation(const TString& msgid, const TString& singular,
                                           const TString& plural) {
    if (singular.isEmpty()) return;
    if (msgid.isEmpty()) {
        // The header; only its plural rule matters, and only before the first entry.
        if (entries.count() > 0) return;
        // The header is one msgstr text holding several lines, so it is split again to find the
        // plural rule.
        TStringList header;
        header.loadText(singular);
        for (int i = 0; i < header.count(); ++i) {
            const TString& line = header.at(i);
            // The rule is matched literally: "nplurals=2; plural=n>1;" sets mode 1, while
            // "plural=(n>1);" leaves mode 0.
            if (line.startsWith("Plural-Forms:") && line.indexOf(TString("nplurals=2;")) >= 0 &&
                line.indexOf(TString("plural=n>1;")) >= 0) {
                pluralMode = 1;
            }
        }
        return;
    }
    const int percents = countPercentSigns(msgid);
    const TString letters = conversionLetters(msgid);
    if (!conversionsAgree(singular, percents, letters)) return;
    // The plural is measured against the msgid too, since msgid_plural is not read. One
    // disagreeing form rejects the whole entry, and an earlier entry of the same msgid then stays
    // as it was.
    if (!plural.isEmpty() && !conversionsAgree(plural, percents, letters)) return;

    auto* entry = static_cast<TTranslatedText*>(entries.find(msgid));
    if (!entry) {
        entry = new TTranslatedText(msgid);
        entries.add(entry);
    }
    // Both texts are overwritten, so a later duplicate without a plural also empties the earlier
    // plural.
    entry->singularText = singular;
    entry->pluralText = plural;
}

// --- loading and choosing ----------------------------------------------------------------------

void addTranslationFile(const TString& language, const TString& poFile) {
    TranslationState& s = state();
    TTranslationLanguage* record = findLanguage(language);
    if (!record) {
        record = new TTranslationLanguage(language);
        s.languages.add(record);
        // This completes a setCurrentLanguage call made before the language had a record. It
        // happens before the file is read, so the language becomes current even when the file
        // gives no entries; its lookups then find nothing and texts stay in English.
        if (!s.current && language == s.currentName) s.current = record;
    }
    loadLanguageCatalogue(record, poFile);
}

void loadLanguageCatalogue(TTranslationLanguage* language, const TString& fileName) {
    if (!language) return;
    int index = indexOfCatalogue(language, fileName);
    if (index >= 0) {
        auto* catalogue = static_cast<TTranslationCatalogue*>(language->catalogues.get(index));
        // Reading into the same object keeps its place in the list, and with it its priority over
        // catalogues added later.
        catalogue->reload();
        if (catalogue->entries.count() == 0) {
            // The pointer leaves the list before the object is deleted, so the list never holds a
            // dead one.
            language->catalogues.removeAt(index);
            delete catalogue;
        }
        return;
    }
    auto* catalogue = new TTranslationCatalogue(fileName);
    catalogue->readPoFile();
    // A file with just a header counts as empty here, because the header is not stored as an
    // entry.
    if (catalogue->entries.count() > 0) {
        language->catalogues.add(catalogue);
    } else {
        delete catalogue;
    }
}

void removeTranslationFile(const TString& language, const TString& poFile) {
    removeLanguageCatalogue(findLanguage(language), poFile);
}

// The language record stays when its last catalogue goes, and stays current if it was.
void removeLanguageCatalogue(TTranslationLanguage* language, const TString& fileName) {
    if (!language) return;
    int index = indexOfCatalogue(language, fileName);
    if (index < 0) return;
    auto* catalogue = static_cast<TTranslationCatalogue*>(language->catalogues.get(index));
    language->catalogues.removeAt(index);
    delete catalogue;
}

void setCurrentLanguage(const TString& name) {
    TranslationState& s = state();
    // The name alone is not enough to return early: while no record is current, the search has to
    // run again.
    if (name == s.currentName && s.current) return;
    s.currentName = name;
    // Null for a name without a record; addTranslationFile fills it in when a file of that name
    // comes.
    s.current = findLanguage(name);
}

TTranslationLanguage* findLanguage(const TString& name) {
    const TList& languages = state().languages;
    for (int i = 0; i < languages.count(); ++i) {
        auto* language = static_cast<TTranslationLanguage*>(languages.get(i));
        if (language->name == name) return language;
    }
    return nullptr;
}

// The pointer leads into the state's own string, so it must not be kept across a change of
// language.
const char* getCurrentLanguageName() {
    return state().currentName.text();
}

TTranslationLanguage* getCurrentLanguage() {
    return state().current;
}

const TList& translationLanguages() {
    return state().languages;
}

// --- lookups -------------------------------------------------------------------------------------

TString findCatalogueText(const TTranslationCatalogue* catalogue, const TString& msgid) {
    if (!catalogue) return TString();
    auto* entry = static_cast<const TTranslatedText*>(catalogue->entries.find(msgid));
    return entry ? entry->singularText : TString();
}

TString findCataloguePluralText(const TTranslationCatalogue* catalogue, const TString& msgid, int n) {
    if (!catalogue) return TString();
    auto* entry = static_cast<const TTranslatedText*>(catalogue->entries.find(msgid));
    if (!entry) return TString();
    // The modes differ for 0: with both forms present, n = 0 gives the plural in mode 0 and the
    // singular in mode 1. An empty plural falls back to the singular in either mode.
    switch (catalogue->pluralMode) {
        case 0:
            if (n == 1 || entry->pluralText.isEmpty()) return entry->singularText;
            return entry->pluralText;
        case 1:
            if (n > 1 && !entry->pluralText.isEmpty()) return entry->pluralText;
            return entry->singularText;
        default:
            return entry->singularText;
    }
}

TString lookupTranslation(const TTranslationLanguage* language, const TString& msgid) {
    if (!language) return TString();
    for (int i = 0; i < language->catalogues.count(); ++i) {
        auto* catalogue = static_cast<const TTranslationCatalogue*>(language->catalogues.get(i));
        auto* entry = static_cast<const TTranslatedText*>(catalogue->entries.find(msgid));
        // The first hit ends the search, so a catalogue added earlier hides the same msgid in
        // later ones.
        if (entry && !entry->singularText.isEmpty()) return entry->singularText;
    }
    return TString();
}

TString lookupPluralTranslation(const TTranslationLanguage* language, const TString& msgid, int n) {
    if (!language) return TString();
    for (int i = 0; i < language->catalogues.count(); ++i) {
        auto* catalogue = static_cast<const TTranslationCatalogue*>(language->catalogues.get(i));
        // Each catalogue applies its own plural mode, so the form chosen for n depends on which
        // file answers.
        TString text = findCataloguePluralText(catalogue, msgid, n);
        if (!text.isEmpty()) return text;
    }
    return TString();
}

// --- translating -------------------------------------------------------------------------------

TString translateText(const TString& text) {
    if (text.isEmpty()) return TString();
    TTranslationLanguage* current = state().current;
    if (!current) return text;
    TString translated = lookupTranslation(current, text);
    return translated.isEmpty() ? text : translated;
}

const char* translate(const char* text) {
    if (!text || !*text) return nullptr;
    TranslationState& s = state();
    if (!s.current) return text;
    // The text is copied into the key before resultText changes, so a pointer from an earlier call
    // may be passed in.
    TString translated = lookupTranslation(s.current, keyOf(text));
    if (translated.isEmpty()) return text;
    // The local string ends with this function; the copy in the state keeps the returned bytes
    // alive.
    s.resultText = translated;
    return s.resultText.text();
}

TString translatePluralText(const TString& singular, const TString& plural, int n) {
    if (singular.isEmpty()) return TString();
    TString translated = lookupPluralTranslation(state().current, singular, n);
    if (!translated.isEmpty()) return translated;
    // The untranslated fallback follows the English rule whatever the catalogues use: 0 takes the
    // plural, 1 the singular.
    return (n != 1 && !plural.isEmpty()) ? plural : singular;
}

const char* translatePlural(const char* singular, const char* plural, int n) {
    if (!singular || !*singular) return nullptr;
    TranslationState& s = state();
    // A translated result lives in the shared buffer, but the fallback below returns the caller's
    // own pointer.
    if (s.current) {
        TString translated = lookupPluralTranslation(s.current, keyOf(singular), n);
        if (!translated.isEmpty()) {
            s.resultText = translated;
            return s.resultText.text();
        }
    }
    return (plural && *plural && n != 1) ? plural : singular;
}

// --- updated files -------------------------------------------------------------------------------

void reloadCurrentLanguageFile(const TString& lowerFileName) {
    TranslationState& s = state();
    const TString language = s.currentName;
    // With "de" current the suffix is "_de.po", so "menu_de.po" is accepted and its domain is
    // "menu".
    const TString suffix = "_" + language + ".po";
    if (!lowerFileName.endsWith(suffix)) return;
    TString path = getFullFilePath(lowerFileName, false);
    if (path.isEmpty()) return;
    // The full path becomes the catalogue's file name, so the next update that resolves to the
    // same path reloads that catalogue in place instead of adding another.
    addTranslationFile(language, path);
    TString name = getLowerFileName(lowerFileName);
    TString domain =
        name.length() >= suffix.length() ? name.subString(0, name.length() - suffix.length()) : TString();
    // Sent after loading, so a script that translates in its handler gets the new texts. It is
    // sent even when the file gave no entries and its catalogue was dropped.
    scriptEvents().translationUpdated(domain);
}

// --- tests ---------------------------------------------------------------------------------------

void resetTranslations() {
    TranslationState& s = state();
    // Deleting a record deletes its catalogues and their entries as well.
    for (int i = 0; i < s.languages.count(); ++i)
        delete static_cast<TTranslationLanguage*>(s.languages.get(i));
    s.languages.clear();
    s.currentName = "en";
    // The record this pointed at has just been deleted, so the pointer must not outlive the loop
    // above.
    s.current = nullptr;
    s.resultText.clear();
    s.key.clear();
}
