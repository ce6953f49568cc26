// TNumberArrayVar<T>: shows an array of numbers that the engine owns (a level's board of 16-bit
// tile numbers, an NPC's saved values, ground heights) to scripts without copying it.
//
// The cells are borrowed: the owner keeps them alive as long as the object and deletes the
// object first. Cell reads and writes go straight to the owner's storage; the text form is made
// only when a script reads the whole array. The object uses the base class table, which does
// not allow writes, so a number written to the array as a whole is ignored, and it has no
// element objects (object cell access finds nothing).
#pragma once

#include <cstdint>

#include "script/TKelnoVar.h"

template <typename T>
class TNumberArrayVar : public TKelnoVar {
public:
    // Native, value kind object, text = name. A null array or a negative count gives no cells.
    TNumberArrayVar(const TString& name, T* cells, int32_t cellCount);

    // The cells joined by ","; empty for no cells.
    TString readString() override;
    // Token i of the text goes to cell i; tokens beyond the cells are dropped.
    void writeString(const TString& value) override;
    int getArraySize() override;
    // 0 outside 0..cellCount-1.
    double getArrayCellFloat(int index) override;
    TString getArrayCellString(int index) override;
    // Ignored outside 0..cellCount-1. A 16-bit cell keeps the low 16 bits of the number's
    // integer part (saturated to 64 bits first, NaN as 0).
    void setArrayCellFloat(int index, double value) override;
    // The text's numeric reading ("" 0, a non-number -1).
    void setArrayCellString(int index, const TString& value) override;

    // The owner's cells; never freed here.
    T* cells;
    int32_t cellCount;
};

// The 16-bit cell value for a script number: the integer part, saturated to 64 bits (NaN 0),
// then its low 16 bits.
int16_t numberToCell16(double value);

extern template class TNumberArrayVar<short>;
extern template class TNumberArrayVar<double>;
