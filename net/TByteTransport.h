// TByteTransport: the polled, non-blocking byte stream under a packet connection. TStreamSocket
// is the real one (TCP); TMemoryTransport feeds a connection from memory for tests and fuzzing.
//
// Nothing here blocks: a read returns what is there now, a write takes what the stream takes
// now, and the status says whether the stream is still usable. A connect in progress moves on
// whenever the status is asked for, or on a read or write.
#pragma once

#include <cstddef>
#include <string>

#include "base/TString.h"

class TByteTransport {
public:
    enum Status : int {
        statusNotOpened = 0,
        statusNoStreams = 1,
        statusOpenFailed = 2,  // "couldn't open read stream": refused, unknown host, bad port
        statusConnecting = 4,  // host lookup and connect still running; counts as usable
        statusOpen = 5,
        statusClosed = 7,
    };

    TByteTransport() = default;
    TByteTransport(const TByteTransport&) = delete;
    TByteTransport& operator=(const TByteTransport&) = delete;
    virtual ~TByteTransport() = default;

    // Starts connecting to host:port; the outcome is in the status.
    virtual void open(const TString& host, int port) = 0;
    // Appends every byte available now to `into`; the number appended (0 when none or not
    // open). A stream found closed still hands over what it had, then reports status 7.
    virtual int readAvailable(std::string& into) = 0;
    // At most `limit` bytes of what is available now, appended to `into`; the number appended.
    // Callers that bound what one frame takes (web bodies) read through this. By default a
    // transport that hands out whole pieces gives a whole piece.
    virtual int readUpTo(std::string& into, size_t limit) { return limit == 0 ? 0 : readAvailable(into); }
    // Bytes written now: a positive count, 0 for empty data, -1 when nothing can be written now
    // (not connected yet, the stream is full, or it is closed).
    virtual int write(const char* data, int length) = 0;
    // The status after moving a pending connect on.
    virtual int getStatus() = 0;
    virtual const TString& getErrorText() const = 0;
    virtual void close() = 0;
    // A descriptor to wait on for incoming bytes (poll), or -1 when there is none.
    virtual int waitHandle() const { return -1; }

    // True for every status except 4, 5 and 6.
    bool hasFailed() {
        const int status = getStatus();
        return status != 4 && status != 5 && status != 6;
    }
};
