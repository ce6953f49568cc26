/*
 * Carries script reads and writes to native getters and setters, converting values on the way. A
 * read compares the getter's kind with the type letter, calls the getter and converts its native
 * result. A write wraps the value in a source struct, from which the setter draws the form it
 * takes. Without a setter, the write goes on into the object that the property reads as, or may be
 * reported to the running script. Constructors fill in an entry first and attach it to its table
 * last.
 */
#include "script/TScriptProperty.h"

#include <cmath>

#include "base/Log.h"
#include "script/PropertyObjectRead.h"
#include "script/ScriptConversions.h"
#include "script/ScriptSwitches.h"
#include "script/TKelnoVar.h"
#include "script/TProperties.h"
#include "script/TScriptMachine.h"
#include "script/TScriptUniverse.h"
#include "script/TScriptUniverseProperties.h"
#include "script/hooks.h"

namespace {

// The text a number is written as into a text property: tiny magnitudes are "0", so that
// rounding noise never shows as a long fraction.
TString numberAsText(double value) {
    // Both signs are cut off: 0.00005 and -0.00005 become "0", while 0.0001 itself is converted
    // normally. NaN fails the comparison and is converted too.
    if (std::fabs(value) < 0.0001) return TString("0");
    return TString(value);
}

// The reading of a text written into a bool property.
bool textAsBool(const TString& text) {
    // The two words are matched exactly, including case; other text counts by its number, so "2"
    // is true and "0" is false.
    if (text == "true") return true;
    if (text == "false") return false;
    return text.toDouble() != 0;
}

bool numberAsBool(double value) {
    // NaN compares unequal to 0, so without the second test it would count as true.
    return value != 0 && !std::isnan(value);
}

// Joins several lambdas into one callable, so that overload resolution picks the one whose
// parameter fits the getter's native result.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Lets Overloaded{...} deduce its base classes from the lambdas given, whose types cannot be
// written out.
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// What a number, a text or an object gives a setter of each native type.
struct NumberSource {
    double value;
    bool asBool() const { return numberAsBool(value); }
    TString asText() const { return numberAsText(value); }
    double asDouble() const { return value; }
    float asFloat() const { return scriptNumberToFloat(value); }
    int asInt() const { return scriptNumberToInt(value); }
    unsigned asUInt() const { return scriptNumberToUInt(value); }
    // A number stands for no object, so an object setter gets null from it.
    TKelnoVar* asObject() const { return nullptr; }
};

struct TextSource {
    // Refers to the caller's text without copying it, so a TextSource must not outlive the write
    // that made it.
    const TString& value;
    bool asBool() const { return textAsBool(value); }
    const TString& asText() const { return value; }
    double asDouble() const { return value.toDouble(); }
    float asFloat() const { return scriptNumberToFloat(value.toDouble()); }
    // Whole numbers are parsed straight from the text, without the detour through double that
    // asFloat() takes.
    int asInt() const { return value.toInt(); }
    unsigned asUInt() const { return value.toUInt(); }
    TKelnoVar* asObject() const { return nullptr; }
};

struct ObjectSource {
    TKelnoVar* value;  // never null
    // The object counts by its numeric reading, so its text is not compared with "true" or "false"
    // here.
    bool asBool() const { return numberAsBool(value->readFloat()); }
    TString asText() const { return value->readString(); }
    double asDouble() const { return value->readFloat(); }
    float asFloat() const { return scriptNumberToFloat(value->readFloat()); }
    int asInt() const { return scriptNumberToInt(value->readFloat()); }
    unsigned asUInt() const { return scriptNumberToUInt(value->readFloat()); }
    TKelnoVar* asObject() const { return value; }
};

}  // namespace

TScriptProperty::TScriptProperty(const TString& name) : THashListObject(name.toLower()) {}

TScriptProperty::TScriptProperty(const TString& name, char typeLetter, TPropertyGetter getter,
                                 TPropertySetter setter)
    : TScriptProperty(TScriptUniverseProperties::get(), name, typeLetter, getter, setter) {}

TScriptProperty::TScriptProperty(const TString& name, char typeLetter, TPropertyGetter getter,
                                 TPropertySetter setter, const char* description)
    : TScriptProperty(name, typeLetter, getter, setter) {}

TScriptProperty::TScriptProperty(TProperties* table, const TString& name, char typeLetter,
                                 TPropertyGetter getter, TPropertySetter setter)
    : TScriptProperty(name) {
    setAccessors(typeLetter, getter, setter);
    // Both flags are set from the accessors given here; a later setAccessors call leaves them as
    // they are, so a caller that changes accessors has to adjust them itself.
    listed = getter ? 1 : 0;
    editable = setter ? 1 : 0;
    // Comes last so that the table receives an entry that already has its name, accessors and
    // flags.
    attachTo(table);
}

