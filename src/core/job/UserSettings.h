#pragma once

#include <string>

#include "platform/IRegularFileReader.h"

namespace pv {

// The user's settings for what follows a run, kept in
// $XDG_CONFIG_HOME/pressvault/pressvault.conf (by default
// ~/.config/pressvault/pressvault.conf):
//
//   [General]
//   notifications=true
//   ejectAfterCompleteBackup=false
//
// A missing file, key or value that is not true or false means the default.
struct UserSettings {
    // A desktop notification at the end of every run.
    bool notifications = true;
    // "Eject after each complete backup": the backup disk is ejected once a
    // run has copied everything.
    bool ejectAfterCompleteBackup = false;

    [[nodiscard]] static UserSettings Load(const IRegularFileReader& files,
                                           const std::string& path);
    [[nodiscard]] static UserSettings Parse(const std::string& text);
    [[nodiscard]] std::string Text() const;

    // Writes the whole file through a temporary one, making its folder (0700)
    // when missing; false when it cannot be written.
    [[nodiscard]] bool Save(const std::string& path) const;

    bool operator==(const UserSettings&) const = default;
};

}  // namespace pv
