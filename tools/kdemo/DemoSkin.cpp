/*
 * Turns a skin folder into a list of named archive members held in memory. The skin text is
 * checked line by line first, which also collects the image names it uses. Each sheet is then
 * parsed, drawn, written as a PNG to the scratch file and read back as bytes. Last, the collected
 * names are matched against the sheets drawn. Every step reports failure by returning false with
 * the reason in error.
 */
#include "tools/kdemo/DemoSkin.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tools/kdemo/DemoImages.h"
#include "tools/kdemo/DemoSources.h"

namespace fs = std::filesystem;

namespace kdemo {

namespace {

// Carriage returns go too, so text with CRLF line ends parses the same; blank text gives an empty
// string.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool fileBytes(const fs::path& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be read";
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

bool readSkinText(const std::string& path, const std::string& text, std::vector<std::string>& images,
                  std::string& error) {
    bool inSection = false;
    size_t start = 0;
    // The last line needs no newline: end is clamped to the size, so start becomes size + 1 and
    // the loop stops. Empty text is one empty line and passes.
    for (int number = 1; start <= text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        auto fail = [&](const std::string& problem) {
            error = path + ":" + std::to_string(number) + ": " + problem;
            return false;
        };
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.size() < 3 || line.back() != ']') return fail("expected: [SECTION]");
            inSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) return fail("expected: KEY=VALUE");
        if (!inSection) return fail("a key before the first section");
        // The engine takes the key as written up to "=": a space there would make another key.
        if (line[equals - 1] == ' ' || (equals + 1 < line.size() && line[equals + 1] == ' '))
            return fail("no spaces around \"=\"");
        const std::string value = line.substr(equals + 1);
        // The extension matches in any case, but the name is kept as written. A bare ".png" is too
        // short to count, and repeated names stay repeated.
        if (value.size() > 4 && lowered(value.substr(value.size() - 4)) == ".png") images.push_back(value);
    }
    return true;
}

bool skinArchiveMembers(const std::string& folder, const std::string& scratch,
                        std::vector<ArchiveMember>& members, std::string& error) {
    const fs::path skinFolder(folder);
    // The folder must not end in a separator: "skins/toon" gives "toon", but "skins/toon/" gives
    // an empty name.
    const std::string name = skinFolder.filename().string();
    const fs::path uis = skinFolder / (name + ".skin");
    std::string text;
    std::vector<std::string> images;
    if (!fileBytes(uis, text, error) || !readSkinText(uis.string(), text, images, error)) return false;
    members.clear();
    // Stored before the loop below reuses text as its buffer for the sheets.
    members.emplace_back(name + ".uis", text);

    std::vector<fs::path> sheets;
    std::error_code listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(skinFolder, listed)) {
        if (entry.path().extension() == ".sheet") sheets.push_back(entry.path());
    }
    // If the folder cannot be opened the iterator starts at its end, so the loop runs zero times
    // and the error shows only here.
    if (listed) {
        error = folder + ": " + listed.message();
        return false;
    }
    // Directory order is unspecified; sorting keeps the member order the same from run to run.
    std::sort(sheets.begin(), sheets.end());
    std::set<std::string> drawn;
    for (const fs::path& source : sheets) {
        SheetSource sheet;
        std::string png;
        if (!fileBytes(source, text, error) || !readSheet(source.string(), text, sheet, error) ||
            !writePng(drawSheet(sheet), scratch, error))
            return false;
        // The result is held back so that the scratch file is removed whether or not the read
        // worked.
        const bool read = fileBytes(scratch, png, error);
        std::error_code ignored;
        fs::remove(scratch, ignored);
        if (!read) return false;
        const std::string member = source.stem().string() + ".png";
        members.emplace_back(member, png);
        drawn.insert(lowered(member));
    }
    for (const std::string& image : images) {
        // Names compare without case. A sheet the text never names is still packed, and members is
        // already filled when this fails.
        if (!drawn.count(lowered(image))) {
            error = uis.string() + ": the image " + image + " has no sheet beside it";
            return false;
        }
    }
    return true;
}

}  // namespace kdemo
