// A downcast that remembers its answer by dynamic type. Hot paths (NPC searches, tile queries, the
// draw-list walk) cast the same few object types again and again, and a dynamic_cast down a deep
// class chain costs more than their own work; whether the cast succeeds depends only on the
// object's dynamic type, so the last few types are kept with their answer and a new type takes the
// cast once. One cache per pair of types; game thread only.
#pragma once

#include <typeinfo>

template <class To, class From>
To* cachedDowncast(From* object) {
    struct KnownType {
        const std::type_info* type;
        bool matches;
    };
    static KnownType known[4] = {};
    static unsigned next = 0;
    if (!object) return nullptr;
    const std::type_info* type = &typeid(*object);
    for (const KnownType& entry : known) {
        if (entry.type == type) return entry.matches ? static_cast<To*>(object) : nullptr;
    }
    To* result = dynamic_cast<To*>(object);
    known[next++ % 4] = {type, result != nullptr};
    return result;
}
