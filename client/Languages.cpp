/*
 * Chooses the player's language, loads its catalogues and keeps three lists: codes found in the
 * folders, names offered, and catalogues named by scripts. The stored or device language goes into
 * the options, and getLanguageCode turns it into the code that picks the files. That function in
 * turn reads the found and installed lists, so its answer for a name without a prefix rule can
 * depend on whether scanInstalledLanguages has run. Scripts come in through the two registered
 * entries.
 */
#include "client/Languages.h"

#include <memory>
#include <span>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/Registry.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

const TString& kRegistryKey = *new TString("language");
const TString& kTranslationsFolder = *new TString("translations/");

// The names every player is offered, whatever catalogues lie about; the accented letters are
// single ISO 8859-1 bytes (the c cedilla in octal: a hex escape would swallow the "a" after it).
const char* const kBuiltInLanguages[] = {"Deutsch",    "English", "Espa\xF1ol",   "Fran\347ais", "Italiano",
                                         "Nederlands", "Norsk",   "Portugu\xEAs", "Svenska"};

struct LanguageLists {
    TStringList found;
    TStringList installed;
    TStringList named;
    bool namedLimitLogged = false;
};

LanguageLists& lists() {
    // Never destroyed: scripts may ask until the very end of the run.
    static LanguageLists* state = new LanguageLists;
    return *state;
}

const TString& currentLanguage() {
    return clientOptions().currentLanguage;
}

// The folders catalogues are read from: the base folder's, then the user folder's when it is
// another folder.
TStringList translationFolders() {
    TStringList folders;
    folders.add(getBaseFolder() + kTranslationsFolder);
    if (getUserFolder() != getBaseFolder()) folders.add(getUserFolder() + kTranslationsFolder);
    return folders;
}

TString readInstalledLanguages(TKelnoVar*) {
    // Empty until scanInstalledLanguages has run.
    return lists().installed.joinTokens();
}

TNativeValue loadTranslationFunction(std::span<const TNativeValue> args) {
    loadTranslation(args.empty() ? TString() : args[0].asText());
    return {};
}

}  // namespace

const TStringList& foundLanguageCodes() {
    return lists().found;
}

const TStringList& installedLanguages() {
    return lists().installed;
}

const TStringList& namedTranslations() {
    return lists().named;
}

TString getCatalogueLanguageCode(const TString& fileName) {
    const int underscore = fileName.lastIndexOf('_');  // 1-based
    if (underscore == 0) return TString();
    // Three characters are cut for ".po". The 1-based position of "_" is also the 0-based index
    // just after it: "menu_DE.po" has length 10 and "_" at 5, so 5 up to 7 is "DE". For "menu_.po"
    // both are 5 and the result is empty.
    const int end = fileName.length() - 3;
    if (end <= underscore) return TString();
    return fileName.subString(underscore, end).toLower();
}

bool isAcceptableLanguageName(const TString& name) {
    if (name.length() > kMaxLanguageNameLength) return false;
    for (int i = 0; i < name.length(); ++i) {
        // Unsigned, so that accented letters pass: the byte F1 is 241 here, but as a signed char
        // it would be -15 and count as a control byte.
        const auto byte = static_cast<unsigned char>(name.text()[i]);
        if (byte < 32 || byte == 127) return false;
    }
    return true;
}

void loadLanguage() {
    loadLanguageSetting();
    loadLanguageCatalogues();
    setCurrentLanguage(getLanguageCode(currentLanguage()));
    scanInstalledLanguages();
}

void loadLanguageSetting() {
    TString language = getRegistryValue(kRegistryKey);
    // A language taken from the device is not written to the registry here, so the device is asked
    // again at the next start while nothing is stored.
    if (language.isEmpty()) language = platformShell().preferredLanguage();
    clientOptions().currentLanguage = language;
    hostProgram().setLanguage(language);
}

