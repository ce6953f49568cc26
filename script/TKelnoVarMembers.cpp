// TKelnoVar as a compound object: dynamic variables, members found through the class table and
// the joined objects, and the name=value text forms of variables.
#include <memory>
#include <utility>
#include <vector>

#include "base/TStringList.h"
#include "script/TKelnoVar.h"
#include "script/TKelnoVarClassEntries.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/hooks.h"

namespace {

inline TKelnoVar* itemAt(const TList* list, int index) {
    return list ? static_cast<TKelnoVar*>(list->get(index)) : nullptr;
}

// Joined objects are set by engine code and nest a level or two; a join cycle must still not
// recurse for ever, so the search stops this deep.
constexpr int maxJoinDepth = 32;
int joinDepth = 0;

class JoinStep {
public:
    JoinStep() { ++joinDepth; }
    ~JoinStep() { --joinDepth; }
    JoinStep(const JoinStep&) = delete;
    JoinStep& operator=(const JoinStep&) = delete;
    bool tooDeep() const { return joinDepth > maxJoinDepth; }
};

// The entry that `inTable` finds in the class table of `object`, else the first that `inJoined`
// finds through its joined objects in order (each searched with its own joined objects). `owner`
// becomes the object that has the entry, null when none has.
template <typename InTable, typename InJoined>
TScriptProperty* findEntry(TKelnoVar* object, TKelnoVar*& owner, InTable inTable, InJoined inJoined) {
    if (object->classTable) {
        if (TScriptProperty* entry = inTable(object->classTable.get())) {
            owner = object;
            return entry;
        }
    }
    if (TList* joinedList = object->joinedObjects()) {
        JoinStep step;
        if (!step.tooDeep()) {
            for (int i = 0; i < joinedList->count(); ++i) {
                TKelnoVar* joined = itemAt(joinedList, i);
                if (!joined) continue;
                if (TScriptProperty* entry = inJoined(joined)) return entry;
            }
        }
    }
    owner = nullptr;
    return nullptr;
}

// What a base-class property reads on an object nobody has touched; made once and kept.
TKelnoVar* defaultObject() {
    static TKelnoVar* const fresh = new TKelnoVar;
    return fresh;
}

// A value that keeps its variable alive in clearEmptyVars.
bool holdsKeptValue(const TKelnoVar* var) {
    if (var->valueKind == TKelnoVar::valueNumber) return var->number != 0;
    if (var->valueKind == TKelnoVar::valueText) return !var->text.isEmpty();
    return false;
}

}  // namespace

// --- variables ----------------------------------------------------------------------------

void TKelnoVar::clearVars() {
    deleteVariablesOf(ownVariablesIfMade());
}

void TKelnoVar::clearScriptVars() {
    // Entries mean a table of the object's own (the shared one has none).
    if (!variables || variables->count() == 0) return;
    auto* kept = new THashList;
    moveObjectVarsTo(kept);
    THashList* old = ownVariablesIfMade();
    variables = kept;
    deleteVariablesOf(old);
    delete old;
}

void TKelnoVar::moveObjectVarsTo(THashList* table) {
    THashList* own = ownVariablesIfMade();
    if (!table || !own || table == own) return;
    THashListIterator it(own);
    while (THashListObject* object = it.next()) {
        auto* var = static_cast<TKelnoVar*>(object);
        if (var->objectKind != objectNative) continue;
        own->remove(var);
        table->add(var);
    }
}

TKelnoVar* TKelnoVar::createVar(const TString& varName) {
    THashList* table = ownVariables();
    if (!table) return nullptr;
    auto* var = new TKelnoVar(varName);
    table->add(var);
    return var;
}

TKelnoVar* TKelnoVar::findVar(const TString& varName) const {
    return variables ? static_cast<TKelnoVar*>(variables->find(varName)) : nullptr;
}

// --- class table and joined objects ---------------------------------------------------------

TScriptProperty* TKelnoVar::findProperty(const TString& propertyName, TKelnoVar*& owner) {
    return findEntry(
        this, owner, [&](auto* table) { return table->findProperty(propertyName); },
        [&](TKelnoVar* joined) { return joined->findProperty(propertyName, owner); });
}

TScriptProperty* TKelnoVar::findPropertyHashed(uint32_t hash, const TString& propertyName,
                                               TKelnoVar*& owner) {
    return findEntry(
        this, owner, [&](auto* table) { return table->findPropertyHashed(hash, propertyName); },
        [&](TKelnoVar* joined) { return joined->findPropertyHashed(hash, propertyName, owner); });
}

void TKelnoVar::collectJoined(TList* list) {
    if (!list) return;
    list->add(this);
    if (TList* joined = joinedObjects()) list->addAll(joined);
}

