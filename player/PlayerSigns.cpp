// A sign's text made ready for reading: player codes expanded, "#b" line breaks, trailing blanks
// cut (so the page count ignores empty last lines), and each image code "#i(…)" replaced by a
// three-character marker whose last character names a show-image of inlineImages.
#include "actors/MessageCodes.h"
#include "actors/TServerNPC.h"
#include "anim/TLevelObject.h"
#include "base/TStringList.h"
#include "client/hooks.h"
#include "player/TPlayer.h"
#include "player/hooks.h"

namespace {

// The marker's last character is the image's index plus this, so it is never a control byte.
constexpr int kMarkerBase = 32;
// The marker is one byte: indexes past this could not be told apart.
constexpr int kMaxInlineImages = 255 - kMarkerBase;
// The layer code scripts give the screen layer 10, where positions are view pixels.
constexpr int32_t kInlineImageLayer = 10;
// "#i(name,x,y,width,height)": a part rectangle needs the name and four numbers.
constexpr int kTokensWithPart = 5;

const TString& imageCode() {
    static const TString& code = *new TString("#i");
    return code;
}

// The text without trailing spaces, line feeds and carriage returns.
TString withoutTrailingBlanks(const TString& text) {
    const char* chars = text.text();
    int end = text.length();
    while (end > 0 && (chars[end - 1] == ' ' || chars[end - 1] == '\n' || chars[end - 1] == '\r')) --end;
    return text.subString(0, end);
}

}  // namespace

void TPlayer::deleteInlineImages() {
    if (!inlineImages) return;
    for (int i = 0; i < inlineImages->count(); ++i) delete static_cast<TLevelObject*>(inlineImages->get(i));
    inlineImages->clear();
}

void TPlayer::setSignText(const TString& text, bool expandCodes, TServerPlayer* codeArgument) {
    if (inlineImages) {
        deleteInlineImages();
    } else {
        inlineImages = new TList;
    }
    signLine = 1;
    if (text.isEmpty()) {
        signText.clear();
        return;
    }

    TString rest = expandCodes ? expandMessageCodes(text, codeArgument ? codeArgument : this) : text;
    rest = withoutTrailingBlanks(rest.replaceLineBreakCodes());

    TString result;
    for (;;) {
        const int at = rest.indexOf(imageCode());
        // A "#i" whose "i" ends the text stays as it is.
        if (at < 0 || at + 2 >= rest.length()) break;
        result += rest.subString(0, at);
        rest = rest.subString(at + 2);
        // Without a closed bracket right after it the code is dropped and nothing is made.
        if (rest.length() < 2 || rest.text()[0] != '(') continue;
        const int32_t close = findClosingBracket(rest);
        if (close <= 0) continue;
        const TString bracketed = rest.subString(1, close - 1);
        rest = rest.subString(close);

        const int index = inlineImages->count();
        if (index >= kMaxInlineImages) continue;
        TLevelObject* image = playerDisplay().newShowImg(level, this, index);
        // Without the display objects there is no picture to place: the code goes.
        if (!image) continue;
        image->layer = kInlineImageLayer;
        showImages().setShowImgVisible(image, true);
        TString name = bracketed;
        if (bracketed.indexOf(',') >= 0) {
            TStringList tokens;
            tokens.loadTokens(bracketed);
            name = tokens.get(0).trim();
            if (tokens.count() >= kTokensWithPart) {
                playerDisplay().setShowImgPartRect(image, tokens.get(1).toInt(), tokens.get(2).toInt(),
                                                   tokens.get(3).toInt(), tokens.get(4).toInt());
            }
        }
        static const TString& kImage = *new TString("image");
        image->setMemberString(kImage, name);
        result += imageCode();
        result += static_cast<char>(index + kMarkerBase);
        inlineImages->add(image);
    }
    result += rest;
    signText = result;
}
