// fontconfig's answers kept from one run to the next. Reading fontconfig's
// configuration takes longer than everything else the viewer does before
// its first frame, so a face is first looked up here: an answer is used
// while its font file is unchanged (size and modification time), and is
// checked against fontconfig again once the program has shown its first
// frame (confirmFontMatches); a different answer is kept for the next run.
//
// The answers live in $XDG_CACHE_HOME/corvane/font-matches (by default
// ~/.cache/corvane/), one line per request: request, file, face index,
// file size and modification time, separated by tabs. Without a home, or
// where the file cannot be written, nothing is kept and every lookup asks
// fontconfig.
#pragma once

#include <string>

namespace layer::gdi {

// The file and face index fontconfig gave for `request` in an earlier run,
// while that file is unchanged.
bool rememberedMatch(const std::string &request, std::string *file, int *index);
// Keeps fontconfig's answer for the next runs (written only when it changes).
void rememberMatch(const std::string &request, const std::string &file, int index);
// Where the answers are kept ("" when nowhere).
std::string fontMatchCachePath();

}  // namespace layer::gdi
