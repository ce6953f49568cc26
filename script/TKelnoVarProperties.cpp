/*
 * Connects script names to the members of TKelnoVar. Small adapter functions unpack the arguments,
 * cope with a null object and forward to the object, a file routine or the machine services, while
 * entries() pairs the adapters with script names and type letters. The constructor walks those
 * rows once and registers them in the TProperties base, where name lookups find them. Adapters
 * that copy elements out of an array argument ask the run's budget before they touch the object,
 * and the join and trigger methods also depend on which object's script is running.
 */
#include "script/TKelnoVarProperties.h"

#include "base/TStringList.h"
#include "script/TEventObject.h"
#include "script/TKelnoVar.h"
#include "script/TScriptMachine.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/VarImportExport.h"
#include "script/hooks.h"

namespace {

using Args = std::span<const TNativeValue>;

// The machine fills every slot of the signature; a shorter call (engine code, tests) reads the
// missing ones as nothing.
const TNativeValue& arg(Args args, size_t index) {
    // Allocated once and not deleted, so the returned reference stays valid even while other
    // statics are torn down. Missing slots all share this one const value.
    static const TNativeValue* const none = new TNativeValue;
    return index < args.size() ? args[index] : *none;
}

// The object the method was called on sits in slot 0, so the letters of a signature start at slot
// 1: for "ss" the two texts are arg 1 and arg 2. Callers test the result for null before using it.
TKelnoVar* self(Args args) {
    return arg(args, 0).asObject();
}

// The result of the methods registered with the letter 'v'.
TNativeValue none() {
    return {};
}

// A temporary array of the names that listVarNames gives.
TKelnoVar* varNamesArray(TKelnoVar* obj, bool staticVars, bool dynamicVars, bool editOnly) {
    // This function owns the list it is handed and frees it once the array has been built from it.
    TStringList* names = obj->listVarNames(staticVars, dynamicVars, editOnly);
    TKelnoVar* array = machineServices().newArrayVarFromStringList(names, true);
    delete names;
    return array;
}

// --- properties ----------------------------------------------------------------------------------

TString getName(TKelnoVar* obj) {
    return obj ? obj->name : TString();
}

void setName(TKelnoVar* obj, const TString& value) {
    // Reading takes the name field directly, but writing goes through setScriptName, so a rename
    // is not a plain assignment to the field.
    if (obj) obj->setScriptName(value);
}

bool getInitialized(TKelnoVar* obj) {
    return obj && obj->isScriptInitialized();
}

bool getPaused(TKelnoVar* obj) {
    return obj && obj->isPaused();
}

void setPausedValue(TKelnoVar* obj, bool value) {
    if (obj) obj->setPaused(value);
}

TKelnoVar* getJoinedClasses(TKelnoVar* obj) {
    return obj ? obj->getJoinedClassesVar() : nullptr;
}

int getLoopLimit(TKelnoVar* obj) {
    // Without an object the answer is the default limit and not 0, unlike the other number getter
    // here, which falls back to 0.
    return obj ? obj->getMaxLoopLimit() : TScriptState::defaultLoopLimit;
}

void setLoopLimit(TKelnoVar* obj, int value) {
    if (obj) obj->setMaxLoopLimit(value);
}

TKelnoVar* getScriptErrors(TKelnoVar* obj) {
    return obj ? obj->getScriptErrorsArray() : nullptr;
}

bool getLogMissing(TKelnoVar* obj) {
    return obj && obj->getLogMissingFunctions();
}

void setLogMissing(TKelnoVar* obj, bool value) {
    if (obj) obj->setLogMissingFunctions(value);
}

double getTimeoutValue(TKelnoVar* obj) {
    return obj ? obj->getTimeout() : 0;
}

void setTimeoutValue(TKelnoVar* obj, double seconds) {
    if (obj) obj->setTimeout(seconds);
}

TString getObjectTypeValue(TKelnoVar* obj) {
    // Serves the "objecttype" row twice: directly as the getter of the property form, and through
    // objectTypeMethod for the call form. Both therefore give the same text.
    return obj ? obj->getObjectType() : TString();
}

// --- methods: arrays and variables ---------------------------------------------------------------

TNativeValue addArrayMemberMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? obj->addArrayMember(arg(args, 1).asText()) : nullptr);
}

