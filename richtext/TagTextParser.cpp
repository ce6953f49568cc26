#include "richtext/TagTextParser.h"

#include "base/TList.h"
#include "richtext/MarkupTags.h"

namespace {

// The blanks a trim removes: space and byte 160.
bool isBlank(char c) {
    return (static_cast<unsigned char>(c) & 0x7F) == 0x20;
}

}  // namespace

THTMLTag::~THTMLTag() {
    for (int i = 0; i < records_.count(); ++i) delete static_cast<THTMLTagParam*>(records_.get(i));
}

void THTMLTag::clear() {
    kind = TagKindNone;
    params = nullptr;
    while (!list_.isEmpty()) list_.removeLastKeepingArray();
    // A tag of thousands of parameters (markup from anyone) is not kept for the next parse.
    constexpr int kKeptRecords = 32;
    while (records_.count() > kKeptRecords) {
        delete static_cast<THTMLTagParam*>(records_.get(records_.count() - 1));
        records_.removeAt(records_.count() - 1);
    }
}

// Positions below are 0-based indexes into the text; a record stores its value's as 1-based.
void THTMLTag::addParam(const TString& text, int nameStart, int nameEnd, int start, int end) {
    auto* param = static_cast<THTMLTagParam*>(records_.get(list_.count()));
    if (!param) {
        param = new THTMLTagParam;
        records_.add(param);
    }
    param->name.assignBytes(text.text() + nameStart, nameEnd - nameStart);
    param->value.assignBytes(text.text() + start, end - start);
    param->position = start + 1;
    list_.add(param);
}

void THTMLTag::parse(const TString& text) {
    clear();
    const int length = text.length();
    const char* bytes = text.text();
    int separator = 0;
    while (separator < length && bytes[separator] != ' ' && bytes[separator] != ':') ++separator;
    name.assignBytes(bytes, separator);
    if (separator == length) {
        kind = TagKindBare;
        return;
    }
    kind = bytes[separator] == ':' ? TagKindColon : TagKindAttributes;
    // A name followed only by its separator keeps its kind and has no parameters.
    if (separator + 1 >= length) return;
    params = &list_;
    if (kind == TagKindColon) {
        parseColonForm(text, separator);
    } else {
        parseAttributeForm(text, separator);
    }
}

void THTMLTag::parseColonForm(const TString& text, int separator) {
    const int length = text.length();
    const char* bytes = text.text();
    int start = separator + 1;
    for (int at = separator + 1; at < length; ++at) {
        if (bytes[at] != ':') continue;
        addParam(text, 0, 0, start, at);
        start = at + 1;
    }
    // A colon at the very end adds nothing after it.
    if (start < length) addParam(text, 0, 0, start, length);
}

void THTMLTag::parseAttributeForm(const TString& text, int separator) {
    enum class State { name, afterEquals, unquoted, quoted };
    const int length = text.length();
    const char* bytes = text.text();
    State state = State::name;
    int start = separator + 1;
    // The attribute name's bounds, trimmed of blanks.
    int nameStart = 0;
    int nameEnd = 0;
    for (int at = separator + 1; at < length; ++at) {
        const char c = bytes[at];
        switch (state) {
            case State::name:
                if (c == '=') {
                    nameStart = start;
                    nameEnd = at;
                    while (nameStart < nameEnd && isBlank(bytes[nameStart])) ++nameStart;
                    while (nameEnd > nameStart && isBlank(bytes[nameEnd - 1])) --nameEnd;
                    state = State::afterEquals;
                }
                break;
            case State::afterEquals:
                if (c == '"') {
                    start = at + 1;
                    state = State::quoted;
                } else if (c != ' ') {
                    start = at;
                    state = State::unquoted;
                }
                break;
            case State::unquoted:
            case State::quoted:
                if (c == (state == State::quoted ? '"' : ' ')) {
                    addParam(text, nameStart, nameEnd, start, at);
                    start = at + 1;
                    state = State::name;
                }
                break;
        }
    }
    // A value still open at the end runs to it; a trailing name, with or without "=", adds nothing.
    if (state == State::unquoted || state == State::quoted) addParam(text, nameStart, nameEnd, start, length);
}

THTMLTagParam* THTMLTag::findParam(const char* paramName) const {
    if (!params || !paramName) return nullptr;
    for (int i = 0; i < params->count(); ++i) {
        auto* param = static_cast<THTMLTagParam*>(params->get(i));
        // Names are a few bytes: compared here, without measuring the wanted one first.
        const char* held = param->name.text();
        const int length = param->name.length();
        int at = 0;
        while (at < length && paramName[at] != 0 && held[at] == paramName[at]) ++at;
        if (at == length && paramName[at] == 0) return param;
    }
    return nullptr;
}

THTMLTagParam* THTMLTag::findParam(const TString& paramName) const {
    if (!params) return nullptr;
    for (int i = 0; i < params->count(); ++i) {
        auto* param = static_cast<THTMLTagParam*>(params->get(i));
        if (param->name == paramName) return param;
    }
    return nullptr;
}

THTMLTagParam* THTMLTag::paramAt(int32_t index) const {
    return params ? static_cast<THTMLTagParam*>(params->get(index)) : nullptr;
}

int THTMLTag::paramCount() const {
    return params ? params->count() : 0;
}
