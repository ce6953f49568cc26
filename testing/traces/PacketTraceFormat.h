// The text form of a packet trace: what a client sent to each peer of a loopback scenario, kept
// in the repository as a golden file and compared byte for byte.
//
//   # comment lines, then per peer in the order of the scenario's listen lines:
//   peer NAME
//   ID DATA
//
// One packet a line: its id in decimal, a blank, then its data with every byte from 0x20 to 0x7E
// as itself except the backslash (written "\\"), and every other byte as "\xHH" (lower-case).
// A peer that received nothing still has its "peer" line. A masked span (a text that depends on
// the machine the run was made on) stands as "\{LABEL}", which no escaped data can hold.
#pragma once

#include <string>
#include <vector>

namespace packet_trace {

struct TracePacket {
    int id = 0;
    std::string data;
};

struct PeerTrace {
    std::string peer;
    std::vector<TracePacket> packets;
};

// A text the trace writes as "\{label}" wherever the data holds it.
struct Mask {
    std::string text;
    std::string label;
};

// The data in the escaped form, each non-empty masked text replaced where it occurs.
std::string escapeData(const std::string& data, const std::vector<Mask>& masks = {});

// The whole trace, with a first comment line naming what it is.
std::string formatTrace(const std::string& title, const std::vector<PeerTrace>& peers,
                        const std::vector<Mask>& masks = {});

}  // namespace packet_trace
