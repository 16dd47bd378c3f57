/*
 * Maps a string's number to its text with a switch; an unlisted number gives a null QString.
 */
#include "gui/controls/ResourceStrings.h"

namespace pv {

QString LoadResourceString(int id) {
    switch (id) {
        case kStringAboutMenu:
            return QStringLiteral("&About ZUB...");
        case kStringCopying:
            return QStringLiteral("Copying...");
        default:
            return QString();
    }
}

}  // namespace pv
