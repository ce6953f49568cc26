/*
 * Lets scripts read and write a number array held in storage that the object does not own. Writes
 * in text form pass from writeString through setArrayCellString to setArrayCellFloat, which checks
 * the index. Short cells are narrowed by numberToCell16; double cells are stored as given.
 */
#include "script/TNumberArrayVar.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "base/TStringList.h"

// Wraps instead of clamping to 16 bits: 70000.9 becomes 70000 and then 4464, and 40000 becomes
// -25536. A huge value such as 1e30 saturates first and its low bits give -1.
int16_t numberToCell16(double value) {
    // Doubles beyond the 64-bit range have no integer value there: saturate instead.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    int64_t whole = 0;
    if (std::isnan(value)) {
        whole = 0;
    } else if (value >= limit) {
        whole = std::numeric_limits<int64_t>::max();
    } else if (value <= -limit) {
        whole = std::numeric_limits<int64_t>::min();
    } else {
        whole = static_cast<int64_t>(std::trunc(value));
    }
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(whole) & 0xFFFFu));
}

// Pointer and count are reduced together, so a count above 0 implies a non-null pointer and the
// index checks suffice.
template <typename T>
TNumberArrayVar<T>::TNumberArrayVar(const TString& name, T* cells, int32_t cellCount)
    : TKelnoVar(name),
      cells(cellCount > 0 ? cells : nullptr),
      cellCount(cells && cellCount > 0 ? cellCount : 0) {
    objectKind = objectNative;
    valueKind = valueObject;
    text = name;
    textValid = 1;
}

template <typename T>
TString TNumberArrayVar<T>::readString() {
    TString result;
    for (int i = 0; i < cellCount; ++i) {
        if (i > 0) result += ',';
        if constexpr (std::is_same_v<T, double>) {
            result += cells[i];
        } else {
            result += static_cast<int>(cells[i]);
        }
    }
    return result;
}

template <typename T>
void TNumberArrayVar<T>::writeString(const TString& value) {
    TStringList tokens(value);
    // A shorter text leaves the remaining cells as they were.
    for (int i = 0; i < tokens.count(); ++i) setArrayCellString(i, tokens.at(i));
}

template <typename T>
int TNumberArrayVar<T>::getArraySize() {
    return cellCount;
}

template <typename T>
double TNumberArrayVar<T>::getArrayCellFloat(int index) {
    if (index < 0 || index >= cellCount) return 0;
    return static_cast<double>(cells[index]);
}

template <typename T>
TString TNumberArrayVar<T>::getArrayCellString(int index) {
    return TString(getArrayCellFloat(index));
}

template <typename T>
void TNumberArrayVar<T>::setArrayCellFloat(int index, double value) {
    if (index < 0 || index >= cellCount) return;
    if constexpr (std::is_same_v<T, double>) {
        cells[index] = value;
    } else {
        cells[index] = numberToCell16(value);
    }
}

template <typename T>
void TNumberArrayVar<T>::setArrayCellString(int index, const TString& value) {
    setArrayCellFloat(index, value.toDouble());
}

// The member bodies live here, so another cell type needs its own instantiation.
template class TNumberArrayVar<short>;
template class TNumberArrayVar<double>;
