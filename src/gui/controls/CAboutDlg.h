#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <array>

#include "gui/controls/CColorLabel.h"

namespace pv {

// The About box: a frame with the centred version line. It has no buttons;
// Escape and the close box end it as cancelled, Enter as accepted.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "ZUB Version " and the program's version.
    static QString VersionLine();

    CColorLabel pictureLabel;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel m_versionLine;
    std::array<QLabel, 3> m_hiddenLines;
    QLabel m_logo;
    QGroupBox m_frame;
};

}  // namespace pv
