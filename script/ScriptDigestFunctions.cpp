// The script functions base64encode, base64decode, md5 and checksum, each over one text
// argument, registered in the global table by installScript().

#include "base/Base64.h"
#include "base/Crc32.h"
#include "base/Md5.h"
#include "script/ScriptFunctions.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

const TString& firstText(std::span<const TNativeValue> args) {
    static const TString& empty = *new TString;
    return args.empty() ? empty : args[0].asText();
}

TNativeValue base64encodeFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(base64Encode(firstText(args)));
}

TNativeValue base64decodeFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(base64Decode(firstText(args)));
}

TNativeValue md5Function(std::span<const TNativeValue> args) {
    return TNativeValue::ofText(md5Hex(firstText(args)));
}

// The CRC-32 as a number from 0 to 4294967295: never negative; 0 for the empty text.
TNativeValue checksumFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofNumber(static_cast<double>(crc32Checksum(firstText(args))));
}

}  // namespace

void registerScriptDigestFunctions() {
    new TScriptProperty("base64encode", 's', "s", base64encodeFunction);
    new TScriptProperty("base64decode", 's', "s", base64decodeFunction);
    new TScriptProperty("md5", 's', "s", md5Function);
    new TScriptProperty("checksum", 'd', "s", checksumFunction);
}
