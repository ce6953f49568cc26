// The scanner's vocabulary (ScriptScanner.h): keywords, command words and function words with
// their argument letters, key constants, and one lookup over all of them by name.
#pragma once

#include <cstdint>
#include <span>

#include "richtext/ScriptScanner.h"

namespace richtext::script_words {

// A command or function word: its name (a function word's without its "("), its token id and
// its argument letters.
struct WordEntry {
    const char* word;
    int16_t id;
    const char* signature;
};

// Everything a name can be in code. A field of 0 means the name is not of that kind.
struct WordInfo {
    const char* name = nullptr;
    int32_t length = 0;
    int16_t keyword = 0;
    ScanCondition keywordCondition = ScanCondition::expression;
    int16_t command = 0;
    const char* commandSignature = "";
    int16_t function = 0;
    const char* functionSignature = "";
    // 723 for a key constant, 311 to 313 for "TAB", "SPC", "NL".
    int16_t constant = 0;
};

// The entry of a name, or null; by hash, without allocating.
const WordInfo* findWord(const char* bytes, int32_t length);

std::span<const WordEntry> commandWords();
std::span<const WordEntry> functionWords();
std::span<const char* const> keyConstants();

}  // namespace richtext::script_words
