#include "client/T9Words.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "base/Compression.h"
#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/FileUpdates.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

constexpr int kKeyCount = 9;
// A node takes words until it holds this many; the next word with letters left splits it.
constexpr int kMaxNodeWords = 100;
// Word lists longer than this are kept compressed.
constexpr int kMaxUnpackedWords = 4;
// The tree is compressed each time this many more words were loaded.
constexpr int kWordsBetweenPacks = 1000;
// A list whose joined text is this long or longer stays unpacked: uncompressing without a buffer
// of the caller's gives up at that size, and the list would be lost.
constexpr int kMaxPackedText = 4 * 1024 * 1024;

enum T9NodeFlag : uint8_t {
    // The words are in packedText; the words pointer is null.
    packedFlag = 1,
    // Words with letters left go to the children.
    splitFlag = 2,
};

struct T9Node {
    // The words, compressed, while the node is packed; empty otherwise.
    TString packedText;
    // Full words kept at this node; null when none (or packed).
    std::unique_ptr<TStringList> words;
    // Index: key digit - 1; made with the first child.
    std::unique_ptr<std::array<std::unique_ptr<T9Node>, kKeyCount>> children;
    uint8_t flags = 0;

    bool packed() const { return (flags & packedFlag) != 0; }
    bool split() const { return (flags & splitFlag) != 0; }
    // The child of the lowest digit; null without children.
    T9Node* firstChild() const {
        if (!children) return nullptr;
        for (const std::unique_ptr<T9Node>& child : *children) {
            if (child) return child.get();
        }
        return nullptr;
    }
};

struct T9State {
    T9Node root;
    // The lower-case name of the word file last asked for (a URL as it is).
    TString wordFile;
    // Unknown-character lines logged since the last load, and the words dropped unlogged.
    int unknownLogged = 0;
    int unknownUnlogged = 0;
};

T9State& t9() {
    // Never destroyed: scripts may ask until the very end of the run.
    static T9State* state = new T9State;
    return *state;
}

// The key of every byte; 0 for a byte without one.
struct KeyTable {
    std::array<uint8_t, 256> digits{};
    KeyTable() {
        const char* const letters[kKeyCount] = {
            "-'.",
            "abc\xE4\xE0\xE2\xE7",
            "def\xE9\xE8\xEA\xEB",
            "ghi\xEF\xEE",
            "jkl",
            "mno\xF6\xF4",
            "pqrs",
            "tuv\xFC\xFB\xF9",
            "wxyz",
        };
        for (int key = 0; key < kKeyCount; ++key) {
            for (const char* c = letters[key]; *c; ++c)
                digits[static_cast<unsigned char>(*c)] = uint8_t(key + 1);
        }
    }
};

void clearNode(T9Node& node) {
    node.words.reset();
    node.children.reset();
    node.flags = 0;
    node.packedText.clear();
}

void logUnknownCharacter(const TString& word) {
    T9State& state = t9();
    if (state.unknownLogged >= kMaxT9UnknownCharacterLines) {
        ++state.unknownUnlogged;
        return;
    }
    ++state.unknownLogged;
    logMessage("T9 word lookup: unknown character in " + word, 1, 0, 0, "");
}

void packWords(T9Node& node) {
    if (node.packed() || !node.words || node.words->count() <= kMaxUnpackedWords) return;
    const TString joined = node.words->joinTokens();
    if (joined.length() >= kMaxPackedText) return;
    TString packed = zlibCompressToString(joined.text(), joined.length(), nullptr, 0);
    // A list that does not compress stays as it is rather than being lost.
    if (packed.isEmpty()) return;
    node.words.reset();
    node.packedText = packed;
    node.flags |= packedFlag;
}

void unpackWords(T9Node& node) {
    if (!node.packed()) return;
    if (!node.words) node.words = std::make_unique<TStringList>();
    node.words->loadTokens(zlibUncompress(node.packedText, nullptr, 0));
    node.packedText.clear();
    node.flags &= uint8_t(~packedFlag);
}

// Recurses once per tree level; no word is longer than kMaxT9WordLength, so neither is the tree.
void packTree(T9Node& node) {
    packWords(node);
    if (!node.children) return;
    for (std::unique_ptr<T9Node>& child : *node.children) {
        if (child) packTree(*child);
    }
}

void splitNode(T9Node& node, int depth);

// Places a word whose first `consumed` bytes chose the way to node. A split on the way re-adds
// the split node's words through here, so splits cascade at most once per byte of a word.
void addWord(T9Node* node, int consumed, const TString& word) {
    for (;;) {
        const bool placed = consumed >= word.length();
        const bool roomHere =
            !node->packed() && !node->split() && (!node->words || node->words->count() < kMaxNodeWords);
        if (placed || roomHere) {
            unpackWords(*node);
            if (!node->words) node->words = std::make_unique<TStringList>();
            node->words->add(word);
            return;
        }
        const int digit = t9KeyOf(word.text()[consumed]);
        if (digit == 0) {
            logUnknownCharacter(word);
            return;
        }
        if (!node->split()) splitNode(*node, consumed);
        if (!node->children)
            node->children = std::make_unique<std::array<std::unique_ptr<T9Node>, kKeyCount>>();
        std::unique_ptr<T9Node>& child = (*node->children)[size_t(digit - 1)];
        if (!child) child = std::make_unique<T9Node>();
        node = child.get();
        ++consumed;
    }
}

