// TScriptProperty: one entry of a class table. A property entry pairs a name with a type letter
// and a native getter and setter; a method entry (or global function) pairs a name with a result
// letter, an argument signature of type letters and a native function.
//
// Names are lower-cased once when the entry is made; tables find them ignoring case.
//
// Reads and writes convert between script values and the native accessor by the type letter:
// b bool, c const char*, d double, f float, i int, o object, s text, u unsigned. Any other
// letter, and an accessor whose native type does not match the letter, makes the entry read
// as 0, "" and null and ignore writes. When the object handed in is the current universe the
// accessor gets a null object instead: global variables live on the universe and take none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/THashListObject.h"
#include "base/TString.h"
#include "script/ScriptNative.h"

class TKelnoVar;
class TProperties;

class TScriptProperty : public THashListObject {
public:
    // Member entry: lower-cased name, nothing else set; the builder adds it to a table.
    explicit TScriptProperty(const TString& name);
    // Global variable: added to the global table, owned by it; listed when readable, editable
    // when writable.
    TScriptProperty(const TString& name, char typeLetter, TPropertyGetter getter, TPropertySetter setter);
    TScriptProperty(const TString& name, char typeLetter, TPropertyGetter getter, TPropertySetter setter,
                    const char* description);
    // Table property: as a global variable, but added to (and owned by) the given table; a null
    // table leaves the entry unattached.
    TScriptProperty(TProperties* table, const TString& name, char typeLetter, TPropertyGetter getter,
                    TPropertySetter setter);
    TScriptProperty(TProperties* table, const TString& name, char typeLetter, TPropertyGetter getter,
                    TPropertySetter setter, const char* description);
    // Global function: added to the global table; neither listed nor editable.
    TScriptProperty(const TString& name, char resultLetter, const TString& signature,
                    TNativeFunction function);
    TScriptProperty(const TString& name, char resultLetter, const TString& signature,
                    TNativeFunction function, const char* description);
    // Table function: as a global function, added to the given table.
    TScriptProperty(TProperties* table, const TString& name, char resultLetter, const TString& signature,
                    TNativeFunction function);
    TScriptProperty(TProperties* table, const TString& name, char resultLetter, const TString& signature,
                    TNativeFunction function, const char* description);
    // A property with neither getter nor setter would be silently taken for a global function;
    // it is refused at compile time instead.
    TScriptProperty(const TString& name, char typeLetter, std::nullptr_t, std::nullptr_t) = delete;
    TScriptProperty(TProperties* table, const TString& name, char typeLetter, std::nullptr_t,
                    std::nullptr_t) = delete;

    TScriptProperty(const TScriptProperty&) = delete;
    TScriptProperty& operator=(const TScriptProperty&) = delete;
    ~TScriptProperty() override;

    // The stored (lower-case) name.
    const TString& getName() const { return name; }
    bool isProperty() const { return typeLetter != 0; }
    bool isMethod() const { return function != nullptr; }

    // Sets the type letter and the accessors; an accessor whose native type does not match the
    // letter is kept but never called, and the mismatch is logged once here.
    void setAccessors(char letter, TPropertyGetter newGetter, TPropertySetter newSetter);

    virtual double readFloat(TKelnoVar* obj);
    virtual TString readString(TKelnoVar* obj);
    // Only 'o' entries give an object; every other letter gives null without calling the getter.
    virtual TKelnoVar* readObject(TKelnoVar* obj);
    virtual void writeFloat(TKelnoVar* obj, double value);
    virtual void writeString(TKelnoVar* obj, const TString& value);
    virtual void writeObject(TKelnoVar* obj, TKelnoVar* value);

    char typeLetter = 0;     // 0 for a method or global function
    TPropertyGetter getter;  // none when the property cannot be read
    TPropertySetter setter;  // none when the property is read-only
    uint8_t listed = 0;      // enumerated by listings, saved variable lines and deep copies
    uint8_t editable = 0;    // offered for editing
    char resultLetter = 'v';
    TString signature;  // argument letters of a method or global function
    TNativeFunction function = nullptr;
    TProperties* owner = nullptr;  // the table that declared the entry

protected:
    // The object the accessors receive: null for the current universe.
    static TKelnoVar* accessorObject(TKelnoVar* obj);
    // A write that found no setter and no target object: reported under the conditions of the
    // read-only switch.
    void reportReadOnlyWrite(TKelnoVar* obj, const TString& valueText);

private:
    void attachTo(TProperties* table);
};

// An object property that scripts may also set by name: a text written to it is looked up among
// the current universe's named objects and the object found (or null) is passed to the setter.
class TAcceptStringProperty : public TScriptProperty {
public:
    explicit TAcceptStringProperty(const TString& name) : TScriptProperty(name) {}
    void writeString(TKelnoVar* obj, const TString& value) override;
};
