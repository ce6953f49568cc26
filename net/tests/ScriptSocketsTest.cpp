// Script sockets: a script that allows the loopback echo listener, connects, sends two lines and
// prints the packages that come back; the two allow lists; a refused connect or bind; the package
// splitting at a delimiter; close writing the buffer once more; "onClose" only for a catcher; and
// the bound on what a peer can make a socket hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/TMemoryTransport.h"
#include "net/TSocket.h"
#include "net/tests/RecordingWorld.h"
#include "script/TEventObject.h"
#include "script/TObjectCreator.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptState.h"
#include "script/TScriptUniverse.h"
#include "script/TStaticVar.h"
#include "script/hooks.h"
#include "testing/EchoListener.h"
#include "testing/LogCapture.h"
#include "testing/ScopedSeam.h"
#include "tools/kasm/Kasm.h"

// Everything below is local to this file (the tests build in unity batches).
namespace script_sockets_test {

namespace {

// Copies by length instead of stopping at a terminator, so a zero byte inside the text survives
// and a comparison with "a\0b" sees three bytes.
std::string str(const TString& text) {
    return std::string(text.text(), static_cast<size_t>(text.length()));
}

TString tstr(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}

// The events raised on one socket, as "name" or "name:first argument"; events outside `caught`
// find no catcher when it is not empty.
class EventRecorder : public TEventObject {
public:
    // Holds a reference to the list but its own copy of the caught names, so the list has to live
    // at least as long as the recorder.
    EventRecorder(std::vector<std::string>& events, std::vector<std::string> caught)
        : events_(events), caught_(std::move(caught)) {}
    // An event without arguments is stored as its bare name, one with arguments as the name, a
    // colon and the first argument; further arguments are dropped. An empty first argument still
    // leaves the colon, which packages() relies on.
    void dispatchEvent(const TString& name, TKelnoVar* params) override {
        std::string line = str(name);
        if (params && params->getArraySize() > 0) line += ":" + str(params->getArrayCellString(0));
        events_.push_back(line);
    }
    // An empty list means that everything is caught, so a test that wants an event to find no
    // catcher has to name some other event. Names are compared without regard to letter case.
    bool hasCatchersFor(const TString& name) const override {
        if (caught_.empty()) return true;
        for (const std::string& event : caught_) {
            if (name.equalsNoCase(tstr(event))) return true;
        }
        return false;
    }

private:
    std::vector<std::string>& events_;
    std::vector<std::string> caught_;
};

// The transport the next connect opens: fed from memory, kept by the socket.
TMemoryTransport*& nextTransport() {
    // Returned by reference so that the test, the factory function and the fixture's destructor
    // share one slot.
    static TMemoryTransport* transport = nullptr;
    return transport;
}

// Empties the slot before handing the transport over: ownership passes to the caller, and a second
// connect gets a fresh, empty transport instead of the same pointer twice.
TByteTransport* takeNextTransport() {
    TMemoryTransport* transport = nextTransport();
    nextTransport() = nullptr;
    return transport ? transport : new TMemoryTransport();
}

// Runs sockets on memory transports by default. A test fills the slot, connects, and then moves
// the socket on with tick(), since reading, writing and most events happen in a frame and not in
// the call itself. The allow lists and the factory are process-wide and therefore reset around
// each test.
class ScriptSockets : public ::testing::Test {
protected:
    // Setting the factory returns the one it replaces, which is kept for the destructor. The
    // emptied lists refuse every connect and bind, so a test has to set a list before it can use a
    // socket.
    ScriptSockets() : previousFactory_(setSocketTransportFactory(takeNextTransport)) {
        machineServices().initScripting();
        allowedSocketsConnect().clear();
        allowedPortsBind().clear();
    }
    ~ScriptSockets() override {
        allowedSocketsConnect().clear();
        allowedPortsBind().clear();
        // A transport that was prepared but not taken by a connect still belongs to the slot;
        // after a connect the slot is null and the delete does nothing.
        delete nextTransport();
        nextTransport() = nullptr;
        setSocketTransportFactory(previousFactory_);
    }