void loadLanguageCatalogues() {
    const TString code = getLanguageCode(currentLanguage());
    if (code.isEmpty()) return;
    const TStringList folders = translationFolders();
    for (int f = 0; f < folders.count(); ++f) {
        const TString& folder = folders.at(f);
        std::unique_ptr<TStringList> files(listFolder(folder, "*_" + code + ".po", true, false));
        // A folder that yields no list is skipped.
        for (int i = 0; files && i < files->count(); ++i) addTranslationFile(code, folder + files->at(i));
    }
}

void scanInstalledLanguages() {
    LanguageLists& state = lists();
    state.installed.clear();
    state.found.clear();
    for (const char* name : kBuiltInLanguages) state.installed.add(name);

    const TStringList folders = translationFolders();
    for (int f = 0; f < folders.count(); ++f) {
        std::unique_ptr<TStringList> entries(listFolder(folders.at(f), "*_*.po", true, true));
        for (int i = 0; entries && i < entries->count(); ++i) {
            const TString code = getCatalogueLanguageCode(entries->at(i));
            // Codes are lower case, so "menu_DE.po" and "quests_de.po" add one entry.
            if (!code.isEmpty() && state.found.indexOf(code) < 0) state.found.add(code);
        }
    }

    // getLanguageCode reads both lists, so this must come after they are filled. "Svenska" gives
    // "se", so a found "se" adds no name, while a found "pl" adds "Pl".
    TStringList installedCodes;
    for (int i = 0; i < state.installed.count(); ++i) {
        const TString code = getLanguageCode(state.installed.at(i));
        if (installedCodes.indexOf(code) < 0) installedCodes.add(code);
    }
    for (int i = 0; i < state.found.count(); ++i) {
        const TString& code = state.found.at(i);
        if (installedCodes.indexOf(code) >= 0) continue;
        installedCodes.add(code);
        // Codes are at least one byte (getCatalogueLanguageCode gives no empty one).
        state.installed.add(code.subString(0, 1).toUpper() + code.subString(1));
    }
    state.installed.sort();
}

void loadNamedTranslation(const TString& name) {
    const TString code = getLanguageCode(currentLanguage());
    const TString file = getLowerFileName(name) + "_" + code + ".po";
    const TString path = getFullFilePath(file, false);
    if (path.isEmpty()) {
        // Loaded when it arrives (reloadCurrentLanguageFile).
        gameServer().requestFile(file);
        return;
    }
    // Asked for even though a copy exists; that copy serves in the meantime.
    gameServer().requestFileUpdate(file);
    addTranslationFile(code, path);
}

void loadTranslation(const TString& name) {
    LanguageLists& state = lists();
    const TString lower = getLowerFileName(name);
    // Checked before the limit, so a name already listed is ignored without a log line even when
    // the list is full.
    if (state.named.indexOf(lower) >= 0) return;
    // Every listed name is loaded again at each language change: a script must not make that
    // list, and each change, grow without end.
    if (state.named.count() >= kMaxNamedTranslations) {
        if (!state.namedLimitLogged) {
            // One line until resetLanguages clears the flag, however many names a script tries.
            state.namedLimitLogged = true;
            logFailure("loadTranslation: already " + TString(kMaxNamedTranslations) +
                           " catalogues are named; further names are not loaded",
                       "scripts");
        }
        return;
    }
    // Listed before the load and kept even when the file must first be requested, so asking again
    // sends no second request from here.
    state.named.add(lower);
    loadNamedTranslation(name);
}

void registerLanguageFunctions() {
    new TScriptProperty("installedlanguages", 's', readInstalledLanguages, nullptr);
    new TScriptProperty("loadTranslation", 'v', "s", loadTranslationFunction);
}

void resetLanguages() {
    LanguageLists& state = lists();
    // With these empty, getLanguageCode knows the prefix rules and "english" and answers "en" for
    // the rest.
    state.found.clear();
    state.installed.clear();
    state.named.clear();
    state.namedLimitLogged = false;
}
