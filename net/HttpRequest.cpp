/*
 * Sends plain HTTP GET requests and collects their responses a little at a time, driven by
 * processEvents. The script functions and requestURL lead to getOrCreateHTTPRequest, which finds
 * or makes an object; its step then calls start, writes the request text, and lets receive,
 * checkReceived and parseHeader work on the one buffer data. Success, a failed connection and a
 * refused response all end in complete, which closes the transport, raises the event and gives the
 * running slot back. The counters objects and running are shared by all requests and hold the
 * limits, so every path that starts or ends a request must keep them in step.
 */
#include "net/HttpRequest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "base/Log.h"
#include "base/TStringList.h"
#include "net/TStreamSocket.h"
#include "net/UrlCache.h"
#include "net/WebRequests.h"
#include "script/ScriptNative.h"
#include "script/SystemReport.h"
#include "script/TProperties.h"
#include "script/TScriptProperty.h"
#include "script/TScriptUniverse.h"
#include "script/hooks.h"

namespace {

// Counts constructed objects, including destroyed ones that are not deleted yet, since only the
// destructor takes one off.
int objects = 0;
// start adds one and sets active; complete or the destructor takes it off again, and active tells
// them whether there is still one to take.
int running = 0;
HttpTransportFactory transportFactory = nullptr;

// The text is allocated once and never freed, so it stays usable while other statics are torn
// down. The other shared texts here are kept the same way.
const TString& httpScheme() {
    static const TString& scheme = *new TString("http://");
    return scheme;
}

const TString& dataVariableName() {
    static const TString& name = *new TString("data");
    return name;
}

const TString& userAgent() {
    static const TString& agent = *new TString(TString("Kelno/") + TString(clientVersion));
    return agent;
}

// The bytes a path never carries as they are: controls, blank, the upper half, and the
// characters servers read specially.
const std::array<bool, 256>& escapeSet() {
    // Built on the first call and indexed by the unsigned byte value. '/', '?', '&' and '=' are
    // not in the set, so the separators of a path and its query pass unchanged.
    static const std::array<bool, 256> set = [] {
        std::array<bool, 256> flags{};
        for (int c = 0; c <= 32; ++c) flags[static_cast<size_t>(c)] = true;
        for (int c = 128; c <= 255; ++c) flags[static_cast<size_t>(c)] = true;
        for (char c : {'"', '#', '$', '%', '\'', '+', '-', '_'}) flags[static_cast<unsigned char>(c)] = true;
        return flags;
    }();
    return set;
}

// A Content-Length value as a 32-bit number: beyond the range it saturates (so a huge one is
// refused as too large, never wrapped round into an accepted size); NaN reads as 0.
int32_t readLength(const TString& text) {
    const double value = text.toDouble();
    // Only NaN differs from itself. It has to be caught before the cast, because converting NaN or
    // an out-of-range double to an integer is undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    // The lowest value is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

TString valueAfter(const TString& line, int prefixLength) {
    return line.subString(prefixLength).trim();
}

// --- the class table --------------------------------------------------------------------------

THTTPRequest* requestOf(TKelnoVar* obj) {
    // Gives null for an object of another class as well as for a null pointer; the getters below
    // then answer with an empty text, 0 or false.
    return dynamic_cast<THTTPRequest*>(obj);
}

// One getter for all text fields: the member pointer is a template argument, so each field yields
// a plain function that the class table can hold.
template <TString THTTPRequest::*field>
TString textOf(TKelnoVar* obj) {
    THTTPRequest* request = requestOf(obj);
    return request ? request->*field : TString();
}

template <int32_t THTTPRequest::*field>
int numberOf(TKelnoVar* obj) {
    THTTPRequest* request = requestOf(obj);
    return request ? request->*field : 0;
}

bool completeOf(TKelnoVar* obj) {
    THTTPRequest* request = requestOf(obj);
    return request && request->downloadcomplete;
}

// Copies by explicit length, so zero bytes in the body are kept. Until the header has been parsed
// the text still includes the header bytes received so far.
TString fullDataOf(TKelnoVar* obj) {
    THTTPRequest* request = requestOf(obj);
    if (!request) return {};
    return TString(request->data.data(), static_cast<int>(request->data.size()));
}

// Maps script names to fields; some differ from the C++ names, such as "address" for host and
// "file" for path. "data" is missing on purpose: it is a dynamic variable made on demand, while
// "fulldata" reads the raw buffer.
class THTTPRequestProperties : public TProperties {
public:
    static THTTPRequestProperties* get() {
        // Never destroyed: requests may point at it while other statics are torn down.
        static THTTPRequestProperties* const table = new THTTPRequestProperties();
        return table;
    }

private:
    THTTPRequestProperties() : TProperties("THTTPRequest", "TKelnoVar") {
        addProperty("address", 's', textOf<&THTTPRequest::host>, nullptr);
        addProperty("contentlanguage", 's', textOf<&THTTPRequest::contentlanguage>, nullptr);
        addProperty("contentlength", 'i', numberOf<&THTTPRequest::contentlength>, nullptr);
        addProperty("contenttype", 's', textOf<&THTTPRequest::contenttype>, nullptr);
        addProperty("downloadcomplete", 'b', completeOf, nullptr);
        addProperty("file", 's', textOf<&THTTPRequest::path>, nullptr);
        addProperty("fulldata", 's', fullDataOf, nullptr);
        addProperty("lastmodified", 's', textOf<&THTTPRequest::lastmodified>, nullptr);
        addProperty("port", 'i', numberOf<&THTTPRequest::port>, nullptr);
        addProperty("returncode", 'i', numberOf<&THTTPRequest::returncode>, nullptr);
        addProperty("returnmessage", 's', textOf<&THTTPRequest::returnmessage>, nullptr);
        addProperty("server", 's', textOf<&THTTPRequest::server>, nullptr);
        addProperty("url", 's', textOf<&THTTPRequest::url>, nullptr);
    }
};

// --- the script functions ---------------------------------------------------------------------

TNativeValue getHTTPRequestFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofObject(
        getHTTPRequest(argument(args, 0).asText(), argument(args, 1).asInt(), argument(args, 2).asText()));
}

// Passes an empty url, so messages about this request fall back to its object name, and a later
// requestURL for the same host, port and path can still fill the url in.
TNativeValue requestHTTPFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofObject(getOrCreateHTTPRequest(
        argument(args, 0).asText(), argument(args, 1).asInt(), argument(args, 2).asText(), TString()));
}

