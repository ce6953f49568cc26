// TMemoryTransport: a byte transport over memory, so a connection can be fed without a socket
// (tests, the fuzz target, the benchmark). Bytes fed in are handed out one fed chunk per read;
// written bytes are kept for the test to take. Every member locks, so a test thread may feed
// and inspect it while the network thread uses it.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "net/TByteTransport.h"

class TMemoryTransport : public TByteTransport {
public:
    TMemoryTransport();
    ~TMemoryTransport() override;

    // open only records host and port and makes the transport open (status 5).
    void open(const TString& host, int port) override;
    int readAvailable(std::string& into) override;
    // The next fed chunk up to `limit` bytes; the rest of it stays for the next read.
    int readUpTo(std::string& into, size_t limit) override;
    int write(const char* data, int length) override;
    int getStatus() override;
    const TString& getErrorText() const override { return errorText_; }
    void close() override;

    // One chunk for the next read.
    void feed(const std::string& bytes);
    // The bytes in chunks of `chunkSize`, one per read.
    void feedInChunks(const std::string& bytes, int chunkSize);
    // Once every fed chunk was read, the stream reports the peer's close (status 7, "stream
    // closed"); the read that empties it still hands over its chunk.
    void closeFromPeer();
    // Everything written so far, emptied.
    std::string takeWritten();
    // At most this many bytes per write (0: the stream takes nothing, the write gives -1);
    // negative: no limit.
    void setWriteLimit(int limit);
    void setStatus(int status);
    bool hasPendingInput();

    std::string openedHost();
    int openedPort();

    std::atomic<int> readCalls{0};
    std::atomic<int> writeCalls{0};
    // Every transport of this kind that was opened, process-wide (the ping tests count them).
    static std::atomic<int> liveCount;

private:
    std::mutex mutex_;
    std::deque<std::string> chunks_;
    std::string written_;
    std::string host_;
    int port_ = 0;
    int status_ = statusNotOpened;
    int writeLimit_ = -1;
    bool closeAfterChunks_ = false;
    TString errorText_;
};
