#include "script/TKelnoVar.h"

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/TStringList.h"
#include "script/TKelnoVarLink.h"
#include "script/TKelnoVarProperties.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

bool copyInProgress = false;

namespace {

// Reads follow references to the end, so two objects referring to each other would recurse
// without bound; past this depth a read gives the neutral value instead.
constexpr int maxReferenceDepth = 256;
int referenceDepth = 0;

// Counts one level of reference following for the lifetime of a read.
class ReferenceStep {
public:
    ReferenceStep() { ++referenceDepth; }
    ~ReferenceStep() { --referenceDepth; }
    ReferenceStep(const ReferenceStep&) = delete;
    ReferenceStep& operator=(const ReferenceStep&) = delete;
    bool tooDeep() const { return referenceDepth > maxReferenceDepth; }
};

// A text written to an object becomes an array when it is enclosed in double quotes or is a
// token list.
bool isArrayText(const TString& t) {
    const int n = t.length();
    if (n == 0) return false;
    if (t[1] == '"' && t[n] == '"') return true;
    // A token list holds a comma or a quoted token. Most texts hold neither, and memchr tells
    // that far faster than the token scan, which a text grown a piece at a time would repeat in
    // full at every write.
    const char* bytes = t.text();
    const auto size = static_cast<size_t>(n);
    if (!std::memchr(bytes, ',', size) && !std::memchr(bytes, '"', size)) return false;
    return t.isTokenList();
}

// Where the quoted token whose opening quote is at text[pos] ends, as TStringList's token
// reader reads it: past its closing quote, or at the end when none closes it.
int quotedTokenEnd(const char* text, int n, int pos) {
    int i = pos + 1;
    while (i < n) {
        const char c = text[i];
        if (c == '\\' && i + 1 < n && (text[i + 1] == '\\' || text[i + 1] == '"' || text[i + 1] == '\'')) {
            i += 2;
        } else if (c == '"') {
            if (i + 1 < n && text[i + 1] == '"') {
                i += 2;
            } else {
                return i + 1;
            }
        } else {
            ++i;
        }
    }
    return n;
}

// The tokens TStringList::loadTokens reads from the first n bytes of text, counted without making
// them.
int64_t tokenCount(const char* text, int n) {
    int64_t count = 0;
    int pos = 0;
    while (pos < n) {
        ++count;
        if (text[pos] == '"') {
            pos = quotedTokenEnd(text, n, pos);
            if (pos >= n || text[pos] != ',') continue;
        } else {
            const void* comma = std::memchr(text + pos, ',', static_cast<size_t>(n - pos));
            if (!comma) break;
            pos = static_cast<int>(static_cast<const char*>(comma) - text);
        }
        ++pos;
        if (pos == n) ++count;
    }
    return count;
}

// Splitting a text into an array copies its bytes into the elements' texts and makes an element
// per token: both are taken from the running run's budgets before anything is made, since a few
// megabytes of commas would otherwise become millions of elements at every write (a parameter
// bound in a loop, as a rule). The split leaves out a trailing comma. False when a budget refused
// them (and reported it).
bool spendSplit(const TString& value) {
    const int length = value.endsWith(",") ? value.length() - 1 : value.length();
    return machineServices().spendTextBytes(length) &&
           machineServices().spendElements(tokenCount(value.text(), length));
}

// The token-list scan of TString::isTokenList, one byte at a time, so that a text grown a piece
// at a time is scanned once in all instead of in full at every write. A state says where the scan
// stands after the bytes so far, and whether a closing quote or a comma was seen (flag); the
// answer for the text so far follows from it alone (TextScan::isArray). Kept in
// TKelnoVar::textScan, where 0 means unknown.
namespace TextScan {

constexpr uint8_t unknown = 0;
constexpr uint8_t tokenStart = 1;    // before a token: the start, or just after a comma
constexpr uint8_t quoted = 2;        // inside a quoted token
constexpr uint8_t quotedEscape = 3;  // inside a quoted token, just after a backslash
constexpr uint8_t quotedQuote = 4;   // inside a quoted token, just after a quote: closed unless
                                     // another quote doubles it
constexpr uint8_t unquoted = 5;      // inside an unquoted token
constexpr uint8_t notList = 6;       // a byte no token list holds there: never a list again
constexpr uint8_t stateMask = 0x0f;
constexpr uint8_t flag = 0x10;  // a quoted token closed or a comma seen

// The state after the bytes [bytes, bytes + n) read from state.
uint8_t advance(uint8_t state, const char* bytes, int n) {
    uint8_t at = state & stateMask;
    uint8_t seen = state & flag;
    for (int i = 0; i < n && at != notList; ++i) {
        const char c = bytes[i];
        switch (at) {
            case quoted:
                if (c == '\\')
                    at = quotedEscape;
                else if (c == '"')
                    at = quotedQuote;
                continue;
            case quotedEscape:
                // An escaped byte stays inside the token; any other byte after a backslash is
                // neither a quote nor a backslash, so it is an ordinary byte of the token too.
                at = quoted;
                continue;
            case quotedQuote:
                if (c == '"') {
                    at = quoted;  // a doubled quote
                    continue;
                }
                seen = flag;
                if (c == ',') {
                    at = tokenStart;
                    continue;
                }
                break;  // any other byte after the closing quote carries on as an unquoted token
            case tokenStart:
                if (c == '"') {
                    at = quoted;
                    continue;
                }
                break;
            default:
                break;
        }
        // An unquoted token's byte.
        if (c == '"' || c == '\\' || c == ' ') {
            at = notList;
        } else if (c == ',') {
            seen = flag;
            at = tokenStart;
        } else {
            at = unquoted;
        }
    }
    return static_cast<uint8_t>(at | seen);
}

// Whether a non-empty text whose scan ended in state is a token list.
bool isList(uint8_t state) {
    switch (state & stateMask) {
        case notList:
            return false;
        case quotedQuote:
            return true;  // the text ends with a closing quote
        default:
            return (state & flag) != 0;
    }
}

}  // namespace TextScan

// Scripts can nest arrays and variables far deeper than the native stack allows one frame per
// level. Deleting recurses directly up to this depth; deeper objects wait in a queue that the
// outermost deletion empties, so every object is still freed.
constexpr int maxDeletionDepth = 64;
int deletionDepth = 0;

std::vector<TKelnoVar*>& queuedDeletions() {
    // Never destroyed: objects may be deleted while other statics are torn down.
    static auto* queue = new std::vector<TKelnoVar*>;
    return *queue;
}

// The variables that deleteVariablesOf is deleting, one run above the other for nested calls.
// Kept between calls so that deleting an object's variables allocates nothing once it has grown.
std::vector<TKelnoVar*>& variablesBeingDeleted() {
    static auto* list = new std::vector<TKelnoVar*>;
    return *list;
}

// Each nesting level at least doubles the quotes of an array text (20 levels give over a million
// quote bytes), so text from deeper levels is useless; past this depth an array keeps its
// previous text instead of recursing further.
constexpr int maxTextDepth = 20;
int textDepth = 0;
bool textCutLogged = false;

// Counts one level of a nested walk for the lifetime of a call.
class DepthStep {
public:
    explicit DepthStep(int& depth) : depth_(depth) { ++depth_; }
    ~DepthStep() { --depth_; }
    DepthStep(const DepthStep&) = delete;
    DepthStep& operator=(const DepthStep&) = delete;

private:
    int& depth_;
};

}  // namespace

