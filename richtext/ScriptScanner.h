// The script-source scanner: cuts script source, as the script editor shows it, into tokens so
// that the editor can colour it (getSyntaxClasses). Nothing compiles this language here (scripts
// arrive compiled), so the token ids, the argument letters and the context stack exist only to
// decide where each stretch of text is cut.
//
// The language mixes code (keywords, operators, numbers, strings, brackets, comments) with
// built-in commands whose arguments are partly raw text: in "setimg door.png;" the file name is
// not an expression. Every command and built-in function word carries a string of argument
// letters; the scanner walks it argument by argument and scans each one as raw text ("S", "M",
// "F", "Q", "W") or as code ("R"). Raw text may hold "#" codes ("#c", "#v(" … ")") that are
// tokens of their own.
//
// One scanner is made per scan and reads the caller's bytes in place (they must outlive it), so a
// colouring nested in another cannot disturb it. A token whose scan reads more than
// kMaxTokenRead characters ends the scan, as the end of the text does. Game thread or any thread.
#pragma once

#include <cstdint>

#include "base/TString.h"

namespace richtext {

// Token ids. A single character that no other rule takes is returned as its byte value.
namespace token {
inline constexpr int endOfText = 0;
inline constexpr int misplacedSeparator = 258;
// The text ends directly after a command word or a look-ahead "#" code.
inline constexpr int endAfterWord = 259;
inline constexpr int firstKeyword = 260;
inline constexpr int lastKeyword = 286;
inline constexpr int elseKeyword = 266;
inline constexpr int ifKeyword = 271;
inline constexpr int xorKeyword = 296;
inline constexpr int firstOperator = 287;
inline constexpr int lastOperator = 310;
inline constexpr int tabConstant = 311;
inline constexpr int spcConstant = 312;
inline constexpr int nlConstant = 313;
inline constexpr int firstCommand = 314;
inline constexpr int lastCommand = 573;
inline constexpr int firstFunction = 574;
inline constexpr int lastFunction = 609;
inline constexpr int firstCode = 610;
inline constexpr int lastCode = 722;
inline constexpr int number = 723;
inline constexpr int identifier = 724;
inline constexpr int text = 725;
inline constexpr int character = 726;
inline constexpr int pointNumber = 727;
}  // namespace token

enum class ScanCondition : uint8_t {
    statement,
    expression,
    textArgument,
    bracedText,
    blockComment,
    lineComment,
    lineCommentInBlock,
};

enum class ContextKind : uint8_t { command, functionCall };

// The first bracket opened directly inside a context; all zero when none is open.
struct BracketPair {
    int8_t open = 0;
    int8_t close = 0;
    int32_t depth = 0;
};

// One open command or function call. `signature` points into the word tables: the letters of
// the arguments not yet finished, so its first letter is the argument being scanned.
struct ScanContext {
    ContextKind kind = ContextKind::command;
    const char* signature = "";
    BracketPair pair;
};

class TScriptScanner {
public:
    // Reading is cut here: the longest stretch one token may look at, the character that ends
    // the match included.
    static constexpr int kMaxTokenRead = 16382;

    // Scans bytes [text, text + length) from the statement condition with no open context.
    TScriptScanner(const char* text, int32_t length);
    ~TScriptScanner();
    TScriptScanner(const TScriptScanner&) = delete;
    TScriptScanner& operator=(const TScriptScanner&) = delete;

    // The next token id (token::), endOfText at the end and from then on.
    int nextToken();
    // The last token's first byte (an offset into the text) and its length. "elseif" gives a
    // token over "else"; a look-ahead code followed by "(" covers the code alone.
    int32_t tokenStart() const { return tokenStart_; }
    int32_t tokenLength() const { return tokenLength_; }

    void pushCommand(const char* signature) { push(ContextKind::command, signature); }
    void pushFunctionCall(const char* signature) { push(ContextKind::functionCall, signature); }
    void clearContexts() { contextCount_ = 0; }

    ScanCondition condition() const { return condition_; }
    int32_t contextCount() const { return contextCount_; }
    // True when the context stack could not grow; the scan then ended.
    bool outOfMemory() const { return outOfMemory_; }

private:
    // What a rule gives: a token id, or nothing (white space, comments).
    static constexpr int kSkip = -1;

    int scanCode(int32_t start);
    int scanTextArgument(int32_t start);
    int scanBracedText(int32_t start);
    int scanComment(int32_t start);
    int scanWord(int32_t start);
    int scanNumber(int32_t start);
    int scanString(int32_t start);
    int scanCharacter(int32_t start);
    int scanHashCode(int32_t start);
    int codeSeparator(char c);
    int textSeparator(char c);

    // The token [start, end); `readEnd` is one past the last character the match looked at.
    // Past the read limit the scan ends instead.
    int take(int id, int32_t start, int32_t end, int32_t readEnd);
    char at(int32_t position) const { return position < length_ ? text_[position] : '\0'; }

    void push(ContextKind kind, const char* signature);
    void pop() {
        if (contextCount_ > 0) --contextCount_;
    }
    ScanContext* current() { return contextCount_ > 0 ? &contexts_[contextCount_ - 1] : nullptr; }
    // The condition a context's first letter asks for.
    void conditionForSignature(const char* signature);
    bool currentStartsWithTextLetter() const;
    bool currentStartsWith(char letter) const;

    const char* text_;
    int32_t length_;
    int32_t position_ = 0;
    ScanCondition condition_ = ScanCondition::statement;
    ScanContext* contexts_ = nullptr;  // owned, malloc'd
    int32_t contextCount_ = 0;
    int32_t contextCapacity_ = 0;
    int32_t tokenStart_ = 0;
    int32_t tokenLength_ = 0;
    bool ended_ = false;
    bool outOfMemory_ = false;
};

// One colour class per byte of `text`: 0 plain, 1 a further byte of a coloured token, 2 a
// string, character literal or raw text, 3 a number or key constant, 4 an identifier, command
// word, function word or "#" code, 5 a keyword. Always exactly as long as the text.
TString getSyntaxClasses(const TString& text);

}  // namespace richtext
