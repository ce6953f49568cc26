// Connects the foundation's translations (base/Translations.h) to the current script universe:
// after an updated catalogue of the current language was loaded, "onTranslationUpdated" ("s",
// the catalogue's name without "_" + language + ".po") is raised on it. The client calls this
// once at start-up. Game thread only.
#pragma once

void installTranslationEvents();
