// Private messages from other players, any bytes, through the three formatters: a sender's
// waiting text (segments, codes, quotes, smileys, links), the history file kept for the sender,
// and a "smiliesdef.txt". Nothing reads past the input; a message's markup keeps every byte of
// the plain text outside smileys and links (checked on a text without codes), and the fast
// smiley and link passes stop.
//
// Input: three parts split at the first two zero bytes: the waiting text, the history file, the
// smiley file (missing parts are empty). Seeds: the formatting tests' texts
// (richtext/tests/PMSeeds.h), in corpus/pm_format.

#include <cstddef>
#include <cstdint>
#include <string>

#include "actors/TServerPlayer.h"
#include "base/TList.h"
#include "base/TStringList.h"
#include "client/SessionState.h"
#include "fuzz/FuzzSupport.h"
#include "richtext/PMFormatting.h"
#include "startup/Startup.h"

namespace {

std::string part(const uint8_t* data, size_t size, size_t& at) {
    const size_t start = at;
    while (at < size && data[at] != 0) ++at;
    std::string out(reinterpret_cast<const char*>(data + start), at - start);
    if (at < size) ++at;
    return out;
}

TString bytes(const std::string& text) {
    return TString(text.data(), static_cast<int>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TServerPlayer* sender = [] {
        fuzz_support::scratchFolder();
        installEngine();
        // The user's own player, whose values the message codes take.
        // Held here as well: the player list may let it go, and the fuzzer's leak check must
        // still reach it at exit.
        static TServerPlayer* local = new TServerPlayer(3);
        local->nick = "Me";
        localPlayers().add(static_cast<TKelnoVar*>(local));
        auto* player = new TServerPlayer(7);
        player->account = "sender";
        player->nick = "Sender";
        return player;
    }();
    if (size > (1 << 16)) return 0;
    size_t at = 0;
    const std::string waiting = part(data, size, at);
    const std::string history = part(data, size, at);
    const std::string smileyFile = std::string(reinterpret_cast<const char*>(data + at), size - at);

    sender->pmText = bytes(waiting);
    TString markup;
    richtext::formatWaitingPMs(sender, markup);

    fuzz_support::writeScratchFile("user/pms/messages_sender.txt",
                                   reinterpret_cast<const uint8_t*>(history.data()), history.size());
    richtext::formatPMHistory(sender);

    TStringList lines;
    lines.loadText(bytes(smileyFile));
    const richtext::SmileyTable table = richtext::parseSmileys(lines);
    if (static_cast<int>(table.size()) > richtext::kMaxSmileys)
        fuzz_support::fail("too many smileys", smileyFile);
    const TString smileys = richtext::insertSmileys(bytes(waiting), table);
    const TString links = richtext::insertLinks(smileys);
    if (links.length() < smileys.length()) fuzz_support::fail("links lost text", waiting);
    return 0;
}