// --- deep-safe deletion ------------------------------------------------------------------------

void TKelnoVar::deleteOwnedObject(TKelnoVar* object) {
    if (!object) return;
    if (deletionDepth >= maxDeletionDepth) {
        queuedDeletions().push_back(object);
        return;
    }
    {
        DepthStep step(deletionDepth);
        delete object;
    }
    if (deletionDepth > 0) return;
    std::vector<TKelnoVar*>& queue = queuedDeletions();
    while (!queue.empty()) {
        TKelnoVar* next = queue.back();
        queue.pop_back();
        DepthStep step(deletionDepth);
        delete next;
    }
}

void TKelnoVar::deleteVariablesOf(THashList* table) {
    if (!table || table->count() == 0) return;
    // The table is emptied before anything is deleted: a native variable's destroy looks for
    // itself in the universe's table, which can be this one, and a renamed variable no longer
    // sits in the bucket of its name. The deletions below may delete further tables, whose
    // runs go above this one and are gone again when they return.
    std::vector<TKelnoVar*>& pending = variablesBeingDeleted();
    const size_t first = pending.size();
    table->forEachObject(
        [&pending](THashListObject* object) { pending.push_back(static_cast<TKelnoVar*>(object)); });
    table->clear(false);
    const size_t end = pending.size();
    for (size_t i = first; i < end; ++i) deleteOwnedObject(pending[i]);
    pending.resize(first);
}

