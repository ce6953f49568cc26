// Word prediction over word files: the words of exactly the typed keys in file order, the
// completion along the lowest digits, keys that are no digits, what a crowded node does with
// its words, bytes without a key, empty lines, files that arrive later or are loaded again, the
// length limit of a line and the cap on logged words, and the lists kept compressed. A kasm
// script asks the demo set's word list for "4663". The word files double as the seeds of
// fuzz/t9_words (KELNO_T9_CORPUS).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/FileNameCache.h"
#include "base/FileUpdates.h"
#include "base/FolderScan.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "client/T9Words.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "testing/ScopedValue.h"
#include "testing/TempDir.h"
#include "testing/vm/VmTestWorld.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace t9_words_test {

namespace {

TString str(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}
std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

// The words for the keys; {"null"} for none.
std::vector<std::string> lookup(const std::string& keys) {
    const TStringList* words = findT9Words(str(keys));
    if (!words) return {"null"};
    std::vector<std::string> out;
    for (int i = 0; i < words->count(); ++i) out.push_back(bytes(words->at(i)));
    return out;
}

std::string lines(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + "\n";
    return text;
}

// With KELNO_T9_CORPUS set to a folder, every word file a test loads is also written there: the
// seeds of fuzz/t9_words (a word file, then a line of keys per lookup).
void keepForCorpus(const std::string& file) {
    const char* folder = std::getenv("KELNO_T9_CORPUS");
    if (!folder || !*folder) return;
    const std::string path =
        std::string(folder) + "/" + std::to_string(std::hash<std::string>{}(file)) + ".t9";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
}

class T9Words : public ::testing::Test {
protected:
    T9Words() {
        active_ = this;
        setDataFolders(str(data.path()), str(user.path()));
        cacheFileNames() = false;
        clearFileIndex();
        resetT9Words();
    }
    ~T9Words() override {
        resetT9Words();
        clearFileIndex();
        active_ = nullptr;
    }

    // Writes the word file into the user folder, indexes it and loads it.
    void load(const std::string& text, const std::string& name = "words.txt") {
        user.write(name, text);
        keepForCorpus(text);
        scanFolderStructure();
        loadT9WordFile(str(name));
    }

    struct RecordingServer : GameServer {
        void requestFile(const TString& name) override { active_->requests.push_back(bytes(name)); }
    };

    static inline T9Words* active_ = nullptr;
    ScopedValue<HostState> hostState_{hostState()};
    ScopedValue<bool> cacheNames_{cacheFileNames()};
    testing_support::TempDir data;
    testing_support::TempDir user;
    std::vector<std::string> requests;

private:
    RecordingServer server_;
    ScopedSeam<GameServer> serverSeam_{server_};
};

TEST_F(T9Words, LookupsOfSmallWordFiles) {
    struct Row {
        const char* name;
        std::vector<std::string> file;
        const char* keys;
        std::vector<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"exactly the keys, in file order", {"home", "good", "gone"}, "4663", {"home", "good", "gone"}},
        {"the completion along the lowest digits", {"good"}, "46", {"good"}},
        {"the nearest words along the lowest digits", {"home", "good", "gone", "in"}, "4", {"in"}},
        {"words ending at the same node, in file order", {"home", "in", "go"}, "4", {"in", "go"}},
        {"a 0 falls back to the first branch", {"tree", "home", "good"}, "0", {"home", "good"}},
        {"letters fall back to the first branch", {"tree", "home", "good"}, "home", {"home", "good"}},
        {"a key without a branch drops the rest", {"home", "good"}, "4999", {"home", "good"}},
        {"empty keys follow the lowest digits", {"tree", "home"}, "", {"home"}},
        {"a path that ends without words", {"hoMe"}, "", {"null"}},
        {"accented letters have keys", {"\xE9t\xE9", "caf\xE9"}, "383", {"\xE9t\xE9"}},
        {"punctuation is key 1", {"o'clock", "e.g."}, "61", {"o'clock"}},
        {"an empty middle line is an empty word at the root", {"home", "", "good"}, "", {""}},
        {"a CR before the LF is dropped", {"home\r", "gone\r"}, "4663", {"home", "gone"}},
    };
    for (const Row& row : rows) {
        load(lines(row.file));
        EXPECT_EQ(lookup(row.keys), row.expected) << row.name;
    }
}

