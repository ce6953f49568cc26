/*
 * Cuts script source into tokens, one for each nextToken call. condition_ says what the next byte
 * belongs to (code, a raw text argument, braced text or a comment) and picks the scan function,
 * which may change the condition for what follows. Open calls and commands sit on a stack of
 * contexts; each holds its argument letters from the current one on and the bracket pair being
 * counted. Calls and commands are pushed only after take() has accepted their token. Once ended_
 * is set, by the end of the text, the read limit or a lack of memory, no further token comes.
 */
#include "richtext/ScriptScanner.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "richtext/ScriptWords.h"

namespace richtext {
namespace {

// Argument letters scanned as raw text; any other letter ("R") is code.
bool isTextLetter(char letter) {
    return letter == 'S' || letter == 'M' || letter == 'F' || letter == 'Q' || letter == 'W';
}

constexpr bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// "$" can start a word but is not a word byte, so "$a$b" gives two words, "$a" and "$b".
bool isWordStart(char c) {
    return isLetter(c) || c == '_' || c == '$';
}
// Byte kinds looked up once per byte in the long loops.
enum ByteKind : uint8_t { wordByte = 1, blankByte = 2, runEnd = 4 };
// Built at compile time. Bytes from 128 up get no kind: in a text argument they belong to the run,
// in code outside quotes and comments they are tokens of their own.
constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c) {
        const char b = static_cast<char>(c);
        if (isLetter(b) || isDigit(b) || b == '_') kinds[size_t(c)] |= wordByte;
        if (b == ' ' || b == '\t' || b == '\v' || b == '\f' || b == '\r') kinds[size_t(c)] |= blankByte;
        if (b == '\n' || b == '#' || b == '{' || b == '}' || b == ',' || b == '(' || b == ')' || b == ';')
            kinds[size_t(c)] |= runEnd;
    }
    return kinds;
}();
bool hasKind(char c, ByteKind kind) {
    // The cast matters where char is signed: byte 0xE9 would otherwise index the table at -23.
    return (kByteKinds[static_cast<uint8_t>(c)] & kind) != 0;
}
bool isWordByte(char c) {
    return hasKind(c, wordByte);
}
bool isBlank(char c) {
    return hasKind(c, blankByte);
}
bool isEscaped(char c) {
    // strchr also finds the string's closing zero, so zero is ruled out first. Without that, a
    // backslash as the last byte of the text would count as an escape and the scan would step past
    // the end.
    return c != 0 && std::strchr("\"'\\bfnrt", c) != nullptr;
}
// Bytes that end a text run of a text argument.
bool endsTextRun(char c) {
    return hasKind(c, runEnd);
}

// The two- and three-byte operator at c, next, third: its id (0 for none) and its length.
int operatorAt(char c, char next, char third, int32_t& length) {
    // Set before an operator is known, so the length means something only when the id is not 0.
    // The three-byte forms are tried before their two-byte starts: "<<=" is 309, not "<<" (297)
    // and then "=". Some spellings share an id: "<=" and "=<" are 292, ">=" and "=>" are 293, "<>"
    // and "!=" are 295.
    length = 2;
    switch (c) {
        case '<':
            if (next == '<' && third == '=') {
                length = 3;
                return 309;
            }
            return next == '=' ? 292 : next == '>' ? 295 : next == '<' ? 297 : 0;
        case '>':
            if (next == '>' && third == '=') {
                length = 3;
                return 310;
            }
            return next == '=' ? 293 : next == '>' ? 298 : 0;
        case ':':
            return next == ':' ? 287 : next == '=' ? 306 : 0;
        case '+':
            return next == '+' ? 288 : next == '=' ? 302 : 0;
        case '-':
            return next == '-' ? 289 : next == '=' ? 303 : 0;
        case '&':
            return next == '&' ? 290 : next == '=' ? 307 : 0;
        case '|':
            return next == '|' ? 291 : next == '=' ? 308 : 0;
        case '=':
            return next == '<' ? 292 : next == '>' ? 293 : next == '=' ? 294 : 0;
        case '!':
            return next == '=' ? 295 : 0;
        case '*':
            return next == '=' ? 299 : 0;
        case '/':
            return next == '=' ? 300 : 0;
        case '%':
            return next == '=' ? 301 : 0;
        case '^':
            return next == '=' ? 304 : 0;
        case '@':
            return next == '=' ? 305 : 0;
        default:
            return 0;
    }
}

