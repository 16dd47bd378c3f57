#pragma once

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "support/ForwardingFileSystem.h"

namespace pv::test {

// The real copy layer below root made to behave as exFAT through exfat-fuse
// did with names: two spellings whose characters have one upper case (by
// the C library's Unicode tables, as exFAT's table of upper-case letters
// has them: "ä" and "Ä", "σ" and "ς" and "Σ"; not "ß" and "SS") are one
// entry, reached under either; a file copied under another spelling of an
// existing name replaces it and takes the new spelling; a folder of another
// spelling merges into the existing one; a rename to another spelling of
// the same name gives the entry that spelling. It holds no links and keeps
// no modes. The engine's own walk is what it models; a whole folder copied
// by the copy layer in one piece is copied as the layer below holds it.
class FoldingDiskFileSystem : public ForwardingFileSystem {
  public:
    FoldingDiskFileSystem(IFileSystem& inner, std::string root)
        : ForwardingFileSystem(inner), m_root(std::move(root)) {}

    std::optional<FileEntry> Lookup(const std::string& path) override {
        auto entry = Inner().Lookup(Resolve(path));
        if (entry) entry->name = std::string(paths::LastName(path));
        return entry;
    }
    bool List(const std::string& folder, std::vector<FileEntry>& out) override {
        return Inner().List(Resolve(folder), out);
    }
    bool MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                     TreeSize& size) override {
        return Inner().MeasureTree(Resolve(folder), skip, size);
    }
    bool CreateDirectory(const std::string& path) override {
        if (Below(path) && Inner().Lookup(Resolve(path))) return false;
        return Inner().CreateDirectory(Resolve(path));
    }
    bool RemoveDirectory(const std::string& path) override {
        return Inner().RemoveDirectory(Resolve(path));
    }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing) override {
        CopyStats ignored;
        return CopyInto(source, destFolder, keepGoing, ignored);
    }
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override {
        const std::string dest = Resolve(destFolder);
        TakeSpelling(dest, std::string(paths::LastName(source)));
        return Inner().CopyInto(Resolve(source), dest, keepGoing, stats);
    }
    bool CopyOver(const std::string& source, const std::string& destFolder,
                  const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                  CopyStats& stats) override {
        const std::string dest = Resolve(destFolder);
        TakeSpelling(dest, std::string(paths::LastName(source)));
        return Inner().CopyOver(Resolve(source), dest, replaced, keepGoing, stats);
    }
    std::optional<std::string> LinkTarget(const std::string& path) override {
        return Inner().LinkTarget(Resolve(path));
    }
    bool KeepFolderAttributes(const std::string& source, const std::string& dest) override {
        return Inner().KeepFolderAttributes(Resolve(source), Resolve(dest));
    }
    bool Rename(const std::string& from, const std::string& to) override {
        return Inner().Rename(Resolve(from), paths::Join(Resolve(paths::ParentFolder(to, {})),
                                                         paths::LastName(to)));
    }
    DiskTraits ProbeDisk(const std::string& folder) override {
        DiskTraits traits = Inner().ProbeDisk(folder);
        if (!Below(folder)) return traits;
        traits.typeName = "exFAT";
        traits.foldsCase = true;
        traits.holdsLinks = false;
        traits.keepsModes = false;
        return traits;
    }

  private:
    bool Below(const std::string& path) const { return paths::IsWithin(path, m_root); }

    // The upper case of every character, as the disk compares names.
    static std::string Upper(const std::string& name) {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        const locale_t before = uselocale(utf8);
        std::string out;
        std::mbstate_t state{};
        for (std::size_t at = 0; at < name.size();) {
            wchar_t c = 0;
            const std::size_t n = std::mbrtowc(&c, name.data() + at, name.size() - at, &state);
            if (n == 0 || n > name.size() - at) {
                out += name[at++];
                state = {};
                continue;
            }
            char buffer[MB_LEN_MAX];
            std::mbstate_t back{};
            const std::size_t m =
                std::wcrtomb(buffer, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))), &back);
            out.append(buffer, m == static_cast<std::size_t>(-1) ? 0 : m);
            at += n;
        }
        uselocale(before);
        return out;
    }

    // The real name in folder (a real path) of the entry the disk takes name
    // for; name itself when there is none.
    std::string RealName(const std::string& folder, const std::string& name) {
        std::vector<FileEntry> entries;
        if (!Inner().List(folder, entries)) return name;
        for (const FileEntry& entry : entries)
            if (entry.name == name) return name;
        const std::string upper = Upper(name);
        for (const FileEntry& entry : entries)
            if (Upper(entry.name) == upper) return entry.name;
        return name;
    }

    // The real path of path: below root, each name as the disk keeps it.
    std::string Resolve(const std::string& path) {
        if (!Below(path)) return path;
        std::string real = paths::WithoutTrailingSeparator(m_root);
        const std::string rest = paths::WithoutTrailingSeparator(path).substr(real.size());
        for (std::string_view part : paths::SplitNames(rest)) {
            if (part.empty()) continue;
            real = paths::Join(real, RealName(real, std::string(part)));
        }
        return real;
    }

    // A file written under another spelling of an existing name replaces it
    // and takes the new spelling; a folder merges into the existing one.
    void TakeSpelling(const std::string& realFolder, const std::string& name) {
        if (!Below(realFolder)) return;
        const std::string real = RealName(realFolder, name);
        if (real == name) return;
        const auto existing = Inner().Lookup(paths::Join(realFolder, real));
        if (existing && existing->kind != EntryKind::Folder)
            (void)std::rename(paths::Join(realFolder, real).c_str(),
                              paths::Join(realFolder, name).c_str());
    }

    std::string m_root;
};

}  // namespace pv::test
