// TKelnoVar: the script value and the script object in one.
//
// A script variable, an array element, a member of an object, an event's parameter array and
// every engine object that scripts can see are TKelnoVar instances or derive from it. One
// instance carries a name, one value (none, a number, a text or a reference to an object), an
// optional element list (the object is then an array), named dynamic variables (a compound
// object), a class table through which native properties and methods are found, and the hooks
// into the script machine (per-object script state, events, pausing).
//
// Every caller reads and writes values through the virtual operations, never through the value
// fields, so that subclasses can present engine state as script values. The other fields are
// read directly by the universe, the script machine and the native classes.
//
// Ownership: an object owns its elements, its dynamic variables, its script state and its
// sort-key record. A reference owns one count of its target's link record; the last count
// deletes the link. Joined objects and the parent are never owned.
//
// Game thread only; nothing here is locked.
#pragma once

#include <cstdint>

#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/ScriptEvent.h"

class TKelnoVarLink;
class TProperties;
class TScriptProperty;
class TScriptState;
class TStringList;

// Made on an element the first time it is sorted as part of an array.
struct TKelnoVarSortKey {
    TString text;
    double number = 0;
};

class TKelnoVar : public THashListObject {
public:
    // Value kinds.
    static constexpr uint8_t valueNone = 0;
    static constexpr uint8_t valueNumber = 1;
    // A text; a text that is a token list is an array as well and keeps this kind.
    static constexpr uint8_t valueText = 2;
    // With a reference: stands for another object. Without: the object itself is the value
    // (an array made by inserting cells, or a compound object).
    static constexpr uint8_t valueObject = 3;

    // Object kinds (assignment depends on them).
    static constexpr uint8_t objectPlain = 0;      // copied on assignment
    static constexpr uint8_t objectNative = 1;     // referred to on assignment
    static constexpr uint8_t objectTemporary = 2;  // gives up its contents on assignment

    // arrayMarker while the value is an array.
    static constexpr uint8_t arrayMarkerArray = 3;

    // A plain object: number 0, empty text, value kind none, the TKelnoVar class table, an
    // empty variable table, tickStamp -1.
    explicit TKelnoVar(const TString& name = TString());
    TKelnoVar(const TKelnoVar&) = delete;
    TKelnoVar& operator=(const TKelnoVar&) = delete;

    // A new plain object on the heap.
    static TKelnoVar* create(const TString& name);

    // --- virtual operations, in their fixed order ---------------------------------------
    // Clears the current-universe pointer when this is the current universe, destroys,
    // clears the value and variables, removes the object from the active list.
    ~TKelnoVar() override;
    // Marks the object destroyed and detaches it from the universe and the script machine;
    // an override calls this one.
    virtual void destroy();
    // The name used in messages.
    virtual TString getLogName();
    // Deletes all dynamic variables; the table stays.
    virtual void clearVars();
    // Deletes the dynamic variables that are not native objects.
    virtual void clearScriptVars();
    // Moves the native-object variables into another table.
    virtual void moveObjectVarsTo(THashList* table);
    // A new plain variable added to the table without looking for an existing one; null
    // without a table.
    virtual TKelnoVar* createVar(const TString& name);
    // Class-table lookup ignoring case, then through the joined objects depth-first; owner is
    // the object whose table holds the entry (null when nothing is found).
    virtual TScriptProperty* findProperty(const TString& name, TKelnoVar*& owner);
    virtual TScriptProperty* findPropertyHashed(uint32_t hash, const TString& name, TKelnoVar*& owner);
    // Appends the object, then its joined objects (one level); nothing for null.
    virtual void collectJoined(TList* list);
    // The script state's work for this frame.
    virtual void processEvents();
    // Whether the object still has queued events, a timeout or scheduled work.
    virtual bool hasPendingWork();
    // Hook for subclasses after script actions; empty here.
    virtual void afterScriptActions(bool createdEventRan);
    // Queues a named event on the object this value stands for (its script state is made on
    // demand).
    virtual void receiveEvent(const TString& function, const TString& event, TKelnoVar* params);
    // Queues a built-in event when the object's script handles it (no state is made).
    virtual void receiveEvent(const TString& function, script_event event, TKelnoVar* params);
    virtual void receiveEvent(const TString& event);
    virtual void receiveEvent(script_event event);
    virtual bool isPaused();
    // Pausing also empties the script state's event queue.
    virtual void setPaused(bool value);
    // Stores the low byte as protectionLevel.
    virtual void setProtectedObject(int level);
    // Empty here; native objects keep what they hold alive through a collection.
    virtual void markAsNonGarbage();
    virtual double readFloat();
    virtual TString readString();
    virtual TKelnoVar* readObject();
    virtual void writeFloat(double value);
    virtual void writeString(const TString& value);
    // Assignment from another object, by the source's object kind.
    virtual void writeObject(TKelnoVar* source);
    virtual int getArraySize();
    virtual double getArrayCellFloat(int index);
    virtual TString getArrayCellString(int index);
    virtual TKelnoVar* getArrayCellObject(int index);
    virtual void setArrayCellFloat(int index, double value);
    virtual void setArrayCellString(int index, const TString& value);
    virtual void setArrayCellObject(int index, TKelnoVar* value);
    virtual void deleteArrayCell(int index);
    // The new element, or null on a read-only native object.
    virtual TKelnoVar* insertArrayCellFloat(int index, double value);
    virtual TKelnoVar* insertArrayCellString(int index, const TString& value);
    virtual TKelnoVar* insertArrayCellObject(int index, TKelnoVar* value);