TNativeValue addNamedStringMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? obj->addNamedString(arg(args, 1).asText(), arg(args, 2).asText())
                                      : nullptr);
}

// The natives that copy an array's elements into an object take them from the run's element
// budget first; past it they copy nothing, and the run ends.
TNativeValue addArrayMethod(Args args) {
    TKelnoVar* array = arg(args, 1).asObject();
    // The null test comes first, so a call without a target takes nothing from the budget. The
    // copy runs only when spendCopyElements agrees; swapping the two would let the copy happen
    // before it is paid for.
    if (TKelnoVar* obj = self(args); obj && machineServices().spendCopyElements(array)) obj->addArray(array);
    return none();
}

TNativeValue clearVarsMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->clearScriptVars();
    return none();
}

TNativeValue clearEmptyVarsMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->clearEmptyVars();
    return none();
}

TNativeValue copyFromMethod(Args args) {
    TKelnoVar* source = arg(args, 1).asObject();
    // Same order as in addArrayMethod: target, then budget, then copy. A refused copy leaves the
    // target as it was.
    if (TKelnoVar* obj = self(args); obj && machineServices().spendCopyElements(source))
        obj->copyFrom(source);
    return none();
}

TNativeValue getArrayMemberMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? obj->findElementByName(arg(args, 1).asText()) : nullptr);
}

TNativeValue getVarNamesMethod(Args args) {
    TKelnoVar* obj = self(args);
    // The three flags are static, dynamic and edit-only. This one asks for static and dynamic
    // names together; the next three narrow the choice by changing the flags only.
    return TNativeValue::ofObject(obj ? varNamesArray(obj, true, true, false) : nullptr);
}

TNativeValue getDynamicVarNamesMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? varNamesArray(obj, false, true, false) : nullptr);
}

TNativeValue getStaticVarNamesMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? varNamesArray(obj, true, false, false) : nullptr);
}

TNativeValue getEditVarNamesMethod(Args args) {
    TKelnoVar* obj = self(args);
    // Edit names are drawn from the static variables alone: the dynamic flag is off and the
    // edit-only flag is on.
    return TNativeValue::ofObject(obj ? varNamesArray(obj, true, false, true) : nullptr);
}

TNativeValue getFunctionsMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? obj->listFunctions() : nullptr);
}

TNativeValue hasFunctionMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofBool(obj && obj->hasFunction(arg(args, 1).asText()));
}

TNativeValue insertArrayMethod(Args args) {
    // The signature is "io", so the array is in slot 2 and the position in slot 1. The budget must
    // be asked about slot 2, not slot 1 as in the other copying methods.
    TKelnoVar* array = arg(args, 2).asObject();
    if (TKelnoVar* obj = self(args); obj && machineServices().spendCopyElements(array))
        obj->insertArray(arg(args, 1).asInt(), array);
    return none();
}

TNativeValue loadVarsFromArrayMethod(Args args) {
    TKelnoVar* array = arg(args, 1).asObject();
    if (TKelnoVar* obj = self(args); obj && machineServices().spendCopyElements(array))
        obj->loadVarsFromArray(array);
    return none();
}

TNativeValue objectTypeMethod(Args args) {
    return TNativeValue::ofText(getObjectTypeValue(self(args)));
}

TNativeValue saveVarsToArrayMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofObject(obj ? obj->saveVarsToArray(arg(args, 1).asBool()) : nullptr);
}

TNativeValue sortAscendingMethod(Args args) {
    // Ascending and descending share one sort on the elements' text and differ only in this flag.
    if (TKelnoVar* obj = self(args)) obj->sortElementsByText(true);
    return none();
}

TNativeValue sortDescendingMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->sortElementsByText(false);
    return none();
}

TNativeValue sortByValueMethod(Args args) {
    if (TKelnoVar* obj = self(args))
        obj->sortElementsByMember(arg(args, 1).asText(), arg(args, 2).asText(), arg(args, 3).asBool());
    return none();
}

TNativeValue subarray2Method(Args args) {
    TKelnoVar* obj = self(args);
    // Gives a null object value instead of none(), in keeping with the result letter 'o' of this
    // row.
    if (!obj) return TNativeValue::ofObject(nullptr);
    return TNativeValue::ofObject(obj->subarray2(arg(args, 1).asInt(), arg(args, 2).asInt(),
                                                 arg(args, 3).asInt(), arg(args, 4).asInt()));
}

