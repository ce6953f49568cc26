// The server's show-image records: what another client's scripts did to the show-images of a
// player or an NPC, forwarded by the server (packets 32 and 166, the nearby players' datagrams)
// and rebuilt here on the receiving object. The writer of the local player's own records
// (TPlayer::sendShowImgChanges) produces the same form.
//
// A record is an optional ")" (the record lists the object's complete set: what it does not
// define is deleted at its end), then runs: an index character (index + 42) followed by
// attributes, each an id character (id + 32, ids 0 to 9) and its value. A run ends at the next
// character of code 42 or more.
//
// The bytes come from outside: every read stays within the record (a missing character reads as
// code 0), a text longer than what remains takes the rest and ends the record, and only indices
// 0 to kMaxRecordIndex make show-images. Nothing is logged. Game thread only.
#pragma once

#include <cstdint>

class TClient;
class TServerPlayer;
class TString;

namespace showimg_records {

// The largest index a record names (character 255).
inline constexpr int32_t kMaxRecordIndex = 255 - 42;

}  // namespace showimg_records

// Applies a record of that many bytes to the player or NPC.
void applyShowImgAttributes(TServerPlayer& object, const char* data, int length);
void applyShowImgAttributes(TServerPlayer& object, const TString& record);

// Packet 166: an NPC's show-image record. The NPC id (three characters) names an NPC of the
// packet level (1 to 999) or of the global NPC table (1000 on); without a packet level, with
// fewer than 3 bytes, an id below 1 or no such NPC nothing happens. The record follows the id.
void onNpcShowImgs(TClient& client, const TString& data);

// Registers packet 166 and puts the parser behind the actors' seam (packet 32, the datagrams).
void installShowImgRecords();
