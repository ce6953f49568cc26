// The file selection dialog's path rules: each input line is a text given as a folder or as a
// choice. Every text goes through getFolderPrefixes, which must give ascending prefixes of it,
// each ending at a '/' but the last, which is the whole text; then, as a choice made in a small
// temporary tree, the name the dialog would use (getSelectorChoiceName: whole when the tree lists
// it, otherwise its name part) is either refused or names an entry directly inside the tree's folder shown,
// and a folder it enters resolves to a folder inside the tree.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/FileSystem.h"
#include "base/FolderEntries.h"
#include "base/TStringList.h"
#include "fuzz/FuzzSupport.h"
#include "gui/shell/FileSelector.h"

namespace {

// "tree/" with a sub-folder, a file, an archive and a link that leaves the tree.
const std::string& tree() {
    static const std::string* const root = [] {
        auto* path = new std::string(fuzz_support::scratchFolder() + "selector/");
        ::mkdir(path->c_str(), 0755);
        ::mkdir((*path + "sub").c_str(), 0755);
        fuzz_support::writeScratchFile("selector/a.txt", reinterpret_cast<const uint8_t*>("a"), 1);
        fuzz_support::writeScratchFile("selector/pack.zip", reinterpret_cast<const uint8_t*>("z"), 1);
        ::symlink("/", (*path + "up").c_str());
        return path;
    }();
    return *root;
}

void checkPrefixes(const TString& text) {
    std::unique_ptr<TStringList> prefixes(getFolderPrefixes(text));
    int previous = 0;
    for (int i = 0; i < prefixes->count(); ++i) {
        const TString& prefix = prefixes->get(i);
        if (prefix.length() <= previous || prefix.length() > text.length() ||
            text.subString(0, prefix.length()) != prefix)
            fuzz_support::fail("a prefix that is not a longer prefix", prefix.text());
        const bool last = i + 1 == prefixes->count();
        if (!prefix.endsWith("/") && !(last && prefix == text))
            fuzz_support::fail("a prefix not ending at a slash", prefix.text());
        previous = prefix.length();
    }
}

void checkChoice(const TString& choice) {
    const TString shown(tree().c_str());
    TStringList folders, files;
    if (!listFolderEntries(shown, folders, files)) fuzz_support::fail("the tree cannot be listed", tree());
    const bool listed = folders.indexOf(choice) >= 0 || files.indexOf(choice) >= 0;
    const TString name = getSelectorChoiceName(choice, listed);
    if (name.isEmpty()) return;
    const TString path = shown + name;
    if (getFileFolder(path) != shown) fuzz_support::fail("a choice that leaves the folder", path.text());
    if (!folderExists(path)) return;
    const TString entered = getResolvedFolder(path);
    // Only the link made for the purpose may lead out; any other folder entered lies inside.
    if (name != "up" && !entered.startsWith(getResolvedFolder(shown)))
        fuzz_support::fail("a folder entered outside the tree", entered.text());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TString input = fuzz_support::toText(data, size);
    int start = 0;
    while (start <= input.length()) {
        int end = start;
        while (end < input.length() && input.text()[end] != '\n') ++end;
        const TString line = input.subString(start, end);
        checkPrefixes(line);
        checkChoice(line);
        start = end + 1;
    }
    return 0;
}