// "#" codes. A code with "(" pushes a call with `signature`; a look-ahead code reads the byte
// after it and has ids for "(" following, for a "W" argument and otherwise.
enum class CodeKind : uint8_t { doubled, call, plain, lookAhead, pointCall };
// The signature has one letter per argument. A context keeps a pointer into it and moves that
// pointer along, so the string must outlive the scan, as the literals below do.
struct HashCode {
    const char* text;
    CodeKind kind;
    int16_t id;         // the only id, or the id when "(" follows
    int16_t inW;        // look-ahead: in a "W" argument (the last id for two-id codes)
    int16_t otherwise;  // look-ahead: otherwise
    const char* signature;
};
// Longer first, so the first that matches is the longest.
constexpr HashCode kHashCodes[] = {
    {"#U2(", CodeKind::call, 714, 0, 0, "S"},         {"#v(", CodeKind::call, 718, 0, 0, "R"},
    {"#s(", CodeKind::call, 708, 0, 0, "S"},          {"#I(", CodeKind::call, 664, 0, 0, "SR"},
    {"#e(", CodeKind::call, 651, 0, 0, "RRS"},        {"#t(", CodeKind::call, 713, 0, 0, "R"},
    {"#p(", CodeKind::call, 674, 0, 0, "R"},          {"#T(", CodeKind::call, 715, 0, 0, "S"},
    {"#R(", CodeKind::call, 704, 0, 0, "S"},          {"#k(", CodeKind::call, 662, 0, 0, "R"},
    {"#K(", CodeKind::call, 615, 0, 0, "R"},          {"#U(", CodeKind::call, 714, 0, 0, "S"},
    {"#M(", CodeKind::call, 673, 0, 0, "SS"},         {"#Q(", CodeKind::call, 652, 0, 0, "SS"},
    {"#P(", CodeKind::pointCall, 703, 0, 702, "RR"},  {"#C0", CodeKind::lookAhead, 627, 626, 625, "R"},
    {"#C1", CodeKind::lookAhead, 630, 629, 628, "R"}, {"#C2", CodeKind::lookAhead, 633, 632, 631, "R"},
    {"#C3", CodeKind::lookAhead, 636, 635, 634, "R"}, {"#C4", CodeKind::lookAhead, 639, 638, 637, "R"},
    {"#C5", CodeKind::lookAhead, 642, 641, 640, "R"}, {"#C6", CodeKind::lookAhead, 645, 644, 643, "R"},
    {"#C7", CodeKind::lookAhead, 648, 647, 646, "R"}, {"#P1", CodeKind::lookAhead, 677, 676, 675, "R"},
    {"#P2", CodeKind::lookAhead, 680, 679, 678, "R"}, {"#P3", CodeKind::lookAhead, 683, 682, 681, "R"},
    {"#P4", CodeKind::lookAhead, 686, 685, 684, "R"}, {"#P5", CodeKind::lookAhead, 689, 688, 687, "R"},
    {"#P6", CodeKind::lookAhead, 692, 691, 690, "R"}, {"#P7", CodeKind::lookAhead, 695, 694, 693, "R"},
    {"#P8", CodeKind::lookAhead, 698, 697, 696, "R"}, {"#P9", CodeKind::lookAhead, 701, 700, 699, "R"},
    {"##", CodeKind::doubled, token::text, 0, 0, ""}, {"#L", CodeKind::plain, 670, 0, 0, ""},
    {"#F", CodeKind::plain, 663, 0, 0, ""},           {"#S", CodeKind::plain, 712, 0, 0, ""},
    {"#D", CodeKind::plain, 649, 0, 0, ""},           {"#E", CodeKind::plain, 650, 0, 0, ""},
    {"#a", CodeKind::lookAhead, 611, 610, 610, "R"},  {"#f", CodeKind::lookAhead, 669, 668, 668, "R"},
    {"#N", CodeKind::lookAhead, 672, 671, 671, "R"},  {"#w", CodeKind::lookAhead, 722, 721, 721, "R"},
    {"#W", CodeKind::lookAhead, 720, 719, 719, "R"},  {"#G", CodeKind::lookAhead, 717, 716, 716, "R"},
    {"#c", CodeKind::lookAhead, 624, 623, 622, "R"},  {"#n", CodeKind::lookAhead, 667, 666, 665, "R"},
    {"#g", CodeKind::lookAhead, 655, 654, 653, "R"},  {"#m", CodeKind::lookAhead, 614, 613, 612, "R"},
    {"#1", CodeKind::lookAhead, 711, 710, 709, "R"},  {"#2", CodeKind::lookAhead, 707, 706, 705, "R"},
    {"#3", CodeKind::lookAhead, 658, 657, 656, "R"},  {"#5", CodeKind::lookAhead, 661, 660, 659, "R"},
    {"#6", CodeKind::lookAhead, 621, 620, 619, "R"},  {"#8", CodeKind::lookAhead, 618, 617, 616, "R"},
};

