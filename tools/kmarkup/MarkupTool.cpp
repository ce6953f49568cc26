/*
 * Turns a command line into options, lays one marked-up text out with the rich-text engine, and
 * gives the result as a text listing or as pixels. A Document owns the text, the profile and the
 * tag list its layout works from; layOut must run before dump, pictureHeight or render, which read
 * the layout it leaves. Rendering draws on whichever panel the caller has made current. The syntax
 * listing stands apart: it works on the raw bytes and needs no Document.
 */
#include "tools/kmarkup/MarkupTool.h"

#include "richtext/ScriptScanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/DrawOperations.h"
#include "graphics/DrawingStacks.h"
#include "richtext/MarkupTags.h"

namespace kmarkup {

namespace {

constexpr const char* kBulletPrefix = "gui_htmllist_";

// A whole decimal number in [low, high].
bool parseNumber(const std::string& text, int low, int high, int& value) {
    // Digits only, so a sign or a blank fails, and six at most, which keeps atoi within int: "-5"
    // stops here, while "16385" is converted and then fails the range test against 16384.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// Keeps an item's text on one listing line: quotes and backslashes get a backslash, and bytes
// outside printable ASCII become hex. The unsigned cast matters for high bytes, so that 0xe9 is
// written as \xe9 and not as a sign-extended value.
std::string quoted(const char* bytes, int count) {
    std::string out = "\"";
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A format may use fewer than four numbers; printf ignores the arguments left over, so item lines
// pass zeros.
void appendf(std::string& out, const char* format, long a, long b, long c, long d) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    out += line;
}

void dumpInto(std::string& out, const THTMLLayout& layout, const std::string& indent) {
    for (const THTMLLine* line = layout.lines; line; line = line->next) {
        out += indent;
        appendf(out, "line %ld %ld %ld %ld", line->y, line->height, line->textStart, line->textLength);
        out += line->kind ? " rule\n" : "\n";
        for (const THTMLItem* item = line->items; item; item = item->next) {
            out += indent;
            appendf(out, "item %ld %ld", item->x, item->width, 0, 0);
            out += ' ';
            out += quoted(item->shownCharacters(), item->shownLength());
            if (item->style && !item->style->fontStyle.isEmpty()) {
                out += ' ';
                out += item->style->fontStyle.text();
            }
            out += '\n';
        }
    }
    // The boxes are kept newest first; the listing goes in document order.
    std::vector<const THTMLBox*> boxes;
    for (const THTMLBox* box = layout.boxes; box; box = box->next) boxes.push_back(box);
    for (auto at = boxes.rbegin(); at != boxes.rend(); ++at) {
        const THTMLBox& box = **at;
        out += indent;
        appendf(out, "box %ld %ld %ld %ld", box.x, box.y, box.width, box.height);
        const std::string image = box.image.text();
        // The sub-page test comes first, so a box with a layout of its own is never listed by its
        // image name. The recursion indents two more blanks per level.
        if (box.subLayout) {
            out += " subpage\n";
            dumpInto(out, *box.subLayout, indent + "  ");
        } else if (image.rfind(kBulletPrefix, 0) == 0 && image.size() > 4) {
            const size_t from = std::char_traits<char>::length(kBulletPrefix);
            // Drops the prefix and the last four characters: "gui_htmllist_disc.png" has 21, less
            // 4 and the prefix's 13 leaves the 4 of "disc".
            out += " bullet " + image.substr(from, image.size() - 4 - from) + "\n";
        } else {
            out += " image " + (image.empty() ? std::string("-") : image) + "\n";
        }
    }
}

}  // namespace

bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--dump") {
            options.dump = true;
        } else if (option == "--syntax") {
            options.syntax = true;
        } else if (option == "--width") {
            // The index moves only when a value exists, and moving it keeps the value from being
            // read as the file name on the next round.
            if (!hasValue || !parseNumber(argv[++i], 1, kMaxWidth, options.width)) {
                error = "--width takes a width from 1 to " + std::to_string(kMaxWidth);
                return false;
            }
        } else if (option == "--font") {
            const std::string value = hasValue ? argv[++i] : "";
            // Splits at the last comma, so a face name may itself hold commas; "Liberation
            // Serif,30" gives the face before it and size 30. A comma in first place would mean an
            // empty face and is refused.
            const size_t comma = value.rfind(',');
            if (comma == std::string::npos || comma == 0 ||
                !parseNumber(value.substr(comma + 1), 1, 30, options.size)) {
                error = "--font takes FACE,SIZE with a size from 1 to 30";
                return false;
            }
            options.face = value.substr(0, comma);
        } else if (option == "-o") {
            if (!hasValue || argv[i + 1][0] == '\0') {
                error = "-o takes the PNG file to write";
                return false;
            }
            options.output = argv[++i];
        } else if (!option.empty() && option[0] != '-' && options.file.empty()) {
            options.file = option;
        } else {
            // Reached by a second file name or an empty argument as well as by an unknown dash
            // option, hence the two messages.
            error = option.empty() || option[0] != '-' ? "one markup file only" : "unknown option " + option;
            return false;
        }
    }
    if (options.file.empty()) {
        error = "no markup file given";
        return false;
    }
    if (!options.dump && options.output.empty() && !options.syntax) {
        error = "nothing to do: give --dump, -o OUT.png, --syntax or more";
        return false;
    }
    return true;
}

