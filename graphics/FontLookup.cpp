/*
 * Turns a face, a size and a style into a loaded TFont. getFont asks a small memory of recent
 * answers, then the font table by key, then createFont, which looks for a font file by name and
 * after that through fontconfig; if all that fails it tries "arial". A face without a usable file
 * goes into missingFaces, so getFont skips the search for it until onFontFileUpdated empties that
 * list. The table holds the fonts, and the idle sweep, a file update and clearFonts take them out,
 * so a font pointer must not be kept across those calls.
 */
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/FileIndex.h"
#include "base/FileSystem.h"
#include "base/THashList.h"
#include "base/TStringList.h"
#include "base/hooks.h"
#include "graphics/FrameTime.h"
#include "graphics/TFont.h"

namespace {

// With this many fonts in the table, createFont loads nothing more and answers with the nearest
// existing one.
constexpr int kFontLimit = 1000;

// doomed is a plain function pointer, so the lambdas given here cannot capture anything; file is
// handed through to them instead. The loop removes the entry the iterator has just returned, and
// relies on THashListIterator allowing that.
void deleteFontsWhere(bool (*doomed)(TFont* font, const TString& file), const TString& file) {
    THashListIterator it(fontTable());
    while (auto* font = static_cast<TFont*>(it.next())) {
        if (!doomed(font, file)) continue;
        fontTable()->remove(font);
        delete font;
    }
}

// The existing font nearest to the request: the same face first, then the nearer size, the
// earlier one on a tie.
TFont* nearestFont(const TString& face, int size) {
    TFont* best = nullptr;
    bool bestSameFace = false;
    int bestDistance = 0;
    THashListIterator it(fontTable());
    while (auto* font = static_cast<TFont*>(it.next())) {
        const bool sameFace = font->faceName == face;
        const int distance = std::abs(font->size - size);
        // For arial 12, a verdana 12 seen first gives way to an arial 20, since the face outweighs
        // the distance. An arial 16 (distance 4) then replaces that one, and a later arial 8 (also
        // 4) does not. Style is not compared.
        if (!best || (sameFace && !bestSameFace) || (sameFace == bestSameFace && distance < bestDistance)) {
            best = font;
            bestSameFace = sameFace;
            bestDistance = distance;
        }
    }
    return best;
}

bool isGenericFamily(const std::string& family) {
    static const char* const generics[] = {"sans-serif", "sans",    "serif",     "monospace", "mono",
                                           "cursive",    "fantasy", "system-ui", "emoji",     "math"};
    for (const char* generic : generics) {
        if (strcasecmp(family.c_str(), generic) == 0) return true;
    }
    return false;
}

}  // namespace

// Replaceable; with null here findFontFile leaves out the system step.
SystemFontLookup systemFontLookup = findSystemFontFile;

THashList* fontTable() {
    static THashList* table = new THashList;
    return table;
}

// Faces are listed without size or style, so a failure in one style stops getFont from creating
// the face in the others too.
TStringList* missingFaces() {
    static TStringList* list = new TStringList;
    return list;
}

// 0 and negative sizes become 1, and 72 becomes 30. getFont does not call this, so a caller that
// wants the range applies it first.
void clampFontSize(int& size) {
    if (size <= 0) size = 1;
    if (size > 30) size = 30;
}

// One matching letter anywhere is enough: "bold" gives "bd", "italic" gives "i" and "bold italic"
// gives "bi". The suffix serves both file names and keys, so "b" and "bold" share one font.
TString fontStyleSuffix(const TString& style) {
    const bool italic = style.indexOf('i') >= 0;
    const bool bold = style.indexOf('b') >= 0;
    if (italic && bold) return "bi";
    if (italic) return "i";
    if (bold) return "bd";
    return TString();
}

// A plain style adds no suffix, so its key ends in "_".
TString fontKey(const TString& face, int size, const TString& style) {
    TString key = face;
    key += "_";
    key += size;
    key += "_";
    key += fontStyleSuffix(style);
    return key;
}

// Only the start of the name counts: "Courier New" becomes "cour". Other faces are just
// lower-cased, with their spaces kept.
TString mapFontFileName(const TString& face) {
    const TString lower = face.toLower();
    if (lower.startsWith("tempus")) return "tempsitc";
    if (lower.startsWith("trebuc")) return "trebuc";
    if (lower.startsWith("courier")) return "cour";
    return lower;
}

// For "Courier New" in italic this tries couri.ttf, courit.ttf, the upright cour.ttf and last the
// system lookup. The system gets the face as given, not the shortened stem, because it searches by
// family name.
TString findFontFile(const TString& face, const TString& style) {
    const TString stem = mapFontFileName(face);
    const TString suffix = fontStyleSuffix(style);
    TString path = getFullFilePath(stem + suffix + ".ttf", true);
    if (path.isEmpty() && suffix == "i") path = getFullFilePath(stem + "it.ttf", true);
    if (path.isEmpty() && !suffix.isEmpty()) path = getFullFilePath(stem + ".ttf", true);
    if (path.isEmpty() && systemFontLookup) path = systemFontLookup(face, style);
    return path;
}

