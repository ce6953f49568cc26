// The type letters of class-table entries and native signatures, as one table: what a value of
// each letter reads as (number, text or object), how a number or text is narrowed to the native
// type the letter names, and the word an event's parameter list shows for it.
//
//   b bool, c const char*, d double, f float, i int, o object, s TString, u unsigned,
//   X (native signatures only, last) every remaining argument as one object.
//
// Any other letter reads as nothing: an argument of that letter is used up and passes nothing,
// an entry of that type reads as 0 and takes no writes.
#pragma once

#include <array>
#include <cstdint>

enum class LetterReads : uint8_t { nothing, number, text, object, restAsObject };

// How a value is narrowed to the letter's native type. Each user applies it as its own context
// needs (a native's 'f' slot keeps the double; a property setter narrows to float).
enum class LetterNarrowing : uint8_t { none, boolean, integer, unsignedInteger, single, chars };

struct TypeLetterFacts {
    LetterReads reads = LetterReads::nothing;
    LetterNarrowing narrowing = LetterNarrowing::none;
    const char* word = "";  // the parameter word of an event's signature
};

namespace type_letters_detail {

constexpr std::array<TypeLetterFacts, 256> makeTable() {
    std::array<TypeLetterFacts, 256> table{};
    auto set = [&table](char letter, LetterReads reads, LetterNarrowing narrowing, const char* word) {
        table[static_cast<unsigned char>(letter)] = TypeLetterFacts{reads, narrowing, word};
    };
    set('b', LetterReads::number, LetterNarrowing::boolean, "bool");
    set('c', LetterReads::text, LetterNarrowing::chars, "string");
    set('d', LetterReads::number, LetterNarrowing::none, "float");
    set('f', LetterReads::number, LetterNarrowing::single, "float");
    set('i', LetterReads::number, LetterNarrowing::integer, "integer");
    set('o', LetterReads::object, LetterNarrowing::none, "object");
    set('s', LetterReads::text, LetterNarrowing::none, "string");
    set('u', LetterReads::number, LetterNarrowing::unsignedInteger, "integer");
    set('X', LetterReads::restAsObject, LetterNarrowing::none, "");
    return table;
}

inline constexpr std::array<TypeLetterFacts, 256> table = makeTable();

}  // namespace type_letters_detail

constexpr const TypeLetterFacts& typeLetterFacts(char letter) {
    return type_letters_detail::table[static_cast<unsigned char>(letter)];
}

constexpr LetterReads letterReads(char letter) {
    return typeLetterFacts(letter).reads;
}
