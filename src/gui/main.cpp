#include "gui/app/CBackupApp.h"

int main(int argc, char** argv) { return pv::app::CBackupApp().InitInstance(argc, argv); }