TString findSystemFontFile(const TString& face, const TString& style) {
    // fontconfig keeps its configuration for the process; it is given back at exit.
    static bool ready = [] {
        // Runs once; a failed start is remembered too, and later calls then return an empty path.
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    if (!ready || face.isEmpty()) return TString();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return TString();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.text()));
    if (style.indexOf('b') >= 0) FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (style.indexOf('i') >= 0) FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    // The families the configuration puts in for the face itself come first, bound as strongly
    // as the face; the generic families and their preferred fonts follow, bound weakly. A match
    // among the first is the face or its stand-in; anything after is the system's default.
    std::vector<std::string> accepted;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type != FcTypeString || binding != FcValueBindingStrong) break;
        // The value points into pattern, which is destroyed before the names are compared, so each
        // name is copied.
        const std::string name(reinterpret_cast<const char*>(value.u.s));
        if (isGenericFamily(name)) break;
        accepted.push_back(name);
    }
    FcChar8* family = nullptr;
    // fontconfig expects both substitutions, FcConfigSubstitute and this one, to be done before
    // FcFontMatch.
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return TString();
    TString path;
    bool acceptable = false;
    // A font may carry several family names; one that is in accepted, ignoring case, is enough.
    // Without this check an unknown face would get whatever font fontconfig thinks closest.
    for (int i = 0; !acceptable && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        for (const std::string& name : accepted) {
            if (strcasecmp(name.c_str(), reinterpret_cast<const char*>(family)) == 0) acceptable = true;
        }
    }
    FcChar8* file = nullptr;
    if (acceptable && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        path = TString(reinterpret_cast<const char*>(file));
    }
    // family and file point into match, so it is destroyed only after their last use.
    FcPatternDestroy(match);
    return path;
}

TFont* createFont(const TString& face, int size, const TString& style) {
    if (fontTable()->count() >= kFontLimit) return nearestFont(face, size);
    const TString path = findFontFile(face, style);
    if (!path.isEmpty() && isRegularFile(path)) {
        auto* font = new TFont(fontKey(face, size, style), path, face, size, style);
        fontTable()->add(font);
        font->loadGlyphs(false);
        return font;
    }
    if (missingFaces()->indexOf(face) < 0) missingFaces()->add(face);
    // The path was found but is no regular file here, so it is requested. The face stays listed as
    // missing until onFontFileUpdated clears the list.
    if (!path.isEmpty()) gameServer().requestFileUpdate(path);
    return nullptr;
}

namespace {

// The last fonts found by face, size and style, each with the font table's stamp at that time.
// Texts drawn every frame find their font here without building its key (an allocation each
// time); an equal stamp means the same table with the same entries, so a remembered font is what
// the key would find. A font leaves the table before it is deleted, which moves the stamp.
struct RememberedFont {
    TString face;
    TString style;
    int size = 0;
    uint64_t stamp = 0;
    TFont* font = nullptr;
};

// A ring: next runs from 0 to 7 and wraps, so the oldest entry is overwritten first. Outdated
// entries are not cleared; their stamp no longer matches.
struct RememberedFonts {
    static constexpr int kCount = 8;
    RememberedFont entries[kCount];
    int next = 0;

    TFont* find(const TString& face, int size, const TString& style, uint64_t stamp) const {
        for (const RememberedFont& entry : entries) {
            // Unused slots have a null font. The cheap comparisons come before the strings.
            if (entry.font && entry.stamp == stamp && entry.size == size && entry.face == face &&
                entry.style == style) {
                return entry.font;
            }
        }
        return nullptr;
    }

    void remember(const TString& face, int size, const TString& style, uint64_t stamp, TFont* font) {
        RememberedFont& entry = entries[next];
        next = (next + 1) % kCount;
        entry.face = face;
        entry.style = style;
        entry.size = size;
        entry.stamp = stamp;
        entry.font = font;
    }
};

RememberedFonts& rememberedFonts() {
    static auto* fonts = new RememberedFonts;
    return *fonts;
}

}  // namespace

TFont* getFont(const TString& face, int size, const TString& style) {
    const uint64_t stamp = fontTable()->stamp();
    if (TFont* known = rememberedFonts().find(face, size, style, stamp)) return known;
    const TString key = fontKey(face, size, style);
    if (auto* found = static_cast<TFont*>(fontTable()->find(key))) {
        rememberedFonts().remember(face, size, style, stamp, found);
        return found;
    }
    // A font created here is not remembered yet, because adding it outdates the stamp taken above;
    // the next call finds it by key and remembers it.
    TFont* font = missingFaces()->indexOf(face) >= 0 ? nullptr : createFont(face, size, style);
    if (font) return font;
    // The table is asked first, so an arial already loaded is not created twice. The result is
    // null when arial has no usable file either.
    if (auto* arial = static_cast<TFont*>(fontTable()->find(fontKey("arial", size, style)))) return arial;
    return createFont("arial", size, style);
}

void freeUnusedFonts() {
    // A font last used at 100 s goes once frameTime reaches 120. The file argument is not used by
    // this test.
    deleteFontsWhere([](TFont* font, const TString&) { return font->lastUse + 20.0 <= frameTime; },
                     TString());
}

void clearFonts() {
    // missingFaces is left alone, so faces not found before are still skipped.
    fontTable()->clear(true);
}

void onFontFileUpdated(const TString& fileName) {
    deleteFontsWhere(
        [](TFont* font, const TString& file) {
            if (getLowerFileNameOrUrl(font->fileName) == file) return true;
            // Also drops a font that had to use another file: a bold Courier New drawn from
            // cour.ttf goes when courbd.ttf arrives, and the next getFont can pick the better
            // file.
            return mapFontFileName(font->faceName) + fontStyleSuffix(font->style) + ".ttf" == file;
        },
        getLowerFileNameOrUrl(fileName));
    missingFaces()->clear();
}
