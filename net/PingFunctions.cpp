// The ping connection's two script functions. The enabling one opens sockets to any host a
// script names, so its name carries the protected prefix: only protected objects may call it.
#include <span>

#include "net/PingConnection.h"
#include "script/ScriptNative.h"
#include "script/TScriptProperty.h"

namespace {

TNativeValue enablePingConnectionFunction(std::span<const TNativeValue> args) {
    enablePingConnection(argument(args, 0).asText(), argument(args, 1).asText(), argument(args, 2).asInt(),
                         argument(args, 3).asNumber(), argument(args, 4).asInt(), argument(args, 5).asBool());
    return TNativeValue();
}

TNativeValue disablePingConnectionFunction(std::span<const TNativeValue>) {
    disablePingConnection();
    return TNativeValue();
}

}  // namespace

void registerPingFunctions() {
    new TScriptProperty("Zerazuzev_enablePingConnection", 'v', "ssidib", enablePingConnectionFunction);
    new TScriptProperty("Zerazuzev_disablePingConnection", 'v', "", disablePingConnectionFunction);
}
