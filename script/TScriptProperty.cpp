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
    if (std::fabs(value) < 0.0001) return TString("0");
    return TString(value);
}

// The reading of a text written into a bool property.
bool textAsBool(const TString& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return text.toDouble() != 0;
}

bool numberAsBool(double value) {
    return value != 0 && !std::isnan(value);
}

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
    listed = getter ? 1 : 0;
    editable = setter ? 1 : 0;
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
    if (!table) return;
    table->add(this);
    owner = table;
}

void TScriptProperty::setAccessors(char letter, TPropertyGetter newGetter, TPropertySetter newSetter) {
    typeLetter = letter;
    getter = newGetter;
    setter = newSetter;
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
    switch (typeLetter) {
        case 'b':
            return getter.callBool(self) ? 1 : 0;
        case 'c': {
            const char* chars = getter.callChars(self);
            return chars ? TString(chars).toDouble() : 0;
        }
        case 'd':
            return getter.callDouble(self);
        case 'f':
            return getter.callFloat(self);
        case 'i':
            return getter.callInt(self);
        case 'o': {
            TKelnoVar* value = getter.callObject(self);
            return value ? value->readFloat() : 0;
        }
        case 's':
            return getter.callText(self).toDouble();
        case 'u':
            return getter.callUInt(self);
        default:
            return 0;
    }
}

TString TScriptProperty::readString(TKelnoVar* obj) {
    if (getter.kind() != typeLetter) return TString();
    TKelnoVar* self = accessorObject(obj);
    switch (typeLetter) {
        case 'b':
            return TString(getter.callBool(self) ? "true" : "false");
        case 'c':
            return TString(getter.callChars(self));
        case 'd':
            return TString(getter.callDouble(self));
        case 'f':
            return TString(static_cast<double>(getter.callFloat(self)));
        case 'i':
            return TString(getter.callInt(self));
        case 'o': {
            TKelnoVar* value = getter.callObject(self);
            return value ? value->readString() : TString();
        }
        case 's':
            return getter.callText(self);
        case 'u':
            return TString(getter.callUInt(self));
        default:
            return TString();
    }
}

TKelnoVar* TScriptProperty::readObject(TKelnoVar* obj) {
    if (typeLetter != 'o' || getter.kind() != 'o') return nullptr;
    return getter.callObject(accessorObject(obj));
}

// --- writing ---------------------------------------------------------------------------------

void TScriptProperty::writeFloat(TKelnoVar* obj, double value) {
    if (!setter) {
        if (TKelnoVar* target = readObject(obj)) {
            target->writeFloat(value);
        } else if (scriptlogwritetoreadonly) {
            TString text;
            text += value;
            reportReadOnlyWrite(obj, text);
        }
        return;
    }
    if (setter.kind() != typeLetter) return;
    TKelnoVar* self = accessorObject(obj);
    switch (typeLetter) {
        case 'b':
            setter.callBool(self, numberAsBool(value));
            break;
        case 'c':
            setter.callChars(self, numberAsText(value).text());
            break;
        case 'd':
            setter.callDouble(self, value);
            break;
        case 'f':
            setter.callFloat(self, scriptNumberToFloat(value));
            break;
        case 'i':
            setter.callInt(self, scriptNumberToInt(value));
            break;
        case 'o':
            setter.callObject(self, nullptr);
            break;
        case 's':
            setter.callText(self, numberAsText(value));
            break;
        case 'u':
            setter.callUInt(self, scriptNumberToUInt(value));
            break;
        default:
            break;
    }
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
    switch (typeLetter) {
        case 'b':
            setter.callBool(self, textAsBool(value));
            break;
        case 'c':
            setter.callChars(self, value.text());
            break;
        case 'd':
            setter.callDouble(self, value.toDouble());
            break;
        case 'f':
            setter.callFloat(self, scriptNumberToFloat(value.toDouble()));
            break;
        case 'i':
            setter.callInt(self, value.toInt());
            break;
        case 'o':
            setter.callObject(self, nullptr);
            break;
        case 's':
            setter.callText(self, value);
            break;
        case 'u':
            setter.callUInt(self, value.toUInt());
            break;
        default:
            break;
    }
}

void TScriptProperty::writeObject(TKelnoVar* obj, TKelnoVar* value) {
    if (!setter) {
        if (!value) return;
        PropertyObjectRead read(this, obj);
        if (TKelnoVar* target = read.get()) {
            // Assigning to a read-only object property assigns into the object it gives.
            switch (value->valueKind) {
                case TKelnoVar::valueNumber:
                    target->writeFloat(value->readFloat());
                    break;
                case TKelnoVar::valueText:
                    target->writeString(value->readString());
                    break;
                default:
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
    if (!value) {
        if (typeLetter == 'o') setter.callObject(self, nullptr);
        return;
    }
    switch (typeLetter) {
        case 'b':
            setter.callBool(self, numberAsBool(value->readFloat()));
            break;
        case 'c':
            setter.callChars(self, value->readString().text());
            break;
        case 'd':
            setter.callDouble(self, value->readFloat());
            break;
        case 'f':
            setter.callFloat(self, scriptNumberToFloat(value->readFloat()));
            break;
        case 'i':
            setter.callInt(self, scriptNumberToInt(value->readFloat()));
            break;
        case 'o':
            setter.callObject(self, value);
            break;
        case 's':
            setter.callText(self, value->readString());
            break;
        case 'u':
            setter.callUInt(self, scriptNumberToUInt(value->readFloat()));
            break;
        default:
            break;
    }
}

void TScriptProperty::reportReadOnlyWrite(TKelnoVar* obj, const TString& valueText) {
    // A deep copy offers every listed property a value; the read-only ones refusing it is no news.
    if (!scriptlogwritetoreadonly || copyInProgress) return;
    if (!currentUniverse || !currentUniverse->machine) return;
    TKelnoVar* running = currentUniverse->machine->currentObject;
    if (!running || !running->scriptState) return;
    TString text("Write to read-only var ");
    if (obj) text += obj->name;
    text += ".";
    text += name;
    text += " (";
    text += valueText;
    text += ")";
    scriptDebugMessage(running->scriptState, text);
}

// --- TAcceptStringProperty -------------------------------------------------------------------

void TAcceptStringProperty::writeString(TKelnoVar* obj, const TString& value) {
    if (!setter || setter.kind() != 'o' || typeLetter != 'o') return;
    TKelnoVar* named = currentUniverse ? currentUniverse->findVar(value) : nullptr;
    setter.callObject(accessorObject(obj), named);
}
