#pragma once

#include <QString>

class QObject;

namespace pv {

// The desktop's file manager (org.freedesktop.FileManager1 on the session
// bus), asked without waiting for it: a file manager that is slow to start
// must not hold up the window. Where none answers, the folder is opened with
// the desktop's default handler, the nearest the desktop has.
class FileManager {
  public:
    // The properties of a file, folder or drive.
    static bool ShowProperties(const QString& path, QObject* context);
    // A folder's contents.
    static bool ShowFolder(const QString& path, QObject* context);

  private:
    static bool Ask(const char* method, const QString& path, QObject* context);
    static bool OpenWithDesktop(const QString& path);
};

}  // namespace pv