constexpr int32_t kFirstContexts = 16;

}  // namespace

// A null text or a length of zero or less becomes an empty text, and the first nextToken then
// gives endOfText. The bytes are read in place, so they must stay valid while scanning.
TScriptScanner::TScriptScanner(const char* text, int32_t length)
    : text_(text), length_(text && length > 0 ? length : 0) {}

// free matches the realloc in push. As realloc moves contexts bytewise, ScanContext must stay a
// type that can be copied that way.
TScriptScanner::~TScriptScanner() {
    std::free(contexts_);
}

// --- contexts ---------------------------------------------------------------------------------

void TScriptScanner::push(ContextKind kind, const char* signature) {
    // The stack starts empty and grows to 16, 32, 64 and so on; realloc of the null first pointer
    // acts as malloc.
    if (contextCount_ == contextCapacity_) {
        const int32_t capacity = contextCapacity_ ? contextCapacity_ * 2 : kFirstContexts;
        // Kept apart from contexts_ until it is known to be good: when realloc fails the old block
        // is still ours, and the destructor frees it.
        void* grown = std::realloc(contexts_, sizeof(ScanContext) * static_cast<size_t>(capacity));
        if (!grown) {
            // Colouring gives up rather than guessing; getSyntaxClasses reports it.
            outOfMemory_ = true;
            // The next nextToken call gives endOfText, which looks like a normal end; a caller has
            // to ask outOfMemory() to tell the two apart.
            ended_ = true;
            return;
        }
        contexts_ = static_cast<ScanContext*>(grown);
        contextCapacity_ = capacity;
    }
    contexts_[contextCount_++] = ScanContext{kind, signature, BracketPair{}};
    conditionForSignature(signature);
}

// The first letter decides how the argument is read: "SR" starts as raw text, "RRS" as code. An
// empty signature counts as code too.
void TScriptScanner::conditionForSignature(const char* signature) {
    condition_ = isTextLetter(signature[0]) ? ScanCondition::textArgument : ScanCondition::expression;
}

// A context's signature is moved past finished arguments, so its letter 0 is the argument being
// read now, not the first of the call.
bool TScriptScanner::currentStartsWithTextLetter() const {
    return contextCount_ > 0 && isTextLetter(contexts_[contextCount_ - 1].signature[0]);
}

bool TScriptScanner::currentStartsWith(char letter) const {
    return contextCount_ > 0 && contexts_[contextCount_ - 1].signature[0] == letter;
}

// --- the loop -----------------------------------------------------------------------------------

int TScriptScanner::take(int id, int32_t start, int32_t end, int32_t readEnd) {
    // readEnd is one past the last byte looked at, not the token's end, so the limit counts
    // look-ahead too: a four-byte string at 10 has end 14 and readEnd 15 and counts as 5. Over the
    // limit, the position stays and endOfText comes back in place of the id. Callers therefore
    // compare the result with the id they asked for before they push a context or touch the
    // condition.
    if (readEnd - start > kMaxTokenRead) {
        ended_ = true;
        tokenStart_ = start;
        tokenLength_ = 0;
        return token::endOfText;
    }
    tokenStart_ = start;
    tokenLength_ = end - start;
    position_ = end;
    return id;
}

