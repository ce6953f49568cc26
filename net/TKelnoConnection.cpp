#include "net/TKelnoConnection.h"

#include <cstddef>
#include <cstring>

#include "base/Clock.h"
#include "base/Compression.h"
#include "base/Log.h"
#include "net/TStreamSocket.h"

namespace {

constexpr const char* category = "net";
// What one receive reads from a TCP socket before it hands back (a frame that needs more is
// still read whole).
constexpr size_t receiveBudget = 256 * 1024;

uint32_t readBigEndian32(const char* p) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(p[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[3]));
}

}  // namespace

TKelnoConnection::TKelnoConnection() {
    int64_t seconds = getUnixTime() % 128;
    if (seconds < 0) seconds += 128;
    outgoingIncrement_ = static_cast<uint32_t>(seconds);
}

TKelnoConnection::~TKelnoConnection() {
    delete socket_;
}

TByteTransport* TKelnoConnection::createTransport() {
    return new TStreamSocket();
}

void TKelnoConnection::connect(const TString& host, const TString& port) {
    keyBytePending_ = true;
    incomingIncrement_ = outgoingIncrement_;
    delete socket_;
    socket_ = createTransport();
    // Looked up once here: only the TCP socket takes a limit per read.
    stream_ = dynamic_cast<TStreamSocket*>(socket_);
    // A text that is no number reads as -1, which the transport refuses like any bad port.
    socket_->open(host, port.toInt());
}

void TKelnoConnection::close() {
    delete socket_;
    socket_ = nullptr;
    stream_ = nullptr;
    failed_ = false;
    incoming_.clear();
    incomingOffset_ = 0;
    incomingNeeded_ = 0;
    outgoing_.clear();
    clearSendQueue();
    rawBlockPending_ = false;
    rawBlockLength_ = 0;
    ++generation_;
}

int TKelnoConnection::getOutgoingLoad() const {
    return static_cast<int>(outgoing_.size()) + wire::pieceSize * getQueuedPieceCount();
}

void TKelnoConnection::clearSendQueue() {
    pieces_.clear();
    pieceHead_ = 0;
    pieceOffset_ = 0;
}

void TKelnoConnection::setRawBlockPending(int length) {
    rawBlockPending_ = true;
    rawBlockLength_ = length;
}

// --- sending --------------------------------------------------------------------------------

void TKelnoConnection::sendPacket(int id, const TString& data) {
    if (!socket_ || socket_->hasFailed() || failed_) return;
    if (id != wire::rawBlockOutgoingId && data.indexOf('\n') >= 0) {
        logError("Illegal characters in the outgoing data", category);
        return;
    }
    outgoing_ += static_cast<char>(id + wire::idOffset);
    if (keyBytePending_) {
        outgoing_ += static_cast<char>(outgoingIncrement_ + wire::idOffset);
        keyBytePending_ = false;
    }
    outgoing_.append(data.text(), static_cast<size_t>(data.length()));
    outgoing_ += '\n';
    if (outgoing_.size() > static_cast<size_t>(wire::frameThreshold)) encodeFrame();
}

void TKelnoConnection::encodeFrame() {
    if (failed_) return;
    if (!outgoing_.empty()) {
        const int length = static_cast<int>(outgoing_.size());
        const bool automatic = compressionMode_ == 0;
        int treatment = automatic ? wire::automaticTreatment(length, compressionDisabled) : compressionMode_;
        char* payload = outgoing_.data();
        int payloadLength = length;
        if (treatment >= wire::zlib) {
            const int produced = treatment <= wire::zlibScrambled
                                     ? zlibCompress(payload, length, nullptr, 0)
                                     : bzip2Compress(payload, length, nullptr, 0);
            if (produced > 0) {
                payload = getScratchBuffer();
                payloadLength = produced;
            } else if (automatic) {
                // bzip2 cannot fit incompressible input much above 100 KB into its room; the
                // packets still go, as they are.
                TString line("Compression failed, sending ");
                line += length;
                line += " bytes uncompressed";
                logFailure(line, category);
                treatment = wire::plainScrambled;
            } else {
                // The first frame has no compression byte: the server reads it as zlib, so there
                // is nothing else it could be sent as.
                TString line("Compression of the first frame failed, ");
                line += length;
                line += " bytes of packets dropped";
                logError(line, category);
                payloadLength = 0;
            }
        }
        if (payloadLength > 65533 && !extendedLengthsAllowed) payloadLength = 0;
        if (payloadLength > 0) {
            wire::applyKeystream(outgoingState_, outgoingIncrement_, payload, payloadLength, treatment);
            char header[wire::maxHeaderSize];
            const int headerLength = wire::writeFrameHeader(header, payloadLength, automatic ? treatment : 0);
            queueFrame(header, headerLength, payload, payloadLength);
        }
        outgoing_.clear();
    }
    if (compressionMode_ == 3) compressionMode_ = 0;
}

