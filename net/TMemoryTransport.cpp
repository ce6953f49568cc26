/*
 * Plays the peer in memory: a queue of chunks is what the peer sends, one growing string is what
 * it was sent. A read never crosses from one chunk into the next, so the chunk sizes decide where
 * a parser sees its input break. A peer's close is only noted while chunks are queued; the read
 * that empties the queue turns it into the closed status.
 */
#include "net/TMemoryTransport.h"

std::atomic<int> TMemoryTransport::liveCount{0};

TMemoryTransport::TMemoryTransport() {
    // Counts objects that exist, whether or not open was called.
    liveCount.fetch_add(1);
}

TMemoryTransport::~TMemoryTransport() {
    liveCount.fetch_sub(1);
}

void TMemoryTransport::open(const TString& host, int port) {
    std::lock_guard<std::mutex> lock(mutex_);
    host_.assign(host.text(), static_cast<size_t>(host.length()));
    port_ = port;
    status_ = statusOpen;
}

int TMemoryTransport::readAvailable(std::string& into) {
    return readUpTo(into, std::string::npos);
}

int TMemoryTransport::readUpTo(std::string& into, size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    readCalls.fetch_add(1);
    if (status_ != statusOpen) return 0;
    int count = 0;
    if (!chunks_.empty() && limit > 0) {
        std::string& front = chunks_.front();
        // With "abcdef" in front and a limit of 4, "abcd" is handed over and "ef" stays in front.
        const size_t taken = front.size() < limit ? front.size() : limit;
        count = static_cast<int>(taken);
        into.append(front, 0, taken);
        if (taken == front.size()) {
            chunks_.pop_front();
        } else {
            front.erase(0, taken);
        }
    }
    // The status changes in the same call that returns the last bytes, so a caller must take the
    // bytes before it acts on the status.
    if (chunks_.empty() && closeAfterChunks_) {
        status_ = statusClosed;
        errorText_ = "stream closed";
    }
    return count;
}

int TMemoryTransport::write(const char* data, int length) {
    std::lock_guard<std::mutex> lock(mutex_);
    writeCalls.fetch_add(1);
    if (length <= 0) return 0;
    if (status_ != statusOpen || writeLimit_ == 0) return -1;
    // With a limit of 10 and 25 bytes offered, 10 are kept and returned; the caller has to offer
    // the other 15 again.
    const int taken = writeLimit_ > 0 && writeLimit_ < length ? writeLimit_ : length;
    written_.append(data, static_cast<size_t>(taken));
    return taken;
}

int TMemoryTransport::getStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

void TMemoryTransport::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = statusClosed;
}

void TMemoryTransport::feed(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    chunks_.push_back(bytes);
}

void TMemoryTransport::feedInChunks(const std::string& bytes, int chunkSize) {
    // A size of 0 would never move the loop forward.
    if (chunkSize < 1) chunkSize = 1;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < bytes.size(); i += static_cast<size_t>(chunkSize)) {
        chunks_.push_back(bytes.substr(i, static_cast<size_t>(chunkSize)));
    }
}

void TMemoryTransport::closeFromPeer() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeAfterChunks_ = true;
    if (chunks_.empty() && status_ == statusOpen) {
        status_ = statusClosed;
        errorText_ = "stream closed";
    }
}

std::string TMemoryTransport::takeWritten() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    // The swap empties written_ under the same lock, so no concurrent write is lost between taking
    // and clearing.
    out.swap(written_);
    return out;
}

void TMemoryTransport::setWriteLimit(int limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    writeLimit_ = limit;
}

void TMemoryTransport::setStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
}

bool TMemoryTransport::hasPendingInput() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !chunks_.empty();
}

std::string TMemoryTransport::openedHost() {
    std::lock_guard<std::mutex> lock(mutex_);
    return host_;
}

int TMemoryTransport::openedPort() {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_;
}
