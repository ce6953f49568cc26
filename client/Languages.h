// The player's language: which one is current, where the choice is kept, which languages are
// installed, and which catalogues of base/Translations.h feed the current one.
//
// The current language is the options' currentLanguage (ClientOptions.h), a display name such as
// "Deutsch" or whatever was stored or the device reported ("de"); its code (getLanguageCode,
// ConnectMessage.h) keys the catalogues. The choice is kept in ".registry" under "language" and,
// as an option, in the options file. Catalogues come from the "translations/" folders of the base
// and user folders, which are read whenever the language is set, and from the named catalogues
// that scripts ask for with loadTranslation (found through the file-name index, else requested
// from the server; an arriving one is loaded by base/Translations.h's reloadCurrentLanguageFile).
//
// Scripts see installedlanguages and loadTranslation (registerLanguageFunctions); the writable
// $pref::Kelno::language is the player's (player/LanguageSetting.cpp), because a change marks the
// local player's language. Game thread only.
#pragma once

#include "base/TString.h"

class TStringList;

// A language name longer than this is refused: it is stored as one line of ".registry" and of the
// options file, and sent to the server.
constexpr int kMaxLanguageNameLength = 64;
// Script-named catalogues kept for reloading on every language change; later names are refused.
constexpr int kMaxNamedTranslations = 100;

// The codes of the catalogue files found in the translations folders, without repeats, in the
// order found (filled by scanInstalledLanguages).
const TStringList& foundLanguageCodes();
// The names offered to the player, sorted ignoring case: the nine built-in names and a name for
// every found code none of them stands for (the code with its first letter upper-cased).
const TStringList& installedLanguages();
// The lower-case base names scripts loaded with loadTranslation, in the order first asked.
const TStringList& namedTranslations();

// The code a catalogue file name ends with: what stands between its last "_" and its last three
// characters ("menu_DE.po" gives "de"), lower-cased; empty without "_".
TString getCatalogueLanguageCode(const TString& fileName);

// Whether a name may become the language: at most kMaxLanguageNameLength bytes, none of them a
// control byte (below 32, or 127).
bool isAcceptableLanguageName(const TString& name);

// Start-up, once after the login data: the stored or the device's language (handed to the host),
// its catalogues, the current code, then the installed languages. The code comes before the scan,
// so a stored language without a prefix rule loads the English catalogues until another is set.
void loadLanguage();
// The current language from ".registry", else the device's first preferred language; the host
// hears it.
void loadLanguageSetting();
// Loads every "*_<code>.po" of the base folder's "translations/", then of the user folder's (when
// it is another folder), for the current language's code.
void loadLanguageCatalogues();
// Rebuilds foundLanguageCodes and installedLanguages from the translations folders.
void scanInstalledLanguages();
// The current code's catalogue of a name ("Quests/Menu" gives "menu_<code>.po"): loaded when the
// index knows it (and a newer one asked of the server), else requested from the server.
void loadNamedTranslation(const TString& name);
// The script function loadTranslation: a name not yet listed is listed and loaded; a listed one
// does nothing. Names past kMaxNamedTranslations are refused with one log line.
void loadTranslation(const TString& name);

// installedlanguages and loadTranslation. Called by installClient once.
void registerLanguageFunctions();

// Tests: empties the three lists (the current language stays the options').
void resetLanguages();