int TScriptScanner::nextToken() {
    // One turn may only pass blanks, a line end or a piece of a comment; kSkip then sends the loop
    // round with the new position and condition until there is a token.
    while (!ended_) {
        if (position_ >= length_) break;
        const int32_t start = position_;
        int id = kSkip;
        switch (condition_) {
            case ScanCondition::statement:
            case ScanCondition::expression:
                id = scanCode(start);
                break;
            case ScanCondition::textArgument:
                id = scanTextArgument(start);
                break;
            case ScanCondition::bracedText:
                id = scanBracedText(start);
                break;
            case ScanCondition::blockComment:
            case ScanCondition::lineComment:
            case ScanCondition::lineCommentInBlock:
                id = scanComment(start);
                break;
        }
        if (id != kSkip) {
            // A token that ends the text (a zero byte as a character of its own, the read limit)
            // ends the scan for good.
            if (id == token::endOfText || id == token::endAfterWord) ended_ = true;
            return id;
        }
    }
    // Calling again after the end is harmless: it gives endOfText with an empty token at the
    // text's length.
    ended_ = true;
    tokenStart_ = length_;
    tokenLength_ = 0;
    return token::endOfText;
}

// --- code ------------------------------------------------------------------------------------------

int TScriptScanner::scanCode(int32_t start) {
    // Statement and expression share this function. They differ only in scanWord, where a command
    // word counts as a command in a statement alone.
    const char c = at(start);
    const char next = at(start + 1);
    if (isWordStart(c)) return scanWord(start);
    if (isDigit(c)) return scanNumber(start);
    if (c == '.') {
        if (isDigit(next)) return scanNumber(start);
        // After a point the condition is expression, so a command word there is read as a member
        // name, an identifier. A point before a digit, as in ".5", has already gone to scanNumber.
        condition_ = ScanCondition::expression;
        return take('.', start, start + 1, start + 2);
    }
    if (c == '"') return scanString(start);
    if (c == '\'') return scanCharacter(start);
    if (c == '#') return scanHashCode(start);
    if (isBlank(c) || c == '\n') {
        // Each blank and line end is skipped on its own; a run of them is passed in one go.
        int32_t end = start + 1;
        while (end < length_ && (isBlank(text_[end]) || text_[end] == '\n')) ++end;
        // The position is moved without take(), so a long run of blanks does not meet the read
        // limit. The condition stays as it was.
        position_ = end;
        return kSkip;
    }
    if (c == '/' && (next == '*' || next == '/')) {
        // The condition from before the comment is not kept; code goes on as a statement when the
        // comment ends.
        condition_ = next == '*' ? ScanCondition::blockComment : ScanCondition::lineComment;
        take(kSkip, start, start + 2, start + 3);
        return kSkip;
    }
    if (c == ',' || c == '{' || c == '[' || c == '(' || c == '}' || c == ']' || c == ')' || c == ';') {
        const int id = codeSeparator(c);
        return take(id, start, start + 1, start + 2);
    }
    int32_t operatorLength = 0;
    // at() reads a zero past the end, which no operator holds.
    if (const int id = operatorAt(c, next, at(start + 2), operatorLength)) {
        condition_ = ScanCondition::expression;
        return take(id, start, start + operatorLength, start + operatorLength + 1);
    }
    // Any other byte is a token of its own, its value the id; a zero byte thus ends the scan.
    return take(static_cast<uint8_t>(c), start, start + 1, start + 2);
}