void TKelnoVar::addJoinedObject(TKelnoVar* object) {
    // An object joined to itself would make every failed lookup search it again.
    if (!object || object == this) return;
    TKelnoVarExtras* rare = ensureExtras();
    if (!rare->joinedObjects) {
        rare->joinedObjects = new TList;
        joinsListed = 1;
    }
    if (rare->joinedObjects->indexOf(object) < 0) {
        rare->joinedObjects->add(object);
        // The list is no table: its change takes a stamp here (see Stamped).
        THashList::nextStamp();
    }
}

void TKelnoVar::removeJoinedObject(TKelnoVar* object) {
    TList* joined = joinedObjects();
    if (!joined) return;
    joined->remove(object);
    THashList::nextStamp();
    if (joined->isEmpty()) {
        delete joined;
        extras->joinedObjects = nullptr;
        joinsListed = 0;
    }
}

// --- members ----------------------------------------------------------------------------------

TString TKelnoVar::getMemberString(const TString& memberName) {
    TKelnoVar* owner = nullptr;
    if (TScriptProperty* entry = findProperty(memberName, owner)) return entry->readString(owner);
    TKelnoVar* var = findVar(memberName);
    return var ? var->readString() : TString();
}

double TKelnoVar::getMemberFloat(const TString& memberName) {
    TKelnoVar* owner = nullptr;
    if (TScriptProperty* entry = findProperty(memberName, owner)) return entry->readFloat(owner);
    TKelnoVar* var = findVar(memberName);
    return var ? var->readFloat() : 0;
}

void TKelnoVar::setMemberFloat(const TString& memberName, double value) {
    TKelnoVar* owner = nullptr;
    if (TScriptProperty* entry = findProperty(memberName, owner)) {
        entry->writeFloat(owner, value);
        return;
    }
    TKelnoVar* var = findVar(memberName);
    if (!var) var = createVar(memberName);
    if (var) var->writeFloat(value);
}

void TKelnoVar::setMemberString(const TString& memberName, const TString& value) {
    TKelnoVar* owner = nullptr;
    if (TScriptProperty* entry = findProperty(memberName, owner)) {
        entry->writeString(owner, value);
        return;
    }
    setVarPath(memberName + "=" + value);
}

void TKelnoVar::setMemberFromLine(const TString& line) {
    const int equals = line.indexOf('=');
    if (equals < 0) {
        setVarPath(line);
        return;
    }
    setMemberString(line.subString(0, equals), line.subString(equals + 1));
}

void TKelnoVar::setVarPath(const TString& text) {
    // A copy: the text may be the value of a variable that this call overwrites.
    const TString path = text;
    const char* bytes = path.text();
    const int n = path.length();
    TKelnoVar* holder = this;
    int start = 0;
    // One step per path component; a long path costs no native stack.
    for (;;) {
        int end = start;
        while (end < n && bytes[end] != '.' && bytes[end] != '=') ++end;
        const TString varName = path.subString(start, end).trim();
        if (varName.isEmpty()) return;
        TKelnoVar* var = holder->findVar(varName);
        if (!var) var = holder->createVar(varName);
        // Native and temporary variables (engine objects, running calls) take nothing from a
        // path, also not a flag.
        if (!var || var->objectKind != objectPlain) return;
        if (end == n) {
            var->writeFloat(1);
            return;
        }
        if (bytes[end] == '.') {
            holder = var;
            start = end + 1;
            continue;
        }
        const TString value = path.subString(end + 1);
        if (value == "0") {
            var->writeString(TString());
        } else if (value == "1") {
            var->writeFloat(1);
        } else if (value.isNumber()) {
            var->writeFloat(value.toDouble());
        } else {
            var->writeString(value);
        }
        return;
    }
}

// --- text forms -------------------------------------------------------------------------------

void TKelnoVar::saveVarsToList(TStringList* list, const TString& prefix) {
    if (!list || !variables || variables->count() == 0) return;
    // Variables nest as deep as scripts make them: the walk keeps its own stack of table
    // cursors and one path text that grows and shrinks with it.
    struct Level {
        std::unique_ptr<THashListIterator> cursor;
        int pathLength;
    };
    TString path = prefix;
    std::vector<Level> levels;
    levels.push_back({std::make_unique<THashListIterator>(variables), path.length()});
    while (!levels.empty()) {
        Level& level = levels.back();
        auto* var = static_cast<TKelnoVar*>(level.cursor->next());
        if (!var) {
            levels.pop_back();
            continue;
        }
        path.setLength(level.pathLength);
        if (var->objectKind == objectNative) continue;
        TKelnoVar* target = var->readObject();
        if (target && target != var && target->objectKind == objectNative) continue;
        const TString value = var->readString();
        if (!value.isEmpty()) list->add(path + var->name + "=" + value);
        if (var->variables && var->variables->count() > 0) {
            path += var->name;
            path += '.';
            levels.push_back({std::make_unique<THashListIterator>(var->variables), path.length()});
        }
    }
}