// --- construction and destruction ---------------------------------------------------------

TKelnoVar::TKelnoVar(const TString& name) : THashListObject(name) {
    // One stamp for the new object (see Stamped), not one per field: objects are made often
    // (every row of a list, every temporary of a script), and each stamp is an atomic step.
    THashList::nextStamp();
    classTable.initialise(TKelnoVarProperties::get());
    variables.initialise(sharedEmptyVariables());
}

THashList* TKelnoVar::makeOwnVariables() {
    auto* table = new THashList;
    // Replacing the table takes a stamp: a cache that found a name missing from the shared table
    // for this object looks again.
    variables = table;
    return table;
}

bool TKelnoVar::findPlainClass() const {
    const bool plain = typeid(*this) == typeid(TKelnoVar);
    plainClassKnown = plain ? plainClassYes : plainClassNo;
    return plain;
}

TKelnoVar* TKelnoVar::create(const TString& name) {
    return new TKelnoVar(name);
}

// The current-universe pointer is cleared by the universe's own destructor, before its tables
// are torn down (see TScriptUniverse).
TKelnoVar::~TKelnoVar() {
    TKelnoVar::destroy();
    // An element deleted from outside its array must not stay behind in the array's list.
    if (TList* siblings = parent ? parent->elementStore.list() : nullptr) siblings->remove(this);
    parent = nullptr;
    clear();
    if (extras) {
        delete extras->joinedObjects;
        extras->joinedObjects = nullptr;
        joinsListed = 0;
    }
    if (hasOwnVariables()) {
        THashList* own = ownVariables();
        deleteVariablesOf(own);
        delete own;
    }
    // Takes a stamp whatever the table was: caches keyed by the object's address see it die.
    variables = nullptr;
    // Deleting the state takes a stamp (a call cache may hold what the object's code was).
    delete scriptState;
    scriptState = nullptr;
    if (inActiveList && currentUniverse && currentUniverse->activeList)
        currentUniverse->activeList->remove(this);
    inActiveList = 0;
    delete extras;
    extras = nullptr;
}

void TKelnoVar::destroy() {
    destroyed = 1;
    if (objectKind == objectNative && currentUniverse) currentUniverse->removeObject(this);
    if (scriptState) scriptState->onObjectDestroyed();
    if (TKelnoVarLink* link = ownLink()) {
        link->target = nullptr;
        if (currentUniverse && currentUniverse->orphanedLinks) {
            currentUniverse->orphanedLinks->add(link);
            link->orphanTable = currentUniverse->orphanedLinks;
        }
        setOwnLink(nullptr);
    }
    if (extras) {
        delete extras->sortKey;
        extras->sortKey = nullptr;
    }
    if (currentUniverse && currentUniverse->machine) currentUniverse->machine->forgetObject(this);
    if (currentPlayer == this) currentPlayer = nullptr;
    if (basePlayer == this) basePlayer = nullptr;
    if (currentNPC == this) currentNPC = nullptr;
    if (baseNPC == this) baseNPC = nullptr;
}

TString TKelnoVar::getLogName() {
    return name;
}

bool TKelnoVar::isReadOnly() const {
    return objectKind == objectNative && (!classTable || !classTable->writesAllowed);
}

TString TKelnoVar::getObjectType() const {
    return classTable ? classTable->name : TString();
}

bool TKelnoVar::setScriptName(const TString& newName) {
    if (!name.isEmpty() && !parent) return false;
    name = newName;
    return true;
}

// --- reading ----------------------------------------------------------------------------------

TKelnoVar* TKelnoVar::readObject() {
    if (valueKind != valueObject || !reference) return this;
    TKelnoVar* target = reference->target;
    if (!target) return nullptr;
    ReferenceStep step;
    return step.tooDeep() ? nullptr : target->readObject();
}

double TKelnoVar::readFloat() {
    if (valueKind == valueObject && reference) {
        TKelnoVar* target = reference->target;
        if (!target) return 0;
        ReferenceStep step;
        return step.tooDeep() ? 0 : target->readFloat();
    }
    return number;
}