// One word can have several ids, and the order of the tests settles which one wins: function,
// keyword, command, constant, then plain identifier.
int TScriptScanner::scanWord(int32_t start) {
    int32_t end = start + 1;
    while (end < length_ && isWordByte(text_[end])) ++end;
    // This is the byte directly after the word, so "name(" can be a function call while "name ("
    // cannot. Past the end it is zero.
    const char after = at(end);
    const int32_t readEnd = end + 1;
    // A word that starts with "$" is not looked up and so comes out as an identifier.
    const script_words::WordInfo* word =
        text_[start] == '$' ? nullptr : script_words::findWord(text_ + start, end - start);
    if (word) {
        // A function word takes its "(" and so is the longest match.
        if (word->function && after == '(') {
            // The "(" is part of the token, so no separator is scanned for it. The pushed context
            // stands for that bracket, and its ")" pops the context again.
            const int id = take(word->function, start, end + 1, end + 2);
            if (id == word->function) pushFunctionCall(word->functionSignature);
            return id;
        }
        if (word->keyword) {
            // The length tells the two spellings of this keyword apart: 4 bytes for "else", 6 for
            // "elseif". Taking only 4 leaves the position on "if", which the next call looks up as
            // a word of its own.
            if (word->keyword == token::elseKeyword && end - start == 6) {
                // "elseif": "else" now, "if" as the next token.
                const int id = take(token::elseKeyword, start, start + 4, readEnd);
                if (id == token::elseKeyword) condition_ = word->keywordCondition;
                return id;
            }
            const int id = take(word->keyword, start, end, readEnd);
            if (id == word->keyword) condition_ = word->keywordCondition;
            return id;
        }
        // A command word declines before "(" and "." and is then an identifier.
        if (word->command && condition_ == ScanCondition::statement && after != '(' && after != '.') {
            // With nothing after the word to decide by, the scan ends here. getSyntaxClasses stops
            // at this id before it writes a class, so a command word that ends the text stays
            // plain.
            if (end >= length_) return take(token::endAfterWord, start, end, readEnd);
            const int id = take(word->command, start, end, readEnd);
            if (id == word->command) pushCommand(word->commandSignature);
            return id;
        }
        if (word->constant) {
            const int id = take(word->constant, start, end, readEnd);
            if (id == word->constant) condition_ = ScanCondition::expression;
            return id;
        }
    }
    const int id = take(token::identifier, start, end, readEnd);
    // From here on a command word is an identifier, until a separator such as ";" or "{" brings
    // the statement condition back.
    if (id == token::identifier) condition_ = ScanCondition::expression;
    return id;
}

// The longest of the number forms: octal, decimal and hexadecimal integers with an optional
// "l", and decimals with a point, an exponent or a "f"/"d" suffix.
int TScriptScanner::scanNumber(int32_t start) {
    const auto digitsFrom = [this](int32_t i) {
        while (i < length_ && isDigit(text_[i])) ++i;
        return i;
    };
    // An exponent ("e" with optional signed digits) and then an optional suffix.
    const auto exponentFrom = [this, &digitsFrom](int32_t i) {
        // An "e" without digits is still taken, but its sign is not: "2e+" gives the number "2e"
        // and leaves "+" for the next token.
        if (at(i) != 'e' && at(i) != 'E') return i;
        int32_t j = i + 1;
        if (at(j) == '+' || at(j) == '-') ++j;
        const int32_t digits = digitsFrom(j);
        return digits > j ? digits : i + 1;
    };
    const auto suffixFrom = [this](int32_t i) {
        const char c = at(i);
        return (c == 'f' || c == 'F' || c == 'd' || c == 'D') ? i + 1 : i;
    };
    const auto longSuffixFrom = [this](int32_t i) { return (at(i) == 'l' || at(i) == 'L') ? i + 1 : i; };

    // best is the furthest end found so far. Each form below is measured from the start and
    // replaces it only when longer, so the order of the forms does not change the result.
    int32_t best = start;
    int id = token::number;
    if (at(start) == '.') {
        // Called only with a digit after the point.
        best = suffixFrom(exponentFrom(digitsFrom(start + 1)));
        // Only a number that starts with its point gets this id; "1.5" keeps token::number.
        id = token::pointNumber;
    } else {
        const int32_t digits = digitsFrom(start);
        if (at(start) == '0') {
            int32_t octal = start + 1;
            while (at(octal) >= '0' && at(octal) <= '7') ++octal;
            // A leading zero allows only octal digits in the integer form. "089" therefore gives
            // "0" and then "89", while "089.5" is one number, because the decimal form below
            // reaches further.
            best = longSuffixFrom(octal);
            if (at(start + 1) == 'x' || at(start + 1) == 'X') {
                int32_t hex = start + 2;
                while (hex < length_ && isHexDigit(text_[hex])) ++hex;
                // At least one hexadecimal digit is needed. "0x1F" is taken whole; "0x" gives the
                // number "0", and "x" starts the next word.
                if (hex > start + 2 && longSuffixFrom(hex) > best) best = longSuffixFrom(hex);
            }
        } else {
            best = longSuffixFrom(digits);
        }
        // Digits after the point are optional: "12." is a number of three bytes.
        if (at(digits) == '.') {
            const int32_t decimal = suffixFrom(exponentFrom(digitsFrom(digits + 1)));
            if (decimal > best) best = decimal;
        }
        const int32_t exponent = exponentFrom(digits);
        if (exponent > digits && suffixFrom(exponent) > best) best = suffixFrom(exponent);
        if (suffixFrom(digits) > digits && suffixFrom(digits) > best) best = suffixFrom(digits);
    }
    const int taken = take(id, start, best, best + 1);
    if (taken == id) condition_ = ScanCondition::expression;
    return taken;
}

