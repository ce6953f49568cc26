#include "script/TKelnoListArrayVar.h"

TKelnoListArrayVar::TKelnoListArrayVar(const TString& name, TList* list) : TKelnoVar(name) {
    objectKind = objectNative;
    valueKind = valueObject;
    arrayMarker = arrayMarkerArray;
    text = name;
    textValid = 1;
    elementStore.setList(list);
}

TKelnoListArrayVar::~TKelnoListArrayVar() {
    // The base destructor deletes its element list with every element in it: these belong to
    // the list's keeper.
    elementStore.setList(nullptr);
}
