#pragma once

#include <string>

namespace pv {

// Vendor libraries, loaded by file name on first use and kept. Libraries are
// looked up only in the program's own library folders, never in the current
// directory or the install folder.
class ILibraryLoader {
  public:
    virtual ~ILibraryLoader() = default;

    // The library if it is already loaded, else nullptr.
    virtual void* Find(const std::string& fileName) = 0;

    // Loads the library (or returns the loaded one); nullptr when it cannot be.
    virtual void* Load(const std::string& fileName) = 0;

    // The entry point, or nullptr when the library lacks it.
    virtual void* Symbol(void* library, const char* name) = 0;

    virtual void Unload(void* library) = 0;
};

}  // namespace pv
