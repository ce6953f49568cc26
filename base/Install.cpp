/*
 * Connects translation catalogues to the file refresh walk, so that an updated ".po" file is
 * reloaded.
 */
#include "base/Install.h"

#include "base/FileUpdates.h"
#include "base/Translations.h"

namespace {

bool refreshTranslations(const FileRefresh& file) {
    if (file.ext == ".po") reloadCurrentLanguageFile(file.lower);
    // The walk goes on to the later steps, even after a reload.
    return false;
}

}  // namespace

void installBase() {
    addFileRefresher(FileRefreshStep::translations, refreshTranslations);
}
