#include "gui/app/CBackupApp.h"
#include "gui/app/SessionEnd.h"

int main(int argc, char** argv) {
    const int result = pv::app::CBackupApp().InitInstance(argc, argv);
    // Ended by a stop signal, after the run it stopped: by that signal.
    if (result > 128) pv::app::EndBySignal(result - 128);
    return result;
}
