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
// extras record (with the sort key). A reference owns one count of its target's link record; the
// last count deletes the link. Joined objects and the parent are never owned.
//
// Game thread only; nothing here is locked.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/THashList.h"
#include "base/THashListObject.h"
#include "base/TList.h"
#include "base/TString.h"
#include "script/ScriptEvent.h"

class TKelnoVarLink;
class TProperties;
class TScheduledEvent;
class TScript;
class TScriptFunction;
class TScriptProperty;
class TScriptState;
class TStringList;

// The numbers of an all-number array in one block: the count and the room, then the numbers.
// One shared empty block stands for an empty list of numbers and is never freed.
struct TNumberCells {
    int32_t count = 0;
    int32_t capacity = 0;

    double* values() { return reinterpret_cast<double*>(this + 1); }
    const double* values() const { return reinterpret_cast<const double*>(this + 1); }
    // A block with room for capacity numbers (at least one), count 0.
    static TNumberCells* make(int32_t capacity);
    // Frees a block made by make; the shared empty block stays.
    static void release(TNumberCells* cells);
    static TNumberCells* empty();
};
static_assert(sizeof(TNumberCells) == 8, "the numbers follow the header at double alignment");

// Made on an element the first time it is sorted as part of an array.
struct TKelnoVarSortKey {
    TString text;
    double number = 0;
};

// The fields few objects ever set, in one record made on first use (TKelnoVar::extras): kept in
// every object they made it take a larger heap block, and an array of objects is as fast as the
// memory its objects take.
struct TKelnoVarExtras {
    // TKelnoVar* searched after the class table; not owned; null when empty. A change of the
    // list's entries takes a stamp too (addJoinedObject, removeJoinedObject).
    Stamped<TList*> joinedObjects;
    // Made on an element the first time it is sorted as part of an array.
    TKelnoVarSortKey* sortKey = nullptr;
    // Shared by every reference to the object; made by the first reference (TKelnoVar::ownLink).
    TKelnoVarLink* ownLink = nullptr;
    // Holders that keep the object alive by pointer (see TKelnoVar::pin).
    int32_t pinCount = 0;
};