TString TKelnoVar::readString() {
    if (valueKind == valueObject && reference) {
        TKelnoVar* target = reference->target;
        if (!target) return TString();
        ReferenceStep step;
        return step.tooDeep() ? TString() : target->readString();
    }
    if (!textValid && objectKind != objectNative) rebuildText();
    if (valueKind == valueNumber && text.isEmpty()) text = numberText(number);
    return text;
}

void TKelnoVar::rebuildText() {
    if (textDepth >= maxTextDepth) {
        if (!textCutLogged) {
            textCutLogged = true;
            logFailure("Arrays nested deeper than 20 levels keep their previous text", "scripts");
        }
        return;
    }
    DepthStep step(textDepth);
    if (textDepth == 1) textCutLogged = false;
    // The joined text counts against the running script's text budget; one text repeated in many
    // elements could otherwise join to gigabytes. The join stops before it would pass what the
    // run may still build, and the array keeps its previous text.
    const int64_t ceiling = machineServices().textBytesLeft();
    TString joined;
    bool over = false;
    const auto add = [&](const TString& part) {
        if (int64_t{joined.length()} + part.length() > ceiling) {
            over = true;
            return;
        }
        joined += part;
    };
    const auto addComma = [&] {
        if (int64_t{joined.length()} + 1 > ceiling) {
            over = true;
            return;
        }
        joined += ',';
    };
    if (const TNumberCells* numberCells = elementStore.cells()) {
        // The text the element objects would give.
        const int n = numberCells->count;
        const double* values = numberCells->values();
        for (int i = 0; i < n && !over; ++i) {
            if (i > 0) addComma();
            add(numberText(values[i]).quoteToken());
        }
        if (n == 1) addComma();
    } else if (const TList* elements = elementStore.list()) {
        const int n = elements->count();
        for (int i = 0; i < n && !over; ++i) {
            if (i > 0) addComma();
            if (TKelnoVar* element = elementAt(elements, i)) add(element->readString().quoteToken());
        }
        // One element keeps a trailing comma so that the text still reads back as an array.
        if (n == 1) addComma();
    } else {
        textValid = 1;
        return;
    }
    // Past the ceiling the budget refuses what the whole join would have taken.
    if (over) {
        machineServices().spendTextBytes(ceiling + 1);
        return;
    }
    if (!machineServices().spendTextBytes(joined.length())) return;
    text = std::move(joined);
    textValid = 1;
}

// --- writing ----------------------------------------------------------------------------------

bool TKelnoVar::holdsNumber(double value) const {
    return valueKind == valueNumber && !reference && number == value;
}

bool TKelnoVar::holdsText(const TString& value) const {
    return valueKind == valueText && !reference && text == value;
}

void TKelnoVar::writeFloat(double value) {
    if (isReadOnly()) return;
    if (parent && !holdsNumber(value)) parent->invalidateString();
    valueKind = valueNumber;
    number = value;
    text.clear();
    textValid = 1;
    clearReference();
    if (hasElementList()) {
        deleteElements();
        invalidateParents();
    }
    arrayMarker = 0;
    textValid = 1;
}

void TKelnoVar::writeString(const TString& value) {
    if (isReadOnly()) return;
    // A split that the run may not make leaves the value as it was.
    const bool splits = isArrayText(value);
    if (splits && !spendSplit(value)) return;
    if (parent && !holdsText(value)) parent->invalidateString();
    valueKind = valueText;
    text = value;
    number = value.toDouble();
    clearReference();
    if (splits) {
        TString body = value;
        if (body.endsWith(",")) body.setLength(body.length() - 1);
        TStringList tokens;
        tokens.loadTokens(body);
        setArrayFromStringList(tokens);
        textValid = 1;
        return;
    }
    deleteElements();
    arrayMarker = 0;
    textValid = 1;
}

void TKelnoVar::appendString(const TString& tail) {
    // Subclasses may present other state through writeString, and arrays, references and
    // numbers change kind: those take the general write.
    const bool plainText = valueKind == valueText && !reference && !hasElementList() && !arrayMarker &&
                           textValid && objectKind != objectNative && isPlainClass();
    if (!plainText) {
        TString joined = readString();
        joined += tail;
        writeString(joined);
        return;
    }
    // The same text written again changes nothing.
    if (tail.isEmpty()) return;
    if (parent) parent->invalidateString();
    const int before = text.length();
    text += tail;
    const int n = text.length();
    // The kept scan state covers the text before this write; a text of unknown state, or an
    // append the length limit refused, is scanned in full once.
    uint8_t scan = textScan;
    if (scan != TextScan::unknown && before > 0 && n == before + tail.length()) {
        scan = TextScan::advance(scan, tail.text(), tail.length());
    } else {
        scan = TextScan::advance(TextScan::tokenStart, text.text(), n);
    }
    textScan = scan;
    // The same answer as isArrayText over the whole text: enclosed in quotes, or a token list.
    const bool enclosed = text[1] == '"' && text[n] == '"';
    if (enclosed || TextScan::isList(scan)) {
        // Becomes an array: the write parses it as any text write would.
        const TString value = text;
        writeString(value);
        return;
    }
    number = text.toDouble();
}

