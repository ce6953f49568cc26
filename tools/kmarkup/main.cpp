// kmarkup FILE [--width W] [--font FACE,SIZE] [--dump] [-o OUT.png] [--syntax]
//
// Lays out one marked-up file as a rich-text view shows it (every tag allowed, entities decoded)
// at W pixels (default 480) in a real font found through fontconfig as the engine finds fonts
// (default DejaVu Sans 12), then prints its records with --dump (MarkupTool.h has the form) and
// draws it in software, black on white, into a PNG W wide and as high as the text with -o. With
// --syntax it first prints the file's colour classes as script source (MarkupTool.h).
// Images and the list bullets come from the build tree's data folder. What the engine logs goes to
// standard error. A bad command line, a file that cannot be read, a face without a font file or
// a picture that cannot be written: "kmarkup: reason" and exit status 1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/FolderScan.h"
#include "base/Log.h"
#include "base/TString.h"
#include "graphics/TDrawingPanelPort.h"
#include "graphics/TFont.h"
#include "graphics/TPanelInterface.h"
#include "graphics/images/TBitmap.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "tools/kasm/InputFiles.h"
#include "tools/kmarkup/MarkupTool.h"

#ifndef KELNO_BUILD_DATA_DIR
#define KELNO_BUILD_DATA_DIR "data"
#endif

namespace {

const char* const kUsage =
    "usage: kmarkup FILE [--width W] [--font FACE,SIZE] [--dump] [-o OUT.png] [--syntax]\n";

int failWith(const std::string& message) {
    std::fprintf(stderr, "kmarkup: %s\n", message.c_str());
    return 1;
}

// Log lines would mix with the listing: they go to standard error.
void logToStandardError(const LogRecord& record, void*) {
    std::fprintf(stderr, "%s\n", record.text.text());
}

// The software panel's picture (red, green, blue, unused per pixel) as an opaque PNG.
bool writePicture(TDrawingPanelPixelBuffer& panel, const std::string& path) {
    const uint8_t* pixels = panel.getPixels();
    TBitmap bitmap(panel.width, panel.height, false, 3);
    if (!pixels || !bitmap.data) return false;
    uint8_t* to = bitmap.data + bitmap.levelOffsets[0];
    for (int y = 0; y < panel.height; ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(panel.getPitch());
        for (int x = 0; x < panel.width; ++x, to += 4) {
            to[0] = row[x * 4];
            to[1] = row[x * 4 + 1];
            to[2] = row[x * 4 + 2];
            to[3] = 255;
        }
    }
    return bitmap.save(TString(path.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
    kmarkup::Options options;
    std::string error;
    if (!kmarkup::parseArguments(argc, argv, options, error)) {
        std::fputs(kUsage, stderr);
        return failWith(error);
    }
    std::string bytes, reason;
    if (!kasm::readInputFile(options.file, bytes, reason)) return failWith(options.file + ": " + reason);
    if (bytes.size() > size_t(TString::maxLength)) return failWith(options.file + ": too large");

    if (options.syntax) {
        const std::string listing = kmarkup::syntaxListing(bytes);
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        if (std::fflush(stdout) != 0) return failWith("the listing could not be written");
        if (!options.dump && options.output.empty()) return 0;
    }

    // A user folder of this run's own, so that nothing of a user's settings or caches changes
    // the picture; removed at the end.
    std::string userTemplate = (std::filesystem::temp_directory_path() / "kmarkup-XXXXXX").string();
    if (!mkdtemp(userTemplate.data())) return failWith("no temporary user folder");
    struct RemoveFolder {
        std::filesystem::path path;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeUser{userTemplate};

    setLogSink(logToStandardError, nullptr);
    setLogToConsole(false);
    installEngine();
    setupDataDirectories(TString(KELNO_BUILD_DATA_DIR), TString(userTemplate.c_str()));
    scanFolderStructure();
    // The font system would stand in its default face for one without a file: a face given by
    // name must have its own.
    if (findFontFile(TString(options.face.c_str()), TString()).isEmpty())
        return failWith("no font file for the face " + options.face);

    kmarkup::Document document;
    document.layOut(bytes, options.width, options.face, options.size);
    if (options.dump) {
        const std::string listing = kmarkup::dump(document.layout());
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        if (std::fflush(stdout) != 0) return failWith("the listing could not be written");
    }
    if (!options.output.empty()) {
        TDrawingPanelPixelBuffer panel(nullptr, options.width, document.pictureHeight(options.width), 2, 0);
        setCurrentDrawingPanel(&panel);
        document.render(panel.width, panel.height);
        setCurrentDrawingPanel(nullptr);
        if (!writePicture(panel, options.output))
            return failWith(options.output + ": the PNG could not be written");
    }
    return 0;
}
