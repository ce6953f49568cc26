// A sign's text, with player codes, line breaks and image codes, prepared for reading and drawn
// on a software panel: the sign page, and the raw text as a line of letters.
//
// Input: a flags byte (bit 0: expand the player codes), the first line shown (a signed byte),
// then the text to the end.
//
// Properties: nothing crashes, leaks or reads outside its memory (the marker after "#i" and the
// list it indexes included); the prepared text ends in no space, line feed or carriage return
// but the space of the first image's marker;
// the first line shown is 1 again; every show-image in the list is there, no more than the
// marker byte can name; an empty text leaves the list empty; the sign and the raw text draw
// without leaving a drawing transform pushed.
//
// Seeds (corpus/sign_text/): the sign and letter text tests' cases, written by hand in this format.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Log.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/DrawingStacks.h"
#include "graphics/ImageCache.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "level/TServerLevel.h"
#include "player/TPlayer.h"
#include "startup/Startup.h"
#include "view/PlayerView.h"

KELNO_FUZZ_FONTCONFIG_LEAKS_ARE_NOT_OURS

namespace {

constexpr size_t kMaxText = 4096;
// The marker byte is the index + 32.
constexpr int kMaxImages = 255 - 32;

// The letters sheet, and a small picture for the image codes that name "a.png".
TBitmap* loadImage(const TString& name) {
    int size = 0;
    if (name == "letters.png") size = 256;
    if (name == "a.png") size = 16;
    if (size == 0) return nullptr;
    auto* bitmap = new TBitmap(size, size, false, 4);
    for (uint32_t i = 0; bitmap->data && i < bitmap->levelZeroBytes(); ++i) bitmap->data[i] = 0xc0;
    return bitmap;
}

TServerLevel& signLevel() {
    static TServerLevel* level = new TServerLevel(TString("sign.kelno"));
    return *level;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        setLogToConsole(false);
        fuzz_support::scratchFolder();
        installEngine();
        setImageLoader(loadImage);
        return true;
    }();
    (void)installed;
    if (size > kMaxText) return 0;

    fuzz_support::ByteReader in(data, size);
    const bool expand = (in.byte() & 1) != 0;
    const int32_t firstLine = static_cast<int8_t>(in.byte());
    std::string bytes;
    while (in.more()) bytes += static_cast<char>(in.byte());
    const TString text(bytes.data(), static_cast<int>(bytes.size()));

    TDrawingPanelPixelBuffer panel(nullptr, 480, 320, 2, 0);
    TPanelInterface* previousPanel = currentDrawingPanel();
    setCurrentDrawingPanel(&panel);
    {
        TPlayer player(1);
        player.letters = "letters.png";
        player.viewWidth = 480;
        player.viewHeight = 320;
        player.nick = "#i(a.png,0,0,8,8)";
        player.level = &signLevel();

        player.signLine = firstLine;
        player.setSignText(text, expand, nullptr);
        const TString& prepared = player.signText;
        if (!player.inlineImages) fuzz_support::fail("no list of inline images", "");
        if (player.signLine != 1) fuzz_support::fail("the first line shown is not 1", "");
        // The first image's marker ends in a space ("#i" and 0 + 32); no other blank may end it.
        static const TString& kFirstMarker = *new TString("#i ");
        if (!prepared.isEmpty() && !(prepared.endsWith(kFirstMarker) && player.inlineImages->count() > 0)) {
            const char last = prepared.text()[prepared.length() - 1];
            if (last == ' ' || last == '\n' || last == '\r')
                fuzz_support::fail("a blank left at the end", "");
        }
        if (player.inlineImages->count() > kMaxImages) fuzz_support::fail("more images than markers", "");
        for (int i = 0; i < player.inlineImages->count(); ++i)
            if (!player.inlineImages->get(i)) fuzz_support::fail("an empty entry in the image list", "");
        if (text.isEmpty() && player.inlineImages->count() != 0)
            fuzz_support::fail("images after an empty text", "");

        player.signLine = firstLine;
        PlayerView view(player);
        player.drawSignBox(&view);
        player.drawLetterText(&view, text, 16, 32);
        player.drawMenuTitle();
        player.drawDeathBox();
        if (getCurrentTransform()) fuzz_support::fail("a drawing transform left pushed", "");

        player.setSignText(TString(), false, nullptr);
        if (player.inlineImages->count() != 0) fuzz_support::fail("images after the sign closed", "");
        player.level = nullptr;
    }
    setCurrentDrawingPanel(previousPanel);
    return 0;
}