// An object's elements in one word: null, a TList of element objects, or (with the low bit set)
// a TNumberCells block. The bit is kept by adding one, so that a read of the block's fields folds
// the tag into its address offset.
class TElementStore {
public:
    TList* list() const { return word_ & cellsTag ? nullptr : reinterpret_cast<TList*>(word_); }
    TNumberCells* cells() const {
        return word_ & cellsTag ? reinterpret_cast<TNumberCells*>(word_ - cellsTag) : nullptr;
    }
    bool empty() const { return word_ == 0; }
    // The word itself: non-zero exactly when the store holds either.
    uintptr_t word() const { return word_; }
    // Each setter replaces whatever the store held (the caller has taken it first).
    void setList(TList* list) { word_ = reinterpret_cast<uintptr_t>(list); }
    void setCells(TNumberCells* cells) { word_ = cells ? reinterpret_cast<uintptr_t>(cells) + cellsTag : 0; }
    // The list or the block held, the store emptied; null (store untouched) when it holds the other.
    TList* takeList() {
        TList* held = list();
        if (held) word_ = 0;
        return held;
    }
    TNumberCells* takeCells() {
        TNumberCells* held = cells();
        if (held) word_ = 0;
        return held;
    }

private:
    static constexpr uintptr_t cellsTag = 1;
    uintptr_t word_ = 0;
};
static_assert(alignof(TNumberCells) >= 2 && alignof(TList) >= 2, "the low bit of either pointer is free");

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

    // A plain object: number 0, empty text, value kind none, the TKelnoVar class table, the
    // shared empty variable table, tickStamp -1.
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
    // The object's own variable table, for a change (adding, removing, clearing): made at the first
    // call, before which variables reads as the shared empty table. Null when variables is null (a
    // wrapper of nothing, an object being deleted), which takes no variables.
    THashList* ownVariables() {
        const THashList* table = variables;
        if (table == sharedEmptyVariables()) return makeOwnVariables();
        // Every table but the shared one is the object's own (or, for a wrapper, the wrapped
        // object's own), made writable.
        return const_cast<THashList*>(table);
    }
    // The object's own table when it has one, else null (nothing to remove or clear): for changes
    // that only take variables away, which make no table.
    THashList* ownVariablesIfMade() {
        return hasOwnVariables() ? const_cast<THashList*>(variables.get()) : nullptr;
    }
    // Whether the object has a variable table of its own (made), not the shared empty one or none:
    // two objects that share the empty table are told apart by their address alone.
    bool hasOwnVariables() const { return variables && variables != sharedEmptyVariables(); }
    // The empty table that objects without variables of their own read; never changed, never freed.
    static const THashList* sharedEmptyVariables() {
        static const THashList* const table = new THashList;
        return table;
    }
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
    // writeString(readString() + tail), with the effects of that write. A plain object holding a
    // plain text grows its text buffer in place when no other holder shares the buffer (a shared
    // buffer is copied first, so the other holders keep their text).
    void appendString(const TString& tail);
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
    // The elements a deep copy of this object makes: its own and those of every array below it,
    // a number buffer's numbers each (as their element objects would count). The count stops
    // once it passes atMost, so that a budget check over a huge tree stays short.
    int64_t elementsOfCopy(int64_t atMost) const;
    // Used when a native object takes the place of a plain one of the same name: the plain
    // dynamic variables are replaced by deep copies of source's plain ones; native variables
    // stay, and class properties, value and elements are not touched. Nothing without a table.
    void copyVarsFrom(TKelnoVar* source);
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
    // Deletes every element and the element list itself; the value then reads as its text.
    void dropArray();
    // Appends an element named name holding one element "text" with the text: the shape the XML
    // reader gives an element with text content.
    void addTextEntry(const TString& entryName, const TString& entryText);
    // The text of the first element named name (ignoring case) in that shape; "" when missing.
    TString getTextEntry(const TString& entryName);
    // Inserts an existing element before index (out of range appends); nothing for null.
    void insertArrayCell(int index, TKelnoVar* element);
    // The elements as objects: every direct user of the element list goes through here. An
    // all-number array keeps its numbers in one buffer until this first request, which makes the
    // element objects the number inserts would have made (the value and its text stay the same,
    // so a const holder may ask too). Null when the object has no element list.
    TList* elementList() const;
    // elementList, made empty first when the object has none.
    TList* ensureElementList();
    // The element objects made so far, making none: for walks that look for objects or
    // references, which a number buffer never holds. Null while the numbers are in a buffer.
    const TList* elementObjects() const { return elementStore.list(); }
    // Whether the object has an element list (possibly empty), in either form.
    bool hasElementList() const { return !elementStore.empty(); }
    // Non-zero exactly when hasElementList: for a test that joins other pointers in one branch.
    uintptr_t elementStoreWord() const { return elementStore.word(); }
    // Whether the object is of this class itself rather than of a class derived from it (whose
    // virtual operations may do more): the fast paths of the script machine read and write such
    // an object's number in place. Found by the object's type at the first ask and kept: an
    // object's class is fixed once its constructors have run, and TKelnoVar's own constructor,
    // the one moment the type would still read as this class for a derived object, asks nothing.
    bool isPlainClass() const {
        if (plainClassKnown == plainClassYes) return true;
        return plainClassKnown == plainClassUnknown && findPlainClass();
    }
    // The number of elements in either form.
    int elementCount() const;
    // Whether the elements are numbers in one buffer (no element objects).
    bool holdsNumberCells() const { return elementStore.cells() != nullptr; }
    // The number buffer while the elements are in one, else null: for a caller that reads and
    // writes the numbers of one array many times in a row while nothing else can change its
    // elements (any insert, removal or request for the element objects may replace the buffer).
    TNumberCells* numberBuffer() const { return elementStore.cells(); }
    // Inserts a number before index (out of range appends). A plain or temporary object of this
    // class without element objects keeps it in the number buffer; other objects go through
    // insertArrayCellFloat. False when the object takes no elements (read-only).
    bool insertNumber(int index, double value);
    // Appends count copies of value, as count insertNumber(-1, value) would. With count 0, an
    // object that has no element list gets an empty one (in the number form).
    bool appendNumbers(int count, double value);
    // The element at index read as a number, as getArrayCellFloat reads it, or false when the
    // elements are not in a number buffer or index lies outside it.
    bool numberCellAt(int index, double& value) const {
        // One unsigned test covers both ends (a negative index reads as a huge one).
        const TNumberCells* cells = elementStore.cells();
        if (!cells || static_cast<uint32_t>(index) >= static_cast<uint32_t>(cells->count)) return false;
        value = cells->values()[index];
        return true;
    }
    // setArrayCellFloat for an element in the number buffer of an object of the engine's own
    // kind, without the call: the number stored and the texts above invalidated. False (nothing
    // stored) when the elements are not in a number buffer, index lies outside it or the object is
    // native (its class may keep its elements elsewhere) or of a derived class (its store may do
    // more): then setArrayCellFloat decides.
    bool setNumberCellAt(int index, double value) {
        TNumberCells* cells = elementStore.cells();
        if (!cells || objectKind == objectNative || !isPlainClass() ||
            static_cast<uint32_t>(index) >= static_cast<uint32_t>(cells->count))
            return false;
        cells->values()[index] = value;
        for (TKelnoVar* var = this; var; var = var->parent) var->textValid = 0;
        return true;
    }
    // The text of a number as a number element reads it.
    static TString numberText(double value);
    // The elements become the list's texts, reusing existing element objects.
    void setArrayFromStringList(const TStringList& tokens);
    // First index whose number differs from value by less than 0.0001; -1 when none.
    int indexOfFloat(double value);
    // First index whose text equals text exactly; -1 when none.
    int indexOfString(const TString& text);
    // First index whose cell object is that very object; -1 when none.
    int indexOfObject(TKelnoVar* object);
    // First cell object whose name equals name ignoring case; null when none.
    TKelnoVar* findElementByName(const TString& name);
    // True when object is one of the variables or elements, or lies anywhere below them.
    bool containsObject(TKelnoVar* object);
    // Sorts the elements by their texts, ignoring case. Equal keys keep their order.
    void sortElementsByText(bool ascending);
    // Sorts the elements by a member of each element's object: as text (ignoring case) when
    // typeWord is exactly "string", as numbers otherwise. Equal keys keep their order.
    void sortElementsByMember(const TString& member, const TString& typeWord, bool ascending);
    // A temporary array of rows start..start+count-1 (negative count: to the end), each row a
    // new array of copies of its cells start2..start2+count2-1. A cell that stands for no
    // object gives an empty row.
    TKelnoVar* subarray2(int start, int count, int start2, int count2);
    // Appends a new element with empty text, named name; null on a read-only native object.
    TKelnoVar* addArrayMember(const TString& name);
    // Appends a new element holding text, named name; null on a read-only native object.
    TKelnoVar* addNamedString(const TString& name, const TString& text);
    // Appends a copy of every cell of array, in order.
    void addArray(TKelnoVar* array);
    // Inserts a copy of every cell of array before index, keeping their order.
    void insertArray(int index, TKelnoVar* array);
    // Appends one element per entry of folder matching pattern, named and holding prefix +
    // entry name, with the variables "filesize" and "isfolder" ("true"/"false"). When
    // recursive, a folder's entries follow right after it.
    void addFolderEntries(const TString& folder, const TString& pattern, const TString& prefix,
                          bool recursive);

    // --- variables and joined objects -----------------------------------------------------
    // The dynamic variable of that exact name; null when none or without a table.
    TKelnoVar* findVar(const TString& name) const;
    void addJoinedObject(TKelnoVar* object);
    void removeJoinedObject(TKelnoVar* object);
    // A class property's text (read for its owner), else the dynamic variable's, else "".
    TString getMemberString(const TString& name);
    // A class property's number, else the dynamic variable's, else 0.
    double getMemberFloat(const TString& name);
    // Writes a class property, else the dynamic variable (made when missing).
    void setMemberFloat(const TString& name, double value);
    // Writes a class property, else setVarPath(name + "=" + value).
    void setMemberString(const TString& name, const TString& value);
    // A line name=value through setMemberString; a line without "=" through setVarPath.
    void setMemberFromLine(const TString& line);
    // Assigns dynamic variables from a path: "a.b.c=v" descends through a and b (made as
    // needed) and writes v into c; a path without "=" writes 1. Native and temporary variables
    // on the path take nothing.
    void setVarPath(const TString& text);
    // Appends prefix + name=value for every dynamic variable with a text, and for their own
    // variables below (prefix + name + "."); native variables and references to natives are
    // left out.
    void saveVarsToList(TStringList* list, const TString& prefix);
    // New list (the caller deletes it) of the listed class properties, leaving out base-class
    // properties at their defaults, then the lines of saveVarsToList.
    TStringList* listVarLines();
    // New list (the caller deletes it) of names sorted ignoring case: listed class properties
    // (only editable ones with editOnly) and native variables with staticVars, the other
    // variables with dynamicVars.
    TStringList* listVarNames(bool staticVars, bool dynamicVars, bool editOnly);
    // Deletes the plain variables holding nothing: no number other than 0, no text, no
    // element list and no surviving variables of their own.
    void clearEmptyVars();
    // The lines of listVarLines as a temporary array, sorted when asked.
    TKelnoVar* saveVarsToArray(bool sorted);
    // Replaces the script variables by the lines held in the elements of array.
    void loadVarsFromArray(TKelnoVar* array);

    // --- collector ----------------------------------------------------------------------------
    // Raises the mark count of the link of every reference held by the value, the elements and
    // the dynamic variables. A native element or variable is not entered (a registered one
    // counts its own; what an unregistered one holds counts as held from outside) but is kept
    // (markAsNonGarbage): it lives and dies with the object that holds it.
    void markReferences();
    // markAsNonGarbage on what the value, every element and every dynamic variable stand for.
    // Both walks use an explicit stack, so nesting depth costs no native stack.
    void markTreeAsNonGarbage();
    // Run by the universe when it registers a named object: the object takes over the link and
    // the kept catcher table that a destroyed object of its name left behind.
    void reattachByName();
    // Engine code that keeps a native object by pointer pins it: a pinned object is a root of
    // the collector and is never deleted by the tick or by a script's destroy.
    void pin() { ++ensureExtras()->pinCount; }
    void unpin() {
        if (extras && extras->pinCount > 0) --extras->pinCount;
    }
    // Holders that keep the object alive by pointer.
    int32_t pinCount() const { return extras ? extras->pinCount : 0; }

    // --- script state -----------------------------------------------------------------------
    // Makes the script state (through the installed factory) when there is none.
    TScriptState* createScriptState();
    // Hands code bytes to the script state (made when missing), which loads and starts them.
    void loadCompiledScript(const TString& code);
    // Gives the script state (made when missing) a ready compiled script.
    void setCompiledScript(TScript* script);
    void clearScript();
    // True when the compiled script has at least one instruction.
    bool hasScriptCode();
    // The remaining timeout in seconds; 0 without script state.
    double getTimeout();
    // Without script state, seconds of 0 or less (or NaN) do nothing.
    void setTimeout(double seconds);
    uint8_t getTimeoutFlag();
    // Without script state, only a non-zero flag makes one.
    void setTimeoutFlag(uint8_t flag);
    // True when the compiled script has not run past its end.
    bool isScriptInitialized();
    // The compiled script's "joinedclasses" variable with its text up to date; null without one.
    TKelnoVar* getJoinedClassesVar();
    // TScriptState::defaultLoopLimit without script state.
    int getMaxLoopLimit();
    // Only with a script state: clamped to 100..1000000.
    void setMaxLoopLimit(int limit);
    // The script error texts as a temporary array; null without state or errors.
    TKelnoVar* getScriptErrorsArray();
    bool getLogMissingFunctions();
    void setLogMissingFunctions(bool value);
    void cancelEvents(const TString& eventName);
    void ignoreEvent(const TString& objectName, const TString& eventName);
    void ignoreEvents(const TString& objectName);
    bool isInClass(const TString& className);
    // Joins a class script through the script state (made when missing), without the rights
    // check that the script method applies.
    void joinClass(const TString& className);
    // Records a class to leave in the script state (made when missing).
    void leaveClass(const TString& className);

    // --- events and the active list ---------------------------------------------------------
    // Raises a named event on the object this value stands for. Nothing happens, and nothing
    // is allocated, unless some object catches that object's events. The format letters pack
    // the arguments (b c s d f i u o p); an empty format sends no parameters.
    void triggerEvent(const char* eventName, const char* format, ...);
    void triggerEvent(const TString& eventName, const char* format, ...);
    // The same with a ready parameter array, which stays the caller's.
    void triggerEventParams(const TString& eventName, TKelnoVar* params);
    // texts[0] is the event name, the others the text parameters; nothing for a count below 1.
    void triggerEventTexts(int count, const TString* texts);
    // True when the object this value stands for may have catchers of eventName. The catcher
    // table offers no lookup by name yet, so any catcher table counts.
    bool hasEventCatchers(const TString& eventName);
    // A new plain parameter array (the caller deletes it) packed from args by the format.
    static TKelnoVar* buildEventParams(const char* format, va_list args);
    // False without script state.
    bool hasEventHandler(script_event event);
    // Null for a destroyed object or a negative delay; the script state is made when missing.
    TScheduledEvent* scheduleEvent(double delay, const TString& eventName, TKelnoVar* params);
    // Puts the object into the current universe's active list: weapons in front, except while
    // the universe walks the list; nothing for a destroyed object.
    void addToActiveList();
    void removeFromActiveList();

    // --- functions --------------------------------------------------------------------------
    // A function object stored in a variable of that name when its script has at least the
    // object's protectionLevel, else the compiled script's function; null when none.
    TScriptFunction* findFunction(const TString& name);
    // Runs a function of the compiled script at once; the caller deletes the result. Null
    // without state, script or function.
    TKelnoVar* callFunction(const TString& name, TKelnoVar* params);
    // callFunction with the arguments packed by the format; the result as text or number.
    TString callFunctionText(const TString& name, const char* format, ...);
    double callFunctionNumber(const TString& name, const char* format, ...);
    // callFunction with the comma-separated parts of text as parameters.
    TKelnoVar* callFunctionWithText(const TString& name, const TString& text);
    // True for a native method or a visible script function (a protected one only to the
    // object itself).
    bool hasFunction(const TString& name);
    // A temporary array with one element per native method, then per script function, each
    // with the variables "parameters" and "scope".
    TKelnoVar* listFunctions();

    // --- fields (name is the base's) ------------------------------------------------------
    // Ordered by use, the small fields packed so that an object takes as little memory as its
    // pointers allow. A member access reads of its holder the kinds, the reference, the variable
    // table and the class table, and of the member the name, the kinds, the reference and the
    // number: they come first, the holder's within 40 bytes and the member's within 32, so that
    // on a 112-byte block (which starts at any 16-byte step of a cache line) each takes one cache
    // line half the time or more; a number write also reads the parent, the element store and
    // the text, which follow. Fields that few objects set live in extras.
    uint8_t valueKind = valueNone;
    uint8_t objectKind = objectPlain;
    // isPlainClass's answer once found (plainClassUnknown before).
    static constexpr uint8_t plainClassUnknown = 0;
    static constexpr uint8_t plainClassYes = 1;
    static constexpr uint8_t plainClassNo = 2;
    mutable uint8_t plainClassKnown = plainClassUnknown;
    // 1 when the cached text equals the value; 0 when an element changed.
    uint8_t textValid = 0;
    // Where the token scan that decides whether a text is an array stands at the end of the
    // text, so that appendString scans only the appended piece (see TextScan in TKelnoVar.cpp);
    // 0 when unknown. Only appendString sets it; clearReference, which every other value write
    // calls, forgets it. Seven bits hold every scan state; the eighth is trustedByCallSite.
    uint8_t textScan : 7 = 0;
    // 1 while a call site of the script machine trusts this variable's reference (a function
    // published under its name is the function the site calls without asking the variable
    // again). The next clearReference, which every value write passes, clears it and takes a
    // stamp into lastTrustedWrite, so that no site goes on trusting what the variable held.
    uint8_t trustedByCallSite : 1 = 0;
    // 1 when events may also call a function object stored in a variable named like the event.
    Stamped<uint8_t> eventVariables;
    // Rights level a script needs to override this object's functions. Written through
    // setProtectedObject only: it takes a stamp when the level changes, and a call site that
    // found its record holding skips the rights check on that stamp.
    uint8_t protectionLevel = 0;
    // The flags below share one byte: with them in bits the tick stamp fits beside the serial.
    uint8_t paused : 1 = 0;
    // Set by destroy: no events, never put into the active list.
    uint8_t destroyed : 1 = 0;
    uint8_t inActiveList : 1 = 0;
    // 1 for short-lived request objects (web requests, sockets), set when they are made: the
    // catchers of such an object are forgotten when it dies instead of waiting for a later
    // object of its name.
    uint8_t transient : 1 = 0;
    // 3 while the value is an array, 0 after a number, a plain text or clear.
    uint8_t arrayMarker : 2 = 0;
    // 1 while extras holds a list of joined objects: every member lookup asks whether there are
    // joins, and this bit answers without reading the extras record (which most objects that
    // have one keep for their link alone).
    uint8_t joinsListed : 1 = 0;
    // The link of the object this value refers to; null otherwise.
    TKelnoVarLink* reference = nullptr;
    // The number; for a text value, the text's numeric reading.
    double number = 0;
    // The dynamic variables by name; owned with their contents. Replacing the table takes a stamp
    // (base/THashList.h: Stamped), as do the class table, the joined objects and eventVariables:
    // the name caches of the script machine rely on it.
    // Read-only here: an object that has never held a variable reads the one shared empty table
    // (most objects are members that never get variables of their own, and a table apiece was a
    // third of their memory); every change goes through ownVariables, which makes the object's
    // own table at the first. Null when the object has no table at all (see ownVariables).
    Stamped<const THashList*> variables;
    Stamped<TProperties*> classTable;
    // The array holding this object as an element.
    TKelnoVar* parent = nullptr;