TNativeValue requestURLFunction(std::span<const TNativeValue> args) {
    return TNativeValue::ofObject(requestURL(argument(args, 0).asText()));
}

}  // namespace

// --- the object -----------------------------------------------------------------------------------

THTTPRequest::THTTPRequest(const TString& host, int port, const TString& path, const TString& url)
    : TStaticVar(objectName(host, port, path)),
      host(host),
      port(port),
      path(path.isEmpty() ? TString("/") : path),
      url(url) {
    classTable = THTTPRequestProperties::get();
    transient = 1;
    ++objects;
}

// A request deleted in the middle of a transfer never reaches complete, so its running slot is
// given back here; without that, each such deletion would lower the number of requests able to
// run.
THTTPRequest::~THTTPRequest() {
    if (active) --running;
    delete socket_;
    --objects;
    forgetWebRequest(this);
}

// An empty path is named as "/", just as the constructor stores it, so both spellings find the
// same object: host "example.com", port 80 and no path give "HTTP_example.com_80_/".
TString THTTPRequest::objectName(const TString& host, int port, const TString& path) {
    TString name = "HTTP_" + host + "_";
    name += port;
    name += "_";
    name += path.isEmpty() ? TString("/") : path;
    return name;
}

int THTTPRequest::objectCount() {
    return objects;
}

int THTTPRequest::activeCount() {
    return running;
}

