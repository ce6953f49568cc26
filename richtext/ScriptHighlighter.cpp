// The colouring driver: runs the scanner over the whole text and writes a class for the first
// byte of every coloured token and 1 for the rest of it.
#include "richtext/ScriptHighlighter.h"

#include <cstring>

#include "base/Log.h"
#include "richtext/ScriptScanner.h"

namespace richtext {
namespace {

enum SyntaxClass : char {
    plain = 0,
    continuation = 1,
    textClass = 2,
    numberClass = 3,
    wordClass = 4,
    keywordClass = 5,
};

char classOf(int id) {
    if (id == token::text || id == token::character) return textClass;
    if (id == token::number || id == token::pointNumber) return numberClass;
    if (id == token::identifier || (id >= token::firstCommand && id <= token::lastCode)) return wordClass;
    if (id >= token::firstKeyword && id <= token::lastKeyword) return keywordClass;
    return plain;
}

}  // namespace

TString getSyntaxClasses(const TString& text) {
    const int32_t length = text.length();
    TString classes;
    if (length == 0) return classes;
    classes.setLength(length, true);
    char* out = classes.mutableBytes();
    if (!out || classes.length() != length) {
        logFailure("Syntax colouring: no memory for the classes of a text", "gui");
        return TString();
    }
    std::memset(out, plain, static_cast<size_t>(length));

    TScriptScanner scanner(text.text(), length);
    for (;;) {
        const int id = scanner.nextToken();
        if (id == token::endOfText || id == token::endAfterWord) break;
        const char kind = classOf(id);
        if (kind == plain) continue;
        const int32_t start = scanner.tokenStart();
        if (start < 0 || start >= length) continue;
        out[start] = kind;
        const int32_t end = start + scanner.tokenLength() < length ? start + scanner.tokenLength() : length;
        for (int32_t i = start + 1; i < end; ++i) out[i] = continuation;
    }
    if (scanner.outOfMemory()) {
        // No colours rather than half of them; the text is still shown.
        std::memset(out, plain, static_cast<size_t>(length));
        logFailure("Syntax colouring: no memory to scan a script text", "gui");
    }
    return classes;
}

}  // namespace richtext

TString ScriptHighlighter::highlight(const TString& source) {
    return richtext::getSyntaxClasses(source);
}
