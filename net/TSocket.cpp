/*
 * Moves bytes between a transport and the buffers data and outgoing, and raises an event for each
 * change a script should hear. connect, bind and an accepted client install the transport and
 * enter the active list; from then on processEvents does the reading, splitting and writing, while
 * send only appends. The package search remembers its place in data, so code that replaces data or
 * the delimiter must reset searchFrom_. The allow lists are consulted before connect or bind
 * changes the object.
 */
#include "net/TSocket.h"

#include <string>
#include <vector>

#include "base/Log.h"
#include "base/TStringList.h"
#include "net/TStreamSocket.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

SocketTransportFactory transportFactory = nullptr;
// Accepted clients are named "Socket_" and this counter.
int clientCounter = 1;

// Allocated once and never freed, like the lists below, so it stays valid while other statics are
// destroyed at exit.
const TString& clientsVariableName() {
    static const TString& name = *new TString("clients");
    return name;
}

TByteTransport* newTransport() {
    return transportFactory ? transportFactory() : new TStreamSocket();
}

bool usable(TByteTransport* transport) {
    return transport && !transport->hasFailed();
}

// A port part of an allow list: the port's number, or "low/high" with the port between.
bool portPartAllows(const TString& part, int port) {
    if (part == TString(port)) return true;
    const int slash = part.indexOf('/');
    if (slash < 0) return false;
    // "6000/6010" splits at index 4 and allows 6000 through 6010; a range with its ends reversed
    // allows nothing.
    return port >= part.subString(0, slash).toInt() && port <= part.subString(slash + 1).toInt();
}

}  // namespace

// --- the allow lists --------------------------------------------------------------------------

TString& allowedSocketsConnect() {
    static TString& list = *new TString();
    return list;
}

TString& allowedPortsBind() {
    static TString& list = *new TString();
    return list;
}

bool socketConnectAllowed(const TString& host, int port) {
    const TString& list = allowedSocketsConnect();
    if (list == "*") return true;
    static const TString& anyHost = *new TString("*");
    const TStringList tokens(list);
    for (int i = 0; i < tokens.count(); ++i) {
        const TString& token = tokens.at(i);
        if (token.isEmpty()) continue;
        // "game*:6000/6010" gives the pattern "game*" and the port part "6000/6010", so game1 on
        // port 6005 passes. A token that does not fit only moves on to the next one.
        const int colon = token.indexOf(':');
        const TString hostPattern = colon >= 0 ? token.subString(0, colon) : anyHost;
        const TString portPart = colon >= 0 ? token.subString(colon + 1) : token;
        if (host != hostPattern && !host.matchesWildcard(hostPattern)) continue;
        if (portPartAllows(portPart, port)) return true;
    }
    return false;
}

bool socketBindAllowed(int port) {
    const TString& list = allowedPortsBind();
    if (list == "*") return true;
    const TStringList tokens(list);
    for (int i = 0; i < tokens.count(); ++i) {
        const TString& token = tokens.at(i);
        if (token.isEmpty()) continue;
        // portPartAllows knows no wildcard, so "*" is tested here.
        if (token == "*" || portPartAllows(token, port)) return true;
    }
    return false;
}

SocketTransportFactory setSocketTransportFactory(SocketTransportFactory factory) {
    const SocketTransportFactory previous = transportFactory;
    transportFactory = factory;
    return previous;
}

// --- the object -------------------------------------------------------------------------------

TSocket::TSocket(const TString& name) : TStaticVar(name) {
    classTable = properties();
}

TSocket::~TSocket() {
    transport_.reset();
    leaveParent();
}

void TSocket::destroy() {
    leaveParent();
    TStaticVar::destroy();
}

// Runs from destroy and again from the destructor; parent_ is cleared first, so the second call
// returns early. The loop runs backwards because a deletion shifts the cells after it.
void TSocket::leaveParent() {
    TKelnoVar* parent = parent_.get();
    parent_.reset();
    if (!parent) return;
    TKelnoVar* clients = parent->findVar(clientsVariableName());
    if (!clients) return;
    // The element is only a reference: taking it out leaves this socket alive.
    for (int i = clients->getArraySize() - 1; i >= 0; --i) {
        if (clients->getArrayCellObject(i) == this) clients->deleteArrayCell(i);
    }
}

TSocket* TSocket::parentSocket() const {
    return dynamic_cast<TSocket*>(parent_.get());
}

