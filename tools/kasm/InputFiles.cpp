/*
 * Loads a whole file into memory and judges from the first four bytes whether the content can be
 * compiled script. The two steps are independent: text input needs only the first, while compiled
 * input goes through both. Each reports a failure as a phrase without the path, which the caller
 * puts in front.
 */
#include "tools/kasm/InputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kasm {

namespace {

// The engine's strings hold an int length.
constexpr off_t largestInput = std::numeric_limits<int>::max();

std::string systemReason() {
    return std::strerror(errno);
}

}  // namespace

bool readInputFile(const std::string& path, std::string& bytes, std::string& reason) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemReason();
        return false;
    }
    struct stat st;
    // The open descriptor is examined, not the path, so the checks and the reads concern the same
    // file. Opening a folder for reading succeeds, which is why a folder is caught here.
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        reason = systemReason();
    } else if (S_ISDIR(st.st_mode)) {
        reason = "is a folder";
        ok = false;
    } else if (!S_ISREG(st.st_mode)) {
        reason = "is not a regular file";
        ok = false;
    } else if (st.st_size > largestInput) {
        reason = "is too large";
        ok = false;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        // The file may shrink or grow while it is read: what is there until the end counts.
        for (;;) {
            // A full buffer has to grow before the read: a read of zero bytes returns 0 and would
            // pass for the end of the file.
            if (done == bytes.size()) bytes.resize(done + 4096);
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reason = systemReason();
                ok = false;
                break;
            }
            if (got == 0) break;
            done += static_cast<size_t>(got);
            if (done > static_cast<size_t>(largestInput)) {
                reason = "is too large";
                ok = false;
                break;
            }
        }
        bytes.resize(ok ? done : 0);
    }
    ::close(fd);
    return ok;
}

std::string compiledScriptProblem(std::string_view bytes) {
    if (bytes.empty()) return "is empty, not a compiled script";
    if (bytes.size() < 4) return "is not a compiled script (too short for a segment)";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // Big-endian, so 00 00 00 04 gives type 4.
    const uint32_t type = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    if (type < 1 || type > 4) return "is not a compiled script (it does not start with a segment)";
    return {};
}

}  // namespace kasm
