// Marked-up text from other players and servers, any bytes, through the markup vocabulary: the
// whole input as tag text (parser and acceptance rule), the entity lookup at every "&" with the
// bytes truly left, the hexadecimal colour of the input and of the text after every "#", and the
// filter under its four switch pairs. Nothing reads past the input (the fuzzer's copy is exactly
// its size), and the results keep their promises: every parameter's value is the tag text at its
// position, an entity takes 3 to 10 bytes inside what was left and gives some text, the filter
// keeps no control byte it should drop and without tag stripping keeps exactly the other bytes.
//
// Input: the text itself. Seeds: the vocabulary tests' texts (KELNO_MARKUP_CORPUS=<folder>).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "fuzz/FuzzSupport.h"
#include "richtext/MarkupColors.h"
#include "richtext/MarkupEntities.h"
#include "richtext/MarkupFilter.h"
#include "richtext/MarkupTags.h"
#include "richtext/TagTextParser.h"

namespace {

void checkTag(const TString& text) {
    THTMLTag tag;
    tag.parse(text);
    if (tag.kind < TagKindBare || tag.kind > TagKindAttributes) fuzz_support::fail("tag kind", "");
    if (!text.startsWith(tag.name)) fuzz_support::fail("tag name not the text's start", tag.name.text());
    for (int i = 0; i < tag.paramCount(); ++i) {
        const THTMLTagParam* param = tag.paramAt(i);
        const int start = param->position - 1;
        if (start < 0 || start > text.length()) fuzz_support::fail("value position outside", "");
        if (text.subString(start, start + param->value.length()) != param->value)
            fuzz_support::fail("value not the text at its position", param->value.text());
    }
    richtext::findAcceptedTag(tag.name, tag.kind);
}

void checkEntities(const char* bytes, int size) {
    for (int at = 0; at < size; ++at) {
        if (bytes[at] != '&') continue;
        int32_t count = -1;
        const TString replacement = richtext::lookupEntity(bytes + at, size - at, &count);
        const bool found = count != 0;
        if (found && (count < 3 || count > 10 || count > size - at || replacement.isEmpty()))
            fuzz_support::fail("entity count or text", std::to_string(count));
        if (!found && !replacement.isEmpty()) fuzz_support::fail("text without a count", "");
    }
}

void checkColors(const TString& text) {
    richtext::parseHexColor(text);
    for (int at = text.indexOf('#'); at >= 0; at = text.indexOf('#', at + 1)) {
        richtext::parseHexColor(text.subString(at + 1));
    }
}

// Without tag stripping: exactly the bytes before the first zero that are 32 or more, or tab and
// line feed on several lines.
std::string plainBytes(const char* bytes, int size, bool singleLine) {
    std::string kept;
    for (int at = 0; at < size && bytes[at] != 0; ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c >= 32 || (!singleLine && (c == '\t' || c == '\n'))) kept += static_cast<char>(c);
    }
    return kept;
}

void checkFilter(const char* bytes, int size) {
    for (int flags = 0; flags < 4; ++flags) {
        const bool singleLine = flags & 1;
        const bool stripTags = flags & 2;
        const TString out = richtext::filterText(bytes, size, singleLine, stripTags);
        const std::string got(out.text(), static_cast<size_t>(out.length()));
        const std::string plain = plainBytes(bytes, size, singleLine);
        if (!stripTags && got != plain) fuzz_support::fail("filter changed plain text", got);
        if (stripTags &&
            (got.size() > plain.size() || plainBytes(got.data(), out.length(), singleLine) != got))
            fuzz_support::fail("tag filter kept a dropped byte or grew", got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int count = static_cast<int>(size);
    const TString text = fuzz_support::toText(data, size);
    checkTag(text);
    checkEntities(bytes, count);
    checkColors(text);
    checkFilter(bytes, count);
    return 0;
}
