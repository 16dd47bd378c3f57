#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pv {

// Reads the small text files that a person may place beside the program: the
// language files and the settings file. Only a regular file is read; a
// folder, a pipe or a device in its place reads as missing, and opening one
// never waits for a writer.
class IRegularFileReader {
  public:
    virtual ~IRegularFileReader() = default;

    // The whole file; nothing when it is missing, is no regular file, cannot
    // be read or holds more than maxBytes.
    [[nodiscard]] virtual std::optional<std::string> ReadRegularFile(
        const std::string& path, std::size_t maxBytes) const = 0;

    // The same for a file that decides what the program does with the
    // user's files (the settings file that names the install folder): one
    // that another user may have put there or changed (TrustProblem of
    // platform/FileTrust.h) is not read, and problem says why.
    struct TrustedRead {
        std::optional<std::string> content;
        std::optional<std::string> problem;
    };
    [[nodiscard]] virtual TrustedRead ReadTrustedFile(const std::string& path,
                                                      std::size_t maxBytes) const = 0;
};

}  // namespace pv
