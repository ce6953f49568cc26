/*
 * Plays a queue of scripted steps on one background thread, which owns the client socket, the
 * receive buffer and both keystream states. Calls from the test append to steps_ or copy results
 * out; mutex_ guards what both threads change, and changed_ wakes whichever side waits. Incoming
 * bytes go from pump through parseFrames into received_, where the expect and await steps take
 * them in order by consumed_. Outgoing packets gather in batch_ until flushBatch turns them into
 * one frame with encodeFrame and writes it. Steps that wait for the client do so by calling pump,
 * so parsing goes on in the middle of a step. Once a failure is recorded, run starts no further
 * step.
 */
#include "testing/peer/ProtocolPeer.h"

#include <arpa/inet.h>
#include <bzlib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace testing_support {

namespace {

// Bounds the inflated size of one payload; parseFrames also takes twice this as the longest frame
// it accepts.
constexpr size_t inflateCap = 4u * 1024u * 1024u;
// A batch of 4096 bytes or more leaves at once, without waiting for a step that flushes it.
constexpr size_t batchThreshold = 4095;
// A repeated raw step leaves a seed of at most this many bytes (one copy when it is longer).
constexpr size_t seedRoom = 16384;
// The longest pause step, so that a scenario always ends.
constexpr double maxPause = 10;

// The caller must have checked that four bytes are there from `at`. The casts to uint8_t matter: a
// signed char of 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bytes.
uint32_t bigEndian32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// Seven bits go into each of the last two characters and the rest into the first. 300 is 0, 2 and
// 44, so the characters are 32, 34 and 76.
std::string threeCharacterNumber(size_t value) {
    // The largest value whose first character still fits a byte: 0x37FFFF >> 14 is 223, and 223 +
    // 32 is 255. Larger values are clamped to it.
    if (value > 0x37FFFF) value = 0x37FFFF;
    std::string out(3, ' ');
    out[0] = char((value >> 14) + 32);
    out[1] = char(((value >> 7) & 0x7F) + 32);
    out[2] = char((value & 0x7F) + 32);
    return out;
}

// The inverse of threeCharacterNumber: 32, 34, 76 gives 2 * 128 + 44 = 300. Data that is too short
// gives 0, which parseFrames then refuses as a raw block length.
size_t readThreeCharacterNumber(const std::string& data) {
    if (data.size() < 3) return 0;
    return (size_t(uint8_t(data[0]) - 32) << 14) + (size_t(uint8_t(data[1]) - 32) << 7) +
           (uint8_t(data[2]) - 32);
}

// Inflates with room doubling from 64 KB up to the 4 MiB cap.
bool inflateZlib(const std::string& in, std::string& out) {
    // The frame does not say how large its content is, so each try starts over with twice the
    // room. 100 KB of content fails at 64 KB, succeeds at 128 KB and is trimmed to what was
    // produced.
    for (size_t room = 65536; room <= inflateCap; room *= 2) {
        out.resize(room);
        uLongf produced = room;
        const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &produced,
                                      reinterpret_cast<const Bytef*>(in.data()), in.size());
        if (result == Z_OK) {
            out.resize(produced);
            return true;
        }
        // Only a full output buffer is worth another try; damaged data would fail the same way
        // with more room.
        if (result != Z_BUF_ERROR) return false;
    }
    return false;
}

// Same doubling as inflateZlib, with bzip2's own code for a full output buffer. The const_cast is
// there because the library's C interface takes a non-const source pointer.
bool inflateBzip2(const std::string& in, std::string& out) {
    for (size_t room = 65536; room <= inflateCap; room *= 2) {
        out.resize(room);
        unsigned produced = unsigned(room);
        const int result = BZ2_bzBuffToBuffDecompress(out.data(), &produced, const_cast<char*>(in.data()),
                                                      unsigned(in.size()), 0, 0);
        if (result == BZ_OK) {
            out.resize(produced);
            return true;
        }
        if (result != BZ_OUTBUFF_FULL) return false;
    }
    return false;
}

}  // namespace

ProtocolPeer::ProtocolPeer(PeerOptions options) : options_(std::move(options)) {
    // A key given in the options is in place before any frame; otherwise key_ stays -1 until
    // parseFrames reads it from the client's first packet.
    if (options_.key >= 0) key_ = options_.key;
}

