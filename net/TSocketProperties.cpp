// What scripts see of TSocket: its class table, the "TSocket" creator and the two functions that
// set the allow lists.
#include <span>

#include "net/TSocket.h"
#include "script/ScriptNative.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"

namespace {

using Args = std::span<const TNativeValue>;

// The cast gives null both for a null object and for an object of another class, so each function
// below tests the result before it touches the socket.
TSocket* socketOf(TKelnoVar* obj) {
    return dynamic_cast<TSocket*>(obj);
}

// The object of a method call; null for anything that is not a socket.
TSocket* self(Args args) {
    return socketOf(argument(args, 0).asObject());
}

// The field is a template argument and not a parameter, so each text property gets a plain
// function of its own with the getter's signature, and no state has to be carried along.
template <TString TSocket::*field>
TString textOf(TKelnoVar* obj) {
    TSocket* socket = socketOf(obj);
    return socket ? socket->*field : TString();
}

int portOf(TKelnoVar* obj) {
    TSocket* socket = socketOf(obj);
    return socket ? socket->port : 0;
}

void setData(TKelnoVar* obj, const TString& value) {
    if (TSocket* socket = socketOf(obj)) socket->setData(value);
}

void setDelimiter(TKelnoVar* obj, const TString& value) {
    if (TSocket* socket = socketOf(obj)) socket->setPackageDelimiter(value);
}

TString errorOf(TKelnoVar* obj) {
    TSocket* socket = socketOf(obj);
    return socket ? socket->errorText() : TString();
}

TString ipAddressOf(TKelnoVar* obj) {
    TSocket* socket = socketOf(obj);
    return socket ? socket->ipAddress() : TString();
}

bool isConnectedOf(TKelnoVar* obj) {
    TSocket* socket = socketOf(obj);
    return socket && socket->isConnected();
}

TKelnoVar* socketParentOf(TKelnoVar* obj) {
    TSocket* socket = socketOf(obj);
    return socket ? socket->parentSocket() : nullptr;
}

// Argument 0 of a method call is the socket itself, so the script's own arguments begin at 1. The
// signature "ib" in the class table covers only those: argument 1 is the integer, argument 2 the
// flag.
TNativeValue bindMethod(Args args) {
    if (TSocket* socket = self(args)) socket->bind(argument(args, 1).asInt(), argument(args, 2).asBool());
    return {};
}

TNativeValue closeMethod(Args args) {
    if (TSocket* socket = self(args)) socket->close();
    return {};
}

TNativeValue connectMethod(Args args) {
    if (TSocket* socket = self(args)) socket->connect(argument(args, 1).asText(), argument(args, 2).asInt());
    return {};
}

// sendudp's address and port are ignored: no datagram goes out on this platform, the text goes
// over the connection like send's.
TNativeValue sendMethod(Args args) {
    if (TSocket* socket = self(args)) socket->send(argument(args, 1).asText());
    return {};
}

class TSocketProperties : public TProperties {
public:
    static TSocketProperties* get() {
        // Never destroyed: sockets may point at it while other statics are torn down.
        static TSocketProperties* const table = new TSocketProperties();
        return table;
    }

private:
    // Read-only properties pass null in place of a setter; just data and packagedelimiter have
    // one, and both go through a TSocket method instead of writing the field directly.
    TSocketProperties() : TProperties("TSocket", "TStaticVar") {
        addProperty("address", 's', textOf<&TSocket::address>, nullptr);
        addProperty("data", 's', textOf<&TSocket::data>, setData);
        addProperty("error", 's', errorOf, nullptr);
        addProperty("ipaddress", 's', ipAddressOf, nullptr);
        addProperty("isconnected", 'b', isConnectedOf, nullptr);
        addProperty("packagedelimiter", 's', textOf<&TSocket::packagedelimiter>, setDelimiter);
        addProperty("parent", 'o', socketParentOf, nullptr);
        addProperty("port", 'i', portOf, nullptr);
        addMethod("bind", 'v', "ib", bindMethod);
        addMethod("close", 'v', "", closeMethod);
        addMethod("connect", 'v', "si", connectMethod);
        addMethod("send", 'v', "s", sendMethod);
        // Shares sendMethod, which reads argument 1 alone, so the first value a script passes is
        // the text that is sent.
        addMethod("sendudp", 'v', "ssi", sendMethod);
    }
};

TKelnoVar* createSocket(const TString& name) {
    return new TSocket(name);
}

// A plain function has no object in front, so the script's first argument is argument 0 here, not
// 1 as in the methods above. The assignment replaces the whole list; nothing is appended.
TNativeValue setAllowedSocketsConnect(Args args) {
    allowedSocketsConnect() = argument(args, 0).asText();
    return {};
}

TNativeValue setAllowedPortsBind(Args args) {
    allowedPortsBind() = argument(args, 0).asText();
    return {};
}

}  // namespace

TProperties* TSocket::properties() {
    return TSocketProperties::get();
}

// The table is built once however often this runs, but each call makes a new creator and two new
// script functions. Their pointers are not kept here, so keeping track of them is left to their
// constructors.
void registerSocketFunctions() {
    TSocketProperties::get();
    new TObjectCreator("TSocket", createSocket);
    new TScriptProperty("Zerazuzev_setAllowedSocketsConnect", 'v', "s", setAllowedSocketsConnect);
    new TScriptProperty("Zerazuzev_setAllowedPortsBind", 'v', "s", setAllowedPortsBind);
}