    static void tick() { currentUniverse->tick(); }
    // A socket of the universe whose events go to `events` (only those in `caught`, when given).
    TSocket* makeSocket(std::vector<std::string> caught = {}) {
        // A name of its own: a later socket must not take over this one's catcher table.
        auto* socket = new TSocket(TString("s") + TString(++made_));
        currentUniverse->addObject(socket);
        TScriptState* state = socket->createScriptState();
        // The script state comes with an event object of its own, which is freed here because the
        // next line overwrites the last pointer to it kept by the state.
        delete state->eventObject;
        state->eventObject = new EventRecorder(events, std::move(caught));
        return socket;
    }
    // A socket connected to a memory transport that has the chunks to read, then (with closed)
    // the peer's close.
    TSocket* connectedSocket(const std::vector<std::string>& chunks, bool closed = false,
                             std::vector<std::string> caught = {}) {
        auto* transport = new TMemoryTransport();
        for (const std::string& chunk : chunks) transport->feed(chunk);
        if (closed) transport->closeFromPeer();
        // connect() asks the factory for its transport and checks the allow list during the call,
        // so both have to be in place first. The state becomes connected only in a later frame,
        // yet transport() can be used straight away.
        nextTransport() = transport;
        allowedSocketsConnect() = "*";
        TSocket* socket = makeSocket(std::move(caught));
        socket->connect("peer", 7);
        return socket;
    }
    std::vector<std::string> packages() const {
        std::vector<std::string> out;
        for (const std::string& event : events) {
            // 21 is the length of "onReceiveDataPackage" (20) plus the colon. An empty package is
            // recorded as exactly 21 characters and gives "", but an event recorded without any
            // argument would be 20 long and make substr throw. "onReceiveData:" events fail the
            // prefix test and are left out.
            if (event.rfind("onReceiveDataPackage", 0) == 0) out.push_back(event.substr(21));
        }
        return out;
    }