void splitNode(T9Node& node, int depth) {
    node.flags |= splitFlag;
    unpackWords(node);
    if (!node.words || node.words->count() == 0) return;
    const std::unique_ptr<TStringList> detached = std::move(node.words);
    for (int i = 0; i < detached->count(); ++i) addWord(&node, depth, detached->at(i));
}

// The lookup; see findT9Words. A loop rather than a recursion: the keys come from a script.
TStringList* findWords(const TString& keys) {
    T9Node* node = &t9().root;
    int depth = 0;
    int used = 0;
    for (;;) {
        if (used >= keys.length()) {
            unpackWords(*node);
            // Only the words that end exactly here stay here.
            if (!node->split()) splitNode(*node, depth);
            if (node->words) return node->words.get();
        } else {
            if (!node->split() && (node->words || node->packed())) splitNode(*node, depth);
            if (!node->children) return nullptr;
            const char key = keys.text()[used];
            if (key >= '1' && key <= '9') {
                if (T9Node* child = (*node->children)[size_t(key - '1')].get()) {
                    node = child;
                    ++used;
                    ++depth;
                    continue;
                }
            }
            // Another byte, or no branch for it: the rest of the keys is dropped and the lowest
            // branches are followed.
            used = keys.length();
        }
        node = node->firstChild();
        if (!node) return nullptr;
        ++depth;
    }
}

void loadWords(TByteBuffer& buffer, const TString& fileName) {
    T9State& state = t9();
    clearNode(state.root);
    state.unknownLogged = 0;
    state.unknownUnlogged = 0;
    int added = 0;
    int skipped = 0;
    for (;;) {
        const TString line = buffer.readLine();
        if (line.isEmpty() && buffer.position >= buffer.size) break;
        if (line.length() > kMaxT9WordLength) {
            ++skipped;
            continue;
        }
        addWord(&state.root, 0, line);
        if (++added % kWordsBetweenPacks == 0) packTree(state.root);
    }
    if (skipped > 0) {
        logFailure("T9 words: " + TString(skipped) + " lines of " + fileName + " are longer than " +
                       TString(kMaxT9WordLength) + " bytes and were skipped",
                   "client");
    }
    if (state.unknownUnlogged > 0) {
        logMessage("T9 word lookup: " + TString(state.unknownUnlogged) +
                       " more words with an unknown character were dropped",
                   1, 0, 0, "");
        state.unknownUnlogged = 0;
    }
}

// The loading steps after the name was recorded.
void loadWordFile(const TString& name) {
    if (!isFileIndexed(name)) {
        // Loaded when it arrives (onT9WordFileUpdated).
        gameServer().requestFile(name);
        return;
    }
    const std::unique_ptr<TByteBuffer> buffer(loadFileBuffer(name, false));
    if (!buffer) return;
    loadWords(*buffer, name);
}

bool refreshWordFile(const FileRefresh& file) {
    onT9WordFileUpdated(file.lower);
    return false;
}

TNativeValue loadT9WordsFunction(std::span<const TNativeValue> args) {
    loadT9WordFile(args.empty() ? TString() : args[0].asText());
    return {};
}

TNativeValue getT9WordsFunction(std::span<const TNativeValue> args) {
    TStringList* words = findWords(args.empty() ? TString() : args[0].asText());
    if (!words || words->count() == 0) return TNativeValue::ofObject(nullptr);
    return TNativeValue::ofObject(machineServices().newArrayVarFromStringList(words, true));
}

}  // namespace

int t9KeyOf(char byte) {
    // Never destroyed, as the tree.
    static const KeyTable* const keys = new KeyTable;
    return keys->digits[static_cast<unsigned char>(byte)];
}

void loadT9WordFile(const TString& name) {
    if (name.isEmpty()) return;
    t9().wordFile = getLowerFileNameOrUrl(name);
    loadWordFile(name);
}

const TStringList* findT9Words(const TString& keys) {
    return findWords(keys);
}

void onT9WordFileUpdated(const TString& lowerName) {
    if (lowerName.isEmpty() || lowerName != t9().wordFile) return;
    loadWordFile(lowerName);
}

void registerT9Functions() {
    new TScriptProperty("loadT9Words", 'v', "s", loadT9WordsFunction);
    new TScriptProperty("getT9Words", 'o', "s", getT9WordsFunction);
    addFileRefresher(FileRefreshStep::wordLists, refreshWordFile);
}

void resetT9Words() {
    T9State& state = t9();
    clearNode(state.root);
    state.wordFile.clear();
    state.unknownLogged = 0;
    state.unknownUnlogged = 0;
}
