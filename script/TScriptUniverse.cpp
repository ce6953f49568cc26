#include "script/TScriptUniverse.h"

#include "script/TKelnoVarLink.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverseProperties.h"

TScriptUniverse* currentUniverse = nullptr;

TScriptUniverse::TScriptUniverse() {
    objectKind = objectNative;
    valueKind = valueObject;
    classTable = TScriptUniverseProperties::get();
    if (!currentUniverse) currentUniverse = this;
    orphanedLinks = new THashList;
    activeList = new TList;
}

TScriptUniverse::~TScriptUniverse() {
    // The named objects go first, while this universe is still current and its tables exist:
    // their destruction files links into the orphan table and takes links out of it.
    TScriptUniverse* previous = currentUniverse;
    currentUniverse = this;
    clear();
    currentUniverse = previous == this ? nullptr : previous;

    // A link still counted by a value outside this universe stays with that value, whose last
    // reference deletes it; the others are freed here.
    if (orphanedLinks) {
        THashListIterator it(orphanedLinks);
        while (THashListObject* object = it.next()) {
            auto* link = static_cast<TKelnoVarLink*>(object);
            if (link->referenceCount <= 0) delete link;
        }
        orphanedLinks->clear(false);
        delete orphanedLinks;
        orphanedLinks = nullptr;
    }
    delete activeList;
    activeList = nullptr;
    delete machine;
    machine = nullptr;
}

void TScriptUniverse::removeObject(TKelnoVar* obj) {
    if (obj && variables) variables->remove(obj);
}