TStringList* TKelnoVar::listVarLines() {
    auto* lines = new TStringList;
    if (classTable) {
        TProperties* baseTable = TKelnoVarProperties::get();
        forEachClassEntry(this, [&](TKelnoVar* object, TScriptProperty* entry) {
            if (!entry->typeLetter || !entry->listed) return;
            const TString& entryName = entry->getName();
            if (entryName == "name" || entryName == "initialized") return;
            const TString value = entry->readString(object);
            // Base-class properties at their defaults are not written.
            TScriptProperty* baseEntry = baseTable->findProperty(entryName);
            if (baseEntry && baseEntry->typeLetter && baseEntry->listed &&
                baseEntry->readString(defaultObject()) == value)
                return;
            lines->add(entryName + "=" + value);
        });
    }
    saveVarsToList(lines, TString());
    return lines;
}

TStringList* TKelnoVar::listVarNames(bool staticVars, bool dynamicVars, bool editOnly) {
    auto* names = new TStringList;
    if (staticVars && classTable) {
        TList objects;
        collectJoined(&objects);
        for (int i = 0; i < objects.count(); ++i) {
            TKelnoVar* object = itemAt(&objects, i);
            if (!object || !object->classTable) continue;
            THashListIterator it(object->classTable);
            while (THashListObject* item = it.next()) {
                auto* entry = static_cast<TScriptProperty*>(item);
                if (!entry->typeLetter || !entry->listed) continue;
                if (editOnly && !entry->editable) continue;
                if (i > 0 && names->indexOf(entry->getName()) >= 0) continue;
                names->add(entry->getName());
            }
        }
    }
    if (variables) {
        THashListIterator it(variables);
        while (THashListObject* item = it.next()) {
            auto* var = static_cast<TKelnoVar*>(item);
            const bool isStatic = var->objectKind == objectNative;
            if (isStatic ? staticVars : dynamicVars) names->add(var->name);
        }
    }
    names->sort();
    return names;
}

void TKelnoVar::clearEmptyVars() {
    if (!variables || variables->count() == 0) return;
    // A post-order walk with its own stack: a variable's own variables are cleaned before it
    // is judged, however deep they nest.
    struct Level {
        TKelnoVar* holder;
        std::unique_ptr<THashListIterator> cursor;
        bool anyKept;
    };
    std::vector<Level> levels;
    levels.push_back({this, std::make_unique<THashListIterator>(variables), false});
    // Keeps var (telling its holder's level) or deletes it.
    auto judge = [](TKelnoVar* var, bool ownKept, Level& holderLevel) {
        THashList* table = holderLevel.holder->ownVariablesIfMade();
        // A variable renamed after it was stored is not where its name says; it stays rather
        // than leave a dangling entry behind.
        if (ownKept || var->hasElementList() || !table || !table->contains(var)) {
            holderLevel.anyKept = true;
            return;
        }
        table->remove(var);
        deleteOwnedObject(var);
    };
    while (!levels.empty()) {
        Level& level = levels.back();
        auto* var = static_cast<TKelnoVar*>(level.cursor->next());
        if (!var) {
            TKelnoVar* cleaned = level.holder;
            const bool kept = level.anyKept;
            levels.pop_back();
            if (!levels.empty()) judge(cleaned, kept, levels.back());
            continue;
        }
        if (var->objectKind != objectPlain || holdsKeptValue(var)) {
            level.anyKept = true;
            continue;
        }
        if (var->variables && var->variables->count() > 0) {
            levels.push_back({var, std::make_unique<THashListIterator>(var->variables), false});
            continue;
        }
        judge(var, false, level);
    }
}

TKelnoVar* TKelnoVar::saveVarsToArray(bool sorted) {
    TStringList* lines = listVarLines();
    if (sorted) lines->sort();
    TKelnoVar* array = machineServices().newArrayVarFromStringList(lines, true);
    delete lines;
    return array;
}

void TKelnoVar::loadVarsFromArray(TKelnoVar* array) {
    // No array loads nothing, so the variables are not wiped for it.
    if (!array) return;
    // The texts are taken first: the array may be one of the variables about to go.
    TStringList lines;
    const int n = array->getArraySize();
    for (int i = 0; i < n; ++i) {
        if (TKelnoVar* element = array->getArrayCellObject(i)) lines.add(element->readString());
    }
    if (isReadOnly()) return;
    clearScriptVars();
    for (int i = 0; i < lines.count(); ++i) setMemberFromLine(lines.at(i));
}
