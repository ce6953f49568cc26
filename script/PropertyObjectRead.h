// Reading an object-typed class-table entry for a moment: some getters (the error list, for one)
// make a fresh array and hand it to the reader, and while no script runs there is no call frame
// to free it. PropertyObjectRead holds the value for the reader and deletes it afterwards when
// the read made it.
#pragma once

#include <cstdint>

#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"

// Such an array was made during the read, is plain, and nothing holds it yet; anything else
// belongs to someone.
inline bool madeByRead(TKelnoVar* value, uint32_t serialBefore) {
    if (!value || value->objectKind != TKelnoVar::objectPlain) return false;
    const uint32_t madeSince = TKelnoVar::lastCreationSerial - serialBefore;
    if (value->creationSerial - serialBefore - 1 >= madeSince) return false;
    return !value->parent && !value->ownLink() && value->pinCount() == 0 && !value->inActiveList &&
           value->name.isEmpty();
}

// An object value read from an entry, deleted afterwards when the read made it.
class PropertyObjectRead {
public:
    PropertyObjectRead(TScriptProperty* entry, TKelnoVar* source) : before_(TKelnoVar::lastCreationSerial) {
        value_ = entry->readObject(source);
    }
    ~PropertyObjectRead() {
        if (madeByRead(value_, before_)) delete value_;
    }
    PropertyObjectRead(const PropertyObjectRead&) = delete;
    PropertyObjectRead& operator=(const PropertyObjectRead&) = delete;
    TKelnoVar* get() const { return value_; }

private:
    uint32_t before_;
    TKelnoVar* value_ = nullptr;
};