// The order matters: stop_ is set under the lock, the thread is joined, and only then are the
// descriptors closed, since the thread uses them until it ends.
ProtocolPeer::~ProtocolPeer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // Not joinable when listen was never called or failed.
    if (thread_.joinable()) thread_.join();
    if (clientFd_ >= 0) ::close(clientFd_);
    if (listenFd_ >= 0) ::close(listenFd_);
    if (portHolderFd_ >= 0) ::close(portHolderFd_);
}

void ProtocolPeer::closeListener() {
    if (listenFd_ < 0) return;
    // A socket bound to the port that never listens keeps it: connects are refused, and no other
    // listener of a test running beside this one can take the port and accept them. It is bound
    // before the listener closes (both share the port by SO_REUSEPORT), so the port is never
    // free in between; a port chosen by the system for another socket never shares.
    portHolderFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a holder socket the listener is still closed; the port is then simply given back to
    // the system.
    if (portHolderFd_ >= 0) {
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        if (::setsockopt(portHolderFd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
            ::bind(portHolderFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(portHolderFd_);
            // Keeps the destructor from closing the same descriptor number a second time.
            portHolderFd_ = -1;
        }
    }
    ::close(listenFd_);
    // Makes a second call do nothing, and tells run that no next client can be accepted.
    listenFd_ = -1;
}

// Every deadline is measured by this clock, so a test that supplies its own also decides when
// steps time out. The waits inside poll still run in real time.
double ProtocolPeer::now() const {
    if (options_.clock) return options_.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// To be called once per peer: assigning a new thread over one that is still joinable ends the
// program.
bool ProtocolPeer::listen() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
    // Zero lets the system choose a free port; getsockname then writes the chosen one back into
    // `address`.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // Lets the port holder of closeListener bind the port while this socket still listens.
    const int on = 1;
    if (::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // Stored before the thread starts and not changed afterwards, which is why port() needs no
    // lock.
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
}

// --- script -----------------------------------------------------------------------------------

void ProtocolPeer::addStep(Step step) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        steps_.push_back(std::move(step));
    }
    // Wakes a run that has played everything and idles without a client; with a client it finds
    // the new step after its next short pump.
    changed_.notify_all();
}

ProtocolPeer& ProtocolPeer::expect(int id, const std::string& data) {
    addStep({Step::expectOne, id, data, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::expectPackets(int count) {
    // The count travels in the last of the four values; the id and data stay unused.
    addStep({Step::expectCount, 0, {}, count});
    return *this;
}
ProtocolPeer& ProtocolPeer::await(int id, const std::string& data) {
    addStep({Step::awaitOne, id, data, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::send(int id, const std::string& data) {
    // A line feed ends a packet inside a frame, so data such as "a\nb" would be read as two
    // packets if it were sent as a plain line.
    addStep({data.find('\n') == std::string::npos ? Step::packet : Step::rawBlock, id, data, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::sendRawBlock(int id, const std::string& data) {
    addStep({Step::rawBlock, id, data, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::sendFrame(int compressionByte) {
    // The compression byte is carried in Step::count, where playStep reads it back.
    addStep({Step::frame, 0, {}, compressionByte});
    return *this;
}
ProtocolPeer& ProtocolPeer::sendRaw(const std::string& bytes) {
    addStep({Step::raw, 0, bytes, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::sendRawRepeated(const std::string& bytes, size_t times) {
    Step step{Step::rawRepeated, 0, bytes, 0};
    step.times = times;
    addStep(std::move(step));
    return *this;
}
ProtocolPeer& ProtocolPeer::close() {
    addStep({Step::closeNow, 0, {}, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::stopListening() {
    addStep({Step::unlisten, 0, {}, 0});
    return *this;
}
ProtocolPeer& ProtocolPeer::pause(double seconds) {
    Step step{Step::wait, 0, {}, 0};
    // Clamps to 0 through maxPause: -1 gives 0, 3 stays 3, 60 gives 10. A NaN fails both
    // comparisons and also gives 0.
    step.seconds = seconds > 0 && seconds <= maxPause ? seconds : seconds > maxPause ? maxPause : 0;
    addStep(std::move(step));
    return *this;
}

// Takes mutex_ itself, so it must not be called with the lock held. It only records: the caller
// goes on until it returns, and run then starts no further step.
void ProtocolPeer::fail(const std::string& what) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(what);
    }
    // waitDone also ends on a failure.
    changed_.notify_all();
}

// Takes one step at a time and holds the lock only to read or update the script state, never while
// a step plays, because the steps lock mutex_ themselves.
void ProtocolPeer::run() {
    if (!acceptClient()) return;
    for (;;) {
        Step step;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_) return;
            // Nothing to play, either because the script has run out for now or because a failure
            // ended it. Steps added later are picked up from here unless there was a failure.
            if (played_ >= steps_.size() || !failures_.empty()) {
                const bool nextClient =
                    options_.repeat && failures_.empty() && clientFd_ < 0 && listenFd_ >= 0 && played_ > 0;
                // pump, acceptClient and resetForNextClient lock mutex_ themselves, and it is not
                // recursive.
                lock.unlock();
                if (nextClient) {
                    // The client has gone with its script played: the next one gets it anew.
                    resetForNextClient();
                    if (!acceptClient()) return;
                    continue;
                }
                // Between steps the peer keeps reading, so the client never stalls on it.
                if (clientFd_ >= 0) {
                    pump(10);
                    // pump has set clientFd_ to -1 by now, so the next round takes the other
                    // branch and this is reported once. No step is under way, so the close can be
                    // shown at once.
                    if (clientGone_) {
                        {
                            std::lock_guard<std::mutex> relock(mutex_);
                            closedByClient_ = true;
                        }
                        changed_.notify_all();
                    }
                } else {
                    std::unique_lock<std::mutex> relock(mutex_);
                    changed_.wait_for(relock, std::chrono::milliseconds(10));
                }
                continue;
            }
            // A copy, because addStep may grow steps_ and move its elements while this step plays.
            step = steps_[played_];
        }
        // These three kinds build up or send the batch themselves. Before any other step the
        // collected packets must go out, or an expect would wait for an answer to something the
        // client never got.
        const bool batchable =
            step.kind == Step::packet || step.kind == Step::rawBlock || step.kind == Step::frame;
        if (!batchable && !batch_.empty()) flushBatch(0);
        playStep(step);
        bool last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Looked at after the step, since steps may have been added meanwhile. A send that is
            // the last step at this moment leaves at once, and packets added later start a new
            // frame.
            last = played_ + 1 == steps_.size();
        }
        // The last step sends what it collected before the script counts as played.
        if (last) flushBatch(0);
        {
            // A close seen during the step shows together with the step's end (and its failure),
            // never before: whoever sees the client gone with steps left can trust that the
            // step it broke has already said so.
            std::lock_guard<std::mutex> lock(mutex_);
            ++played_;
            ++playedTotal_;
            // Stays set when resetForNextClient puts played_ back to 0, so waitDone does not miss
            // the end of a script that has already started again.
            if (played_ >= steps_.size()) scriptPlayedOnce_ = true;
            if (clientGone_) closedByClient_ = true;
        }
        changed_.notify_all();
    }
}

// Returns false when run should end: the peer is stopping, the script began with a stop-listening
// step, or the first client came too late.
bool ProtocolPeer::acceptClient() {
    // Later clients of a repeating peer may never come: waiting for them is no failure.
    bool first;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first = clientsAccepted_ == 0;
    }
    const double deadline = now() + options_.timeoutSeconds;
    while (!first || now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return false;
        }
        // The thread starts as the peer listens, before a scenario has added its steps: a first
        // step "unlisten" may come only now, and must still close the port before any client
        // is taken (a client connects once the scenario has started, its steps all added).
        if (first && stopListeningFirst()) return false;
        // Short waits let stop_ and a late first step be noticed within about 10 ms.
        pollfd wait{listenFd_, POLLIN, 0};
        if (::poll(&wait, 1, 10) > 0) {
            clientFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (clientFd_ >= 0) {
                // Sends small frames at once instead of letting TCP hold them back to join them
                // with later ones.
                const int noDelay = 1;
                ::setsockopt(clientFd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
                std::lock_guard<std::mutex> lock(mutex_);
                ++clientsAccepted_;
                return true;
            }
        }
    }
    fail("no client connected");
    return false;
}

// Does the bookkeeping of run for this one step, because run has not reached its loop yet. The
// thread ends after a true result, so steps behind a leading stop-listening step are not played.
bool ProtocolPeer::stopListeningFirst() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (steps_.empty() || steps_.front().kind != Step::unlisten) return false;
    }
    closeListener();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        played_ = 1;
        ++playedTotal_;
        if (played_ >= steps_.size()) scriptPlayedOnce_ = true;
    }
    changed_.notify_all();
    return true;
}

// Called with no client connected. The totals over all clients (playedTotal_, clientsAccepted_),
// the received packets and scriptPlayedOnce_ are kept.
void ProtocolPeer::resetForNextClient() {
    inbox_.clear();
    batch_.clear();
    // Both directions start from the same fixed state for each connection; a state carried over
    // would turn the next client's frames into garbage.
    inState_ = outState_ = 0x6D2F9E51u;
    rawPending_ = false;
    rawLength_ = 0;
    clientGone_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    played_ = 0;
    // Packets the last client sent but no step took are skipped, so the new client's script cannot
    // match them. received() still returns them.
    consumed_ = received_.size();
    // Zero makes parseFrames treat the next frame as a first frame again, and makes sending wait
    // for it.
    frames_ = 0;
    key_ = options_.key >= 0 ? options_.key : -1;
    closedByClient_ = false;
}

// Runs without mutex_. A step that fails records it and returns; run counts it as played all the
// same.
void ProtocolPeer::playStep(const Step& step) {
    switch (step.kind) {
        case Step::expectOne: {
            PeerPacket packet;
            if (!nextPacket(packet))
                return fail("expected packet " + std::to_string(step.id) + ", none came");
            // The packet is used up whether it matches or not.
            if (packet.id != step.id || packet.data != step.data) {
                fail("expected packet " + std::to_string(step.id) + " \"" + step.data + "\", got " +
                     std::to_string(packet.id) + " \"" + packet.data + "\"");
            }
            return;
        }
        case Step::awaitOne: {
            // One deadline for the whole step: a client that keeps sending other packets does
            // not hold it open.
            const double deadline = now() + options_.timeoutSeconds;
            PeerPacket packet;
            while (nextPacketBefore(packet, deadline)) {
                // Packets skipped on the way are used up as well: a later expect sees only what
                // came after the match.
                if (packet.id == step.id && packet.data == step.data) return;
            }
            return fail("awaited packet " + std::to_string(step.id) + " \"" + step.data + "\", none came");
        }
        case Step::expectCount:
            for (int i = 0; i < step.count; ++i) {
                PeerPacket packet;
                if (!nextPacket(packet))
                    return fail("expected " + std::to_string(step.count) + " packets, got " +
                                std::to_string(i));
            }
            return;
        case Step::packet:
            batch_ += char(step.id + 32);
            batch_ += step.data;
            batch_ += '\n';
            if (batch_.size() > batchThreshold) flushBatch(0);
            return;
        case Step::rawBlock: {
            // Counts the id byte and the closing line feed with the data. Five bytes of data make
            // a length of 7, announced as the characters 32, 32 and 39.
            const size_t length = step.data.size() + 2;
            batch_ += char(100 + 32);
            batch_ += threeCharacterNumber(length);
            batch_ += '\n';
            batch_ += char(step.id + 32);
            batch_ += step.data;
            batch_ += '\n';
            if (batch_.size() > batchThreshold) flushBatch(0);
            return;
        }
        case Step::frame:
            flushBatch(step.count);
            return;
        case Step::raw:
            if (!waitForFirstFrame()) return fail("no frame from the client before raw bytes");
            // Raw bytes bypass encodeFrame and so leave outState_ untouched; a later batch
            // continues the keystream where the last encoded frame left it.
            writeSeed(1, step.data);
            writeAll(step.data);
            return;
        case Step::rawRepeated: {
            if (!waitForFirstFrame()) return fail("no frame from the client before raw bytes");
            if (step.data.empty()) return;
            std::string seed;
            // The first copy always goes in, further ones only while the total fits. With 6000
            // bytes the seed gets two copies (12000), as a third would make 18000, above 16384.
            for (size_t i = 0; i < step.times && (seed.empty() || seed.size() + step.data.size() <= seedRoom);
                 ++i) {
                seed += step.data;
            }
            writeSeed(1, seed);
            for (size_t i = 0; i < step.times; ++i) {
                // A client that goes away during the flood ends the step without a failure.
                if (!writeAll(step.data)) return;
            }
            return;
        }
        case Step::closeNow:
            // The script's own close does not set clientGone_, so it is not reported as the client
            // having closed.
            if (clientFd_ >= 0) {
                ::shutdown(clientFd_, SHUT_RDWR);
                ::close(clientFd_);
                clientFd_ = -1;
            }
            return;
        case Step::unlisten:
            closeListener();
            return;
        case Step::wait: {
            const double end = now() + step.seconds;
            setPausing(true);
            // Clears the flag on every way out of the step, including the early return when the
            // peer stops.
            struct EndPause {
                ProtocolPeer& peer;
                ~EndPause() { peer.setPausing(false); }
            } endPause{*this};
            while (now() < end) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (stop_) return;
                }
                // pump returns at once without a client, so the other branch sleeps to keep this
                // loop from spinning.
                if (clientFd_ >= 0) {
                    pump(10);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            return;
        }
    }
}

void ProtocolPeer::flushBatch(int compressionByte) {
    // With nothing collected no frame is sent, not even for an explicit frame step.
    if (batch_.empty()) return;
    // The key comes from the client's first frame, so nothing can be encoded before that frame has
    // been parsed.
    if (!waitForFirstFrame()) {
        batch_.clear();
        return fail("no frame from the client before sending");
    }
    // Up to 47 bytes go uncompressed, which the keystream covers in full; up to 4095 bytes use
    // zlib, and larger batches bzip2.
    if (compressionByte == 0) compressionByte = batch_.size() <= 47 ? 2 : batch_.size() < 4096 ? 4 : 6;
    // Only this thread changes key_ once it is running, so it is read here without the lock. An
    // unknown key counts as 0.
    const uint32_t increment = uint32_t(key_ < 0 ? 0 : key_);
    const std::string frame = encodeFrame(batch_, compressionByte, true, outState_, increment);
    // encodeFrame has already advanced outState_, so the frame must be written exactly once and in
    // this order.
    batch_.clear();
    writeSeed(1, frame);
    writeAll(frame);
}

// send may take only part of the bytes, so `done` marks where the next call goes on.
bool ProtocolPeer::writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size() && clientFd_ >= 0) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error result; otherwise
        // SIGPIPE would by default end the whole test process.
        const ssize_t sent = ::send(clientFd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) {
            // The client also writes to us: keep reading so neither side blocks for good.
            if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return false;
        }
        done += size_t(sent);
    }
    return done == bytes.size();
}

// --- receiving ----------------------------------------------------------------------------------

bool ProtocolPeer::waitForFirstFrame() {
    const double deadline = now() + options_.timeoutSeconds;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (frames_ > 0) return true;
            if (stop_) return false;
        }
        if (now() > deadline || !pump(10)) return false;
    }
}

bool ProtocolPeer::nextPacket(PeerPacket& packet) {
    return nextPacketBefore(packet, now() + options_.timeoutSeconds);
}

// Packets already parsed are handed out first, even after the client has closed or the deadline
// has passed. Only then does it read more.
bool ProtocolPeer::nextPacketBefore(PeerPacket& packet, double deadline) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (consumed_ < received_.size()) {
                packet = received_[consumed_++];
                return true;
            }
            if (stop_) return false;
        }
        if (now() > deadline || !pump(10)) return false;
    }
}

// Reads at most one buffer of 64 KB per call; callers loop. Since parseFrames returns true even
// for bad frames, false here means only that there is no client any more.
bool ProtocolPeer::pump(int waitMs) {
    if (clientFd_ < 0) return false;
    pollfd wait{clientFd_, POLLIN, 0};
    if (::poll(&wait, 1, waitMs) > 0) {
        char buffer[65536];
        const ssize_t got = ::recv(clientFd_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            // Made known to the test at the end of the step, in run.
            clientGone_ = true;
            ::close(clientFd_);
            clientFd_ = -1;
            return false;
        }
        inbox_.append(buffer, size_t(got));
    }
    return parseFrames();
}

// Takes every complete frame out of inbox_ and leaves a partial one for the next call. Bad input
// is reported through fail, not through the result.
bool ProtocolPeer::parseFrames() {
    for (;;) {
        if (inbox_.size() < 2) return true;
        size_t header = 2;
        // The length is big-endian and leaves out the header itself: 01 2C means 300 bytes follow.
        // FF FF says that the real length is in the next four bytes.
        size_t length = (size_t(uint8_t(inbox_[0])) << 8) | uint8_t(inbox_[1]);
        if (length == 0xFFFF) {
            if (inbox_.size() < 6) return true;
            length = bigEndian32(inbox_, 2);
            header = 6;
        }
        if (length < 1 || length > 2 * inflateCap) {
            fail("illegal frame length " + std::to_string(length));
            // With a wrong length there is no telling where the next frame starts, so everything
            // buffered is dropped.
            inbox_.clear();
            return true;
        }
        if (inbox_.size() < header + length) return true;
        // The whole frame with its header is kept for the fuzz seed, because the payload is
        // changed in place below.
        const std::string frame = inbox_.substr(0, header + length);
        std::string payload = inbox_.substr(header, length);
        inbox_.erase(0, header + length);

        int framesBefore;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            framesBefore = frames_;
        }
        // The client's first frame is zlib without compression byte or keystream.
        int treatment = 3;
        if (framesBefore > 0) {
            treatment = uint8_t(payload[0]);
            payload.erase(0, 1);
        }
        // Written before the payload is decoded, so a frame that turns out to be bad is kept as a
        // seed too.
        writeSeed(framesBefore > 0 ? 1 : 0, frame);
        // Undoes the encoding in reverse order: first the keystream, then the compression.
        // Treatment 3 uses no keystream, so the first frame neither needs the key nor advances
        // inState_.
        keystream(inState_, uint32_t(key_ < 0 ? 0 : key_), payload.data(), payload.size(), treatment);
        std::string plain;
        if (treatment == 1 || treatment == 2) {
            plain = payload;
        } else if (treatment == 3 || treatment == 4) {
            if (!inflateZlib(payload, plain)) return fail("bad zlib frame from the client"), true;
        } else if (treatment == 5 || treatment == 6) {
            if (!inflateBzip2(payload, plain)) return fail("bad bzip2 frame from the client"), true;
        } else {
            return fail("compression byte " + std::to_string(treatment) + " from the client"), true;
        }

        std::vector<PeerPacket> packets;
        size_t at = 0;
        bool first = framesBefore == 0;
        while (at < plain.size()) {
            PeerPacket packet;
            // rawPending_ is a member, so a block may also open the frame after the one that
            // announced it.
            if (rawPending_) {
                rawPending_ = false;
                // A block holds at least its id and closing byte. `at` is below plain.size() here,
                // so the subtraction cannot wrap.
                if (rawLength_ < 2 || rawLength_ > plain.size() - at) {
                    fail("bad raw block from the client");
                    break;
                }
                packet.id = uint8_t(plain[at]) - 32;
                packet.data = plain.substr(at + 1, rawLength_ - 2);
                at += rawLength_;
            } else {
                const size_t end = plain.find('\n', at);
                // An empty line has no id byte, so it is refused like a line without an end.
                // Packets read before it are still delivered.
                if (end == std::string::npos || end == at) {
                    fail("unfinished line from the client");
                    break;
                }
                packet.id = uint8_t(plain[at]) - 32;
                size_t start = at + 1;
                if (first) {
                    // The very first packet carries key + 32 after its id byte.
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (start < end) {
                        // A key from the options wins, but the byte is skipped either way. A byte
                        // of 66 gives key 34.
                        if (key_ < 0) key_ = uint8_t(plain[start]) - 32;
                        ++start;
                    }
                    first = false;
                }
                packet.data = plain.substr(start, end - start);
                at = end + 1;
                // The client announces its raw blocks with packet 50, while this peer uses 100 in
                // the other direction. The announcement itself is delivered as a packet too.
                if (packet.id == 50) {
                    rawPending_ = true;
                    rawLength_ = readThreeCharacterNumber(packet.data);
                }
            }
            packets.push_back(std::move(packet));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Frame count and packets change under one lock, so a reader that sees the new count
            // also finds the frame's packets.
            ++frames_;
            for (PeerPacket& packet : packets) received_.push_back(std::move(packet));
        }
        changed_.notify_all();
    }
}

void ProtocolPeer::writeSeed(int mode, const std::string& frame) {
    if (options_.corpusFolder.empty()) return;
    // For the client's first frame the key is still unknown unless the options gave one, so 0 is
    // written then.
    std::string seed = {char(mode), char(key_ < 0 ? 0 : key_)};
    seed += frame;
    // Named by content, so running the tests again adds no copies.
    uint64_t hash = 1469598103934665603ull;
    for (char c : seed) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%016llx", static_cast<unsigned long long>(hash));
    // A file that cannot be opened is passed over: a missing folder costs the seed, not the test.
    if (FILE* file = std::fopen((options_.corpusFolder + "/" + name).c_str(), "wb")) {
        std::fwrite(seed.data(), 1, seed.size(), file);
        std::fclose(file);
    }
}

// --- codec ------------------------------------------------------------------------------------

void ProtocolPeer::keystream(uint32_t& state, uint32_t increment, char* bytes, size_t length,
                             int compressionByte) {
    // Stays 0 for compression bytes 1, 3 and 5, which leaves both the bytes and the state as they
    // are.
    size_t words = 0;
    // Covers at most the first 48 bytes, counting a partial last word: 47 bytes give (47 + 3) / 4
    // = 12 words.
    if (compressionByte == 2) words = std::min<size_t>((length + 3) / 4, 12);
    // Covers at most the first 16 bytes, whole words only: 10 bytes give 2 words, and the last 2
    // bytes stay plain.
    if (compressionByte == 4 || compressionByte == 6) words = std::min<size_t>(length / 4, 4);
    for (size_t i = 0; i < words; ++i) {
        state = state * 134775813u + increment;
        // Each word is applied lowest byte first. As it is an XOR, the same call encodes and
        // decodes, provided both sides start from the same state and increment.
        for (size_t j = 0; j < 4 && 4 * i + j < length; ++j) bytes[4 * i + j] ^= char(state >> (8 * j));
    }
}

std::string ProtocolPeer::encodeFrame(const std::string& packets, int compressionByte,
                                      bool withCompressionByte, uint32_t& state, uint32_t increment) {
    std::string payload;
    if (compressionByte == 3 || compressionByte == 4) {
        // compressBound gives the largest size zlib can need, so one call is enough; `room` then
        // holds the real size.
        uLongf room = compressBound(packets.size());
        payload.assign(room, '\0');
        compress(reinterpret_cast<Bytef*>(payload.data()), &room,
                 reinterpret_cast<const Bytef*>(packets.data()), packets.size());
        payload.resize(room);
    } else if (compressionByte == 5 || compressionByte == 6) {
        unsigned room = unsigned(packets.size() + packets.size() / 100 + 600);
        payload.assign(room, '\0');
        BZ2_bzBuffToBuffCompress(payload.data(), &room, const_cast<char*>(packets.data()),
                                 unsigned(packets.size()), 9, 0, 0);
        payload.resize(room);
    } else {
        payload = packets;
    }
    keystream(state, increment, payload.data(), payload.size(), compressionByte);
    const size_t total = payload.size() + (withCompressionByte ? 1 : 0);
    std::string frame;
    // 65535 itself must take the long form, because FF FF in the first two bytes is the mark for
    // it. The total counts the compression byte but not the header.
    if (total < 65535) {
        frame += char(total >> 8);
        frame += char(total);
    } else {
        frame += "\xFF\xFF";
        for (int shift = 24; shift >= 0; shift -= 8) frame += char(total >> shift);
    }
    if (withCompressionByte) frame += char(compressionByte);
    return frame + payload;
}

// --- what the test reads ------------------------------------------------------------------------

bool ProtocolPeer::waitDone(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [this] {
        return played_ >= steps_.size() || scriptPlayedOnce_ || !failures_.empty();
    });
}

bool ProtocolPeer::waitClientClosed(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [this] { return closedByClient_; });
}

// Speaks of the current client only: resetForNextClient clears it for the next one.
bool ProtocolPeer::clientClosed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedByClient_;
}

std::vector<std::string> ProtocolPeer::failures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failures_;
}

// A copy taken under the lock, including packets that steps have already used up and those of
// earlier clients.
std::vector<PeerPacket> ProtocolPeer::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// -1 until the client's first packet has been read, unless the options set a key.
int ProtocolPeer::clientKey() {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_;
}

// Counts the current client's frames, since a repeating peer starts again from 0.
int ProtocolPeer::framesReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

bool ProtocolPeer::pausing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pausing_;
}

void ProtocolPeer::setPausing(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    pausing_ = on;
}

// Failed steps count too, as does a stop-listening step played before any client came.
size_t ProtocolPeer::stepsPlayed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return playedTotal_;
}

int ProtocolPeer::clientsAccepted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clientsAccepted_;
}

}  // namespace testing_support