// --- methods: files ------------------------------------------------------------------------------

TNativeValue loadLinesMethod(Args args) {
    if (TKelnoVar* obj = self(args)) loadLinesFromFile(obj, arg(args, 1).asText());
    return none();
}

TNativeValue loadStringMethod(Args args) {
    if (TKelnoVar* obj = self(args)) loadStringFromFile(obj, arg(args, 1).asText());
    return none();
}

TNativeValue loadVarsMethod(Args args) {
    if (TKelnoVar* obj = self(args)) loadVarsFromFile(obj, arg(args, 1).asText());
    return none();
}

// Only the lowest eight bits of the second argument decide. For example 1 and 257 both leave 1 and
// recurse, 512 leaves 0 and does not, and -1 leaves 255 and does.
TNativeValue loadFolderMethod(Args args) {
    // The flag is the low byte of the integer: 256 means "not recursive".
    if (TKelnoVar* obj = self(args))
        loadFolder(obj, arg(args, 1).asText(), (arg(args, 2).asInt() & 0xFF) != 0);
    return none();
}

TNativeValue loadIniMethod(Args args) {
    // The last argument is fixed here because the signature "s" carries only the file name; a
    // script cannot choose it. The same holds for loadXmlMethod.
    if (TKelnoVar* obj = self(args)) loadIni(obj, arg(args, 1).asText(), true);
    return none();
}

TNativeValue loadXmlMethod(Args args) {
    if (TKelnoVar* obj = self(args)) loadXmlFromFile(obj, arg(args, 1).asText(), true);
    return none();
}

TNativeValue loadXmlFromStringMethod(Args args) {
    if (TKelnoVar* obj = self(args)) loadXmlFromString(obj, arg(args, 1).asText());
    return none();
}

TNativeValue saveLinesMethod(Args args) {
    if (TKelnoVar* obj = self(args)) saveLinesToFile(obj, arg(args, 1).asText(), arg(args, 2).asInt());
    return none();
}

TNativeValue saveStringMethod(Args args) {
    if (TKelnoVar* obj = self(args)) saveStringToFile(obj, arg(args, 1).asText(), arg(args, 2).asInt());
    return none();
}

TNativeValue saveVarsMethod(Args args) {
    if (TKelnoVar* obj = self(args)) saveVarsToFile(obj, arg(args, 1).asText(), arg(args, 2).asInt());
    return none();
}

TNativeValue saveXmlMethod(Args args) {
    if (TKelnoVar* obj = self(args))
        saveXmlToFile(obj, arg(args, 1).asText(), arg(args, 2).asInt(), true, true);
    return none();
}

TNativeValue saveXmlToStringMethod(Args args) {
    TKelnoVar* obj = self(args);
    // The result letter is 's', so a missing object yields an empty text value and not none().
    if (!obj) return TNativeValue::ofText(TString());
    // A tree of one large text many times over is refused as its document grows, before the
    // whole text exists.
    const int64_t ceiling = machineServices().textBytesLeft();
    TString text;
    // The limit is read before the document is built and handed to the writer, which can then give
    // up early. On refusal the contents of text are not used.
    if (!saveXmlToStringWithin(obj, ceiling, text)) {
        // Charges one byte more than was left, so the charge cannot fit: with 1000 bytes left it
        // asks for 1001. This makes the refusal count as an overrun of the text budget and not as
        // a document that happened to be empty.
        machineServices().spendTextBytes(ceiling + 1);
        return TNativeValue::ofText(TString());
    }
    return TNativeValue::ofText(text);
}

// --- methods: script state, classes and events ---------------------------------------------------

// The object whose script is executing; null when no script runs.
TKelnoVar* runningObject() {
    // The universe and its machine may each be null, so both are tested before the current object
    // is read. joinMethod and triggerMethod compare their target with this result.
    TScriptMachine* machine = currentUniverse ? currentUniverse->machine : nullptr;
    return machine ? machine->currentObject : nullptr;
}

TNativeValue cancelEventsMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->cancelEvents(arg(args, 1).asText());
    return none();
}

