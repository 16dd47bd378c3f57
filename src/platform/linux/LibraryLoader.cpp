/*
 * Opens shared libraries by plain file name from a fixed list of folders, and works out which
 * folder holds the program's own. Load tries the folders in order and remembers the handle by
 * name; Find, Unload and later Loads work on that map under the mutex.
 */
#include "platform/linux/LibraryLoader.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/LinuxParts.h"

namespace pv::linux_platform {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives "/a" for "/a/b", "/" for "/a" and an empty string when there is no '/'.
std::string Parent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return Parent(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace

LibraryLoader::LibraryLoader(std::vector<std::string> folders) {
    for (std::string& f : folders) {
        if (f.empty() || f.front() != '/') continue;
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        if (std::find(m_folders.begin(), m_folders.end(), f) == m_folders.end())
            m_folders.push_back(std::move(f));
    }
}

LibraryLoader::~LibraryLoader() = default;  // libraries stay loaded for the process

// A NUL is refused because c_str() would end the path there, and another file than the one named
// would be opened.
bool LibraryLoader::IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void* LibraryLoader::Find(const std::string& fileName) {
    std::lock_guard guard(m_mutex);
    auto found = m_loaded.find(fileName);
    return found == m_loaded.end() ? nullptr : found->second;
}

void* LibraryLoader::Load(const std::string& fileName) {
    if (!IsPlainFileName(fileName)) return nullptr;
    std::lock_guard guard(m_mutex);
    // A name loaded before yields the same handle with no second dlopen, which the single dlclose
    // in Unload relies on.
    if (auto found = m_loaded.find(fileName); found != m_loaded.end()) return found->second;
    for (const std::string& folder : m_folders) {
        const std::string path = folder + "/" + fileName;
        // A folder without the file, or whose file fails to load, passes the search on to the next
        // one.
        if (!IsRegularFile(path)) continue;
        // The path holds a '/', so dlopen takes it as it stands and searches nowhere.
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            m_loaded[fileName] = library;
            return library;
        }
    }
    return nullptr;
}

void* LibraryLoader::Symbol(void* library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

void LibraryLoader::Unload(void* library) {
    if (!library) return;
    std::lock_guard guard(m_mutex);
    // A handle that is not in the map is left alone, so closing is limited to what Load has
    // recorded.
    for (auto it = m_loaded.begin(); it != m_loaded.end(); ++it) {
        if (it->second == library) {
            m_loaded.erase(it);
            dlclose(library);
            return;
        }
    }
}

std::unique_ptr<ILibraryLoader> CreateLibraryLoader(std::vector<std::string> folders) {
    return std::make_unique<LibraryLoader>(std::move(folders));
}

std::string ProgramLibraryFolderFor(const std::string& executableFolder,
                                    const std::string& buildLibDir,
                                    const std::string& installedLibDir) {
    if (executableFolder.empty()) return installedLibDir;
    // For /opt/app/bin the prefix is /opt/app. The build tree is tested first: a buildLibDir of
    // /b/lib/x has /b two levels up, which matches an executable in /b/bin.
    const std::string prefix = Parent(executableFolder);
    // The build tree puts every executable in bin/ next to lib/pressvault.
    if (executableFolder == Parent(Parent(buildLibDir)) + "/bin") return buildLibDir;
    // For /usr/bin, an installed folder such as /usr/lib64/x lies below /usr and is used as
    // configured.
    if (executableFolder == prefix + "/bin" && installedLibDir.starts_with(prefix + "/"))
        return installedLibDir;
    // An installation moved elsewhere keeps its layout.
    return (prefix == "/" ? std::string() : prefix) + "/lib/pressvault";
}

std::string ProgramLibraryFolder() {
    return ProgramLibraryFolderFor(ExecutableFolder(), PRESSVAULT_BUILD_LIBDIR,
                                   PRESSVAULT_INSTALLED_LIBDIR);
}

}  // namespace pv::linux_platform
