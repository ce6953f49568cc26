/*
 * Supplies do-nothing defaults, so a subclass can override only the operations it supports.
 * Indices are ignored, so out-of-range ones need no check here.
 */
#include "script/TDoubleArrayVar.h"

double TDoubleArrayVar::getArrayCellFloat2(int x, int y) {
    return 0;
}

TString TDoubleArrayVar::getArrayCellString2(int x, int y) {
    return TString();
}

TKelnoVar* TDoubleArrayVar::getArrayCellObject2(int x, int y) {
    return nullptr;
}

void TDoubleArrayVar::setArrayCellFloat2(int x, int y, double value) {}

void TDoubleArrayVar::setArrayCellString2(int x, int y, const TString& value) {}

void TDoubleArrayVar::setArrayCellObject2(int x, int y, TKelnoVar* value) {}
