// THTTPRequest: a plain HTTP/1.0 GET over the stream transport, a native script object that
// scripts make with requestHTTP or requestURL and the client makes for every file whose name is a
// web address (net/WebRequests.h). One object exists per host, port and path in the current
// universe, named "HTTP_" + host + "_" + port + "_" + path; asking again for a completed one
// starts it again with the same object. Its per-frame step starts it (at most ten run at once,
// the others wait), writes the request, collects the response, parses the header block and
// completes once the server closes the connection, raising "onReceiveData" on the object; the
// body's lines are then its dynamic variable "data", made when something first looks the name
// up (a web file's request never makes them: nothing reads them there). The lines come from the
// running script's element budget.
//
// A server decides how much it sends, so what the object keeps is bounded: a header block over
// headerLimit bytes, and a body over maxWebFileSize (by its Content-Length or by what arrived),
// complete the request with return code -1, its bytes dropped, and one "files" line. One step
// reads at most maxReadPerStep bytes, and never past the bound in force and one byte (which
// shows a response over it), so a server that sends without end holds no frame.
//
// Game thread only; nothing blocks (the socket is polled once per frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "script/TStaticVar.h"

class TByteTransport;

class THTTPRequest : public TStaticVar {
public:
    // At most this many requests run at once; further starts wait for a later frame.
    static constexpr int maxActive = 10;
    // At most this many objects exist; requestHTTP and requestURL give null beyond.
    static constexpr int maxObjects = 10000;
    // The largest body kept (100 MB).
    static constexpr int maxWebFileSize = 104857600;
    // The largest header block read (64 KiB).
    static constexpr int headerLimit = 65536;
    // The most bytes of a response one step reads.
    static constexpr size_t maxReadPerStep = size_t{1} << 20;

    THTTPRequest(const TString& host, int port, const TString& path, const TString& url);
    ~THTTPRequest() override;

    // A web file's request that goes before it completes finishes its file request (nothing is
    // stored), so the client's request window does not wait for it.
    void destroy() override;
    // The step of the frame, then the object's ordinary script work.
    void processEvents() override;
    // While a start is pending or the connection is open, besides the ordinary script work.
    bool hasPendingWork() override;

    // Makes the body's lines ("data") first when they are still to be made.
    TScriptProperty* findProperty(const TString& name, TKelnoVar*& owner) override;
    TScriptProperty* findPropertyHashed(uint32_t hash, const TString& name, TKelnoVar*& owner) override;

    // Runs the request again from the start at the next step (the old results stay readable
    // until then) and puts the object on the universe's per-frame list.
    void restart();

    // The object's script name for a host, port and path.
    static TString objectName(const TString& host, int port, const TString& path);
    // The request bytes a start writes (path escaped; If-Modified-Since for a web file when the
    // URL cache has a text for the url and no modification time is given).
    TString buildRequestText() const;
    // The path with every byte of the escape set written as "%" and two upper-case hex digits.
    static TString escapePath(const TString& path);

    // Parses the header block at the start of data once it is there: true once parsed (the
    // header bytes are then dropped from data). A block that has not ended yet, or that begins
    // with an empty line, leaves everything as it was.
    bool parseHeader();

    // --- what the request is ---
    TString host;
    int32_t port = 80;
    TString path;
    TString url;
    // Set by the web-file requests: store the body in "webfiles/" (webFile) or at target
    // (downloadTo), given targetModTime when it is not 0.
    bool webFile = false;
    bool downloadTo = false;
    TString target;
    int32_t targetModTime = 0;

    // --- its state and results ---
    bool startPending = true;
    bool active = false;
    bool downloadcomplete = false;
    bool headersParsed = false;
    // The received bytes; once the header is parsed, the body only.
    std::string data;
    int32_t returncode = -1;
    TString returnmessage;
    TString server;
    TString lastmodified;
    TString contentlanguage;
    TString contenttype;
    int32_t contentlength = 0;

    // The objects that exist, and those running (started, not complete).
    static int objectCount();
    static int activeCount();

    // The dynamic variable "data" of a completed request, its lines made now when they are still
    // to be made; null before, for a web file, or when the running script's element budget
    // refused them (the script is then reported and ends).
    TKelnoVar* dataLines();

private:
    void step();
    // Reads what this step may take; false when the response was refused (then complete).
    bool receive();
    // The bounds on what arrived; false when the response was refused (then complete).
    bool checkReceived();
    void start();
    // Back to the state before a first start: connection, results and "data" gone.
    void reset();
    // The header block or the body passed its bound: nothing kept, -1, one line, complete.
    void refuse(const TString& line);
    void complete();
    // The body's lines as the dynamic variable "data"; false when the element budget refused
    // them.
    bool fillDataLines();
    void removeDataVariable();

    TByteTransport* socket_ = nullptr;
    std::string requestText_;
    // Completed with a parsed header and the lines not made yet.
    bool linesPending_ = false;
};

// The object named for host, port and path in the current universe, or null; never makes one.
THTTPRequest* getHTTPRequest(const TString& host, int port, const TString& path);
// The object for host, port and path, made (and registered in the current universe) when missing,
// restarted when complete; null without a universe or at maxObjects objects.
THTTPRequest* getOrCreateHTTPRequest(const TString& host, int port, const TString& path, const TString& url);
// A web address "http://host[:port][/path]" taken apart: false (port -1, host and path empty)
// for anything not beginning with "http://" exactly. A missing, non-numeric or non-positive port
// is 80; the path keeps its '/' and is empty without one.
bool splitHttpURL(const TString& url, TString& host, int& port, TString& path);
// getOrCreateHTTPRequest for a web address; null for an invalid one.
THTTPRequest* requestURL(const TString& url);

// The body limit in force: maxWebFileSize, lowered by tests (testing/ScopedValue.h) that show the
// bound without sending 100 MB.
int& webFileSizeLimit();

// The transports new requests connect through: TStreamSocket by default (null puts it back);
// tests and the fuzz target feed responses from memory.
using HttpTransportFactory = TByteTransport* (*)();
HttpTransportFactory setHttpTransportFactory(HttpTransportFactory factory);

// Registers the class table and the script functions getHTTPRequest, requestHTTP and requestURL
// (called by installNet).
void registerHttpFunctions();