// Line ends are allowed inside, so a string may span lines. An unknown escape such as "\q" stops
// the search, and the opening quote is then no string.
int TScriptScanner::scanString(int32_t start) {
    int32_t i = start + 1;
    while (i < length_) {
        const char c = text_[i];
        if (c == '"') {
            const int id = take(token::text, start, i + 1, i + 2);
            if (id == token::text) condition_ = ScanCondition::expression;
            return id;
        }
        if (c == '\\') {
            if (!isEscaped(at(i + 1))) break;
            // A byte that passed isEscaped is not zero and so lies inside the text; the step of
            // two cannot pass the end. It also keeps an escaped quote from closing the string.
            i += 2;
        } else {
            ++i;
        }
    }
    // Not a string: the quote is a character of its own and what follows is code.
    return take('"', start, start + 1, i + 1);
}

int TScriptScanner::scanCharacter(int32_t start) {
    // Exactly one byte or one escape may stand between the quotes. For an empty pair, "'ab'" or a
    // letter of two bytes in UTF-8, the first quote becomes a token of its own and scanning goes
    // on right behind it.
    int32_t i = start + 1;
    const char c = at(i);
    if (c == '\\' && isEscaped(at(i + 1))) {
        i += 2;
    } else if (c != '\\' && c != '\'' && i < length_) {
        i += 1;
    } else {
        return take('\'', start, start + 1, i + 1);
    }
    if (at(i) != '\'' || i >= length_) return take('\'', start, start + 1, i + 1);
    const int id = take(token::character, start, i + 1, i + 2);
    if (id == token::character) condition_ = ScanCondition::expression;
    return id;
}

int TScriptScanner::scanHashCode(int32_t start) {
    for (const HashCode& code : kHashCodes) {
        // Every code starts with "#"; the rest is compared byte by byte (at() gives 0 past the end).
        int32_t length = 1;
        while (code.text[length] && at(start + length) == code.text[length]) ++length;
        // The code's text did not match to its end, so the next entry is tried. The table's order
        // does the rest: "#U2(" is compared before "#U(".
        if (code.text[length]) continue;
        const int32_t end = start + length;
        switch (code.kind) {
            case CodeKind::doubled:
            case CodeKind::plain:
                return take(code.id, start, end, end + 1);
            case CodeKind::call: {
                const int id = take(code.id, start, end, end + 1);
                if (id == code.id) pushFunctionCall(code.signature);
                return id;
            }
            case CodeKind::pointCall: {
                // Asked before the push, while the enclosing argument is still on top; afterwards
                // the letter would be the new call's own "R". Inside a "W" argument the id is 703,
                // elsewhere 702.
                const int wanted = currentStartsWith('W') ? code.id : code.otherwise;
                const int id = take(wanted, start, end, end + 1);
                if (id == wanted) pushFunctionCall(code.signature);
                return id;
            }
            case CodeKind::lookAhead: {
                // Without a byte to look at, the three ids cannot be told apart, so the scan ends
                // as it does after a final command word.
                if (end >= length_) {
                    condition_ = ScanCondition::statement;
                    return take(token::endAfterWord, start, end, end + 1);
                }
                if (text_[end] == '(') {
                    // The "(" is taken but stays outside the token.
                    const int id = take(code.id, start, end, end + 2);
                    if (id != code.id) return id;
                    // "#w(" gives a token of two bytes while the position moves on by three. No
                    // separator comes for the "(", so the context pushed here must account for it.
                    position_ = end + 1;
                    pushFunctionCall(code.signature);
                    return id;
                }
                return take(currentStartsWith('W') ? code.inW : code.otherwise, start, end, end + 1);
            }
        }
    }
    // A "#" that starts no code: a character in code, text in a text argument.
    const int lone = condition_ == ScanCondition::textArgument ? token::text : '#';
    // The condition stays, so a text argument goes on as text after a lone "#".
    return take(lone, start, start + 1, start + 2);
}

