/*
 * Turns packets into printable text, one line each. formatTrace lays out the title, peers and
 * packets, and passes each packet's data through escapeData, which escapes line breaks so that
 * data can't split a line.
 */
#include "testing/traces/PacketTraceFormat.h"

namespace packet_trace {

std::string escapeData(const std::string& data, const std::vector<Mask>& masks) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.size());
    size_t i = 0;
    while (i < data.size()) {
        bool masked = false;
        // Masks are tried before escaping, against the raw bytes, and the first match in list
        // order wins, so a longer text must precede its own prefix.
        for (const Mask& mask : masks) {
            if (!mask.text.empty() && data.compare(i, mask.text.size(), mask.text) == 0) {
                text += "\\{" + mask.label + "}";
                i += mask.text.size();
                masked = true;
                break;
            }
        }
        if (masked) continue;
        const unsigned char byte = static_cast<unsigned char>(data[i++]);
        // Doubling the backslash keeps literal data distinct from the escapes: a newline byte
        // becomes \x0a, while a typed \x0a becomes \\x0a.
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    return text;
}

std::string formatTrace(const std::string& title, const std::vector<PeerTrace>& peers,
                        const std::vector<Mask>& masks) {
    std::string text = "# " + title + "\n";
    for (const PeerTrace& peer : peers) {
        text += "peer " + peer.peer + "\n";
        for (const TracePacket& packet : peer.packets) {
            text += std::to_string(packet.id) + " " + escapeData(packet.data, masks) + "\n";
        }
    }
    return text;
}

}  // namespace packet_trace