    // Declared first, so that they outlive the sockets the world's universe deletes.
    std::vector<std::string> events;
    testing_support::LogCapture log;
    net_test::RecordingWorld world;

private:
    SocketTransportFactory previousFactory_;
    int made_ = 0;
};

// --- a script against the echo listener ---------------------------------------------------

TEST_F(ScriptSockets, AScriptConnectsToTheEchoListenerAndPrintsThePackages) {
    setSocketTransportFactory(nullptr);  // the real TCP transport
    testing_support::EchoListener echo;
    ASSERT_TRUE(echo.listening());
    // The listener's port is known only at run time, so its text is spliced into the script twice:
    // in the allow list entry and as the number given to connect.
    const std::string port = std::to_string(echo.port());
    // A `mark` opens an argument list and the arguments are pushed last to first: connect gets the
    // port pushed before the host, and catchevent gets "sock" last. The delimiter is set before
    // connecting so that no bytes arrive unsplit, and send is called before the connection stands,
    // which works because the text waits in the socket's buffer. The handler at `pkg` echoes
    // element 1 of its params, which is where the package is.
    const kasm::AssembleResult code = kasm::assemble(R"(
            mark
            pushs "127.0.0.1:)" + port + R"("
            callf "Zerazuzev_setAllowedSocketsConnect"
            pop
            pushs "sock"
            pushs "TSocket"
            new
            pop
            mark
            pushs "onPackage"
            pushs "onReceiveDataPackage"
            pushs "sock"
            thiso
            callm "catchevent"
            pop
            name "sock"
            obj
            name "packagedelimiter"
            member
            pushs "\x0A"
            assign
            mark
            pushn )" + port + R"(
            pushs "127.0.0.1"
            name "sock"
            obj
            callm "connect"
            pop
            mark
            pushs "a\x0D\x0Ab\x0D\x0A"
            name "sock"
            obj
            callm "send"
            pop
            pushn 0
            ret
    pkg:    mark
            params
            pushn 1
            elem
            callf "echo"
            pop
            pushn 0
            ret
            .func "onPackage" pkg)");
    ASSERT_TRUE(code.ok) << code.error;
    // The local player lets scripts write to the console.
    class EchoingActors : public net_test::RecordingActors {
    public:
        // The bit without which echo output is dropped when there is a local player.
        uint32_t enabledFeatures(TKelnoVar*) override { return 0x8000; }
    } actors;
    ScopedSeam<ScriptActors> actorSeam(actors);
    auto* watcher = new TStaticVar("watcher");
    currentUniverse->addObject(watcher);
    // The allow list is set only by scripts with rights.
    watcher->setProtectedObject(1);
    watcher->loadCompiledScript(code.code());

    // A loopback round trip takes no fixed number of frames, so the universe is ticked until both
    // lines were echoed or the helper gives up. The result is asserted only after the log is
    // collected, so that a failure shows what the script printed.
    const bool printed = net_test::runUntil(tick, [&] { return log.texts("echo").size() >= 2; });
    std::string logged;
    for (const std::string& line : log.texts()) logged += line + "\n";
    ASSERT_TRUE(printed) << logged;
    // The script sees the lines without their ends, while the listener below got the six bytes
    // unchanged: the carriage return is dropped on receiving, not on sending.
    EXPECT_EQ(log.texts("echo"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(echo.received(), "a\r\nb\r\n");
    auto* sock = dynamic_cast<TSocket*>(currentUniverse->findVar("sock"));
    ASSERT_NE(sock, nullptr);
    EXPECT_EQ(sock->state, TSocket::stateConnected);
    EXPECT_TRUE(sock->isConnected());
    EXPECT_EQ(str(sock->data), "") << "every byte was taken as a package";
    EXPECT_EQ(sock->getMemberFloat("port"), echo.port());
    EXPECT_EQ(str(sock->getMemberString("address")), "127.0.0.1");
    EXPECT_EQ(str(sock->getMemberString("ipaddress")), "0.0.0.0");
    sock->destroy();
}

// --- the allow lists -------------------------------------------------------------------------

TEST_F(ScriptSockets, TheConnectListAllowsHostsAndPortsItNames) {
    struct Row {
        const char* list;
        const char* host;
        int port;
        bool allowed;
    };
    // Commas separate the tokens, and an empty token is skipped. A token is "*" alone, a bare port
    // for any host, or host:port; a port may be a range low/high with both ends included. "*" is
    // no port, so "h:*" allows nothing, and a third part spoils the token. Hosts are compared with
    // their letter case, and a leading "*" stands for the start of the name: "*.b.c" takes "a.b.c"
    // but not "a.b.c.b.c". Quotes around a token are removed, blanks are not.
    const Row rows[] = {
        {"", "h", 80, false},
        {"*", "anything", 1, true},
        {"h:*", "h", 80, false},
        {"h:80/90", "h", 80, true},
        {"h:80/90", "h", 90, true},
        {"h:80/90", "h", 91, false},
        {"h:80/90", "h", 79, false},
        {"h:80/90", "g", 85, false},
        {"8080", "any.host", 8080, true},
        {"8080", "any.host", 8081, false},
        {"100/200", "x", 150, true},
        {"*.b.c:1", "a.b.c", 1, true},
        {"*.b.c:1", "a.b.c.b.c", 1, false},
        {"*.b.c:1", "a.B.c", 1, false},
        {"H:1", "h", 1, false},
        {"x:1,,y:2", "y", 2, true},
        {"x:1, y:2", "y", 2, false},  // a blank before a token is part of it
        {"\"y:2\"", "y", 2, true},
        {"y:2:3", "y", 2, false},
        {"*:5", "y", 5, true},
        {"* ", "y", 5, false},
    };
    for (const Row& row : rows) {
        allowedSocketsConnect() = row.list;
        EXPECT_EQ(socketConnectAllowed(row.host, row.port), row.allowed)
            << "\"" << row.list << "\" " << row.host << ":" << row.port;
    }
}

// Tokens here are bare ports, inclusive ranges or "*", which counts in any position, as in "1,*".
// A token with a host, such as "h:80", matches no port.
TEST_F(ScriptSockets, TheBindListAllowsPortsItNames) {
    struct Row {
        const char* list;
        int port;
        bool allowed;
    };
    const Row rows[] = {
        {"", 80, false},   {"*", 80, true},     {"1,*", 80, true},    {"80", 80, true},
        {"80", 81, false}, {"80/90", 90, true}, {"80/90", 91, false}, {"h:80", 80, false},
    };
    for (const Row& row : rows) {
        allowedPortsBind() = row.list;
        EXPECT_EQ(socketBindAllowed(row.port), row.allowed) << "\"" << row.list << "\" " << row.port;
    }
}

// The socket is first given something to lose: "xy" read and left in `data` because no delimiter
// is set, and "queued" left in `outgoing` because no frame follows the send. A refused call that
// closed, reset or reconnected the socket would disturb one of them.
TEST_F(ScriptSockets, ARefusedConnectOrBindLogsOneRedLineAndChangesNothing) {
    TSocket* socket = connectedSocket({"xy"});
    tick();
    ASSERT_EQ(socket->state, TSocket::stateConnected);
    TByteTransport* transport = socket->transport();
    socket->send("queued");
    events.clear();
    log.clear();

    // The port matches and the host does not, so it is the host that gets this connect refused.
    allowedSocketsConnect() = "other:7";
    socket->connect("peer", 7);
    allowedPortsBind() = "1";
    socket->bind(2, true);

    const std::vector<testing_support::CapturedLine> lines = log.lines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].text, "Script connection to peer:7 is not allowed, blocking.");
    EXPECT_EQ(lines[1].text, "Binding of port 2 is not allowed, blocking.");
    for (const testing_support::CapturedLine& line : lines) {
        EXPECT_EQ(line.category, "scripts");
        EXPECT_EQ(line.red, 1);
        EXPECT_EQ(line.green, 0);
        EXPECT_EQ(line.blue, 0);
    }
    EXPECT_TRUE(events.empty());
    // The same pointer as before shows that the old connection was neither closed nor replaced;
    // the port below is still connect's 7, not the 2 that bind was given.
    EXPECT_EQ(socket->transport(), transport);
    EXPECT_EQ(socket->state, TSocket::stateConnected);
    EXPECT_EQ(socket->port, 7);
    EXPECT_EQ(str(socket->data), "xy");
    EXPECT_EQ(str(socket->outgoing), "queued");
}

// The failure is raised inside bind() itself, before any frame, unlike a failed connect, which
// waits for the next tick. The port is stored all the same, while the state stays idle.
TEST_F(ScriptSockets, BindingAnAllowedPortFailsOnThisPlatform) {
    allowedPortsBind() = "4000/4010";
    TSocket* socket = makeSocket();
    socket->bind(4005, false);
    EXPECT_EQ(events, (std::vector<std::string>{"onBindFailed"}));
    EXPECT_EQ(socket->port, 4005);
    EXPECT_EQ(socket->state, TSocket::stateIdle);
    EXPECT_FALSE(socket->isConnected());
    tick();
    EXPECT_FALSE(socket->hasPendingWork()) << "nothing keeps it running";
}

// --- receiving and the packages ------------------------------------------------------------

TEST_F(ScriptSockets, ArrivingBytesAreCutIntoPackagesAtTheDelimiter) {
    struct Row {
        const char* name;
        std::string delimiter;
        std::vector<std::string> chunks;
        std::vector<std::string> packages;
        std::string rest;
    };
    // Cutting takes the first delimiter found and goes on with what follows. In "a\rb\n\r\r\n" the
    // first package is "a\rb", and of the two carriage returns left before the second line feed
    // one is dropped, which leaves "\r". In "axxxb" the cut falls on the first "xx", so "xb"
    // remains. The split "||" is found because new bytes are joined to the buffered "ab|" before
    // searching.
    const std::vector<Row> rows = {
        {"a line feed drops the carriage return before it", "\n", {"a\r\nb\r\n"}, {"a", "b"}, ""},
        {"only a carriage return right before the delimiter", "\n", {"a\rb\n\r\r\n"}, {"a\rb", "\r"}, ""},
        {"a lone carriage return is an empty package", "\n", {"\r\n"}, {""}, ""},
        {"another delimiter keeps the carriage return", "|", {"a\r|"}, {"a\r"}, ""},
        {"two equal characters end at the first two", "xx", {"axxxb"}, {"a"}, "xb"},
        {"data starting with the delimiter", ";", {";q;"}, {"", "q"}, ""},
        {"a delimiter split between frames", "||", {"ab|", "|cd|", "|e"}, {"ab", "cd"}, "e"},
        {"letter case counts", "END", {"aendbENDc"}, {"aendb"}, "c"},
        {"without a delimiter the data keeps growing", "", {"a\n", "b\n"}, {}, "a\nb\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        TSocket* socket = connectedSocket(row.chunks);
        // Set after connecting but before the first frame, so the buffer is still empty and the
        // packages come from receiving, not from setting the delimiter.
        socket->setPackageDelimiter(tstr(row.delimiter));
        // One chunk is read in a frame; the loop runs once more than there are chunks, so a
        // package raised twice would show up as well.
        for (size_t i = 0; i <= row.chunks.size(); ++i) tick();
        EXPECT_EQ(packages(), row.packages);
        EXPECT_EQ(str(socket->data), row.rest);
        socket->destroy();
        tick();
    }
}

// The first frame leaves "tw" in the buffer, and the second completes it to "two". onReceiveData
// carries the bytes of its frame as they came, not the whole buffer, so its second argument is
// "o\n".
TEST_F(ScriptSockets, EachFrameRaisesConnectOnceThenItsBytesThenThePackages) {
    TSocket* socket = connectedSocket({"one\ntw", "o\n"});
    socket->setPackageDelimiter("\n");
    tick();
    tick();
    EXPECT_EQ(events,
              (std::vector<std::string>{"onConnect", "onReceiveData:one\ntw", "onReceiveDataPackage:one",
                                        "onReceiveData:o\n", "onReceiveDataPackage:two"}));
}

TEST_F(ScriptSockets, SettingTheDelimiterSplitsTheBufferedDataAtOnce) {
    TSocket* socket = connectedSocket({"a,b,c"});
    tick();
    ASSERT_TRUE(packages().empty());
    socket->writeString("ignored");  // the object's own value stays its name
    TScriptProperty* entry = TSocket::properties()->findProperty("packagedelimiter");
    ASSERT_NE(entry, nullptr);
    // Goes through the property, as a script's assignment does. "a,b,c" gives two packages; "c"
    // stays because no comma closes it.
    entry->writeString(socket, ",");
    EXPECT_EQ(packages(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(str(socket->data), "c");
    // Writing data replaces the buffer and splits nothing.
    TScriptProperty* data = TSocket::properties()->findProperty("data");
    ASSERT_NE(data, nullptr);
    data->writeString(socket, "x,y,");
    EXPECT_EQ(packages().size(), 2U);
    EXPECT_EQ(str(socket->data), "x,y,");
}

TEST_F(ScriptSockets, EventArgumentsEndAtAZeroByteWhileDataKeepsEveryByte) {
    // The explicit length 3 is needed, since a plain literal would end at the zero byte before it
    // reached the transport.
    TSocket* socket = connectedSocket({std::string("a\0b", 3)});
    tick();
    EXPECT_EQ(events.back(), "onReceiveData:a");
    EXPECT_EQ(str(socket->data), std::string("a\0b", 3));
}

TEST_F(ScriptSockets, APeerCannotMakeTheBufferGrowWithoutBound) {
    // Two halves fill the buffer exactly to its limit, and without a delimiter nothing leaves it.
    // The remaining three frames find it full: "tail" stays in the transport instead of being
    // dropped, and the message is not repeated in each of them.
    const std::string half(TSocket::maxBufferedData / 2, 'z');
    TSocket* socket = connectedSocket({half, half, "tail"});
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(socket->data.length(), TSocket::maxBufferedData);
    EXPECT_EQ(log.texts("scripts").size(), 1U) << "logged once";
    // The script takes the data: reading goes on.
    socket->setData("");
    tick();
    EXPECT_EQ(str(socket->data), "tail");
}

// --- sending, closing ------------------------------------------------------------------------

TEST_F(ScriptSockets, SendWritesInTheFrameAndWhatTheStreamRefusesWaits) {
    TSocket* socket = connectedSocket({});
    auto* transport = static_cast<TMemoryTransport*>(socket->transport());
    // At most three bytes are taken at a time, so the six bytes of "hello" and "!" need two
    // frames: "hel", then "lo!".
    transport->setWriteLimit(3);
    socket->send("hello");
    TScriptProperty* sendudp = TSocket::properties()->findProperty("sendudp");
    ASSERT_NE(sendudp, nullptr);
    // The object comes first, as for any method called through its property. The address and port
    // have no effect on where the text goes: it joins the same stream behind "hello".
    const std::vector<TNativeValue> args = {TNativeValue::ofObject(socket), TNativeValue::ofText("!"),
                                            TNativeValue::ofText("1.2.3.4"), TNativeValue::ofInt(9)};
    sendudp->function(args);
    EXPECT_EQ(transport->takeWritten(), "") << "nothing before the frame";
    tick();
    EXPECT_EQ(transport->takeWritten(), "hel");
    tick();
    EXPECT_EQ(transport->takeWritten(), "lo!");
}

// With a limit of 4, close() gets "good" out and leaves "bye" in `outgoing`. The transport is
// still read after the close, so the socket must not delete it there.
TEST_F(ScriptSockets, CloseWritesTheBufferOnceMoreAndKeepsWhatTheStreamDidNotTake) {
    TSocket* socket = connectedSocket({});
    auto* transport = static_cast<TMemoryTransport*>(socket->transport());
    transport->setWriteLimit(4);
    socket->send("goodbye");
    socket->close();
    EXPECT_EQ(transport->takeWritten(), "good");
    EXPECT_EQ(str(socket->outgoing), "bye");
    EXPECT_FALSE(socket->isConnected());
    tick();
    EXPECT_EQ(transport->takeWritten(), "") << "a closed stream sends nothing more";
}

TEST_F(ScriptSockets, OnCloseComesOnlyWhenSomeObjectCatchesIt) {
    struct Row {
        const char* name;
        std::vector<std::string> caught;
        int state;
        bool raised;
    };
    // An empty list catches everything. The second row catches another event, so the peer's close
    // goes unnoticed and the state stays connected.
    const Row rows[] = {
        {"caught", {}, TSocket::stateClosed, true},
        {"not caught", {"onConnect"}, TSocket::stateConnected, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        TSocket* socket = connectedSocket({"x"}, true, row.caught);
        tick();
        tick();
        EXPECT_EQ(socket->state, row.state);
        // back() on an empty vector is undefined, hence the check before it.
        EXPECT_EQ(!events.empty() && events.back() == "onClose", row.raised);
        EXPECT_EQ(socket->hasPendingWork(), !row.raised) << "a connected socket keeps running";
        socket->destroy();
        tick();
    }
}

TEST_F(ScriptSockets, AConnectThatCannotOpenFailsInTheNextFrame) {
    setSocketTransportFactory(nullptr);
    // The address has to be on the list, or connect would be refused at once and never reach the
    // connecting state. Nothing can be reached on port 0, so the real transport fails to open.
    allowedSocketsConnect() = "127.0.0.1:0";
    TSocket* socket = makeSocket();
    socket->connect("127.0.0.1", 0);
    EXPECT_EQ(socket->state, TSocket::stateConnecting);
    EXPECT_TRUE(events.empty());
    tick();
    EXPECT_EQ(events, (std::vector<std::string>{"onConnectFailed"}));
    EXPECT_EQ(socket->state, TSocket::stateConnectFailed);
    EXPECT_EQ(str(socket->getMemberString("error")), "couldn't open read stream");
    EXPECT_FALSE(socket->getMemberFloat("isconnected"));
}

TEST_F(ScriptSockets, ScriptsMakeSocketsByTypeName) {
    TObjectCreator* creator = TObjectCreator::find("TSocket");
    ASSERT_NE(creator, nullptr);
    TKelnoVar* made = creator->function("mine");
    ASSERT_NE(dynamic_cast<TSocket*>(made), nullptr);
    EXPECT_EQ(str(made->readString()), "mine");
    // Before any connect or bind the port is -1, which cannot be mistaken for a real one.
    EXPECT_EQ(made->getMemberFloat("port"), -1);
    EXPECT_EQ(str(made->getMemberString("ipaddress")), "");
    EXPECT_EQ(TSocket::properties()->findProperty("parent")->readObject(made), nullptr);
    // The object was not added to the universe here, so the test deletes it.
    delete made;
}

}  // namespace

}  // namespace script_sockets_test