int TScriptScanner::codeSeparator(char c) {
    ScanContext* context = current();
    switch (c) {
        case ',':
            condition_ = ScanCondition::expression;
            // A comma moves to the next argument only outside brackets and while a letter is left;
            // on the last letter the signature stays put. For "#e(1,2,hi)" the signature "RRS"
            // becomes "RS" and then "S". That makes "hi" raw text, and the ")" after it is handled
            // by textSeparator.
            if (context && context->pair.open == 0 && context->signature[0] && context->signature[1]) {
                ++context->signature;
                if (isTextLetter(context->signature[0])) condition_ = ScanCondition::textArgument;
            }
            return ',';
        case '{':
        case '[':
        case '(':
            if (context) {
                // Only the outermost kind of bracket is counted. In "[(1,2)]" the "(" changes
                // nothing while "[" is open, and the comma inside is still shielded because the
                // pair is open.
                if (context->pair.open == c) {
                    ++context->pair.depth;
                } else if (context->pair.open == 0) {
                    context->pair = BracketPair{static_cast<int8_t>(c),
                                                static_cast<int8_t>(c == '{'   ? '}'
                                                                    : c == '[' ? ']'
                                                                               : ')'),
                                                1};
                }
            }
            condition_ = c == '{' ? ScanCondition::statement : ScanCondition::expression;
            return static_cast<uint8_t>(c);
        case '}':
        case ']':
            // A closing bracket of another kind than the open pair leaves the count alone. At
            // depth zero the pair is emptied, and commas separate arguments again.
            if (context && context->pair.close == c && --context->pair.depth <= 0)
                context->pair = BracketPair{};
            condition_ = c == '}' ? ScanCondition::statement : ScanCondition::expression;
            return static_cast<uint8_t>(c);
        case ')':
            // A statement may follow a closed bracket, as after the condition of an "if", so a
            // command word counts here.
            condition_ = ScanCondition::statement;
            if (context) {
                if (context->pair.close == ')') {
                    if (--context->pair.depth <= 0) context->pair = BracketPair{};
                } else if (context->pair.open == 0 && context->kind == ContextKind::functionCall) {
                    pop();
                    // Tested after pop(), so it looks at the argument around the call. If that is
                    // raw text, as for a "#" code inside a message, the scan returns to text.
                    if (currentStartsWithTextLetter()) condition_ = ScanCondition::textArgument;
                }
            }
            return ')';
        default:  // ';'
            condition_ = ScanCondition::statement;
            if (!context || context->pair.open != 0) return ';';
            // A ";" directly among a call's arguments is out of place; the call stays open. One
            // that ends a command pops its context below.
            if (context->kind == ContextKind::functionCall) return token::misplacedSeparator;
            pop();
            return ';';
    }
}

// --- raw text ----------------------------------------------------------------------------------------

int TScriptScanner::scanTextArgument(int32_t start) {
    const char c = at(start);
    if (c == '\n') {
        // The condition stays, so text over several lines gives a token for each line, and the
        // line end itself gets no class.
        take(kSkip, start, start + 1, start + 2);
        return kSkip;
    }
    if (c == '#') return scanHashCode(start);
    if (!endsTextRun(c)) {
        int32_t end = start + 1;
        while (end < length_ && !endsTextRun(text_[end])) ++end;
        // Blanks, quotes and "//" have no meaning in raw text and are part of the run.
        return take(token::text, start, end, end + 1);
    }
    // A separator: decided before the token is taken, undone only by the read limit, which
    // ends the scan anyway.
    const int id = textSeparator(c);
    // "}" closing a command is scanned again, as code.
    if (id == ';' && c == '}') return take(';', start, start, start + 2);
    return take(id, start, start + 1, start + 2);
}

