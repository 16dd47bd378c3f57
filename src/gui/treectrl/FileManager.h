#pragma once

#include <QString>
#include <functional>

class QObject;

namespace pv {

// The desktop's file manager (org.freedesktop.FileManager1 on the session
// bus), asked without waiting for it: a file manager that is slow to start
// must not hold up the window. Where none answers, the folder is opened with
// the desktop's default handler, the nearest the desktop has; where that
// fails too, unavailable hears the path and why, for the window to say.
class FileManager {
  public:
    using Unavailable = std::function<void(const QString& path, const QString& why)>;

    // The properties of a file, folder or drive.
    static bool ShowProperties(const QString& path, QObject* context, Unavailable unavailable);
    // A folder's contents.
    static bool ShowFolder(const QString& path, QObject* context, Unavailable unavailable);

  private:
    static bool Ask(const char* method, const QString& path, QObject* context,
                    Unavailable unavailable);
    static bool OpenWithDesktop(const QString& path, const QString& noFileManager,
                                const Unavailable& unavailable);
};

}  // namespace pv
