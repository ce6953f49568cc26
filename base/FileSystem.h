// Paths and files: queries on the POSIX file system, folder creation, listing and copying, and
// the string rules by which paths are taken apart, turned into lower-case file-index keys and
// escaped into safe file names.
//
// Both '/' and '\' count as separators in every rule. Folder paths end with '/'. Sizes and
// times are signed 32-bit (times in seconds since 1970). The queries never log; a path that is
// empty or holds a zero byte gives false, 0 or -1 without touching the file system.
// Nothing here locks or keeps state beyond the constant character sets (and the table of write
// calls of base/FileWriteCalls.h, which only tests change).
#pragma once

#include "base/TString.h"

class TStringList;

// --- character sets ----------------------------------------------------------------------
const TString& pathSeparators();      // "/\"
const TString& fileNameCharacters();  // '_', A-Z, a-z, 0-9: what percentEscapeFileName keeps
const TString& urlMark();             // "://"
const TString& escapedUrlMark();      // "%058%047%047", "://" after escaping

// --- queries -------------------------------------------------------------------------------
bool isRegularFile(const TString& path);
// Size of a regular file; 0 when missing or not a regular file (saturates at 2^31-1).
int getFileSize(const TString& path);
// Modification time of a regular file; 0 otherwise.
int getFileModificationTime(const TString& path);
// Size and time of a regular file; false (outputs untouched) otherwise.
bool getFileSizeAndTime(const TString& path, int& size, int& time);
// Sets the modification time; the access time becomes now.
void setFileModificationTime(const TString& path, int time);
// True when the path, with one trailing separator removed, is a folder.
bool folderExists(const TString& path);
// unlink: 0 on success, -1 on failure (also for an empty path).
int removeFile(const TString& path);
// Copy of the user folder.
TString getDocumentsFolder();
// The location flags of a file-index entry: 2 when both strings are non-empty, else 0.
int getFileLocationFlags(const TString& folder, const TString& name);

// --- folders and copying -------------------------------------------------------------------
// Creates every missing folder of the folder part of path (mode 0775 before the umask),
// outermost first. Errors are ignored.
void createFoldersForFile(const TString& path);
// New list of the bare entry names of folder (which ends with '/'), never "." or "..".
// An empty pattern means "*"; other patterns must match case-sensitively (matchesWildcard).
// files and folders both set: every entry; only files: everything that is not a folder; only
// folders: sub-folders and ".zip" files; neither: nothing. The caller deletes the list.
TStringList* listFolder(const TString& folder, const TString& pattern, bool files, bool folders);
// Copies a regular file. The copy is written beside the target and renamed over it, so a
// failure leaves an existing target as it was. Returns false (and logs one line, category
// "files") when the source cannot be read or the target cannot be written; false without a
// message when source is not a regular file.
bool copyFile(const TString& target, const TString& source);
// Copies a folder tree (both paths end with '/'); nothing when they are equal or source is not
// a folder. A target inside the source is not copied into itself, and folders nested deeper
// than copyFolderMaxDepth are not copied (loops through links).
void copyFolder(const TString& target, const TString& source);
constexpr int copyFolderMaxDepth = 64;

// Writes bytes to a file; the shared writer behind the whole-file saves.
//   mode 0: replace. An existing regular file is replaced atomically and durably: the bytes go
//           to a temporary file beside it, which is flushed to the disk (fsync), closed, renamed
//           over the target, and then the folder is flushed, so that after a power cut the
//           target holds all of its old bytes or all of the new ones. With count 0 the file is
//           only deleted.
//   mode 1: append when the file exists, else create.
//   other:  write from the start, truncating an existing file in place.
// Folders are not created. Returns false when the file cannot be opened, fully written, flushed,
// closed or renamed; the old file is then untouched and the temporary file removed. A failure
// logs "Couldn't open <path> for writing!" (open) or "Couldn't write <path>!" (the later steps),
// colour (0.5, 0, 0), category "files", except for paths whose extension is ".log", which fail
// silently. When only the folder's flush fails, the new file is complete and in place: that logs
// "Couldn't flush the folder of <path>!" and gives true. An empty path does nothing and gives
// false.
bool saveBytesToFile(const TString& path, const char* bytes, int count, int mode);
// Replaces the file with the bytes (an empty file for none) as saveBytesToFile's mode 0 does,
// through a temporary file that is readable and writable by the owner only from its creation on:
// for files that hold credentials.
bool savePrivateFile(const TString& path, const char* bytes, int count);

// --- path-name rules (pure string functions) -----------------------------------------------
// Up to and including the last separator; empty when there is none.
TString getFileFolder(const TString& path);
// After the last separator, trimmed of blanks (space and 0xA0).
TString getFileName(const TString& path);
// getFileName cut before its last '.'; case kept.
TString getFileTitle(const TString& path);
// After the last separator, ASCII lower-cased; not trimmed.
TString getLowerFileName(const TString& path);
// getLowerFileName cut before its first '.'.
TString getLowerFileTitle(const TString& path);
// The path unchanged when it is a URL (holds "://" or "%058%047%047"), else getLowerFileName.
TString getLowerFileNameOrUrl(const TString& path);
// The path unchanged when it is a URL, else getLowerFileTitle.
TString getLowerFileTitleOrUrl(const TString& path);
// getLowerFileName cut before the first ".gif".
TString getLowerImageTitle(const TString& path);
// Lower-cased extension with its dot, found scanning backwards over the whole path (a dot in a
// folder name counts when the name has none); an escaped dot "%046" counts as a dot.
TString getFileExtension(const TString& path);
// Number of a numbered image: name becomes getLowerImageTitle(name); when it starts with
// prefix (case-sensitive) and is longer, the prefix is removed and the rest, when it is a
// number, is the result. -1 otherwise. (Body3.gif with body: 3, name left as "3".)
int getImageNumber(TString& name, const TString& prefix);
// Keeps fileNameCharacters(); every other byte becomes '%' and its three-digit decimal value.
TString percentEscapeFileName(const TString& text);
// Inverse of percentEscapeFileName: "%ddd" becomes the byte ddd (low 8 bits); "%000" nothing.
TString percentUnescapeFileName(const TString& text);
// The name a file downloaded by URL is stored and indexed under: percentEscapeFileName of the
// URL, or, when that passes webFileNameLimit bytes (file systems take 255 at most), its first
// webFileNameKept bytes, "_" and the URL's CRC-32 in eight lower-case hex digits.
TString getWebFileName(const TString& url);
constexpr int webFileNameLimit = 240;
constexpr int webFileNameKept = 200;
// Every separator written as '/'.
TString normalizeSlashes(const TString& path);
// Relative path of a per-account text file: pc:12345 -> g45/12345.txt, Alice -> Al/Alice.txt,
// anything else -> special/<escaped>.txt.
TString getAccountFilePath(const TString& account);
