/*
 * Builds the About box at a fixed size given in dialog units, which are measured from the dialog's
 * font. The constructor does all the layout, and afterwards only the Enter keys get special
 * handling. The labels and the frame are members rather than heap objects, and setParent makes
 * them children of the dialog.
 */
#include "gui/controls/CAboutDlg.h"

#include <QKeyEvent>

#include "core/Version.h"
#include "gui/controls/DialogUnits.h"

namespace pv {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ZUB"));
    setFont(DialogUnits::DialogFont());
    // The font must be set first, since the units are taken from it.
    const DialogUnits units(font());
    setFixedSize(units.Size(111, 41));

    // As a member, the frame is destroyed before the QDialog base and leaves its parent's list
    // then, so it is not deleted twice. The same holds for the labels.
    m_frame.setParent(this);
    m_frame.setObjectName(QStringLiteral("aboutFrame"));
    units.Place(m_frame, 6, 1, 99, 35);

    m_versionLine.setParent(this);
    m_versionLine.setObjectName(QStringLiteral("versionLine"));
    m_versionLine.setText(VersionLine());
    m_versionLine.setTextFormat(Qt::PlainText);
    m_versionLine.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    units.Place(m_versionLine, 16, 16, 78, 8);

    // Lines the box keeps for a fuller look; they are not shown.
    const std::array<QString, 3> hidden = {
        QStringLiteral("Pressvault"),
        QStringLiteral("Backs up your folders at the press of a button"),
        QStringLiteral("Free software under the terms of its licence"),
    };
    const std::array<int, 3> widths = {78, 94, 91};
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        m_hiddenLines[i].setParent(this);
        m_hiddenLines[i].setText(hidden[i]);
        units.Place(m_hiddenLines[i], 7, 5, widths[i], 8);
        m_hiddenLines[i].hide();
    }

    pictureLabel.setParent(this);
    units.Place(pictureLabel, 0, 0, 189, 58);
    pictureLabel.setEnabled(false);
    pictureLabel.hide();
    m_logo.setParent(this);
    units.Place(m_logo, 0, 28, 13, 12);
    m_logo.hide();
}

QString CAboutDlg::VersionLine() {
    return QStringLiteral("ZUB Version ") + QString::fromUtf8(kVersionText);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that is let through too. There is no default
    // button for QDialog to click, hence accept() here; Escape goes on to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

}  // namespace pv
