#include "gui/controls/Pictures.h"

#include <initializer_list>

// The pictures live in the GUI's static library; nothing refers to their
// data, so the linker would drop it unless it is registered by name.
static void RegisterPictures() { Q_INIT_RESOURCE(pressvault); }

namespace pv {
namespace {

void EnsureRegistered() {
    static const bool registered = (RegisterPictures(), true);
    (void)registered;
}

QIcon IconInSizes(const QString& name, std::initializer_list<int> sizes) {
    EnsureRegistered();
    QIcon icon;
    for (const int size : sizes) {
        icon.addFile(QStringLiteral(":/pressvault/icons/%1-%2.png").arg(name).arg(size),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace

QImage Pictures::Background() {
    EnsureRegistered();
    return QImage(QStringLiteral(":/pressvault/background.png"));
}

QIcon Pictures::ApplicationIcon() {
    return IconInSizes(QStringLiteral("pressvault"), {16, 22, 24, 32, 48, 64, 128, 256});
}

QIcon Pictures::NewFolderIcon() {
    return IconInSizes(QStringLiteral("new-folder"), {16, 24, 32, 48});
}

}  // namespace pv
