/*
 * Writing a text to the "ani" entry ends in the object's setAni with empty parameters and without
 * force; an object value is first turned into its text and takes the same path. addAniProperty
 * swaps such an entry into a class table.
 */
#include "anim/AniProperty.h"

#include "anim/TKaniObject.h"
#include "anim/TKelnoAni.h"
#include "client/hooks.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/hooks.h"

TAniProperty::~TAniProperty() = default;

void TAniProperty::writeString(TKelnoVar* obj, const TString& value) {
    auto* object = dynamic_cast<TKaniObject*>(accessorObject(obj));
    if (!object) return;
    object->setAni(value, TString(), false);
    TKelnoAni* ani = object->getAni();
    if (ani && !ani->continuous && object->isLocalPlayer)
        localPlayerWorld().markNewAnimation(localPlayerWorld().asLocalPlayer(object));
}

void TAniProperty::writeObject(TKelnoVar* obj, TKelnoVar* value) {
    if (value) writeString(obj, value->readString());
}

TScriptProperty* addAniProperty(TProperties* table, TPropertyGetter getter) {
    if (!table) return nullptr;
    if (auto* old = table->findProperty("ani")) {
        table->remove(old);
        // An inherited entry belongs to the parent table.
        if (old->owner == table) delete old;
    }
    auto* entry = new TAniProperty;
    table->add(entry);
    // The owner set here lets a later call for the same table delete this entry instead of only
    // taking it out.
    entry->owner = table;
    entry->setAccessors('o', getter, TPropertySetter());
    entry->listed = 1;
    entry->editable = 0;
    return entry;
}
