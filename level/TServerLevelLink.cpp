#include "level/TServerLevelLink.h"

#include "base/TStringList.h"

// Placeholder until the links land.

TServerLevelLink::TServerLevelLink() {
    objectKind = objectNative;
    valueKind = valueObject;
}

TServerLevelLink::~TServerLevelLink() = default;

void TServerLevelLink::setFromString(const TString&) {}
void TServerLevelLink::setFromWords(const TStringList&) {}

TString TServerLevelLink::getLine() const {
    return TString();
}

TProperties* TServerLevelLink::table() {
    return nullptr;
}

double evalLinkDestination(const TString&, TKelnoVar*) {
    return -1;
}

void registerLevelLinks() {}
