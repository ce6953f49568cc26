// The demo set's skins: a folder `<sources>/<name>/` holding `<name>.skin` (the skin's text) and
// picture sheets becomes the archive `<data>/<name>.wba`, whose first member is the text as
// `<name>.uis` (the member a control naming the archive takes its skin from), then each sheet
// drawn as `<sheet>.png`, in name order. The source is not named ".uis" itself: the build copies
// data/ whole into the program's data folder, where a loose "toon.uis" would be indexed beside
// the archive's member and could be taken instead of it.
//
// The skin text is checked before anything is written: every line is empty, a ";" comment, a
// "[section]" or a "key=value" inside a section, and every image it names ("Image", "Bitmap" and
// the other image keys) is one of the folder's sheets, so the archive never names a picture it
// lacks.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kdemo {

// One archive member: its name and its bytes.
using ArchiveMember = std::pair<std::string, std::string>;

// The skin text at path: the image file names it refers to, in the order met. False with
// "path:line: problem" in error for a line that is not a comment, a section or a key inside one.
bool readSkinText(const std::string& path, const std::string& text, std::vector<std::string>& images,
                  std::string& error);

// The members of the skin folder's archive (`folder` ends in the skin's name), the PNG files
// drawn through `scratch`, a file name the drawing may use and removes. False with the reason in
// error when a source cannot be read or names an image no sheet draws.
bool skinArchiveMembers(const std::string& folder, const std::string& scratch,
                        std::vector<ArchiveMember>& members, std::string& error);

}  // namespace kdemo
