/*
 * Registers a plain function as hook; it looks up the current universe only when called.
 */
#include "script/TranslationEventInstaller.h"

#include "base/Translations.h"
#include "script/TKelnoVar.h"
#include "script/TScriptUniverse.h"

namespace {

void raiseTranslationUpdated(const TString& domain) {
    // With no current universe the update is dropped, not queued.
    if (currentUniverse) currentUniverse->triggerEvent("onTranslationUpdated", "s", domain.text());
}

}  // namespace

void installTranslationEvents() {
    setTranslationUpdatedHook(raiseTranslationUpdated);
}
