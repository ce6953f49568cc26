// A T9 word file of any contents loaded as a script's word list, then asked for words by key
// texts: nothing may crash or recurse without end, and every word a lookup gives must be a line
// of the file (at most 255 bytes, without its CR). The file is loaded twice, so a reload runs
// over a tree that lookups have split and unpacked.
//
// Input: the word file, then optionally a NUL byte and the key texts one a line; without a NUL
// the keys are "", "2", "4663", "0", "a", "1" and thirty "9"s. Seeds: the word files of the
// client's T9 tests (KELNO_T9_CORPUS, client_tests T9Words*).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/TStringList.h"
#include "client/T9Words.h"
#include "fuzz/FuzzSupport.h"
#include "startup/Startup.h"

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// What the loader may take for a word: each line without one CR before its LF.
std::set<std::string> possibleWords(const std::string& file) {
    std::set<std::string> words;
    for (std::string line : splitLines(file)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() <= size_t(kMaxT9WordLength)) words.insert(line);
    }
    return words;
}

void lookUp(const std::vector<std::string>& keys, const std::set<std::string>& words) {
    for (const std::string& key : keys) {
        const TStringList* found = findT9Words(TString(key.data(), static_cast<int>(key.size())));
        for (int i = 0; found && i < found->count(); ++i) {
            const TString& word = found->at(i);
            const std::string text(word.text(), static_cast<size_t>(word.length()));
            if (!words.count(text)) fuzz_support::fail("a word that is no line of the file", text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        setLogToConsole(false);
        installEngine();
        return true;
    }();
    (void)started;

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.rfind('\0');
    const std::string file = split == std::string::npos ? input : input.substr(0, split);
    std::vector<std::string> keys = {"", "2", "4663", "0", "a", "1", std::string(30, '9')};
    if (split != std::string::npos) keys = splitLines(input.substr(split + 1));

    const std::string path = fuzz_support::writeScratchFile("user/words.txt", data, file.size());
    clearFileIndex();
    registerFileByPath(TString(path.c_str()));
    const std::set<std::string> words = possibleWords(file);
    for (int pass = 0; pass < 2; ++pass) {
        loadT9WordFile("words.txt");
        lookUp(keys, words);
    }
    resetT9Words();
    return 0;
}