TNativeValue catchEventMethod(Args args) {
    TKelnoVar* obj = self(args);
    // Catches are recorded on the script state and not on the object itself, so the state is
    // requested first. If none comes back, the call does nothing.
    TScriptState* state = obj ? obj->createScriptState() : nullptr;
    if (state) state->catchEvent(arg(args, 1).asText(), arg(args, 2).asText(), arg(args, 3).asText());
    return none();
}

TNativeValue ignoreEventMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->ignoreEvent(arg(args, 1).asText(), arg(args, 2).asText());
    return none();
}

TNativeValue ignoreEventsMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->ignoreEvents(arg(args, 1).asText());
    return none();
}

TNativeValue isInClassMethod(Args args) {
    TKelnoVar* obj = self(args);
    return TNativeValue::ofBool(obj && obj->isInClass(arg(args, 1).asText()));
}

// Only a running script may join classes onto an object, and only onto one that it has the
// rights for: an object of a higher protection level keeps its classes.
TNativeValue joinMethod(Args args) {
    TKelnoVar* obj = self(args);
    TKelnoVar* running = runningObject();
    // The order matters: both pointers are tested before their levels are read. Equal levels pass,
    // so a script at level 2 may join classes onto an object at level 2 but not onto one at level
    // 3.
    if (!obj || !running || obj->protectionLevel > running->protectionLevel) return none();
    obj->joinClass(arg(args, 1).asText());
    return none();
}

TNativeValue leaveMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->leaveClass(arg(args, 1).asText());
    return none();
}

TNativeValue scheduleEventMethod(Args args) {
    if (TKelnoVar* obj = self(args))
        obj->scheduleEvent(arg(args, 1).asNumber(), arg(args, 2).asText(), arg(args, 3).asObject());
    return none();
}

TNativeValue setTimerMethod(Args args) {
    // Sets the same value as writing the "timeout" property, which also ends in setTimeout.
    if (TKelnoVar* obj = self(args)) obj->setTimeout(arg(args, 1).asNumber());
    return none();
}

TNativeValue timerShowMethod(Args args) {
    if (TKelnoVar* obj = self(args)) obj->setTimeoutFlag(1);
    return none();
}

// Either sign is enough: a value without an element list still counts as an array when its marker
// says so. The argument must not be null, which triggerMethod checks before calling.
bool isArrayValue(TKelnoVar* value) {
    return value->hasElementList() || value->arrayMarker == TKelnoVar::arrayMarkerArray;
}

// An object's own running script raising an event on itself reaches every catcher of that event,
// the object included; an event raised on an object from anywhere else reaches only that
// object's own script.
TNativeValue triggerMethod(Args args) {
    TKelnoVar* obj = self(args);
    if (!obj) return none();
    const TString& eventName = arg(args, 1).asText();
    TKelnoVar* params = arg(args, 2).asObject();
    TKelnoVar* wrapper = nullptr;
    // Handlers take their parameters as an array, so a single value is put into a new array of one
    // cell. Null, a value of kind none and a real array are passed on unchanged. If no array can
    // be made, params becomes null and the event goes out without parameters.
    if (params && params->valueKind != TKelnoVar::valueNone && !isArrayValue(params)) {
        wrapper = machineServices().newArrayVar(false);
        if (wrapper) wrapper->insertArrayCellObject(-1, params);
        params = wrapper;
    }
    // An object without a name, or with the placeholder name, takes the direct path below even
    // when its own script raises the event.
    if (!obj->name.isEmpty() && obj->name != "unknown_object" && runningObject() == obj) {
        // A destroyed object is not put back on the active list, and one already there is not
        // added twice.
        if (!obj->inActiveList && !obj->destroyed) obj->addToActiveList();
        // The object registers itself as a catcher before the dispatch, which is how it comes to
        // be among the receivers of its own event.
        if (TScriptState* state = obj->createScriptState())
            state->catchEvent(TString(), eventName, TString());
        TKelnoVar* target = obj->readObject();
        // The event object belongs to what readObject returns, which need not be obj itself. When
        // a link of this chain is missing, nothing is dispatched.
        if (target && target->scriptState && target->scriptState->eventObject)
            target->scriptState->eventObject->dispatchEvent(eventName, params);
    } else {
        obj->receiveEvent(TString(), eventName, params);
    }
    // Only the array made above is freed, and only after both paths have finished with it. An
    // array passed in by the script leaves wrapper null, so it is untouched.
    delete wrapper;
    return none();
}

}  // namespace

