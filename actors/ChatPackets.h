// The server's chat packets that change other players: messages to everybody (13) and private
// messages (37), with the automatic answer to ignored players. installChatPackets() registers
// them with the network client's dispatch table; the handlers keep the table's names so that
// tests may call them directly.
#pragma once

class TClient;
class TString;

// Registers the handlers below; once.
void installChatPackets();

// Packet 13: the sender's id, the text's length and the text. The text joins the sender's
// messages to everybody (at most 50, not twice in a row) and "onToall" is raised, unless the
// user turned such messages off or ignores the sender. What is shown is the scripts' choice.
void onToall(TClient& client, const TString& data);
// Packet 37: the sender's id, then the message (a quoted first field, such as the mass-message
// field, is dropped). The ignore answer only marks the sender; from an ignored sender the
// client answers with it; otherwise the message goes to the history and the waiting text
// (kMaxWaitingPMText at most) and "onPM" is raised.
void onPrivateMessage(TClient& client, const TString& data);

// The waiting text of a player takes no more messages once it would pass this many bytes; they
// still reach the history and the scripts.
inline constexpr int kMaxWaitingPMText = 100000;
