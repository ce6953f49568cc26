#include "script/TKelnoVarLink.h"

namespace {
int liveLinks = 0;
}

TKelnoVarLink::TKelnoVarLink(const TString& name, TKelnoVar* target) : THashListObject(name), target(target) {
    ++liveLinks;
}

TKelnoVarLink::~TKelnoVarLink() {
    --liveLinks;
}

int TKelnoVarLink::liveCount() {
    return liveLinks;
}
