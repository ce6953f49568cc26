/*
 * Drives one non-blocking IPv4 TCP connection as a small state machine that moves on only when its
 * owner calls it. Opening starts a lookup or a connect, and the status query, reads and writes
 * each push an unfinished connect one step further through advanceConnect. Only a name lookup runs
 * on another thread, and it shares nothing with the socket but a PendingLookup record. Errors end
 * in fail, which gives up the descriptor and the lookup before it sets the status and text.
 * Transferred bytes are also added to two counters common to the whole process.
 */
#include "net/TStreamSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/Clock.h"

namespace {

constexpr const char* openFailedText = "couldn't open read stream";
constexpr double hostCacheSeconds = 3600;

std::atomic<int64_t> g_bytesReceived{0};
std::atomic<int64_t> g_bytesSent{0};

int64_t systemLookup(const TString& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.text(), nullptr, &hints, &found) != 0 || !found) return -1;
    int64_t address = -1;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(found);
    return address;
}

struct CachedHostAddress {
    uint32_t address = 0;
    double lookupTime = 0;  // 0: never looked up successfully
};

struct HostCache {
    std::mutex mutex;
    std::unordered_map<std::string, CachedHostAddress> entries;  // by lower-case name
    // Atomic because resolver threads load it without holding the mutex while another thread may
    // be exchanging it.
    std::atomic<HostLookupFunction> lookup{systemLookup};
};

HostCache& hostCache() {
    static HostCache* cache = new HostCache;  // resolver threads may outlive static destruction
    return *cache;
}

// Names that differ only in case share one entry.
std::string cacheKey(const TString& name) {
    const TString lower = name.toLower();
    return std::string(lower.text(), static_cast<size_t>(lower.length()));
}

// An entry looked up at time 1000 is used up to and including 4600. The test for 0 is needed as
// well: early on the clock, a never-resolved entry would otherwise pass as fresh with address 0.
bool isFresh(const CachedHostAddress& entry, double now) {
    return entry.lookupTime != 0 && now <= entry.lookupTime + hostCacheSeconds;
}

}  // namespace

// Held by shared_ptr from both the socket and the detached thread, so either may let go first: a
// socket closed during a lookup just drops its reference, and the thread still has a valid place
// to write. The thread stores address before done, so a reader that sees done as true also sees
// the final address.
struct TStreamSocket::PendingLookup {
    std::atomic<bool> done{false};
    std::atomic<int64_t> address{-1};
};

// --- host cache -----------------------------------------------------------------------------

int64_t resolveHostAddress(const TString& name) {
    if (name.isEmpty()) return -1;
    HostCache& cache = hostCache();
    const std::string key = cacheKey(name);
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto found = cache.entries.find(key);
        if (found != cache.entries.end() && isFresh(found->second, getAbsoluteTime())) {
            return found->second.address;
        }
    }
    // The lookup itself runs without the lock: it may take seconds.
    const int64_t address = cache.lookup.load()(name);
    std::lock_guard<std::mutex> lock(cache.mutex);
    // The index operator creates a missing entry even when the lookup failed. Its lookupTime stays
    // 0, so it never counts as fresh and the next call looks the name up again.
    CachedHostAddress& entry = cache.entries[key];
    if (address < 0) return -1;
    entry.address = static_cast<uint32_t>(address);
    // The time is taken after the lookup, so a slow one does not shorten the entry's hour.
    entry.lookupTime = getAbsoluteTime();
    return address;
}

// Hands back the previous function so a caller can restore it. Cached names stay cached; a name
// that is still fresh reaches the new function only after clearHostCache.
HostLookupFunction setHostLookupFunction(HostLookupFunction lookup) {
    return hostCache().lookup.exchange(lookup ? lookup : systemLookup);
}

void clearHostCache() {
    HostCache& cache = hostCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entries.clear();
}

TString addressToString(uint32_t address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &in, text, sizeof text)) return TString();
    return TString(text);
}

TString getLocalHostName() {
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero from the initializer stays at the end
    // even if a long name is cut.
    if (gethostname(name, sizeof name - 1) != 0) return TString();
    return TString(name);
}

// May block, because the host name goes through resolveHostAddress like any other.
TString getLocalIPAddress() {
    const TString name = getLocalHostName();
    if (name.isEmpty()) return TString();
    const int64_t address = resolveHostAddress(name);
    return address < 0 ? TString() : addressToString(static_cast<uint32_t>(address));
}

// --- byte counters --------------------------------------------------------------------------

int64_t exchangeBytesReceived(int64_t value) {
    // Reading and replacing are one atomic step, so bytes counted by another thread in between are
    // not lost.
    return g_bytesReceived.exchange(value);
}
int64_t exchangeBytesSent(int64_t value) {
    return g_bytesSent.exchange(value);
}
int64_t getBytesReceived() {
    return g_bytesReceived.load();
}
int64_t getBytesSent() {
    return g_bytesSent.load();
}

// --- the socket -----------------------------------------------------------------------------

TStreamSocket::~TStreamSocket() {
    closeDescriptor();
}

// Dropping the lookup matters as much as closing: a result that arrives later then has no way to
// restart the connect.
void TStreamSocket::fail(int status, const char* text) {
    closeDescriptor();
    lookup_.reset();
    status_ = status;
    errorText_ = text;
}