Document::Document() {
    profile_.fontColors[0] = ColorI{0, 0, 0, 255};      // text
    profile_.fontColors[1] = ColorI{0, 0, 0, 255};      // selected text
    profile_.fontColors[4] = ColorI{0, 0, 220, 255};    // links
    profile_.fontColors[5] = ColorI{90, 30, 160, 255};  // highlighted links
    profile_.fillColorHL = ColorI{170, 200, 255, 255};
    allowed_ = *richtext::getTagNames();
    // The layout gets the addresses of members declared before it, which are therefore destroyed
    // after it. layOut later changes the profile in place without handing it over again.
    layout_.setProfile(&profile_);
    layout_.setTagFilter(true, &allowed_, true);
}

void Document::layOut(const std::string& markup, int width, const std::string& face, int size) {
    profile_.fontType = TString(face.c_str());
    profile_.fontSize = size;
    source_ = markup;
    // Points into the document's own copy, so the caller's string need not outlive this call.
    // Font, text and width are all in place before the reflow.
    layout_.setText(source_.data(), static_cast<int>(source_.size()));
    layout_.setExtent({width, 0});
    layout_.markDirty();
    layout_.reflow();
}

int Document::pictureHeight(int width) const {
    // At width 200 the pixel limit would allow 83886 rows, so the height limit of 16384 rules; at
    // width 16384 it allows only 1024. The inner max avoids dividing by zero.
    const int tallest = std::min(kMaxPictureHeight, kMaxPicturePixels / std::max(width, 1));
    return std::clamp(layout_.contentHeight, 1, tallest);
}

void Document::render(int width, int height) {
    Draw_Clip(0, 0, width, height);
    pushColorEffect(ColorF{1.0f, 1.0f, 1.0f, 1.0f}, 1);
    Draw_Rectangle(0, 0, width, height);
    // Popped before the text is drawn, so the white effect covers the background alone.
    popColorTransform();
    layout_.render({0, 0});
}

std::string dump(const THTMLLayout& layout) {
    std::string out;
    dumpInto(out, layout, "");
    return out;
}

std::string syntaxListing(const std::string& source) {
    const TString classes =
        richtext::getSyntaxClasses(TString(source.data(), static_cast<int>(source.size())));
    std::string listing;
    for (size_t i = 0; i < source.size(); ++i) {
        // Line feeds are copied through, yet the index still counts them, which keeps classes and
        // source bytes in step.
        if (source[i] == '\n') {
            listing += '\n';
            continue;
        }
        listing += static_cast<char>('0' + classes.charAt(static_cast<int>(i)));
    }
    // Ends an unfinished last line; empty source stays empty, and source already ending in a line
    // feed gets no extra one.
    if (!source.empty() && source.back() != '\n') listing += '\n';
    return listing;
}

}  // namespace kmarkup