void TKelnoConnection::queueFrame(const char* header, int headerLength, const char* payload,
                                  int payloadLength) {
    int done = 0;
    bool first = true;
    while (done < payloadLength) {
        std::string piece;
        if (!spare_.empty()) {
            piece.swap(spare_.back());
            spare_.pop_back();
            piece.clear();
        }
        if (first) piece.append(header, static_cast<size_t>(headerLength));
        const int room = wire::pieceSize - static_cast<int>(piece.size());
        const int take = payloadLength - done < room ? payloadLength - done : room;
        piece.append(payload + done, static_cast<size_t>(take));
        done += take;
        first = false;
        pieces_.push_back(std::move(piece));
    }
}

void TKelnoConnection::flush() {
    if (!socket_ || socket_->hasFailed()) return;
    if (!outgoing_.empty()) encodeFrame();
    while (pieceHead_ < pieces_.size()) {
        std::string& piece = pieces_[pieceHead_];
        const int rest = static_cast<int>(piece.size() - pieceOffset_);
        const int written = socket_->write(piece.data() + pieceOffset_, rest);
        if (socket_->hasFailed()) {
            failed_ = true;
            return;
        }
        if (written <= 0) return;
        if (written < rest) {
            pieceOffset_ += static_cast<size_t>(written);
            continue;
        }
        if (spare_.size() <= static_cast<size_t>(wire::maxQueuedPieces)) spare_.push_back(std::move(piece));
        pieceOffset_ = 0;
        if (++pieceHead_ == pieces_.size()) {
            pieces_.clear();
            pieceHead_ = 0;
        } else if (pieceHead_ >= 64 && 2 * pieceHead_ >= pieces_.size()) {
            // A socket that never drains the queue must not leave written slots piling up.
            pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(pieceHead_));
            pieceHead_ = 0;
        }
    }
}

// --- receiving ------------------------------------------------------------------------------

void TKelnoConnection::receive() {
    // Once failed nothing more is read: a refused header's body must not pile up behind it.
    if (!socket_ || failed_) return;
    // A connect that was still running when it was made fails later, here.
    if (socket_->hasFailed()) {
        failed_ = true;
        return;
    }
    readAndParse();
    receiveFinished();
    if (!socket_ || !socket_->hasFailed()) return;
    const size_t unread = incoming_.size() - incomingOffset_;
    if (unread > 0 && !failed_) {
        TString line("Connection to ");
        line += name;
        line += " ended inside a frame, ";
        line += static_cast<int>(unread);
        line += " bytes dropped";
        logFailure(line, category);
    }
    failed_ = true;
}

void TKelnoConnection::readAndParse() {
    if (!stream_) {
        // A memory transport hands out what a test or the fuzzer fed, one piece per read.
        socket_->readAvailable(incoming_);
        parseIncoming();
        return;
    }
    // Each read asks for what the current frame still needs plus one chunk, and every header
    // is checked before the next read: the buffer holds at most one frame and a chunk. The
    // budget ends a receive while the peer keeps sending, so the caller (the network thread
    // with its back-off, the game thread's frame) gets its turn.
    const uint32_t generation = generation_;
    TStreamSocket* const stream = stream_;
    size_t taken = 0;
    for (;;) {
        const size_t limit = incomingNeeded_ + TStreamSocket::readChunk;
        const int got = stream->readAvailable(incoming_, limit);
        parseIncoming();
        // A handler may have closed or reconnected the connection under us.
        if (got <= 0 || failed_ || generation != generation_ || stream_ != stream) return;
        taken += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < limit || taken >= receiveBudget) return;
    }
}

