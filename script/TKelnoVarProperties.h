// TKelnoVarProperties: the class table of the base script object, "TKelnoVar", the root class
// whose entries every other script class inherits: the object's name, pause and timeout state,
// loop limit, error list and joined classes, and the array, variable, event and file methods.
// Native objects using it are read-only for value writes (writesAllowed stays 0).
#pragma once

#include <span>

#include "script/ScriptNative.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

// One entry of the table as it is registered.
struct TKelnoVarEntry {
    const char* name;
    // The type letter of a property, the result letter of a method.
    char letter;
    // The argument letters of a method; null for a property.
    const char* signature;
    TPropertyGetter getter;
    TPropertySetter setter;
    TNativeFunction function;
};

class TKelnoVarProperties : public TProperties {
public:
    // The one table, made on first use and kept for the life of the process.
    static TKelnoVarProperties* get();
    // The entries in registration order: the properties, then the methods.
    static std::span<const TKelnoVarEntry> entries();

private:
    TKelnoVarProperties();
};

// The entry of the property "joinedclasses": a text (or an object's text) written to it replaces
// the object's joined classes by the comma-separated list. Numbers go the way of any entry
// without a setter.
class TJoinedClassesProperty : public TScriptProperty {
public:
    explicit TJoinedClassesProperty(const TString& name) : TScriptProperty(name) {}
    // Makes the script state for a non-empty list; an empty list on an object without one
    // does nothing.
    void writeString(TKelnoVar* obj, const TString& value) override;
    // The value's text; null does nothing.
    void writeObject(TKelnoVar* obj, TKelnoVar* value) override;
};