TString TSocket::errorText() const {
    return transport_ ? transport_->getErrorText() : TString();
}

TString TSocket::ipAddress() const {
    if (!transport_) return {};
    const auto* stream = dynamic_cast<const TStreamSocket*>(transport_.get());
    return addressToString(stream ? stream->getPeerAddress() : 0);
}

bool TSocket::isConnected() const {
    return usable(transport_.get());
}

void TSocket::connect(const TString& host, int toPort) {
    if (!socketConnectAllowed(host, toPort)) {
        TString line = "Script connection to " + host + ":";
        line += toPort;
        line += " is not allowed, blocking.";
        logError(line, "scripts");
        return;
    }
    // Everything of the previous connection goes, unsent bytes included, so nothing of it mixes
    // with the new one. The delimiter stays. A failed open is not reported here but by the next
    // processEvents, which finds stateConnecting with an unusable transport.
    transport_.reset();
    data.clear();
    outgoing.clear();
    searchFrom_ = 0;
    fullLogged_ = false;
    state = stateConnecting;
    address = host;
    port = toPort;
    transport_.reset(newTransport());
    transport_->open(host, toPort);
    addToActiveList();
}

void TSocket::bind(int toPort, bool flag) {
    if (!socketBindAllowed(toPort)) {
        TString line = "Binding of port ";
        line += toPort;
        line += " is not allowed, blocking.";
        logError(line, "scripts");
        return;
    }
    port = toPort;
    // Listening needs the stream transport itself; on this platform it listens nowhere.
    auto* stream = new TStreamSocket();
    transport_.reset(stream);
    (void)flag;
    stream->bindToPort(toPort);
    addToActiveList();
    state = stream->getStatus();
    triggerEvent(stream->hasFailed() ? "onBindFailed" : "onBind", "");
}

// Makes one last write attempt; what the transport does not take stays in outgoing. state is left
// alone because the onClose check in processEvents needs to find stateConnected.
void TSocket::close() {
    if (!transport_) return;
    sendBuffered();
    transport_->close();
}

// Works without a transport, but connect clears outgoing, so text meant for a new connection must
// be sent after connect.
void TSocket::send(const TString& text) {
    outgoing += text;
}

void TSocket::setData(const TString& value) {
    data = value;
    // The old offset belongs to the replaced bytes. Packages inside the new value are not split
    // here, only at the next receive or delimiter change.
    searchFrom_ = 0;
    if (data.length() < maxBufferedData) fullLogged_ = false;
}

void TSocket::setPackageDelimiter(const TString& value) {
    packagedelimiter = value;
    // Bytes already ruled out for the old delimiter may hold the new one.
    searchFrom_ = 0;
    splitPackages();
}

void TSocket::adoptStreamSocket(TByteTransport* transport) {
    transport_.reset(transport);
    if (transport) {
        const auto* stream = dynamic_cast<const TStreamSocket*>(transport);
        address = addressToString(stream ? stream->getPeerAddress() : 0);
        state = stateConnected;
    }
    addToActiveList();
}

TSocket* TSocket::acceptClient() {
    auto* stream = dynamic_cast<TStreamSocket*>(transport_.get());
    TStreamSocket* client = stream ? stream->acceptClient() : nullptr;
    if (!client) return nullptr;
    TString clientName = "Socket_";
    clientName += clientCounter++;
    auto* made = new TSocket(clientName);
    made->transient = 1;
    // Lets leaveParent find the listener later; entering the client in the "clients" array is left
    // to the caller.
    made->parent_.set(this);
    made->adoptStreamSocket(client);
    return made;
}

bool TSocket::hasPendingWork() {
    if (destroyed) return false;
    if (transport_) {
        const int status = transport_->getStatus();
        if (status == 4 || status == 5 || status == 6) return true;
    }
    // Keeps the step running after the transport has failed, so that onConnectFailed or onClose
    // can still be raised.
    if (state == stateConnecting || state == stateConnected) return true;
    return TKelnoVar::hasPendingWork();
}

