#pragma once

#include "platform/IRegularFileReader.h"

namespace pv::linux_platform {

// Opens without blocking and reads only what fstat calls a regular file, so
// that a pipe or a device node in a language file's place cannot hang the
// program at start-up.
class RegularFileReader final : public IRegularFileReader {
  public:
    [[nodiscard]] std::optional<std::string> ReadRegularFile(const std::string& path,
                                                             std::size_t maxBytes) const override;
    // Checked on the folder and the file as opened, so nothing can be
    // swapped in between.
    [[nodiscard]] TrustedRead ReadTrustedFile(const std::string& path,
                                              std::size_t maxBytes) const override;
};

}  // namespace pv::linux_platform
