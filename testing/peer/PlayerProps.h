// The peer's own reading of the client's player attributes (packet 2), written from the
// attributes' wire forms and never from the client's code, so that a test of what the client
// sends is not the client's encoder checked against its own reader.
//
// The data is a run of attributes: one byte id + 32, then the id's value. Every byte of a value is
// the value plus 32:
//   byte          one byte v
//   text          one length byte n, then n bytes (a long text arrives as 223 bytes)
//   2-byte id     (v >> 7), (v & 127)
//   3-byte        (v >> 14), ((v >> 7) & 127), (v & 127)
//   signed 2-byte w, as a 2-byte id; w is 2v for v >= 0 and -2v + 1 below 0
// and by id:
//   text          0, 10, 12, 20, 21, 35, 37-41, 46-49, 52, 54-75, 82
//   byte          1, 2, 4-7, 15-19, 22, 23, 26, 32, 43-45, 53, 81
//   3-byte        3, 24 (an NPC's id, or three blanks), 31, 76
//   five bytes    13 (the colours)
//   2-byte id     14
//   signed 2-byte 78, 79, 80
//   8, 9          a byte v, then a text only when v is above 9
//   11            a byte v: below 100 an image number; otherwise a text of v - 100 bytes follows
//   42            a byte (1 player, 0 NPC, blank: nothing attached), then a 3-byte id
//   no value      25, 27-30, 34, 36, 50, 51, 77, and every id above 82
//
// Plain functions over the given bytes; they never read past them. Any thread.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct PlayerProp {
    int id = 0;
    // The value of the number forms (for 8, 9 and 11 their leading byte; for 13 the first colour,
    // for 42 the object's id); 0 for a text.
    long number = 0;
    // The text of the text forms (and of 8, 9 and 11 when one follows); for 13 the five bytes as
    // they came, for 42 the kind in decimal ("1" a player, "0" an NPC or nothing attached).
    std::string text;
};

// False, with the problem in `error`, when the run ends inside a value.
bool decodePlayerProps(const std::string& data, std::vector<PlayerProp>& props, std::string& error);

}  // namespace testing_support