// --- TJoinedClassesProperty ------------------------------------------------------------------------

void TJoinedClassesProperty::writeString(TKelnoVar* obj, const TString& value) {
    if (!obj) return;
    // An object that already has a script state takes an empty text through to setJoinedClasses,
    // so its list can be emptied; only the creation of a state depends on the text being
    // non-empty.
    if (!obj->scriptState && !value.isEmpty()) obj->createScriptState();
    if (obj->scriptState) obj->scriptState->setJoinedClasses(value);
}

void TJoinedClassesProperty::writeObject(TKelnoVar* obj, TKelnoVar* value) {
    // Goes through writeString, so a text taken from an object follows the same rules as a text
    // written directly.
    if (value) writeString(obj, value->readString());
}

// --- the table -------------------------------------------------------------------------------------

std::span<const TKelnoVarEntry> TKelnoVarProperties::entries() {
    // Made on first use: other units' static initialisers may build the table before this
    // unit's own statics are ready.
    static const TKelnoVarEntry table[] = {
        // properties
        {"name", 's', nullptr, getName, setName, nullptr},
        {"initialized", 'b', nullptr, getInitialized, nullptr, nullptr},
        {"ispaused", 'b', nullptr, getPaused, setPausedValue, nullptr},
        {"joinedclasses", 'o', nullptr, getJoinedClasses, nullptr, nullptr},
        {"maxlooplimit", 'i', nullptr, getLoopLimit, setLoopLimit, nullptr},
        {"scripterrors", 'o', nullptr, getScriptErrors, nullptr, nullptr},
        {"scriptlogmissingfunctions", 'b', nullptr, getLogMissing, setLogMissing, nullptr},
        {"timeout", 'd', nullptr, getTimeoutValue, setTimeoutValue, nullptr},
        // methods
        {"addArrayMember", 'o', "s", nullptr, nullptr, addArrayMemberMethod},
        {"addnamedstring", 'o', "ss", nullptr, nullptr, addNamedStringMethod},
        {"addarray", 'v', "o", nullptr, nullptr, addArrayMethod},
        {"cancelevents", 'v', "s", nullptr, nullptr, cancelEventsMethod},
        {"catchevent", 'v', "sss", nullptr, nullptr, catchEventMethod},
        {"clearvars", 'v', "", nullptr, nullptr, clearVarsMethod},
        {"clearemptyvars", 'v', "", nullptr, nullptr, clearEmptyVarsMethod},
        {"copyfrom", 'v', "o", nullptr, nullptr, copyFromMethod},
        {"getArrayMember", 'o', "s", nullptr, nullptr, getArrayMemberMethod},
        {"getvarnames", 'o', "", nullptr, nullptr, getVarNamesMethod},
        {"getdynamicvarnames", 'o', "", nullptr, nullptr, getDynamicVarNamesMethod},
        {"getstaticvarnames", 'o', "", nullptr, nullptr, getStaticVarNamesMethod},
        {"geteditvarnames", 'o', "", nullptr, nullptr, getEditVarNamesMethod},
        {"getfunctions", 'o', "", nullptr, nullptr, getFunctionsMethod},
        {"hasfunction", 'b', "s", nullptr, nullptr, hasFunctionMethod},
        {"ignoreevent", 'v', "ss", nullptr, nullptr, ignoreEventMethod},
        {"ignoreevents", 'v', "s", nullptr, nullptr, ignoreEventsMethod},
        {"insertarray", 'v', "io", nullptr, nullptr, insertArrayMethod},
        {"isinclass", 'b', "s", nullptr, nullptr, isInClassMethod},
        {"join", 'v', "s", nullptr, nullptr, joinMethod},
        {"leave", 'v', "s", nullptr, nullptr, leaveMethod},
        {"loadlines", 'v', "s", nullptr, nullptr, loadLinesMethod},
        {"loadstring", 'v', "s", nullptr, nullptr, loadStringMethod},
        {"loadvars", 'v', "s", nullptr, nullptr, loadVarsMethod},
        {"loadvarsfromarray", 'v', "o", nullptr, nullptr, loadVarsFromArrayMethod},
        {"loadfolder", 'v', "si", nullptr, nullptr, loadFolderMethod},
        {"loadini", 'v', "s", nullptr, nullptr, loadIniMethod},
        {"loadxml", 'v', "s", nullptr, nullptr, loadXmlMethod},
        {"loadxmlfromstring", 'v', "s", nullptr, nullptr, loadXmlFromStringMethod},
        // Also readable as a property, unlisted, so that reading "objecttype" gives the class name.
        {"objecttype", 's', "", getObjectTypeValue, nullptr, objectTypeMethod},
        {"scheduleevent", 'v', "dsX", nullptr, nullptr, scheduleEventMethod},
        {"savelines", 'v', "si", nullptr, nullptr, saveLinesMethod},
        {"savestring", 'v', "si", nullptr, nullptr, saveStringMethod},
        {"savevars", 'v', "si", nullptr, nullptr, saveVarsMethod},
        {"savevarstoarray", 'o', "b", nullptr, nullptr, saveVarsToArrayMethod},
        {"savexml", 'v', "si", nullptr, nullptr, saveXmlMethod},
        {"savexmltostring", 's', "", nullptr, nullptr, saveXmlToStringMethod},
        {"settimer", 'v', "d", nullptr, nullptr, setTimerMethod},
        {"sortascending", 'v', "", nullptr, nullptr, sortAscendingMethod},
        {"sortdescending", 'v', "", nullptr, nullptr, sortDescendingMethod},
        {"sortbyvalue", 'v', "ssb", nullptr, nullptr, sortByValueMethod},
        {"subarray2", 'o', "iiii", nullptr, nullptr, subarray2Method},
        {"timershow", 'v', "", nullptr, nullptr, timerShowMethod},
        {"trigger", 'v', "sX", nullptr, nullptr, triggerMethod},
    };
    // The span points into the static array, so callers may keep it for as long as the process
    // runs.
    return table;
}

