// A ".po" catalogue of any contents, read as a server-sent file: its entries are stored or
// refused, never a crash; every stored entry is then looked up again. The same bytes are also
// taken for a catalogue's file name and a language name, whose codes are read. Seeds: three
// catalogues, and catalogue file names from the languages' tests.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/Translations.h"
#include "client/ConnectMessage.h"
#include "client/Languages.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::writeScratchFile("data/translations/fuzz_de.po", data, size);
    clearFileIndex();
    registerFileByPath(TString(path.c_str()));
    resetTranslations();
    setCurrentLanguage("de");
    addTranslationFile("de", "fuzz_de.po");
    if (TTranslationLanguage* language = getCurrentLanguage()) {
        for (int i = 0; i < language->catalogues.count(); ++i) {
            auto* catalogue = static_cast<TTranslationCatalogue*>(language->catalogues.get(i));
            catalogue->entries.forEachObject([](THashListObject* object) {
                auto* entry = static_cast<TTranslatedText*>(object);
                (void)translateText(entry->name);
                (void)translatePluralText(entry->name, entry->name, 2);
            });
        }
    }
    resetTranslations();
    const TString name = fuzz_support::toText(data, size);
    (void)getCatalogueLanguageCode(name);
    (void)getLanguageCode(name);
    return 0;
}
