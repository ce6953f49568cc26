/*
 * Gathers identifying texts from the device identity hook, a seed file and uname. The seed file is
 * the only state kept between runs, and the first request for its digest creates it.
 */
#include "base/SystemIdentifiers.h"

#include <sys/utsname.h>

#include "base/Clock.h"
#include "base/FileSystem.h"
#include "base/Md5.h"
#include "base/TByteBuffer.h"
#include "base/hooks.h"

const TString& platformName() {
    // Allocated once and never deleted, so the reference stays valid even during static
    // destruction at exit.
    static const TString& name = *new TString("iphone");
    return name;
}

const char* const creationTimeFileName = "creationtime.dat";

TString getSystemID(int kind) {
    switch (kind) {
        case 0:
            return getDeviceIdDigest();
        case 1:
            return getCreationTimeId();
        case 3:
            return getOSID();
        default:
            return TString();
    }
}

TString getDeviceIdDigest() {
    return md5Hex(deviceIdentity().deviceUniqueIdentifier());
}

TString getCreationTimeId() {
    const TString path = getDocumentsFolder() + creationTimeFileName;
    TString seed;
    if (getFileSize(path) > 0) {
        TByteBuffer buffer;
        buffer.loadFromFile(path);
        seed = buffer.data;
    } else {
        // The text hashed below is the same text that is written, so later calls reading the file
        // back get the same digest.
        seed = TString(getAbsoluteTime());
        saveBytesToFile(path, seed.text(), seed.length(), 0);
    }
    return md5Hex(seed);
}

TString getOSID() {
    utsname names;
    if (uname(&names) != 0) return TString();
    TString text(names.release);
    text += "  ";
    text += names.version;
    return text;
}

TString getProcessorName() {
    utsname names;
    if (uname(&names) != 0) return TString();
    return TString(names.machine);
}
