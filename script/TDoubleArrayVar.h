// TDoubleArrayVar: the base of two-dimensional script arrays (tile grids, tile layers, GUI grids
// of frame details). The script machine's two-index cell access calls the six operations below;
// subclasses override them over their own storage. Here every cell reads 0, "" or null and
// writes are ignored.
#pragma once

#include "script/TKelnoVar.h"

class TDoubleArrayVar : public TKelnoVar {
public:
    // What a two-index read gives: a grid of numbers reads its cells as numbers, a grid of texts
    // as texts, any other as objects.
    enum class CellKind { number, text, object };

    explicit TDoubleArrayVar(const TString& name = TString(), CellKind kind = CellKind::object)
        : TKelnoVar(name), cellKind(kind) {}

    virtual double getArrayCellFloat2(int x, int y);
    virtual TString getArrayCellString2(int x, int y);
    virtual TKelnoVar* getArrayCellObject2(int x, int y);
    virtual void setArrayCellFloat2(int x, int y, double value);
    virtual void setArrayCellString2(int x, int y, const TString& value);
    virtual void setArrayCellObject2(int x, int y, TKelnoVar* value);

    const CellKind cellKind;
};