void TSocket::processEvents() {
    if (destroyed) return;
    // Must precede the connecting check: if the peer sends and closes within one step, receive has
    // already raised onConnect, and the socket is not reported as onConnectFailed.
    receive();

    if (state == stateConnecting) {
        if (!usable(transport_.get())) {
            state = stateConnectFailed;
            triggerEvent("onConnectFailed", "");
        } else if (transport_->getStatus() == TByteTransport::statusOpen) {
            state = stateConnected;
            triggerEvent("onConnect", "");
        }
    }

    // Status 6 (a client waiting) is never reported on this platform.
    constexpr int statusClientWaiting = 6;
    while (transport_ && transport_->getStatus() == statusClientWaiting) {
        TSocket* client = acceptClient();
        // Without this exit the loop would spin while the status stays at 6.
        if (!client) break;
        TKelnoVar* clients = findVar(clientsVariableName());
        if (!clients) clients = createVar(clientsVariableName());
        if (clients) clients->insertArrayCellObject(-1, client);
        triggerEvent("onNewClient", "o", static_cast<TKelnoVar*>(client));
    }

    TKelnoVar::processEvents();
    // The object's script events may have destroyed it. Sending comes after them, so text they
    // pass to send goes out in the same step.
    if (destroyed) return;

    sendBuffered();

    // Without a catcher the state stays connected, so one added later still hears the close.
    if (state == stateConnected && !usable(transport_.get()) && hasEventCatchers("onClose")) {
        state = stateClosed;
        triggerEvent("onClose", "");
    }
}

void TSocket::receive() {
    if (!usable(transport_.get())) return;
    // Can be negative: only a TStreamSocket is given the limit, and a chunk from another transport
    // may carry data past maxBufferedData.
    const int room = maxBufferedData - data.length();
    if (room <= 0) {
        if (!fullLogged_) {
            fullLogged_ = true;
            logFailure("Script socket " + name + " holds " + TString(maxBufferedData) +
                           " bytes the script has not taken, reading paused",
                       "scripts");
        }
        return;
    }
    std::string bytes;
    if (auto* stream = dynamic_cast<TStreamSocket*>(transport_.get())) {
        stream->readAvailable(bytes, static_cast<size_t>(room));
    } else {
        transport_->readAvailable(bytes);
    }
    if (bytes.empty()) return;
    // Arrived bytes prove the connection is up, so onConnect is raised before onReceiveData.
    if (state == stateConnecting) {
        state = stateConnected;
        triggerEvent("onConnect", "");
    }
    const TString chunk(bytes.data(), static_cast<int>(bytes.size()));
    data += chunk;
    triggerEvent("onReceiveData", "s", chunk.text());
    splitPackages();
}

void TSocket::sendBuffered() {
    if (!usable(transport_.get()) || outgoing.isEmpty()) return;
    const int written = transport_->write(outgoing.text(), outgoing.length());
    // A partial write keeps the rest in order: 1000 of 2500 bytes taken leaves 1500 for the next
    // call.
    if (written > 0) outgoing.removeFirst(written);
}

void TSocket::splitPackages() {
    const TString& delimiter = packagedelimiter;
    const int delimiterLength = delimiter.length();
    if (delimiterLength == 0) return;
    const bool lineFeedFirst = delimiter.charAt(0) == '\n';
    std::vector<TString> packages;
    int begin = 0;
    int from = searchFrom_;
    for (;;) {
        // With a line feed as delimiter, "ab\r\ncd\ne" yields "ab" and "cd", then 7 bytes are cut
        // and "e" remains.
        const int at = data.indexOf(delimiter, from);
        if (at < 0) break;
        int end = at;
        // The end > begin test keeps an empty package from reaching back before its own start.
        if (lineFeedFirst && end > begin && data.charAt(end - 1) == '\r') --end;
        packages.push_back(data.subString(begin, end));
        begin = at + delimiterLength;
        from = begin;
    }
    // The front is cut once, however many packages came: a cut per package would move the rest
    // of the buffer each time.
    data.removeFirst(begin);
    // The last bytes may begin a delimiter that the next chunk completes. With 10 bytes left and a
    // delimiter of 3, starts 0 to 7 are ruled out and the search resumes at 8.
    searchFrom_ = data.length() - delimiterLength + 1 > 0 ? data.length() - delimiterLength + 1 : 0;
    if (data.length() < maxBufferedData) fullLogged_ = false;
    // Raised from the local list once data and searchFrom_ agree again, so a handler may replace
    // data or the delimiter.
    for (const TString& package : packages) triggerEvent("onReceiveDataPackage", "s", package.text());
}