TString THTTPRequest::escapePath(const TString& path) {
    static const char* const digits = "0123456789ABCDEF";
    const std::array<bool, 256>& set = escapeSet();
    TString out;
    for (int i = 0; i < path.length(); ++i) {
        // Bytes from 128 up may be negative as plain char; the cast keeps the index into the set
        // and the shifts below within range.
        const auto byte = static_cast<unsigned char>(path.charAt(i));
        if (set[byte]) {
            // The high four bits give the first digit and the low four the second: '_' is 0x5F and
            // becomes "%5F", a blank is 0x20 and becomes "%20".
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

TString THTTPRequest::buildRequestText() const {
    // With HTTP/1.0 the end of the body can be marked by closing the connection, which is what
    // step waits for before it completes.
    TString text = "GET " + escapePath(path) + " HTTP/1.0\r\n";
    // The port is always written: the server may be virtual-hosted behind any port.
    text += "Host: " + host + ":";
    text += port;
    text += "\r\n";
    text += "User-Agent: " + userAgent() + "\r\n";
    if (!url.isEmpty() && (webFile || downloadTo) && targetModTime == 0) {
        const TString since = TURLCache::getLastModified(url);
        if (!since.isEmpty()) text += "If-Modified-Since: " + since + "\r\n";
    }
    text += "\r\n";
    return text;
}

// Only marks the request; reset runs later, inside start. Since start counts the request into
// running again, getOrCreateHTTPRequest calls this only for one that has completed.
void THTTPRequest::restart() {
    startPending = true;
    addToActiveList();
}

void THTTPRequest::destroy() {
    // The test lets a repeated destroy call abandon the web file only once.
    if (!destroyed) abandonWebFile(*this);
    TStaticVar::destroy();
}

void THTTPRequest::processEvents() {
    if (destroyed) return;
    step();
    TKelnoVar::processEvents();
}

bool THTTPRequest::hasPendingWork() {
    if (destroyed) return false;
    if (startPending) return true;
    // complete sets socket_ to null, so a finished request no longer counts as pending here and
    // the base class decides alone.
    if (!path.isEmpty() && socket_ && !socket_->hasFailed()) return true;
    return TKelnoVar::hasPendingWork();
}

void THTTPRequest::reset() {
    delete socket_;
    socket_ = nullptr;
    removeDataVariable();
    linesPending_ = false;
    data.clear();
    // clear alone keeps the capacity, which may have grown to the whole body limit; shrinking asks
    // for that memory back before the next run.
    data.shrink_to_fit();
    downloadcomplete = false;
    headersParsed = false;
    returncode = -1;
    returnmessage.clear();
    server.clear();
    lastmodified.clear();
    contentlanguage.clear();
    contenttype.clear();
    contentlength = 0;
}

// reset comes first because it deletes the old transport and clears downloadcomplete, without
// which step would return before reading anything. The request owns the transport made here,
// whether it comes from the factory or is a TStreamSocket, and deletes it in complete, reset or
// the destructor.
void THTTPRequest::start() {
    reset();
    active = true;
    ++running;
    startPending = false;
    const TString text = buildRequestText();
    requestText_.assign(text.text(), static_cast<size_t>(text.length()));
    socket_ = transportFactory ? transportFactory() : new TStreamSocket();
    socket_->open(host, port);
    if (!socket_->hasFailed()) {
        const int written = socket_->write(requestText_.data(), static_cast<int>(requestText_.size()));
        // A write may take only part of the text. The sent bytes are cut from the front, so with
        // 50 of 120 written, the remaining 70 wait for the writes in step.
        if (written > 0) requestText_.erase(0, static_cast<size_t>(written));
    }
}

void THTTPRequest::step() {
    // Tested before downloadcomplete, because a restarted request still carries that flag from its
    // last run until start resets it.
    if (startPending) {
        // The others wait for a later frame; the request stays on the per-frame list meanwhile.
        if (running >= maxActive) return;
        start();
    }
    if (downloadcomplete) return;

    if (socket_ && !requestText_.empty() && !socket_->hasFailed()) {
        const int written = socket_->write(requestText_.data(), static_cast<int>(requestText_.size()));
        if (written > 0) requestText_.erase(0, static_cast<size_t>(written));
    }
    // A false result means refuse has already completed the request; going on would complete it a
    // second time.
    if (socket_ && !receive()) return;
    // An open connection means the response may go on, even if as many bytes as Content-Length
    // announced have arrived.
    if (socket_ && !socket_->hasFailed()) return;

    // The server closed the connection (or it failed): what arrived is the response. Its lines
    // are made when something first reads them.
    if (headersParsed) {
        // Set before complete raises the event, so that a handler of onReceiveData can already
        // reach the lines.
        linesPending_ = !webFile && !downloadTo;
    } else {
        // Without a complete header the bytes cannot be told apart from a body, so they are
        // dropped; returncode is still -1 from reset.
        data.clear();
    }
    complete();
}

// Reads in rounds until the transport has nothing more, the step's share is used up or the bound
// is reached. The bound is chosen anew each round, because checkReceived may have parsed the
// header in between and so moved from the small bound to the large one.
bool THTTPRequest::receive() {
    const size_t bodyBound = static_cast<size_t>(std::max(webFileSizeLimit(), 0)) + 1;
    const size_t headerBound = static_cast<size_t>(headerLimit) + 1;
    size_t taken = 0;
    while (taken < maxReadPerStep) {
        // One byte past the bound in force shows a response over it; the header's bound holds
        // until the header is parsed.
        const size_t bound = headersParsed ? bodyBound : headerBound;
        if (data.size() >= bound) break;
        // Takes the smaller of the room below the bound and what is left of the step's share. With
        // an empty buffer and no header yet that is 65537 bytes, one more than headerLimit, which
        // is enough for checkReceived to see an overrun.
        const size_t want = std::min(bound - data.size(), maxReadPerStep - taken);
        // The body's room is taken whole once a quarter of the bound has come: growing by
        // doubling would hold an old copy of up to the bound beside the new one. Only the pages
        // that bytes arrive in are touched.
        if (headersParsed && data.size() >= bodyBound / 4 && data.capacity() < bodyBound)
            data.reserve(bodyBound);
        const int got = socket_->readUpTo(data, want);
        if (got <= 0) break;
        taken += static_cast<size_t>(got);
        if (!checkReceived()) return false;
    }
    return true;
}

bool THTTPRequest::checkReceived() {
    // The order matters: parsing is tried first, so a buffer over the limit is refused only if no
    // header end lies within it. A header that ends in time may be followed by body bytes in the
    // same read.
    if (!headersParsed && !parseHeader() && data.size() > static_cast<size_t>(headerLimit)) {
        TString line = "Web response header too long, download stopped: ";
        line += url.isEmpty() ? objectName(host, port, path) : url;
        refuse(line);
        return false;
    }
    if (!headersParsed) return true;
    // Stops an announced oversize as soon as the header is known, before the rest of the body is
    // read. A missing length is 0 and passes, as does a negative one; the check on the real size
    // below covers those.
    if (contentlength > webFileSizeLimit()) {
        TString line = "Web file is too huge, download skipped: " + url + " (size of ";
        line += contentlength;
        line += " bytes)";
        refuse(line);
        return false;
    }
    // Without a Content-Length, or against it, the server may go on sending: the body is
    // bounded all the same.
    if (data.size() > static_cast<size_t>(std::max(webFileSizeLimit(), 0))) {
        TString line = "Web file is too huge, download stopped: ";
        line += url.isEmpty() ? objectName(host, port, path) : url;
        line += " (more than ";
        line += webFileSizeLimit();
        line += " bytes)";
        refuse(line);
        return false;
    }
    return true;
}

// Collects lines up to the first empty one and changes the object only after that, so an
// unfinished block can be parsed again from its start when more bytes arrive. Lines may end in
// "\r\n" or in "\n" alone.
bool THTTPRequest::parseHeader() {
    // Only the first headerLimit bytes are looked at: a block that ends later is refused by the
    // caller, and a frame never scans a large body for a header end.
    const size_t limit = data.size() < static_cast<size_t>(headerLimit) ? data.size() : headerLimit;
    std::vector<TString> lines;
    size_t position = 0;
    for (;;) {
        const size_t feed = data.find('\n', position);
        if (feed == std::string::npos || feed >= limit) return false;
        size_t end = feed;
        if (end > position && data[end - 1] == '\r') --end;
        if (end == position) {
            if (lines.empty()) return false;
            position = feed + 1;
            break;
        }
        lines.emplace_back(data.data() + position, static_cast<int>(end - position));
        position = feed + 1;
    }

    TStringList* status = splitWords(lines[0]);
    // "HTTP/1.0 200 OK" gives returncode 200 and returnmessage "OK". With fewer than three words
    // both keep their reset values, yet the block still counts as parsed.
    if (status->count() >= 3 && status->at(0).startsWith("HTTP")) {
        returncode = status->at(1).toInt();
        returnmessage = status->at(2);
    }
    // The list from splitWords belongs to the caller, so it is freed here once the values are
    // copied out.
    delete status;
    static const TString& serverPrefix = *new TString("server:");
    static const TString& modifiedPrefix = *new TString("last-modified:");
    static const TString& languagePrefix = *new TString("content-language:");
    static const TString& typePrefix = *new TString("content-type:");
    static const TString& lengthPrefix = *new TString("content-length:");
    for (size_t i = 1; i < lines.size(); ++i) {
        const TString& line = lines[i];
        // The lower-case copy serves only to match the names, which makes them case-insensitive;
        // the values are cut from the original line and keep their case. If a header is repeated,
        // the last one wins.
        const TString lower = line.toLower();
        if (lower.startsWith(serverPrefix)) {
            server = valueAfter(line, serverPrefix.length());
        } else if (lower.startsWith(modifiedPrefix)) {
            lastmodified = valueAfter(line, modifiedPrefix.length());
        } else if (lower.startsWith(languagePrefix)) {
            contentlanguage = valueAfter(line, languagePrefix.length());
        } else if (lower.startsWith(typePrefix)) {
            contenttype = valueAfter(line, typePrefix.length());
            const int semicolon = contenttype.indexOf(';');
            // Keeps only the media type: "text/html; charset=utf-8" becomes "text/html".
            if (semicolon >= 0) contenttype = contenttype.subString(0, semicolon);
        } else if (lower.startsWith(lengthPrefix)) {
            contentlength = readLength(valueAfter(line, lengthPrefix.length()));
        }
    }
    headersParsed = true;
    // position is just past the empty line, so what remains is the start of the body. This comes
    // after the lines were copied, and from here on sizes in data are body sizes.
    data.erase(0, position);
    return true;
}

// Drops the bytes and sets the code before complete, so that the event and the web-file handling
// see the failure and no partial body.
void THTTPRequest::refuse(const TString& line) {
    logFailure(line, "files");
    data.clear();
    data.shrink_to_fit();
    returncode = -1;
    complete();
}

// downloadcomplete is set before the event, so a handler asking for the same address finds a
// completed request and restarts it. That only sets startPending, which nothing below clears, and
// the new run begins at a later step.
void THTTPRequest::complete() {
    downloadcomplete = true;
    // The connection is of no further use; closing it now also ends a server that goes on
    // sending after a refusal.
    delete socket_;
    socket_ = nullptr;
    requestText_.clear();
    triggerEvent("onReceiveData", "");
    if (active) {
        active = false;
        --running;
    }
    if (webFile || downloadTo) finishWebFile(*this);
}

// A script may reach a name through this lookup or the hashed one, so both make the lines first.
// The pending flag is tested before the name, which keeps other lookups cheap.
TScriptProperty* THTTPRequest::findProperty(const TString& name, TKelnoVar*& owner) {
    if (linesPending_ && name.equalsNoCase(dataVariableName())) dataLines();
    return TStaticVar::findProperty(name, owner);
}

TScriptProperty* THTTPRequest::findPropertyHashed(uint32_t hash, const TString& name, TKelnoVar*& owner) {
    if (linesPending_ && name.equalsNoCase(dataVariableName())) dataLines();
    return TStaticVar::findPropertyHashed(hash, name, owner);
}

// When the budget refuses the lines, the flag stays set: this call gives null, and a later lookup
// tries again.
TKelnoVar* THTTPRequest::dataLines() {
    if (linesPending_ && fillDataLines()) linesPending_ = false;
    return linesPending_ ? nullptr : findVar(dataVariableName());
}

bool THTTPRequest::fillDataLines() {
    // Every line is an element of the running script's array: counted first, so a body of many
    // short lines is refused before any is made.
    int64_t count = 0;
    // Counts as the loop below splits: "a\nb" and "a\nb\n" are both two lines, and an empty body
    // has none. The two loops must agree, or the budget would be charged for a different number of
    // elements than are made.
    for (const char *at = data.data(), *end = at + data.size(); at < end; ++count) {
        const void* feed = std::memchr(at, '\n', static_cast<size_t>(end - at));
        at = feed ? static_cast<const char*>(feed) + 1 : end;
    }
    if (!machineServices().spendElements(count)) return false;
    TStringList lines;
    size_t position = 0;
    while (position < data.size()) {
        size_t feed = data.find('\n', position);
        const size_t next = feed == std::string::npos ? data.size() : feed + 1;
        if (feed == std::string::npos) feed = data.size();
        size_t end = feed;
        // A '\r' is removed only in front of a real '\n'. A last line without a newline keeps its
        // '\r', since there it is part of the content.
        if (end > position && feed < data.size() && data[end - 1] == '\r') --end;
        lines.add(TString(data.data() + position, static_cast<int>(end - position)));
        position = next;
    }
    TKelnoVar* variable = findVar(dataVariableName());
    // An existing variable is emptied and reused, so elements of an older array do not remain
    // behind the new lines.
    if (variable) {
        variable->clear();
    } else {
        variable = createVar(dataVariableName());
    }
    if (variable) variable->setArrayFromStringList(lines);
    return true;
}

// Asks for the variable list only if one was made, so a first start does not create it. The
// variable leaves the list before it is deleted, so the list never points at freed memory.
void THTTPRequest::removeDataVariable() {
    THashList* own = ownVariablesIfMade();
    TKelnoVar* variable = own ? findVar(dataVariableName()) : nullptr;
    if (!variable) return;
    own->remove(variable);
    delete variable;
}

// --- finding and making requests ------------------------------------------------------------------

THTTPRequest* getHTTPRequest(const TString& host, int port, const TString& path) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return nullptr;
    THTTPRequest* request = requestOf(universe->findVar(THTTPRequest::objectName(host, port, path)));
    return request && !request->destroyed ? request : nullptr;
}

THTTPRequest* getOrCreateHTTPRequest(const TString& host, int port, const TString& path, const TString& url) {
    TScriptUniverse* universe = currentUniverse;
    if (!universe) return nullptr;
    if (THTTPRequest* request = getHTTPRequest(host, port, path)) {
        // Only an empty url is filled in: a request first made by host, port and path learns its
        // address here, while a known address is never replaced.
        if (request->url.isEmpty()) request->url = url;
        // One that is waiting or still running is returned as it is, so several callers share a
        // single transfer.
        if (request->downloadcomplete) request->restart();
        return request;
    }
    if (THTTPRequest::objectCount() >= THTTPRequest::maxObjects) return nullptr;
    auto* request = new THTTPRequest(host, port, path, url);
    universe->addObject(request);
    // No restart is needed for a new object: startPending begins as true, so being on the
    // per-frame list is enough for step to start it.
    request->addToActiveList();
    return request;
}

bool splitHttpURL(const TString& url, TString& host, int& port, TString& path) {
    host.clear();
    path.clear();
    if (!url.startsWith(httpScheme())) {
        port = -1;
        return false;
    }
    port = 80;
    const TString rest = url.subString(httpScheme().length());
    const int colon = rest.indexOf(':');
    const int slash = rest.indexOf('/');
    if (colon >= 0 && (slash < 0 || colon < slash)) {
        host = rest.subString(0, colon);
        const TString number = slash < 0 ? rest.subString(colon + 1) : rest.subString(colon + 1, slash);
        const int value = number.isNumber() ? number.toInt() : 0;
        port = value > 0 ? value : 80;
    } else {
        host = slash < 0 ? rest : rest.subString(0, slash);
    }
    if (slash >= 0) path = rest.subString(slash);
    return true;
}

THTTPRequest* requestURL(const TString& url) {
    TString host;
    TString path;
    int port = 0;
    if (!splitHttpURL(url, host, port, path)) return nullptr;
    return getOrCreateHTTPRequest(host, port, path, url);
}

// Returned by reference so that the limit can be changed in place; receive and checkReceived read
// it afresh each time, so a change also affects transfers already running.
int& webFileSizeLimit() {
    static int limit = THTTPRequest::maxWebFileSize;
    return limit;
}

// Returns the factory used before, so a caller can put it back afterwards. Requests that have
// already started keep their transport, because the factory is asked only in start.
HttpTransportFactory setHttpTransportFactory(HttpTransportFactory factory) {
    const HttpTransportFactory previous = transportFactory;
    transportFactory = factory;
    return previous;
}

void registerHttpFunctions() {
    THTTPRequestProperties::get();
    // The letters must match how the function reads its arguments: "sis" stands for text, number,
    // text, and 'o' for the object it returns.
    new TScriptProperty("getHTTPRequest", 'o', "sis", getHTTPRequestFunction);
    new TScriptProperty("requestHTTP", 'o', "sis", requestHTTPFunction);
    new TScriptProperty("requestURL", 'o', "s", requestURLFunction);
}