protected:
    // The elements: TKelnoVar* objects in order in a TList, or an all-number array's numbers in a
    // TNumberCells block, never both (see elementList), in one word; owned; empty until the first
    // element.
    mutable TElementStore elementStore;

public:
    // The text; for a number, the cache of its text form; for an array, the element list's.
    TString text;
    // The rarely set fields (joined objects, sort key, pins, own link); owned; null until the first
    // of them is set.
    TKelnoVarExtras* extras = nullptr;
    // Made on demand (createScriptState) and deleted with the object, both taking a stamp, as do
    // the changes of its compiled script (TScriptState::compiledScript).
    TScriptState* scriptState = nullptr;
    // The object's identity for script comparisons: a creation serial counted from 1, so that
    // results repeat from run to run; never 0, which stands for null.
    uint32_t creationSerial = nextCreationSerial();

private:
    // See tickStamp: every object stepped by the universe reads and writes it each tick.
    int32_t lastStepTick = -1;

public:
    // Shared by every reference to this object; made by the first reference. Plain objects are
    // copied on assignment, so few of them are ever referred to: the link lives in extras.
    TKelnoVarLink* ownLink() const { return extras ? extras->ownLink : nullptr; }
    void setOwnLink(TKelnoVarLink* link) {
        if (extras || link) ensureExtras()->ownLink = link;
    }
    // The own link, made when missing (for a new reference or handle to the object).
    TKelnoVarLink* ensureOwnLink();

    // The extras made when missing.
    TKelnoVarExtras* ensureExtras() {
        if (!extras) extras = new TKelnoVarExtras;
        return extras;
    }
    // TKelnoVar* searched after the class table; null when empty.
    TList* joinedObjects() const { return joinsListed ? extras->joinedObjects.get() : nullptr; }
    // The universe tick in which the object last ran its step; -1 before the first.
    int32_t tickStamp() const { return lastStepTick; }
    void setTickStamp(int32_t stamp) { lastStepTick = stamp; }
    // The sort key made on an element the first time it is sorted; null before.
    TKelnoVarSortKey* sortKey() const { return extras ? extras->sortKey : nullptr; }
    TKelnoVarSortKey* ensureSortKey() {
        TKelnoVarExtras* rare = ensureExtras();
        if (!rare->sortKey) rare->sortKey = new TKelnoVarSortKey;
        return rare->sortKey;
    }

    static uint32_t nextCreationSerial() {
        if (++lastCreationSerial == 0) ++lastCreationSerial;
        return lastCreationSerial;
    }
    static inline uint32_t lastCreationSerial = 0;
    // THashList::nextStamp() at the last value write of a variable that a call site trusted
    // (trustedByCallSite); 0 before the first. A site stores it with the entry and holds only
    // while it stays. Taken from the tables' counter so that everything remembered against that
    // counter (THashList::lastStamp) sees the write too.
    static inline uint64_t lastTrustedWrite = 0;

