// The client's texts from scripts and servers, any bytes: font texts, both word-wrap modes and the
// server's connect request. Nothing crashes or loops, and the results keep their promises: a
// wrapped line is never empty or ends in a blank, fits the width unless it is a single character
// (pixel mode) and the lines keep every non-blank byte of the text in order; a connect request
// that is taken has a port from 1 to 65535.
//
// Input: byte 0 chooses the text (0 font fontText, 1 character wrap, 2 pixel wrap, 3 connect request;
// taken modulo 4), byte 1 is the width (signed), byte 2 the number of break characters that
// follow; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "base/TStringList.h"
#include "client/TextMeasure.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/TFont.h"
#include "session/Game.h"
#include "startup/Startup.h"

namespace {

bool isBlank(char c) {
    return (static_cast<unsigned char>(c) & 0x7F) == 0x20;
}

std::string nonBlank(const char* bytes, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (!isBlank(bytes[i])) out += bytes[i];
    }
    return out;
}

void checkWrap(const TString& text, const TString& breaks, int width, bool inPixels) {
    TStringList lines;
    wordWrapText(&lines, text, "Sans", "", width, inPixels, 24, breaks);
    if (width <= 0) {
        if (lines.count() != 0) fuzz_support::fail("lines for a width below 1", std::to_string(width));
        return;
    }
    std::string kept;
    for (int i = 0; i < lines.count(); ++i) {
        const TString& line = lines.at(i);
        if (line.isEmpty() || isBlank(line.charAt(line.length() - 1)))
            fuzz_support::fail("empty or blank-ended line", "");
        const int measured =
            inPixels ? getFontTextWidth("Sans", 24, "", line.text(), line.length()) : line.length();
        if (measured > width && line.length() > 1)
            fuzz_support::fail("a line wider than the width", line.text());
        kept += nonBlank(line.text(), line.length());
    }
    if (kept != nonBlank(text.text(), text.length())) fuzz_support::fail("lines lost or changed text", kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        installEngine();
        systemFontLookup = [](const TString&, const TString&) {
            return TString("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
        };
        return true;
    }();
    (void)ready;
    if (size < 3) return 0;
    const int mode = data[0] % 4;
    const int width = static_cast<int8_t>(data[1]);
    const size_t breakCount = data[2] < size - 3 ? data[2] : size - 3;
    const TString breaks = fuzz_support::toText(data + 3, breakCount);
    const TString text = fuzz_support::toText(data + 3 + breakCount, size - 3 - breakCount);

    switch (mode) {
        case 0: {
            TString fontText = text, name, style;
            int alignment = 5;
            parseFontSpec(fontText, name, style, alignment);
            if (alignment < -1 || alignment > 1) fuzz_support::fail("alignment out of range", "");
            if (name.isEmpty()) fuzz_support::fail("no font name", "");
            measureSpecTextWidth(text, width);
            break;
        }
        case 1:
        case 2:
            checkWrap(text, breaks, width, mode == 2);
            break;
        default: {
            TString name, host;
            int port = 0;
            if (parseServerConnect(text, name, host, port) && (port < 1 || port > 65535)) {
                fuzz_support::fail("a connect request with a bad port taken", std::to_string(port));
            }
            break;
        }
    }
    return 0;
}