TScriptProperty::TScriptProperty(TProperties* table, const TString& name, char typeLetter,
                                 TPropertyGetter getter, TPropertySetter setter, const char* description)
    : TScriptProperty(table, name, typeLetter, getter, setter) {}

TScriptProperty::TScriptProperty(const TString& name, char resultLetter, const TString& signature,
                                 TNativeFunction function)
    : TScriptProperty(TScriptUniverseProperties::get(), name, resultLetter, signature, function) {}

TScriptProperty::TScriptProperty(const TString& name, char resultLetter, const TString& signature,
                                 TNativeFunction function, const char* description)
    : TScriptProperty(name, resultLetter, signature, function) {}

TScriptProperty::TScriptProperty(TProperties* table, const TString& name, char resultLetter,
                                 const TString& signature, TNativeFunction function)
    : TScriptProperty(name) {
    // typeLetter keeps its default 0 and no accessors are set, which is how isProperty() tells
    // this entry from a property.
    this->resultLetter = resultLetter;
    this->signature = signature;
    this->function = function;
    attachTo(table);
}

TScriptProperty::TScriptProperty(TProperties* table, const TString& name, char resultLetter,
                                 const TString& signature, TNativeFunction function, const char* description)
    : TScriptProperty(table, name, resultLetter, signature, function) {}

TScriptProperty::~TScriptProperty() = default;

void TScriptProperty::attachTo(TProperties* table) {
    // With no table, owner stays null, so no table counts the entry as its own and whoever made it
    // keeps responsibility for it.
    if (!table) return;
    table->add(this);
    owner = table;
}

void TScriptProperty::setAccessors(char letter, TPropertyGetter newGetter, TPropertySetter newSetter) {
    typeLetter = letter;
    getter = newGetter;
    setter = newSetter;
    // An absent accessor is no mismatch. With letter 'i', a getter of kind 'f' is logged here, and
    // the reads below then compare the kinds again and give the empty result.
    if (getter && getter.kind() != letter) {
        logError("Script property " + name + ": getter does not give type '" + TString(letter) + "'",
                 "scripterrors");
    }
    if (setter && setter.kind() != letter) {
        logError("Script property " + name + ": setter does not take type '" + TString(letter) + "'",
                 "scripterrors");
    }
}

TKelnoVar* TScriptProperty::accessorObject(TKelnoVar* obj) {
    return (obj && obj == currentUniverse) ? nullptr : obj;
}

// --- reading ---------------------------------------------------------------------------------

double TScriptProperty::readFloat(TKelnoVar* obj) {
    // A getter of another type than the letter is never called: the entry reads as nothing.
    if (getter.kind() != typeLetter) return 0;
    TKelnoVar* self = accessorObject(obj);
    // visit passes the getter's result to the lambda for its native type. There is one for each
    // type letter, so that no result has to be converted to reach a neighbouring type. True gives
    // 1, and a null text or object gives 0.
    return getter.visit(self,
                        Overloaded{
                            [](bool value) -> double { return value ? 1 : 0; },
                            [](const char* chars) -> double { return chars ? TString(chars).toDouble() : 0; },
                            [](double value) { return value; },
                            [](float value) -> double { return value; },
                            [](int value) -> double { return value; },
                            [](TKelnoVar* value) -> double { return value ? value->readFloat() : 0; },
                            [](const TString& value) { return value.toDouble(); },
                            [](unsigned value) -> double { return value; },
                        });
}

TString TScriptProperty::readString(TKelnoVar* obj) {
    if (getter.kind() != typeLetter) return TString();
    TKelnoVar* self = accessorObject(obj);
    // Bools become the same words that textAsBool accepts, so a value read as text can be written
    // back. Numbers are converted without the small-value cutoff that numberAsText applies on
    // writing.
    return getter.visit(self, Overloaded{
                                  [](bool value) { return TString(value ? "true" : "false"); },
                                  [](const char* chars) { return TString(chars); },
                                  [](double value) { return TString(value); },
                                  [](float value) { return TString(static_cast<double>(value)); },
                                  [](int value) { return TString(value); },
                                  [](TKelnoVar* value) { return value ? value->readString() : TString(); },
                                  [](const TString& value) { return value; },
                                  [](unsigned value) { return TString(value); },
                              });
}

TKelnoVar* TScriptProperty::readObject(TKelnoVar* obj) {
    // Checks the letter as well as the getter's kind, because callObject is meant for object
    // getters. The writes without a setter rely on the null given here to recognise that there is
    // no object to write into.
    if (typeLetter != 'o' || getter.kind() != 'o') return nullptr;
    return getter.callObject(accessorObject(obj));
}