    // --- value ----------------------------------------------------------------------------
    // Resets the value to none and deletes elements and dynamic variables.
    void clear();
    // Makes the value refer to target (null: the object itself is the value).
    void setReference(TKelnoVar* target);
    // Drops the value's reference; the last reference deletes the link.
    void clearReference();
    // Deep copy of source's value, elements, listed class properties and variables.
    void copyFrom(TKelnoVar* source);
    // A new plain object with this name and a deep copy of the value; the caller owns it.
    TKelnoVar* clone();
    // A native object whose class table does not allow writes ignores value writes.
    bool isReadOnly() const;
    // The name of the class table; empty without one.
    TString getObjectType() const;
    // The script's way to rename: only an unnamed object or an array element takes a new
    // name; false (nothing changed) otherwise.
    bool setScriptName(const TString& newName);

    // --- text cache and arrays -------------------------------------------------------------
    // textValid 0 on the object and every array above it.
    void invalidateString();
    // Deletes every element; the (empty) element list stays.
    void clearArray();
    // Inserts an existing element before index (out of range appends); nothing for null.
    void insertArrayCell(int index, TKelnoVar* element);
    // The elements become the list's texts, reusing existing element objects.
    void setArrayFromStringList(const TStringList& tokens);

    // --- variables and joined objects -----------------------------------------------------
    // The dynamic variable of that exact name; null when none or without a table.
    TKelnoVar* findVar(const TString& name) const;
    void addJoinedObject(TKelnoVar* object);
    void removeJoinedObject(TKelnoVar* object);

    // --- script state -----------------------------------------------------------------------
    // Makes the script state (through the installed factory) when there is none.
    TScriptState* createScriptState();

    // --- fields (name is the base's) ------------------------------------------------------
    // 1 when the cached text equals the value; 0 when an element changed.
    uint8_t textValid = 0;
    uint8_t paused = 0;
    // Rights level a script needs to override this object's functions.
    uint8_t protectionLevel = 0;
    uint8_t objectKind = objectPlain;
    // Set by destroy: no events, never put into the active list.
    uint8_t destroyed = 0;
    uint8_t valueKind = valueNone;
    // The number; for a text value, the text's numeric reading.
    double number = 0;
    // The text; for a number, the cache of its text form; for an array, the element list's.
    TString text;
    // The link of the object this value refers to; null otherwise.
    TKelnoVarLink* reference = nullptr;
    // 3 while the value is an array, 0 after a number, a plain text or clear.
    uint8_t arrayMarker = 0;
    // TKelnoVar* elements in order; owned; null until the first element is made.
    TList* elements = nullptr;
    // The array holding this object as an element.
    TKelnoVar* parent = nullptr;
    TProperties* classTable = nullptr;
    // TKelnoVar* searched after the class table; not owned; null when empty.
    TList* joinedObjects = nullptr;
    // The dynamic variables by name; owned with their contents.
    THashList* variables = nullptr;
    // Shared by every reference to this object; made by the first reference.
    TKelnoVarLink* ownLink = nullptr;
    TScriptState* scriptState = nullptr;
    uint8_t inActiveList = 0;
    // The universe tick in which the object last ran its step.
    int32_t tickStamp = -1;
    // 1 when events may also call a function object stored in a variable named like the event.
    uint8_t eventVariables = 0;
    TKelnoVarSortKey* sortKey = nullptr;

private:
    // Rebuilds the cached text from the elements (not on native objects).
    void rebuildText();
    // Deletes every element and the list itself.
    void deleteElements();
    // textValid 0 on the arrays above this object.
    void invalidateParents();
    // True when the current value is exactly the number / the text.
    bool holdsNumber(double value) const;
    bool holdsText(const TString& value) const;
};

// Set while a deep copy copies class properties: a property refusing a value then stays quiet.
extern bool copyInProgress;
