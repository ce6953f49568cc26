#include "script/TObjectCreator.h"

#include "base/THashList.h"

namespace {

// Every creator by type name; made on first use so that creators of any unit's static
// initialiser find it. Never destroyed: the creators live until the process ends.
THashList& creatorRegistry() {
    static THashList* registry = new THashList;
    return *registry;
}

}  // namespace

TObjectCreator::TObjectCreator(const TString& typeName, TObjectCreateFunction function)
    : THashListObject(typeName), function(function) {
    creatorRegistry().add(this);
}

TObjectCreator::~TObjectCreator() {
    THashList& registry = creatorRegistry();
    if (registry.contains(this)) registry.remove(this);
}

TObjectCreator* TObjectCreator::find(const TString& typeName) {
    return static_cast<TObjectCreator*>(creatorRegistry().find(typeName));
}