int TScriptScanner::textSeparator(char c) {
    ScanContext* context = current();
    switch (c) {
        case '{':
            if (context) {
                // From here to the matching "}" everything but line ends is text, so commas, ";"
                // and "#" lose their meaning there.
                context->pair = BracketPair{'{', '}', 1};
                condition_ = ScanCondition::bracedText;
            }
            return token::text;
        case '}':
            if (context && context->kind == ContextKind::command) {
                pop();
                condition_ = ScanCondition::statement;
                return ';';
            }
            return token::text;
        case ',':
            if (!context || !context->signature[0]) return token::misplacedSeparator;
            if (context->pair.open != 0) return token::text;
            // With "SS" the first comma separates the arguments and leaves "S"; a second comma has
            // no letter to move to and is handled below.
            if (context->signature[1]) {
                ++context->signature;
                if (!isTextLetter(context->signature[0])) condition_ = ScanCondition::expression;
                return ',';
            }
            // A final "S" argument takes the comma into its text.
            return context->signature[0] == 'S' ? token::text : token::misplacedSeparator;
        case '(':
            // Brackets are counted only in a call, where a ")" would otherwise end it. In
            // "#s(a(b)c)" the inner pair is text and the last ")" closes the call. In a command,
            // ")" is plain text and needs no count.
            if (context && context->kind == ContextKind::functionCall) {
                if (context->pair.open == '(') {
                    ++context->pair.depth;
                } else if (context->pair.open == 0) {
                    context->pair = BracketPair{'(', ')', 1};
                }
            }
            return token::text;
        case ')':
            if (!context) return token::misplacedSeparator;
            if (context->pair.close == ')') {
                if (--context->pair.depth <= 0) context->pair = BracketPair{};
                return token::text;
            }
            if (context->kind == ContextKind::command || context->pair.open != 0) return token::text;
            pop();
            // If the argument around the call is raw text, the condition is already textArgument
            // and stays so; otherwise code goes on.
            if (!currentStartsWithTextLetter()) condition_ = ScanCondition::expression;
            return ')';
        default:  // ';'
            // Inside brackets a ";" is text. Outside them it ends a command, but it is misplaced
            // in a call or when no context is open.
            if (context && context->pair.open != 0) return token::text;
            if (context && context->kind == ContextKind::command) {
                pop();
                condition_ = ScanCondition::statement;
                return ';';
            }
            return token::misplacedSeparator;
    }
}

int TScriptScanner::scanBracedText(int32_t start) {
    const char c = at(start);
    ScanContext* context = current();
    switch (c) {
        case '\n':
            take(kSkip, start, start + 1, start + 2);
            return kSkip;
        case '{':
            // Nested braces are counted, so "{a{b}c}" ends at its last brace.
            if (context) ++context->pair.depth;
            return take(token::text, start, start + 1, start + 2);
        case '}':
            if (context && --context->pair.depth <= 0) {
                context->pair = BracketPair{};
                // Back to the same argument: text after the closing brace still belongs to it, and
                // a comma can separate again.
                condition_ = ScanCondition::textArgument;
            } else if (!context) {
                condition_ = ScanCondition::textArgument;
            }
            return take(token::text, start, start + 1, start + 2);
        default: {
            int32_t end = start + 1;
            while (end < length_ && text_[end] != '\n' && text_[end] != '{' && text_[end] != '}') ++end;
            // Line ends and braces stop the run, as they are handled one at a time above; "#" does
            // not, so codes are not recognised in braces.
            return take(token::text, start, end, end + 1);
        }
    }
}

// --- comments ------------------------------------------------------------------------------------------

int TScriptScanner::scanComment(int32_t start) {
    const char c = at(start);
    if (condition_ == ScanCondition::blockComment) {
        const char next = at(start + 1);
        if (c == '*' && next == '/') {
            condition_ = ScanCondition::statement;
            take(kSkip, start, start + 2, start + 3);
        } else if (c == '/' && next == '/') {
            condition_ = ScanCondition::lineCommentInBlock;
            take(kSkip, start, start + 2, start + 3);
        } else {
            // Every other byte is skipped on its own; up to the next "*" or "/" in one go.
            int32_t end = start + 1;
            while (end < length_ && text_[end] != '*' && text_[end] != '/') ++end;
            // Moved without take(), so the length of a block comment does not count against the
            // read limit; the rest of a line comment, taken below, does count.
            position_ = end;
        }
        return ended_ ? token::endOfText : kSkip;
    }
    if (c == '\n') {
        // The line end closes either kind of line comment: one in code returns to a statement, one
        // in a block to the block.
        condition_ =
            condition_ == ScanCondition::lineComment ? ScanCondition::statement : ScanCondition::blockComment;
        take(kSkip, start, start + 1, start + 2);
        return kSkip;
    }
    int32_t end = start + 1;
    while (end < length_ && text_[end] != '\n') ++end;
    // Stops before the line end, so that the next turn sees it and changes the condition.
    take(kSkip, start, end, end + 1);
    return ended_ ? token::endOfText : kSkip;
}

}  // namespace richtext
