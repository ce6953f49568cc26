#include <gtest/gtest.h>

#include <string>

#include "script/TypeLetters.h"

// Everything below is local to this file (the tests build in unity batches).
namespace type_letters_test {

namespace {

struct LetterRow {
    char letter;
    LetterReads reads;
    LetterNarrowing narrowing;
    std::string word;
};

// Every letter the class tables and native signatures use, and letters that must read as nothing
// (a point 'p' of event formats, upper and lower case neighbours, the bytes at both ends).
TEST(TypeLetters, EachLetterReadsAsItsNativeTypeAndShowsItsWord) {
    const LetterRow rows[] = {
        {'b', LetterReads::number, LetterNarrowing::boolean, "bool"},
        {'c', LetterReads::text, LetterNarrowing::chars, "string"},
        {'d', LetterReads::number, LetterNarrowing::none, "float"},
        {'f', LetterReads::number, LetterNarrowing::single, "float"},
        {'i', LetterReads::number, LetterNarrowing::integer, "integer"},
        {'o', LetterReads::object, LetterNarrowing::none, "object"},
        {'s', LetterReads::text, LetterNarrowing::none, "string"},
        {'u', LetterReads::number, LetterNarrowing::unsignedInteger, "integer"},
        {'X', LetterReads::restAsObject, LetterNarrowing::none, ""},
        {'p', LetterReads::nothing, LetterNarrowing::none, ""},
        {'x', LetterReads::nothing, LetterNarrowing::none, ""},
        {'B', LetterReads::nothing, LetterNarrowing::none, ""},
        {'O', LetterReads::nothing, LetterNarrowing::none, ""},
        {'\0', LetterReads::nothing, LetterNarrowing::none, ""},
        {static_cast<char>(0xff), LetterReads::nothing, LetterNarrowing::none, ""},
    };
    for (const LetterRow& row : rows) {
        SCOPED_TRACE(std::string("letter ") + std::to_string(static_cast<unsigned char>(row.letter)));
        const TypeLetterFacts& facts = typeLetterFacts(row.letter);
        EXPECT_EQ(facts.reads, row.reads);
        EXPECT_EQ(letterReads(row.letter), row.reads);
        EXPECT_EQ(facts.narrowing, row.narrowing);
        EXPECT_EQ(std::string(facts.word), row.word);
    }
}

}  // namespace

}  // namespace type_letters_test