private:
    // ownVariables' first call: the object's own table made in place of the shared one.
    THashList* makeOwnVariables();
    // isPlainClass's first ask: the type compared and the answer kept.
    bool findPlainClass() const;
    // Rebuilds the cached text from the elements (not on native objects).
    void rebuildText();
    // Deletes every element; the (empty) list stays.
    void deleteElementObjects();
    // Deletes every element and the list itself.
    void deleteElements();
    // Makes the element objects of the number buffer and drops the buffer.
    void makeElementObjects() const;
    // Room for one more number in the buffer (made when missing); false past the largest count.
    bool reserveNumberCell();
    // textValid 0 on the arrays above this object.
    void invalidateParents();
    // True when the current value is exactly the number / the text.
    bool holdsNumber(double value) const;
    bool holdsText(const TString& value) const;
    // Deletes an object this one owned (already detached). Nested script data can be deeper
    // than the native stack, so past a fixed depth the deletion is queued and finished by the
    // outermost one instead of recursing.
    static void deleteOwnedObject(TKelnoVar* object);
    // Deletes every object of a variable table and empties it; the table stays.
    static void deleteVariablesOf(THashList* table);
};

// A plain object fits malloc's 112-byte block (104 usable bytes) on 64-bit targets; one more field
// moves every script variable, member and element to the 128-byte class, and an array of objects
// slows down with the memory they take. Rarely set fields go into TKelnoVarExtras, one-byte flags
// into bits.
static_assert(sizeof(void*) != 8 || sizeof(TKelnoVar) <= 104, "a plain object fits a 112-byte heap block");

// Set while a deep copy copies class properties: a property refusing a value then stays quiet.
extern bool copyInProgress;

// The element at `index` of a script array's list, or null for no list.
inline TKelnoVar* elementAt(const TList* list, int index) {
    return list ? static_cast<TKelnoVar*>(list->get(index)) : nullptr;
}
