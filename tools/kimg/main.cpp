// kimg FILE [-o OUT.pam]
//
// Decodes one image file with the readers the engine's image loading uses (typed by the file's
// image extension, else by its first bytes) and prints its width, height, bitmap format with the
// raster pixel type, and frame count. With -o it writes the first frame as an 8-bit RGBA PAM
// (P7) file, so that a decode can be looked at or compared with another decoder's. A file that
// no reader decodes gives the loader's log line and exit status 1; a file that cannot be read or
// written, or a command line not understood, exit status 2.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "base/FileSystem.h"
#include "base/MemStream.h"
#include "graphics/images/ImageLoading.h"
#include "graphics/images/TBitmap.h"
#include "graphics/raster/PixelTypes.h"
#include "tools/kasm/InputFiles.h"

namespace {

void printUsage() {
    std::fputs("usage: kimg FILE [-o OUT.pam]\n", stderr);
}

const char* formatName(int format) {
    switch (format) {
        case 0:
            return "palette";
        case 2:
            return "RGB";
        case 3:
            return "RGBA";
        case 4:
            return "grey";
        default:
            return "other";
    }
}

bool writePam(const TBitmap& bitmap, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << "P7\nWIDTH " << bitmap.width << "\nHEIGHT " << bitmap.height
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::string row(size_t(bitmap.width) * 4, '\0');
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            uint8_t rgba[4] = {};
            bitmap.getPixel(unsigned(x), unsigned(y), rgba[0], rgba[1], rgba[2], rgba[3]);
            row.replace(size_t(x) * 4, 4, reinterpret_cast<const char*>(rgba), 4);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (input.empty() && !arg.empty() && arg[0] != '-') {
            input = arg;
        } else {
            printUsage();
            return 2;
        }
    }
    if (input.empty()) {
        printUsage();
        return 2;
    }
    std::string bytes, reason;
    if (!kasm::readInputFile(input, bytes, reason)) {
        std::fprintf(stderr, "kimg: %s: %s\n", input.c_str(), reason.c_str());
        return 1;
    }
    MemStream stream(static_cast<uint32_t>(bytes.size()), bytes.data(), true, false, false);
    const TString name = getFileName(TString(input.c_str()));
    std::unique_ptr<TBitmap> bitmap(decodeImage(name, &stream));
    if (!bitmap) return 1;
    const int frames = bitmap->frames ? bitmap->frameCount() : 1;
    std::printf("%s: %d x %d, format %d (%s), pixel type %d, %d frame%s\n", name.text(), bitmap->width,
                bitmap->height, bitmap->format, formatName(bitmap->format),
                bitmapFormatToPixelType(bitmap->format), frames, frames == 1 ? "" : "s");
    if (!output.empty() && !writePam(*bitmap, output)) {
        std::fprintf(stderr, "kimg: cannot write %s\n", output.c_str());
        return 2;
    }
    return 0;
}