// --- writing ---------------------------------------------------------------------------------

void TScriptProperty::writeFloat(TKelnoVar* obj, double value) {
    // A read-only object property passes the number on to the object it gives; the property itself
    // keeps pointing at the same object.
    if (!setter) {
        if (TKelnoVar* target = readObject(obj)) {
            target->writeFloat(value);
        } else if (scriptlogwritetoreadonly) {
            // The text is built only while the switch is on, since reportReadOnlyWrite would
            // otherwise discard it.
            TString text;
            text += value;
            reportReadOnlyWrite(obj, text);
        }
        return;
    }
    // A mismatched setter drops the write without a message, because setAccessors has already
    // logged it.
    if (setter.kind() != typeLetter) return;
    TKelnoVar* self = accessorObject(obj);
    // The setter takes the form that fits its type: writing 2.5 gives true to a bool setter and
    // null to an object setter.
    setter.assign(self, NumberSource{value});
}

void TScriptProperty::writeString(TKelnoVar* obj, const TString& value) {
    if (!setter) {
        if (TKelnoVar* target = readObject(obj)) {
            target->writeString(value);
        } else if (scriptlogwritetoreadonly) {
            reportReadOnlyWrite(obj, value);
        }
        return;
    }
    if (setter.kind() != typeLetter) return;
    TKelnoVar* self = accessorObject(obj);
    // A bool setter receives true for "true" or "1". An object setter receives null for any text,
    // which is why TAcceptStringProperty overrides this method.
    setter.assign(self, TextSource{value});
}

void TScriptProperty::writeObject(TKelnoVar* obj, TKelnoVar* value) {
    if (!setter) {
        // Null has no value kind to choose a write by, so the target is left unchanged and nothing
        // is reported.
        if (!value) return;
        // Stays in scope until the write below is finished, because target is obtained from it.
        PropertyObjectRead read(this, obj);
        if (TKelnoVar* target = read.get()) {
            // Assigning to a read-only object property assigns into the object it gives.
            switch (value->valueKind) {
                // The kind of the assigned value, not that of the target, picks the write: a
                // variable holding the number 3 arrives as writeFloat(3).
                case TKelnoVar::valueNumber:
                    target->writeFloat(value->readFloat());
                    break;
                case TKelnoVar::valueText:
                    target->writeString(value->readString());
                    break;
                default:
                    // Any other kind is passed on as the object that value refers to, which may be
                    // null.
                    target->writeObject(value->readObject());
                    break;
            }
        } else if (scriptlogwritetoreadonly) {
            reportReadOnlyWrite(obj, value->readString());
        }
        return;
    }
    if (setter.kind() != typeLetter) return;
    TKelnoVar* self = accessorObject(obj);
    // Handled before ObjectSource is made, since its conversions dereference the object. Null
    // clears an object property through its setter; properties of other types keep their value.
    if (!value) {
        if (typeLetter == 'o') setter.callObject(self, nullptr);
        return;
    }
    setter.assign(self, ObjectSource{value});
}

void TScriptProperty::reportReadOnlyWrite(TKelnoVar* obj, const TString& valueText) {
    // A deep copy offers every listed property a value; the read-only ones refusing it is no news.
    if (!scriptlogwritetoreadonly || copyInProgress) return;
    // The message goes to the script state of the object whose code is running, not to the object
    // written to, so without a machine, a running object or its script state there is nobody to
    // tell.
    if (!currentUniverse || !currentUniverse->machine) return;
    TKelnoVar* running = currentUniverse->machine->currentObject;
    if (!running || !running->scriptState) return;
    // Writing "5" to width of an object named door gives "Write to read-only var door.width (5)";
    // with a null obj the part before the dot is empty.
    TString text("Write to read-only var ");
    if (obj) text += obj->name;
    text += ".";
    text += name;
    text += " (";
    text += valueText;
    text += ")";
    machineServices().scriptDebugMessage(running->scriptState, text);
}

// --- TAcceptStringProperty -------------------------------------------------------------------

void TAcceptStringProperty::writeString(TKelnoVar* obj, const TString& value) {
    // Unlike the base method, a missing setter ends the write here: the text is neither passed on
    // to the object the property gives nor reported.
    if (!setter || setter.kind() != 'o' || typeLetter != 'o') return;
    // A name that findVar does not find, or a missing universe, leads to null, and the setter is
    // still called with it, so such a write can clear the property.
    TKelnoVar* named = currentUniverse ? currentUniverse->findVar(value) : nullptr;
    setter.callObject(accessorObject(obj), named);
}
