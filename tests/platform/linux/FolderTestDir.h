/*
 * Gives a test its own folder, made on construction and deleted with its contents on destruction.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pv::test {

// A fresh folder below the system's temporary folder, removed afterwards.
class FolderTestDir {
  public:
    FolderTestDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pv-folder-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer with the name it made. If it fails, path_ stays
        // empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~FolderTestDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    static void MakeFile(const std::string& path) { std::ofstream(path) << "x"; }

  private:
    std::string path_;
};

}  // namespace pv::test
