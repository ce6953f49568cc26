/*
 * A script's write to the property and a direct call both end in setClientLanguage, which stores
 * the name, tells the host and the player, switches the catalogues and raises the script event
 * last. Reads of the property come straight from the client options, the same value the setter
 * compares with.
 */
#include "player/LanguageSetting.h"

#include "base/Log.h"
#include "base/Registry.h"
#include "base/TStringList.h"
#include "base/Translations.h"
#include "base/hooks.h"
#include "client/ConnectMessage.h"
#include "client/Languages.h"
#include "client/SessionState.h"
#include "client/hooks.h"
#include "client/settings/ClientOptions.h"
#include "player/TPlayer.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"

namespace {

const TString& kRegistryKey = *new TString("language");

TString readLanguage(TKelnoVar*) {
    return clientOptions().currentLanguage;
}

void writeLanguage(TKelnoVar*, const TString& value) {
    setClientLanguage(value);
}

}  // namespace

void setClientLanguage(const TString& name) {
    ClientOptions& options = clientOptions();
    // The option is set before the event is raised, so a script that writes the same name again
    // while hearing the event stops here instead of looping.
    if (name == options.currentLanguage) return;
    if (!isAcceptableLanguageName(name)) {
        // The log gets the length and not the name, whose control bytes could break the log line.
        logFailure("$pref::Kelno::language: a name of " + TString(name.length()) +
                       " bytes, or with a control byte, is not taken",
                   "scripts");
        return;
    }
    options.currentLanguage = name;
    setRegistryValue(kRegistryKey, name);
    hostProgram().setLanguage(name);
    if (TPlayer* player = ownLocalPlayer()) player->setLanguage(name);

    loadLanguageCatalogues();
    const TStringList named = namedTranslations();
    for (int i = 0; i < named.count(); ++i) loadNamedTranslation(named.at(i));
    setCurrentLanguage(getLanguageCode(name));

    if (currentUniverse) {
        currentUniverse->triggerEvent("onPlayerLanguageChanges", "os", localPlayer(), name.text());
    }
}

void registerLanguageSetting() {
    new TScriptProperty("$pref::Kelno::language", 's', readLanguage, writeLanguage);
}
