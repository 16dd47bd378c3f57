#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A private folder for the parsers that read from files; each input is
// written to a file in it before it is parsed.
class FuzzFolder {
  public:
    FuzzFolder() {
        std::string pattern = "/tmp/pv-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    // The marker parser's input is written under its own name, so the folder
    // goes with whatever is in it.
    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    const std::string& Path() const { return m_path; }
    std::string File() const { return m_path + "/input.txt"; }

    void Write(const std::string& path, const uint8_t* data, size_t size) const {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) std::abort();
        if (size && std::fwrite(data, 1, size, out) != size) std::abort();
        std::fclose(out);
    }

  private:
    std::string m_path;
};