// The base constructor puts the table into the class registry before its rows are added.
TKelnoVarProperties::TKelnoVarProperties() : TProperties("TKelnoVar", "") {
    // Names are matched without regard to letter case, so two rows that differ only in case would
    // end up as one entry, the later row winning.
    for (const TKelnoVarEntry& row : entries()) {
        const TString rowName(row.name);
        // A null signature marks a property, while "" marks a method without arguments.
        // "clearvars" has "" and takes the method branch; "timeout" has null and does not.
        if (row.signature) {
            TScriptProperty* entry = addMethod(rowName, row.letter, TString(row.signature), row.function);
            // Only "objecttype" has both a signature and a getter. The accessors are added to the
            // method's entry, so one entry answers both a read and a call.
            if (row.getter) {
                entry->setAccessors(row.letter, row.getter, nullptr);
                entry->listed = 0;
                entry->editable = 0;
            }
        } else if (rowName == "joinedclasses") {
            // Written through its own entry class, so it has no setter function but is editable.
            auto* entry = new TJoinedClassesProperty(rowName);
            // Repeats the steps of replaceEntry, which cannot be called here because it would mark
            // the entry as not editable. The old entry is unlinked before it is deleted, and
            // deleted only when this table owns it.
            if (auto* old = findProperty(rowName)) {
                remove(old);
                if (old->owner == this) delete old;
            }
            add(entry);
            // Ownership decides which table deletes the entry and which entries count as its own
            // in a merge, so it must be set for an entry added by hand.
            entry->owner = this;
            entry->setAccessors(row.letter, row.getter, nullptr);
            entry->listed = 1;
            // Set by hand because there is no setter function to derive it from; writes arrive
            // through the overrides of TJoinedClassesProperty.
            entry->editable = 1;
        } else {
            // Here the setter decides whether the entry is editable: "initialized" and
            // "scripterrors" have none and are read-only.
            addProperty(rowName, row.letter, row.getter, row.setter);
        }
    }
}

// The first call builds and registers the table; later calls return the same pointer. That first
// call must come before tables naming "TKelnoVar" as their parent are resolved: resolveParent
// marks a table as merged even when its parent is not found and does not try again.
TKelnoVarProperties* TKelnoVarProperties::get() {
    // Never destroyed: objects may still point at it while other statics are torn down.
    static TKelnoVarProperties* const table = new TKelnoVarProperties();
    return table;
}
