// Changing the player's language (client/Languages.h keeps the languages and their catalogues):
// the choice is stored, the host and the server hear it through the local player, the
// catalogues of the new code are loaded and the scripts hear "onPlayerLanguageChanges".
// Scripts change it by writing $pref::Kelno::language. Game thread only.
#pragma once

class TString;

// Nothing when the name is the current language. A name of more than kMaxLanguageNameLength
// bytes or with a control byte is refused with one log line: it would plant lines in
// ".registry" and the options file. Otherwise the name becomes the current language, is stored
// in ".registry", goes to the host and marks the local player's language; the base and user
// catalogues and the named ones are loaded for its code, that code becomes the current one, and
// "onPlayerLanguageChanges" (the local player, the name) is raised on the current universe.
void setClientLanguage(const TString& name);

// $pref::Kelno::language: reads the current language, a write is setClientLanguage. Called by
// installPlayer once.
void registerLanguageSetting();