TEST_F(T9Words, NothingBeforeALoadOrWhereNoWordsLie) {
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"null"}) << "before any load";
    EXPECT_EQ(lookup(""), std::vector<std::string>{"null"}) << "before any load";
    load("");
    EXPECT_EQ(lookup("2"), std::vector<std::string>{"null"}) << "an empty file";
    load("home\n\n");
    EXPECT_EQ(lookup(""), std::vector<std::string>{"home"}) << "a final empty line adds no word";
    // A file the index does not know leaves the tree as it was.
    loadT9WordFile("missing.txt");
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"home"});
}

TEST_F(T9Words, ACrowdedNodeSplitsAndWordsThatEndThereStay) {
    // 101 words beginning with "a": the 101st splits the root, so none stays there.
    std::vector<std::string> words{"a"};
    for (char second = 'a'; second <= 'z'; ++second) {
        for (char third = 'a'; third <= 'd' && words.size() < 101; ++third)
            words.push_back(std::string("a") + second + third);
    }
    ASSERT_EQ(words.size(), 101u);
    load(lines(words));
    EXPECT_EQ(lookup(""), std::vector<std::string>{"a"})
        << "the root holds none; the one-letter word stays at 2";
    EXPECT_EQ(lookup("2"), std::vector<std::string>{"a"});
    EXPECT_EQ(lookup("222"),
              (std::vector<std::string>{"aaa", "aab", "aac", "aba", "abb", "abc", "aca", "acb", "acc"}));
    EXPECT_EQ(lookup("293"), (std::vector<std::string>{"awd", "axd", "ayd"}));
}

TEST_F(T9Words, AWordWithAByteWithoutAKeyIsKeptUntilASplitPassesIt) {
    testing_support::LogCapture log;
    load(lines({"hoMe", "home", "Zoo"}));
    // Only the lines of the words (the folder scan logs its own).
    const auto wordLines = [&log] {
        std::vector<testing_support::CapturedLine> out;
        for (const testing_support::CapturedLine& line : log.lines()) {
            if (line.text.rfind("T9 ", 0) == 0) out.push_back(line);
        }
        return out;
    };
    EXPECT_TRUE(wordLines().empty()) << "the root holds all three: nothing passed yet";
    // The lookup's split of the root passes "Z", the split at "ho" passes "M".
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"home"});
    const std::vector<testing_support::CapturedLine> logged = wordLines();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].text, "T9 word lookup: unknown character in Zoo");
    EXPECT_EQ(logged[1].text, "T9 word lookup: unknown character in hoMe");
    EXPECT_EQ(logged[0].red, 1);
    EXPECT_EQ(logged[0].category, "");
}

TEST_F(T9Words, LongLinesAreSkippedAndUnknownCharactersLoggedTenTimesALoad) {
    // Each word passes its letters one tree level at a time: 101 copies of a line of 100 000
    // bytes would split down that deep.
    const std::string longest(kMaxT9WordLength, 'a');
    std::vector<std::string> words(101, std::string(100000, 'b'));
    for (int i = 0; i < 101; ++i) words.push_back(longest);
    words.push_back(longest + "a");
    // 101 more words, 15 of them with a capital after the first letter: the 101st word of "g"
    // splits that node and passes them.
    for (int i = 0; i < 86; ++i) words.push_back("g" + std::string(size_t(i % 20 + 1), 'h'));
    for (int i = 0; i < 15; ++i) words.push_back("gX" + std::to_string(i));
    words.push_back("gh");

    testing_support::LogCapture log;
    load(lines(words));
    const std::vector<std::string> client = log.texts("client");
    ASSERT_EQ(client.size(), 1u);
    EXPECT_NE(client[0].find("102 lines"), std::string::npos) << client[0];
    EXPECT_EQ(lookup(std::string(kMaxT9WordLength, '2')).size(), 101u) << "255 bytes are still a word";

    int unknown = 0;
    std::string count;
    for (const std::string& line : log.texts("")) {
        if (line.rfind("T9 word lookup: unknown character in gX", 0) == 0) ++unknown;
        if (line.find("more words with an unknown character") != std::string::npos) count = line;
    }
    EXPECT_EQ(unknown, kMaxT9UnknownCharacterLines);
    EXPECT_EQ(count, "T9 word lookup: 5 more words with an unknown character were dropped");
    EXPECT_EQ(lookup("44").front(), "gh");
}

