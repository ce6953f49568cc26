// Reading string lists from bytes, texts and text files one item per line, and writing them
// to text files.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/FileSystem.h"
#include "base/Log.h"
#include "base/TByteBuffer.h"
#include "base/TStringList.h"

namespace {

// Saving an empty list still leaves a file: an empty one (modes 0 and other), or the file
// appended to, created when missing (mode 1). The byte writer skips the file altogether when
// it has nothing to write, which would leave stale lines behind in the overwrite mode.
bool writeEmptyFile(const TString& path, int mode) {
    const bool silent = getFileExtension(path) == ".log";
    int fd = -1;
    if (path.indexOf('\0') < 0) {
        fd = ::open(path.text(), O_WRONLY | O_CREAT | O_CLOEXEC | (mode == 1 ? O_APPEND : O_TRUNC), 0666);
    }
    if (fd < 0) {
        if (!silent) logMessage("Couldn't open " + path + " for writing!", 0.5, 0, 0, "files");
        return false;
    }
    if (::close(fd) != 0) {
        if (!silent) logMessage("Couldn't write " + path + "!", 0.5, 0, 0, "files");
        return false;
    }
    return true;
}

}  // namespace

void TStringList::loadLines(TByteBuffer* buffer) {
    items_.clear();
    if (!buffer) return;
    // Every line counts, the last one too even without a final line feed; only an empty
    // line that ends the bytes is no line of its own (it is the end of the previous one).
    for (;;) {
        const int before = buffer->position;
        TString line = buffer->readLine();
        if (!line.isEmpty()) {
            items_.push_back(std::move(line));
            continue;
        }
        if (buffer->position == before || buffer->position >= buffer->size) break;
        items_.emplace_back();
    }
}

void TStringList::loadText(const TString& text) {
    TByteBuffer buffer;
    buffer.data = text;  // shared, not copied
    buffer.size = text.length();
    loadLines(&buffer);
}

void TStringList::loadFromFile(const TString& path) {
    items_.clear();
    // A missing file is an empty list, quietly: callers load optional files this way.
    if (!isRegularFile(path)) return;
    TByteBuffer buffer;
    buffer.loadFromFile(path);
    loadLines(&buffer);
}

TString TStringList::linesToTokenText(const TString& text) {
    TStringList lines;
    lines.loadText(text);
    return lines.joinTokens();
}

bool TStringList::saveToFile(const TString& path, int mode) const {
    if (path.isEmpty()) return false;

    int64_t total = 0;
    for (const TString& item : items_) total += item.length() + 1;
    if (total == 0) return writeEmptyFile(path, mode);

    // One buffer, one write: each item followed by a line feed, nothing else.
    TString text;
    char* out = nullptr;
    if (total <= INT_MAX) {
        text.setLength(static_cast<int>(total));
        out = text.mutableBytes();
    }
    if (!out) {
        if (getFileExtension(path) != ".log") logMessage("Couldn't write " + path + "!", 0.5, 0, 0, "files");
        return false;
    }
    for (const TString& item : items_) {
        std::memcpy(out, item.text(), static_cast<size_t>(item.length()));
        out += item.length();
        *out++ = '\n';
    }
    return saveBytesToFile(path, text.text(), text.length(), mode);
}
