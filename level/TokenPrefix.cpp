/*
 * Finds where the first few values of a line end, scanning no further than needed. Both functions
 * return views into the caller's text, which must outlive them.
 */
#include "level/TokenPrefix.h"

std::string_view firstTokens(std::string_view line, int count) {
    const size_t n = line.size();
    size_t pos = 0;
    for (int token = 0; token < count && pos < n; ++token) {
        if (line[pos] == '"') {
            ++pos;
            while (pos < n) {
                const char c = line[pos];
                if (c == '\\' && pos + 1 < n &&
                    (line[pos + 1] == '\\' || line[pos + 1] == '"' || line[pos + 1] == '\'')) {
                    pos += 2;
                } else if (c == '"') {
                    if (pos + 1 < n && line[pos + 1] == '"') {
                        pos += 2;
                    } else {
                        ++pos;
                        break;
                    }
                } else {
                    ++pos;
                }
            }
            // No comma is skipped here, so the next token starts right after the quote: one token
            // of "a"b,c is "a" with its quotes.
            if (pos >= n || line[pos] != ',') continue;
        } else {
            const size_t comma = line.find(',', pos);
            if (comma == std::string_view::npos) return line;
            pos = comma;
        }
        // The cut leaves out the comma, unlike firstCommaPieces, where two pieces of a,b,c give
        // a,b, with the comma kept.
        if (token + 1 == count) return line.substr(0, pos);
        ++pos;  // the comma
    }
    return line.substr(0, pos);
}

std::string_view firstCommaPieces(std::string_view line, int count) {
    if (count <= 0) return line.substr(0, 0);
    size_t pos = 0;
    for (int piece = 0; piece < count; ++piece) {
        const size_t comma = line.find(',', pos);
        if (comma == std::string_view::npos) return line;
        pos = comma + 1;
    }
    return line.substr(0, pos);
}
