// The start of a line that holds only its first pieces: a reader that uses a row's first few
// values splits only those off, so a row of millions of values costs no more than a short one.
#pragma once

#include <string_view>

// The start of a token line that holds its first `count` tokens whole, by the token list's rules
// (TStringList::loadTokens): a token runs to the next comma, one opened by a double quote to its
// closing quote (two quotes or a backslash before a quote, apostrophe or backslash stay inside),
// and bytes after a closing quote that are not a comma start a token of their own.
std::string_view firstTokens(std::string_view line, int count);

// The start of a comma-separated line (TStringList::loadCommaSeparated) that splits into its
// first `count` pieces alike: up to and including the count-th comma, whose empty last piece the
// split drops; the whole line when it has fewer commas.
std::string_view firstCommaPieces(std::string_view line, int count);
