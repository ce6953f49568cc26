// kmarkup's parts, shared by the program and its tests: the command line, one marked-up file laid
// out with a real font as a rich-text view lays it out (every tag allowed, entities decoded), the
// record listing and the drawing on the current panel.
#pragma once

#include <string>

#include "base/TStringList.h"
#include "gui/GuiControlProfile.h"
#include "richtext/THTMLLayout.h"

namespace kmarkup {

constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr int kDefaultSize = 12;
constexpr int kDefaultWidth = 480;
// The widest layout the tool makes and the tallest picture it writes (the largest image the
// engine makes); a picture holds at most kMaxPicturePixels (64 MB a copy), cut at the bottom.
constexpr int kMaxWidth = 16384;
constexpr int kMaxPictureHeight = 16384;
constexpr int kMaxPicturePixels = 1 << 24;

struct Options {
    std::string file;
    int width = kDefaultWidth;
    std::string face = kDefaultFace;
    int size = kDefaultSize;
    bool dump = false;
    bool syntax = false;
    std::string output;
};

// False with `error` set for a command line it does not understand.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

// One document: its bytes, the profile of the view showing it and the layout. The profile's text is
// black on white, links blue, the selection fill pale blue.
class Document {
public:
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Lays out `markup` at `width` pixels in the face and size.
    void layOut(const std::string& markup, int width, const std::string& face, int size);

    const THTMLLayout& layout() const { return layout_; }
    THTMLLayout& layout() { return layout_; }
    // The height of a picture `width` wide: the content's, at least 1, at most kMaxPictureHeight
    // and kMaxPicturePixels / width.
    int pictureHeight(int width) const;

    // White, then the document with its top-left corner at (0, 0), on the current panel, clipped
    // to width × height.
    void render(int width, int height);

private:
    std::string source_;
    GuiControlProfile profile_;
    TStringList allowed_;
    THTMLLayout layout_;
};

// One line per record, sub-pages' records after their box, indented by two blanks per level and
// in the sub-page's own coordinates:
//   line Y HEIGHT FIRST COUNT      (the source range [FIRST, FIRST + COUNT); "rule" added for a rule)
//   item X WIDTH "TEXT" LETTERS    (the shown bytes quoted; the style letters, when there are any)
//   box X Y W H KIND               (KIND: "bullet disc|circle|square", "image NAME" or "subpage";
//                                   the outer rectangle, spacing included)
std::string dump(const THTMLLayout& layout);

// The colour classes the script editor gives the source (richtext::getSyntaxClasses), one digit
// per byte, one line per source line (the line feeds themselves have none).
std::string syntaxListing(const std::string& source);

}  // namespace kmarkup