void TKelnoConnection::parseIncoming() {
    const uint32_t generation = generation_;
    incomingNeeded_ = 0;
    while (!failed_ && incoming_.size() - incomingOffset_ >= 2) {
        char* frame = incoming_.data() + incomingOffset_;
        const size_t available = incoming_.size() - incomingOffset_;
        int64_t length = (static_cast<unsigned char>(frame[0]) << 8) | static_cast<unsigned char>(frame[1]);
        size_t headerLength = 2;
        if (length == 0xFFFF) {
            if (available < 6) break;
            length = readBigEndian32(frame + 2);
            headerLength = 6;
        }
        if (length < 1 || length > wire::maxDeclaredFrameLength) {
            logError("Received illegal data (1) from " + name, category);
            failed_ = true;
            break;
        }
        if (available < headerLength + static_cast<size_t>(length)) {
            incomingNeeded_ = headerLength + static_cast<size_t>(length) - available;
            break;
        }
        incomingOffset_ += headerLength + static_cast<size_t>(length);

        char* payload = frame + headerLength;
        int treatment = compressionMode_;
        if (compressionMode_ == 0) {
            treatment = static_cast<unsigned char>(payload[0]);
            ++payload;
            --length;
        }
        const char* decoded = nullptr;
        int64_t decodedLength = 0;
        if (!decodePayload(treatment, payload, length, decoded, decodedLength)) {
            logError("Received illegal data (2) from " + name, category);
            failed_ = true;
            break;
        }
        splitPackets(decoded, decodedLength);
        if (generation != generation_) return;
    }
    if (incomingOffset_ == incoming_.size()) {
        incoming_.clear();
        incomingOffset_ = 0;
    } else if (incomingOffset_ > 0) {
        // Only the start of an unfinished frame moves, once per receive.
        incoming_.erase(0, incomingOffset_);
        incomingOffset_ = 0;
    }
}

bool TKelnoConnection::decodePayload(int treatment, char* payload, int64_t length, const char*& out,
                                     int64_t& outLength) {
    if (length <= 0 || !wire::isValidTreatment(treatment)) return false;
    wire::applyKeystream(incomingState_, incomingIncrement_, payload, static_cast<int>(length), treatment);
    if (treatment <= wire::plainScrambled) {
        out = payload;
        outLength = length;
        return true;
    }
    const int produced = treatment <= wire::zlibScrambled
                             ? zlibUncompressToScratch(payload, static_cast<int>(length))
                             : bzip2UncompressToScratch(payload, static_cast<int>(length));
    if (produced <= 0 || produced > wire::maxInflatedPayload) return false;
    decoded_.assign(getScratchBuffer(), static_cast<size_t>(produced));
    out = decoded_.data();
    outLength = produced;
    return true;
}

void TKelnoConnection::dropRestOfFrame(const char* reason) {
    TString line("Dropped the rest of a frame from ");
    line += name;
    line += ": ";
    line += reason;
    logFailure(line, category);
}

void TKelnoConnection::splitPackets(const char* data, int64_t length) {
    const uint32_t generation = generation_;
    int64_t at = 0;
    while (at < length) {
        const char* start = data + at;
        int64_t dataLength;
        int64_t step;
        if (rawBlockPending_) {
            rawBlockPending_ = false;
            const int64_t blockLength = rawBlockLength_;
            if (blockLength < 2) return dropRestOfFrame("raw block shorter than 2 bytes");
            if (blockLength > length - at) return dropRestOfFrame("raw block longer than the frame");
            // Under the automatic modes the block's final byte is the sender's line feed.
            dataLength = compressionMode_ <= 2 ? blockLength - 2 : blockLength - 1;
            step = blockLength;
        } else {
            const void* end = std::memchr(start, '\n', static_cast<size_t>(length - at));
            if (!end) return dropRestOfFrame("line without end");
            if (end == start) return dropRestOfFrame("empty line");
            dataLength = static_cast<const char*>(end) - start - 1;
            step = dataLength + 2;
        }
        // A byte below 32 would give a negative id, which no handler expects.
        if (static_cast<unsigned char>(*start) < wire::idOffset) return dropRestOfFrame("packet id below 0");
        handleFramePacket(static_cast<unsigned char>(*start) - wire::idOffset, start + 1,
                          static_cast<int>(dataLength), data + length);
        at += step;
        if (failed_ || generation != generation_) return;
    }
}

void TKelnoConnection::handleFramePacket(int id, const char* data, int length, const char*) {
    handlePacketBytes(id, data, length);
}

void TKelnoConnection::handlePacketBytes(int id, const char* data, int length) {
    if (length <= 0) {
        packetData_.clear();
    } else {
        // The string keeps its buffer from packet to packet unless a handler held on to it.
        packetData_.setLength(length);
        char* bytes = packetData_.mutableBytes();
        if (!bytes) return;
        std::memcpy(bytes, data, static_cast<size_t>(length));
    }
    handlePacket(id, packetData_);
}
