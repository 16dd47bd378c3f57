#pragma once

#include <QString>

namespace pv::app {

// The demo's simulated machine under the user's data folder
// ($XDG_DATA_HOME/pressvault/demo): drive C is the user's home folder, and one
// enclosure of family 1 holds drive E.
class DemoMachine {
  public:
    static constexpr char kEnclosureLetter = 'E';

    // The machine's folder.
    static QString Folder();
    // The folder of the demo's job and marker files, inside the machine's.
    static QString InstallFolder();

    // Makes the machine when it is missing; false with the reason when it
    // cannot be made.
    static bool Ensure(QString& error);
};

}  // namespace pv::app
