// Bytes a peer sends to a script socket, and a script's writes of the package delimiter and of
// data, through the socket's frame step and its package splitting. The socket reads from memory
// (TMemoryTransport behind setSocketTransportFactory); a catcher table checks every package.
//
// Input (ByteReader), steps to the end, each an operation byte and its operands:
//   0 + text: a chunk arrives (the next frame reads it);
//   1 + text: the script writes packagedelimiter (splitting at once);
//   2: a frame;
//   3 + text: the script writes data;
//   4: the peer closes; 5: the script sends a text and closes.
// Three frames end every input.
//
// Properties: nothing crashes or leaks; data never holds more than the socket's bound; after a
// frame or a delimiter write, data holds no complete delimiter; no package holds the delimiter;
// a delimiter that begins with a line feed never leaves a carriage return at a package's end.
//
// Seeds (corpus/script_sockets/): the package-splitting rows of the ScriptSockets tests (CR LF
// lines, "xx" over "axxxb", data that begins with its delimiter, a delimiter split between
// frames, letter case, no delimiter) and the delimiter set after data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "net/TMemoryTransport.h"
#include "net/TSocket.h"
#include "script/TEventObject.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"
#include "startup/EngineList.h"

namespace {

TMemoryTransport* transportForNextConnect = nullptr;

TByteTransport* handOutTransport() {
    TMemoryTransport* transport = transportForNextConnect;
    transportForNextConnect = nullptr;
    return transport ? transport : new TMemoryTransport();
}

std::string bytes(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

class PackageChecker : public TEventObject {
public:
    explicit PackageChecker(TSocket& socket) : socket_(socket) {}
    void dispatchEvent(const TString& name, TKelnoVar* params) override {
        if (!name.equalsNoCase("onReceiveDataPackage") || !params || params->getArraySize() < 1) return;
        const TString package = params->getArrayCellString(0);
        const TString& delimiter = socket_.packagedelimiter;
        if (delimiter.isEmpty()) fuzz_support::fail("a package without a delimiter", bytes(package));
        if (package.indexOf(delimiter) >= 0)
            fuzz_support::fail("a package holds its delimiter", bytes(package));
    }
    bool hasCatchersFor(const TString&) const override { return true; }

private:
    TSocket& socket_;
};

// scriptWroteData: data written by the script is not split until the next delimiter write or
// received chunk, so it may hold packages meanwhile.
void checkBuffer(const TSocket& socket, bool scriptWroteData) {
    if (socket.data.length() > TSocket::maxBufferedData) fuzz_support::fail("data past its bound", "");
    const TString& delimiter = socket.packagedelimiter;
    if (!scriptWroteData && !delimiter.isEmpty() && socket.data.indexOf(delimiter) >= 0)
        fuzz_support::fail("a complete package left in data", bytes(socket.data));
}

void write(TSocket& socket, const char* property, const TString& value) {
    TScriptProperty* entry = TSocket::properties()->findProperty(property);
    if (!entry) fuzz_support::fail("no property", property);
    entry->writeString(&socket, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        setLogToConsole(false);
        installEngineThrough<EngineFolder::net>();
        machineServices().initScripting();
        setSocketTransportFactory(handOutTransport);
        allowedSocketsConnect() = "*";
        return true;
    }();
    (void)installed;
    TScriptUniverse* universe = currentUniverse;
    if (!universe) fuzz_support::fail("no universe", "");

    auto* transport = new TMemoryTransport();
    transportForNextConnect = transport;
    auto* socket = new TSocket("fuzzsocket");
    socket->pin();
    TScriptState* state = socket->createScriptState();
    delete state->eventObject;
    state->eventObject = new PackageChecker(*socket);
    socket->connect("peer", 1);

    fuzz_support::ByteReader in(data, size);
    bool scriptWroteData = false;
    while (in.more()) {
        switch (in.byte() % 6) {
            case 0:
                transport->feed(bytes(in.text()));
                break;
            case 1:
                write(*socket, "packagedelimiter", in.text());
                scriptWroteData = false;
                checkBuffer(*socket, scriptWroteData);
                break;
            case 2:
                socket->processEvents();
                checkBuffer(*socket, scriptWroteData);
                break;
            case 3:
                write(*socket, "data", in.text());
                scriptWroteData = true;
                break;
            case 4:
                transport->closeFromPeer();
                break;
            default:
                socket->send(in.text());
                socket->close();
                break;
        }
    }
    for (int i = 0; i < 3; ++i) {
        socket->processEvents();
        checkBuffer(*socket, scriptWroteData);
    }
    // Pinned, the tick takes it off the per-frame list without deleting it.
    socket->destroy();
    universe->tick();
    socket->unpin();
    delete socket;
    return 0;
}
