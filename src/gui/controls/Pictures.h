#pragma once

#include <QIcon>
#include <QImage>

namespace pv {

// The pictures the program shows, built into it. Their sources are in res/.
class Pictures {
  public:
    // The main window's background, 571 x 461 pixels.
    static QImage Background();
    // The program's icon in every size it is drawn in.
    static QIcon ApplicationIcon();
    // The icon of the new-folder buttons.
    static QIcon NewFolderIcon();
};

}  // namespace pv