TEST_F(T9Words, ListsKeptCompressedGiveBackTheirWordsUnchanged) {
    // The tree is compressed at the 1000th word; by then these nodes hold more than 4 words each:
    // the root its empty words, key 1 and key 3 words of one byte.
    std::vector<std::string> words;
    const auto letter = [](int digit) { return char('a' + digit); };
    for (int i = 0; i < 1200; ++i)
        words.push_back({'w', letter(i / 100), letter(i / 10 % 10), letter(i % 10)});
    const std::vector<std::string> packed = {"", "'", "\xE9", "-", "",     ".", "\xE8", "'",
                                             "", "-", "e",    "",  "\xEA", "",  "\xEB", ""};
    words.insert(words.begin() + 500, packed.begin(), packed.end());
    load(lines(words));
    EXPECT_EQ(lookup(""), (std::vector<std::string>(6, "")));
    EXPECT_EQ(lookup("1"), (std::vector<std::string>{"'", "-", ".", "'", "-"}));
    EXPECT_EQ(lookup("3"), (std::vector<std::string>{"\xE9", "\xE8", "e", "\xEA", "\xEB"}));
    const std::vector<std::string> abc = lookup("9222");
    ASSERT_EQ(abc.size(), 27u);
    EXPECT_EQ(abc.front(), "waaa");
    EXPECT_EQ(abc[3], "waba");
    EXPECT_EQ(abc.back(), "wccc");
    EXPECT_EQ(lookup("9jj"), lookup("9222")) << "letters fall back to the first branch";
}

TEST_F(T9Words, AFileNotYetIndexedIsRequestedAndLoadedWhenItArrives) {
    loadT9WordFile("Lists/Words_EN.txt");
    EXPECT_EQ(requests, std::vector<std::string>{"Lists/Words_EN.txt"});
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"null"});

    // Another file arriving changes nothing.
    notifyFileUpdated(str(user.write("other.txt", "good\n")), false);
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"null"});
    notifyFileUpdated(str(user.write("words_en.txt", "home\ngood\n")), false);
    EXPECT_EQ(lookup("4663"), (std::vector<std::string>{"home", "good"}));

    // A new version replaces the words; a load of another file replaces the tree.
    notifyFileUpdated(str(user.write("words_en.txt", "gone\n")), false);
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"gone"});
    load("cat\n", "cats.txt");
    EXPECT_EQ(lookup("228"), std::vector<std::string>{"cat"});
    EXPECT_EQ(lookup("4663"), std::vector<std::string>{"cat"}) << "the lowest branch, not an old word";
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(T9Words, AScriptAsksTheDemoWordListForItsKeys) {
    setDataFolders(str(KELNO_TEST_SOURCE_DIR "/../../data/"), str(user.path()));
    scanFolderStructure();
    testing_support::VmTestWorld world;
    const kasm::AssembleResult code = kasm::assemble(R"(
            pushn 0
            ret
    created:
            mark
            pushs "t9words.txt"
            callf "loadT9Words"
            pop
            mark
            mark
            pushs "4663"
            callf "getT9Words"
            callf "echo"
            pop
            mark
            mark
            pushs "4663999"
            callf "getT9Words"
            callf "echo"
            pop
            pushn 0
            ret
            .func "onCreated" created
    )");
    ASSERT_TRUE(code.ok) << code.error;
    testing_support::LogCapture log;
    auto* object = new TKelnoVar(TString("t9"));
    currentUniverse->addObject(object);
    object->loadCompiledScript(code.code());
    object->processEvents();
    EXPECT_EQ(log.texts("echo"), (std::vector<std::string>{"home,good,gone", ""}));
    currentUniverse->removeObject(object);
    object->destroy();
    delete object;
}

}  // namespace

}  // namespace t9_words_test
