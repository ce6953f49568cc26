// A fresh temporary folder for one test, removed with everything in it when the object dies.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path ending with '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }
    // Writes `bytes` to path()+name (creating parent folders) and returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // The file's bytes, or an empty string when it cannot be read.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// The bytes of the file at that path, or an empty string when it cannot be read.
std::string readFileBytes(const std::string& path);

}  // namespace testing_support
