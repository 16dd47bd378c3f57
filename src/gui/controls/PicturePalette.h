#pragma once

#include <QPalette>

namespace pv {

// The colours of a window that draws its own picture: its texts and controls
// must be readable on that picture, not on the desktop's colour scheme. The
// palette is light, the classic scheme the picture was drawn for (its white
// pixels, left transparent, show the classic face colour); every role is set, so a
// dark desktop palette, at start or later, changes none of them.
class PicturePalette {
  public:
    [[nodiscard]] static QPalette Make();
};

}  // namespace pv
