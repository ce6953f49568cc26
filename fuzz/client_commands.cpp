// The client's command texts from outside, any bytes: the URL that opened the program, chat-bar
// lines and the account web page's address. Nothing crashes or loops, and the results keep their
// promises: the URL's server and parameters are trimmed and together shorter than the URL; a
// chat line never reaches the network or the player without a connection or local player; the
// web address starts with "http://" and carries no "+" or "=" (the base64 texts are escaped).
//
// Input: byte 0 chooses (0 URL, 1 chat line, 2 web address; taken modulo 3), byte 1 is the
// length of the first text (the account for the web address); the rest is the text(s).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "session/ChatBar.h"
#include "session/Connection.h"
#include "startup/Startup.h"

namespace {

bool trimmed(const TString& text) {
    if (text.isEmpty()) return true;
    return text.trim() == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        installEngine();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    const int mode = data[0] % 3;
    const size_t firstLength = data[1] < size - 2 ? data[1] : size - 2;
    const TString first = fuzz_support::toText(data + 2, firstLength);
    const TString rest = fuzz_support::toText(data + 2 + firstLength, size - 2 - firstLength);
    const TString whole = fuzz_support::toText(data + 2, size - 2);

    switch (mode) {
        case 0:
            handleUrlScheme(whole);
            if (!trimmed(serverstartconnect) || !trimmed(serverstartparams))
                fuzz_support::fail("an untrimmed start request", whole.text());
            if (serverstartconnect.length() + serverstartparams.length() > whole.length())
                fuzz_support::fail("the start request grew", whole.text());
            break;
        case 1:
            // No connection and no local player here: every line is dropped quietly.
            submitChatText(nullptr, whole);
            break;
        default: {
            accountWebHost = (data[1] & 1) ? "accounts.example" : "";
            const TString url = buildWebPageUrl(first, "cookie", rest);
            if (url.isEmpty()) break;
            if (!url.startsWith("http://")) fuzz_support::fail("not an http address", url.text());
            // Base64 holds no "?" or "&", so the last marks are the address's own.
            const std::string text(url.text(), static_cast<size_t>(url.length()));
            const size_t cookie = text.rfind("&cookie=cookie&page=");
            const size_t uname = text.rfind("?uname=", cookie);
            if (cookie == std::string::npos || uname == std::string::npos)
                fuzz_support::fail("no account or page in the address", text);
            const std::string values = text.substr(uname + 7, cookie - uname - 7) + text.substr(cookie + 20);
            if (values.find_first_of("+/=") != std::string::npos)
                fuzz_support::fail("unescaped base64", text);
            break;
        }
    }
    return 0;
}
