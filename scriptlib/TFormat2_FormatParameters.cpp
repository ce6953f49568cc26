/*
 * Lets the string formatter pull its values from a script array and registers the script function
 * that does so. The formatter calls back for each value it needs; sequential requests take an
 * index from advance() and then go through the same indexed getters as numbered ones.
 */
#include "scriptlib/TFormat2_FormatParameters.h"

#include "script/ScriptConversions.h"
#include "script/TKelnoVar.h"
#include "script/TScriptProperty.h"
#include "scriptlib/GlobalFunctionArgs.h"
#include "scriptlib/LibraryFunctions.h"
#include "vm/ScriptValues.h"

double TFormat2_FormatParameters::getIndexedF64(int index) {
    return array_ ? array_->getArrayCellFloat(index) : 0.0;
}

int32_t TFormat2_FormatParameters::getIndexedS32(int index) {
    return array_ ? scriptNumberToInt(array_->getArrayCellFloat(index)) : 0;
}

uint32_t TFormat2_FormatParameters::getIndexedU32(int index) {
    // Goes through the signed conversion, so a negative number wraps: -1 becomes 4294967295.
    return static_cast<uint32_t>(getIndexedS32(index));
}

const char* TFormat2_FormatParameters::getIndexedString(int index) {
    if (!array_) return nullptr;
    // The member keeps the text alive after the return; a local's pointer would dangle before the
    // formatter read it.
    lastText_ = array_->getArrayCellString(index);
    return lastText_.text();
}

TString format2(const TString& format, TKelnoVar* array) {
    TFormat2_FormatParameters source(array);
    TString result;
    result.formatWithParameters(false, format.text(), &source);
    return result;
}

namespace {

TNativeValue format2Function(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(format2(global_args::text(args, 0), global_args::object(args, 1)));
}

}  // namespace

void registerFormat2() {
    new TScriptProperty("format2", 's', "so", format2Function,
                        "like format(), except that this expects the format string and an array of variables "
                        "instead of passing the variables as separate parameters");
}
