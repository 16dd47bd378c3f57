#pragma once

#include <QString>

namespace pv::app {

// The demo's simulated machine under the user's data folder
// ($XDG_DATA_HOME/pressvault/demo): drive C is a sample home of its own with
// a few folders of sample files, never the user's home, and one enclosure of
// family 1 holds drive E.
class DemoMachine {
  public:
    static constexpr char kEnclosureLetter = 'E';

    // The machine's folder.
    static QString Folder();
    // The folder of the demo's job and marker files, inside the machine's.
    static QString InstallFolder();
    // Drive C's root: the sample home inside the machine's folder.
    static QString SampleHome();

    // Makes the machine and its sample home when they are missing, and moves
    // drive C of a demo made before there was a sample home off the user's
    // home; false with the reason when that cannot be done.
    static bool Ensure(QString& error);

  private:
    static bool MakeSampleHome(QString& error);
    static bool MoveDriveCToSampleHome(QString& error);
};

}  // namespace pv::app
