/*
 * Creates a uniquely named folder, resolves names against it for writing, reading and existence
 * checks, and deletes the tree on destruction.
 */
#include "testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kelno-test-XXXXXX").string();
    // mkdtemp fills in the six X characters in place, so it needs the string's own writable
    // buffer.
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? std::string(made) + "/" : std::string("/tmp/");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The fallback path is the shared /tmp itself, so it is left alone; removing it would delete
    // other programs' files.
    if (path_ != "/tmp/") fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    fs::path full = fs::path(path_) / name;
    std::error_code ec;
    // Lets a name such as "a/b.txt" work, since ofstream creates the file but not its folders.
    fs::create_directories(full.parent_path(), ec);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full.string();
}

std::string TempDir::read(const std::string& name) const {
    return readFileBytes((fs::path(path_) / name).string());
}

std::string readFileBytes(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::path(path_) / name, ec);
}

}  // namespace testing_support