// Setting fd_ to -1 lets the destructor, close and fail follow one another without closing a
// number the system has meanwhile given to something else.
void TStreamSocket::closeDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TStreamSocket::open(const TString& host, int port) {
    host_ = host;
    port_ = port;
    closeDescriptor();
    lookup_.reset();
    errorText_.clear();
    // Anything outside 1 to 65535 would wrap into some other port.
    if (port < 1 || port > 65535 || host.isEmpty()) return fail(statusOpenFailed, openFailedText);
    in_addr literal{};
    if (inet_pton(AF_INET, host.text(), &literal) == 1) return startConnect(literal.s_addr);

    // Must be set before the advanceConnect call below, which returns at once in any other state.
    status_ = statusConnecting;
    {
        HostCache& cache = hostCache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto found = cache.entries.find(cacheKey(host));
        if (found != cache.entries.end() && isFresh(found->second, getAbsoluteTime())) {
            const uint32_t address = found->second.address;
            // (startConnect takes no lock.)
            lookup_ = std::make_shared<PendingLookup>();
            // A cached address is dressed up as a finished lookup, so advanceConnect has a single
            // path for both cases and the connect starts after the cache lock is released.
            lookup_->address = address;
            lookup_->done = true;
        }
    }
    if (!lookup_) {
        lookup_ = std::make_shared<PendingLookup>();
        std::shared_ptr<PendingLookup> pending = lookup_;
        // The thread gets a buffer of its own: string counts are not atomic.
        TString name(host.text(), host.length());
        std::thread([pending, name = std::move(name)]() {
            pending->address = resolveHostAddress(name);
            pending->done = true;
        }).detach();
    }
    // With a cached address the connect begins before open returns. With a lookup still running
    // this does nothing, and a later status query, read or write picks up the result.
    advanceConnect();
}

void TStreamSocket::startConnect(uint32_t address) {
    // From here on an empty lookup_ tells advanceConnect that the name stage is over and the
    // descriptor is what to wait for.
    lookup_.reset();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return fail(statusOpenFailed, openFailedText);
    // Frames leave in pieces of at most 1000 bytes, one write each: without this every piece
    // after the first would wait for the peer's delayed acknowledgement.
    const int noDelay = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port_));
    target.sin_addr.s_addr = address;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        status_ = statusOpen;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        // An interrupted connect carries on in the kernel just like one in progress, so both are
        // waited for with poll and not called again.
        status_ = statusConnecting;
    } else {
        fail(statusOpenFailed, openFailedText);
    }
}

// Two stages share the connecting status: while lookup_ is set the address is awaited, afterwards
// the connect itself. Both checks return immediately when there is no news.
void TStreamSocket::advanceConnect() {
    if (status_ != statusConnecting) return;
    if (lookup_) {
        if (!lookup_->done.load()) return;
        const int64_t address = lookup_->address.load();
        if (address < 0) return fail(statusOpenFailed, openFailedText);
        startConnect(static_cast<uint32_t>(address));
        if (status_ != statusConnecting) return;
    }
    pollfd ready{fd_, POLLOUT, 0};
    if (::poll(&ready, 1, 0) <= 0) return;
    int error = 0;
    socklen_t size = sizeof error;
    // A failed connect also makes the descriptor writable, so only SO_ERROR tells success from
    // refusal.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return fail(statusOpenFailed, openFailedText);
    }
    status_ = statusOpen;
}

int TStreamSocket::getStatus() {
    advanceConnect();
    return status_;
}

int TStreamSocket::readAvailable(std::string& into) {
    return readAvailable(into, static_cast<size_t>(INT_MAX));
}

// Appends to `into` without clearing it, and returns how many bytes were added. With a limit of
// 10000 the first recv asks for 8192 bytes and, if they all come, the next for 1808. A result of 0
// means either nothing available or not open; the status tells which.
int TStreamSocket::readAvailable(std::string& into, size_t limit) {
    advanceConnect();
    if (status_ != statusOpen || fd_ < 0) return 0;
    if (limit > static_cast<size_t>(INT_MAX)) limit = static_cast<size_t>(INT_MAX);
    size_t total = 0;
    while (total < limit) {
        const size_t step = limit - total < readChunk ? limit - total : readChunk;
        const size_t old = into.size();
        into.resize(old + step);
        const ssize_t got = ::recv(fd_, into.data() + old, step, MSG_DONTWAIT);
        // The string was grown before the call, so the part recv did not fill is cut off again,
        // all of it on an error or end of stream.
        into.resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got > 0) {
            total += static_cast<size_t>(got);
            g_bytesReceived.fetch_add(got);
            continue;
        }
        if (got == 0) {
            // Bytes received earlier in this same call are still returned, so a caller can get
            // data while the status already says closed and should use the data first.
            fail(statusClosed, "stream closed");
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(statusClosed, "CFReadStreamRead failed (returned -1)");
        }
        break;
    }
    return static_cast<int>(total);
}

TString TStreamSocket::read() {
    std::string bytes;
    readAvailable(bytes);
    return TString(bytes.data(), static_cast<int>(bytes.size()));
}

// Can take less than it was given: if 1200 of 3000 bytes fit, it returns 1200 and the caller must
// offer the other 1800 again. A result of -1 does not by itself mean a lost connection, since it
// also covers a connect still under way and a full send buffer.
int TStreamSocket::write(const char* data, int length) {
    if (fd_ < 0 && status_ != statusConnecting) return length <= 0 ? 0 : -1;
    if (length <= 0) return 0;
    advanceConnect();
    if (status_ != statusOpen) return -1;
    const ssize_t sent = ::send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
        g_bytesSent.fetch_add(sent);
        return static_cast<int>(sent);
    }
    if (sent == 0) {
        fail(statusClosed, "send failed (returned 0)");
        return 0;
    }
    // A full buffer or an interruption leaves the connection open for another try; any other error
    // ends it.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) fail(statusClosed, "stream closed");
    return -1;
}

// The error text is left alone, so the reason for an earlier failure can still be read after
// closing.
void TStreamSocket::close() {
    closeDescriptor();
    lookup_.reset();
    status_ = statusClosed;
}
