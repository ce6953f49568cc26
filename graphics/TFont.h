// Fonts: a face name, a pixel size (1 to 30) and style letters make a font. The first request
// finds the face's TrueType file (the file index first, then the system's fonts), renders the
// 256 single-byte character codes with FreeType, packs them into one glyph atlas (an 8-bit
// image whose palette entry i is white with alpha i) held by a texture, and keeps the metrics.
// Fonts unused for 20 s are freed at the end of a frame and come back on the next request.
//
// Font files come from servers: a file FreeType refuses gives a font that is not ready (its
// metrics are 0 and nothing is drawn) and one log line. FreeType lives only during a load.
// Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/THashListObject.h"
#include "base/TString.h"

class TBitmap;
class THashList;
class TStringList;
class TTexture;

struct TFontGlyph {
    int32_t atlasX = 0;
    int32_t atlasY = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;             // image offset from the pen position
    int32_t top = 0;              // image top above the baseline
    int32_t advance = 0;          // whole pixels, 0 .. the font's size
    uint8_t* coverage = nullptr;  // width × height bytes, only between rendering and packing
};

class TFont : public THashListObject {
public:
    TFont(const TString& key, const TString& fileName, const TString& faceName, int size,
          const TString& style);
    ~TFont() override;

    // Size at least 1 and an atlas.
    bool isReady() const;
    // Binds the atlas texture with smoothing on.
    void bindTexture();
    // For software panels, which read the atlas pixels: the atlas image stays after uploads
    // from now on, and is rendered again when the texture no longer holds it.
    void keepAtlasImage();
    double getScale() const { return 1.0; }
    const TFontGlyph& glyph(uint8_t code) const { return glyphs[code]; }

    // Renders the glyphs from the file (again with force); without force the atlas is built too.
    void loadGlyphs(bool force);
    // The 256 advances; built on first request, owned by the font (freed with it).
    const int32_t* charWidths();

    std::unique_ptr<int32_t[]> characterWidths;
    TString fileName;
    TString faceName;
    int32_t size = 0;
    TString style;
    bool freeAtlasImageAfterUpload = true;
    TFontGlyph glyphs[256];
    int32_t ascent = 0;
    int32_t descent = 0;
    TTexture* atlas = nullptr;
    double lastUse = 0;

    // Stores a rendered glyph: its metrics (the advance clamped to 0 .. size) and a copy of its
    // coverage rows when 0 < width, rows ≤ 256. Rows are read only inside FreeType's buffer of
    // rows × |pitch| bytes; a negative pitch stores them bottom-up.
    void setGlyph(int code, int width, int rows, int pitch, const uint8_t* buffer, int left, int top,
                  int advance);

private:
    void freeCoverage();
    // Packs the coverage images into a new atlas bitmap (null when 512 wide does not suffice).
    TBitmap* buildAtlasImage();
    void buildAtlas();
    bool loadFailureLogged_ = false;
};

// --- lookup --------------------------------------------------------------------------------
THashList* fontTable();
TStringList* missingFaces();
// Sizes ≤ 0 become 1, above 30 become 30.
void clampFontSize(int& size);
// face + "_" + size + "_" + fontStyleSuffix(style); the face keeps its case.
TString fontKey(const TString& face, int size, const TString& style);
TFont* getFont(const TString& face, int size, const TString& style);
TFont* createFont(const TString& face, int size, const TString& style);
TString findFontFile(const TString& face, const TString& style);
TString mapFontFileName(const TString& face);
TString fontStyleSuffix(const TString& style);

// Where a face's file is looked for after the file index: fontconfig by family and style,
// accepting only the family itself or one its configuration puts in for it ahead of the generic
// families. Tests of the index alone set it to null.
using SystemFontLookup = TString (*)(const TString& face, const TString& style);
extern SystemFontLookup systemFontLookup;
TString findSystemFontFile(const TString& face, const TString& style);

// --- upkeep --------------------------------------------------------------------------------
// Deletes every font whose last use + 20 s is at or before frameTime.
void freeUnusedFonts();
void clearFonts();
// Deletes the fonts of the file (by its name, or by the file their face would ask for) and
// empties the missing-face list.
void onFontFileUpdated(const TString& fileName);

// --- metrics (the size clamped; 0 or null unless the font exists and is ready) -------------
int getFontAscent(const TString& face, int size, const TString& style);
int getFontDescent(const TString& face, int size, const TString& style);
int getFontTextHeight(const TString& face, int size, const TString& style);
// Owned by the font and gone with its sweep: callers copy what they keep past the frame.
const int32_t* getFontCharWidths(const TString& face, int size, const TString& style);
int getFontTextWidth(const TString& face, int size, const TString& style, const char* characters, int count);
