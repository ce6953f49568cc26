#include "net/Url.h"

#include "base/FileSystem.h"

namespace {

// 0-based index of the last '/' before `end`, -1 when none.
int lastSlashBefore(const TString& text, int end) {
    const char* bytes = text.text();
    for (int i = end - 1; i >= 0; --i) {
        if (bytes[i] == '/') return i;
    }
    return -1;
}

}  // namespace

TString resolveURL(const TString& base, const TString& name, bool reduce) {
    if (name.isEmpty() || name.charAt(0) == '#') return name;
    const TString scheme("://");
    if (base.isEmpty() || name.indexOf(scheme) >= 0) return reduce ? getLowerFileNameOrUrl(name) : name;
    const int schemeAt = base.indexOf(scheme);
    if (schemeAt < 0) return getLowerFileNameOrUrl(name);

    // The root ends at the first '/' after the host (or with the base).
    int rootEnd = base.indexOf('/', schemeAt + scheme.length());
    if (rootEnd < 0) rootEnd = base.length();
    if (name.charAt(0) == '/') return base.subString(0, rootEnd) + name;

    // The base's folder, ending with its '/'. A base that is only scheme and host has the root
    // folder: its last '/' is the scheme's own, which would join the name to the scheme.
    const int lastSlash = lastSlashBefore(base, base.length());
    TString folder =
        lastSlash >= rootEnd ? base.subString(0, lastSlash + 1) : base.subString(0, rootEnd) + "/";
    int rest = 0;
    while (name.charAt(rest) == '.' && name.charAt(rest + 1) == '.' && name.charAt(rest + 2) == '/') {
        rest += 3;
        if (folder.length() > rootEnd + 1) {
            // "http://h/x/y/" loses "y/"; the root folder "http://h/" is never shortened.
            folder = folder.subString(0, lastSlashBefore(folder, folder.length() - 1) + 1);
        }
    }
    return folder + name.subString(rest);
}
