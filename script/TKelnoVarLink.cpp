#include "script/TKelnoVarLink.h"

#include "base/THashList.h"
#include "script/TKelnoVar.h"

namespace {
int liveLinks = 0;
}

TKelnoVarLink::TKelnoVarLink(const TString& name, TKelnoVar* target) : THashListObject(name), target(target) {
    ++liveLinks;
}

TKelnoVarLink::~TKelnoVarLink() {
    --liveLinks;
}

void TKelnoVarLink::release(TKelnoVarLink* link) {
    if (!link || --link->referenceCount > 0) return;
    if (link->target && link->target->ownLink == link) link->target->ownLink = nullptr;
    if (link->orphanTable) link->orphanTable->remove(link);
    delete link;
}

int TKelnoVarLink::liveCount() {
    return liveLinks;
}
