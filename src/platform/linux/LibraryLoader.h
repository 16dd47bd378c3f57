#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ILibraryLoader.h"

namespace pv::linux_platform {

// dlopen restricted to a fixed list of absolute folders. A name is a plain
// file name; the loader forms the full path itself, so the dynamic linker's
// search (current directory, LD_LIBRARY_PATH, the install folder) never
// decides which code runs.
class LibraryLoader final : public ILibraryLoader {
  public:
    // Relative and empty folders are dropped.
    explicit LibraryLoader(std::vector<std::string> folders);
    ~LibraryLoader() override;

    void* Find(const std::string& fileName) override;
    void* Load(const std::string& fileName) override;
    void* Symbol(void* library, const char* name) override;
    void Unload(void* library) override;

    const std::vector<std::string>& Folders() const { return m_folders; }

    // A file name without any folder part: not empty, no '/', not "." or "..".
    static bool IsPlainFileName(std::string_view name);

  private:
    std::vector<std::string> m_folders;
    std::mutex m_mutex;
    std::map<std::string, void*> m_loaded;
};

// The program's library folder for an executable in executableFolder: the
// build tree's when the executable is in the build's bin/, the installed one
// when it is in the installation's bin/, else ../lib/pressvault from it.
std::string ProgramLibraryFolderFor(const std::string& executableFolder,
                                    const std::string& buildLibDir,
                                    const std::string& installedLibDir);

}  // namespace pv::linux_platform