void TKelnoVar::setArrayFromStringList(const TStringList& tokens) {
    if (isReadOnly()) return;
    // Texts take element objects; numbers in a buffer would all be written over.
    TNumberCells::release(elementStore.takeCells());
    if (!elementStore.list()) elementStore.setList(new TList);
    TList* const elements = elementStore.list();
    arrayMarker = arrayMarkerArray;
    invalidateString();
    const int n = tokens.count();
    for (int i = 0; i < n; ++i) {
        if (i < elements->count()) {
            TKelnoVar* element = elementAt(elements, i);
            if (!element) {
                element = new TKelnoVar;
                element->parent = this;
                elements->set(i, element);
            }
            element->writeString(tokens.at(i));
        } else {
            auto* element = new TKelnoVar;
            element->writeString(tokens.at(i));
            element->parent = this;
            elements->add(element);
        }
    }
    for (int i = elements->count() - 1; i >= n; --i) {
        TKelnoVar* element = elementAt(elements, i);
        elements->removeAt(i);
        if (element) {
            element->parent = nullptr;
            deleteOwnedObject(element);
        }
    }
}

// --- whole value --------------------------------------------------------------------------------

void TKelnoVar::clear() {
    number = 0;
    valueKind = valueNone;
    text.clear();
    clearReference();
    if (hasElementList()) {
        deleteElements();
        textValid = 0;
        invalidateParents();
    }
    arrayMarker = 0;
    textValid = 1;
    clearVars();
}

void TKelnoVar::setReference(TKelnoVar* target) {
    if (valueKind == valueObject) {
        // A dead link (null target) does not count as already referring to "no object".
        if (target && reference && reference->target == target) return;
        if (!target && !reference) return;
    }
    clearReference();
    if (target == this) return;
    valueKind = valueObject;
    if (!target) return;
    reference = target->ensureOwnLink();
    ++reference->referenceCount;
}

TKelnoVarLink* TKelnoVar::ensureOwnLink() {
    if (TKelnoVarLink* link = ownLink()) return link;
    auto* link = new TKelnoVarLink(name, this);
    setOwnLink(link);
    return link;
}

static_assert((TextScan::notList | TextScan::flag) < 0x80, "every scan state fits textScan's seven bits");

void TKelnoVar::clearReference() {
    // Every write of a value other than appendString's passes here: the kept scan of the text
    // no longer describes it.
    textScan = TextScan::unknown;
    // A call site that trusted the reference must look again: a stamp here, on the rare write
    // of such a variable, rather than a look at the variable on every call.
    if (trustedByCallSite) {
        trustedByCallSite = 0;
        lastTrustedWrite = THashList::nextStamp();
    }
    TKelnoVarLink::release(std::exchange(reference, nullptr));
}

// --- arrays -----------------------------------------------------------------------------------

void TKelnoVar::invalidateString() {
    for (TKelnoVar* var = this; var; var = var->parent) var->textValid = 0;
}

void TKelnoVar::invalidateParents() {
    if (parent) parent->invalidateString();
}

void TKelnoVar::deleteElementObjects() {
    if (TNumberCells* numberCells = elementStore.cells()) {
        // The buffer stays, as an emptied element list does.
        if (numberCells != TNumberCells::empty()) numberCells->count = 0;
        return;
    }
    TList* const elements = elementStore.list();
    if (!elements) return;
    for (int i = 0; i < elements->count(); ++i) {
        if (TKelnoVar* element = elementAt(elements, i)) {
            element->parent = nullptr;
            deleteOwnedObject(element);
        }
    }
    elements->clear();
}

void TKelnoVar::deleteElements() {
    TNumberCells::release(elementStore.takeCells());
    deleteElementObjects();
    delete elementStore.takeList();
}
