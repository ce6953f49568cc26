// NameTable: a fixed table of engine texts, made once from string literals. Lookups by index
// give an empty text outside the table, so a number read from a file or a script never reads
// past it; lookups by text compare exactly (length and bytes, letter case counts).
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "base/TString.h"

template <size_t N>
class NameTable {
public:
    explicit NameTable(const char* const (&texts)[N]) {
        for (size_t i = 0; i < N; ++i) names_[i] = TString(texts[i]);
    }

    static constexpr int size() { return static_cast<int>(N); }

    const TString& operator[](int index) const {
        static const TString& none = *new TString;
        return index >= 0 && index < size() ? names_[static_cast<size_t>(index)] : none;
    }

    // The index of the first entry equal to the text; -1 when none is.
    int indexOf(const TString& text) const {
        for (int i = 0; i < size(); ++i) {
            if (names_[static_cast<size_t>(i)] == text) return i;
        }
        return -1;
    }

    std::span<const TString, N> all() const { return names_; }

private:
    std::array<TString, N> names_;
};
