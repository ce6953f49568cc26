#include "richtext/MarkupFilter.h"

#include "richtext/MarkupTags.h"
#include "richtext/TagTextParser.h"

namespace richtext {

TString filterText(const char* bytes, int length, bool singleLine, bool stripTags) {
    TString out;
    if (!bytes || length <= 0) return out;
    // Kept bytes are copied in runs: from runStart up to the byte being looked at.
    int runStart = 0;
    auto flush = [&](int end) {
        if (end > runStart) out.append(bytes + runStart, end - runStart);
    };
    THTMLTag tag;
    int at = 0;
    while (at < length && bytes[at] != 0) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        const bool kept = c >= 32 || (!singleLine && (c == '\t' || c == '\n'));
        if (!kept) {
            flush(at);
            runStart = ++at;
            continue;
        }
        if (c != '<' || !stripTags) {
            ++at;
            continue;
        }
        int close = at + 1;
        while (close < length && bytes[close] != 0 && bytes[close] != '>') ++close;
        if (close == length || bytes[close] != '>') {
            // No ">" before the end: the "<" and everything after it are dropped.
            flush(at);
            return out;
        }
        tag.parse(TString(bytes + at + 1, close - at - 1));
        if (findAcceptedTag(tag.name, tag.kind)) {
            flush(at);
            at = close + 1;
            runStart = at;
        } else {
            // Not a tag: the "<" is text and the walk goes on after it.
            ++at;
        }
    }
    flush(at);
    return out;
}

}  // namespace richtext
