#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "gui/controls/CNameEdit.h"

namespace pv {

// Asks for the name of a new folder. The owner sets parentPath and the three
// texts, runs the dialog and reads newName: the name typed, or empty when
// nothing is to be made. The dialog itself creates nothing.
class CNewFolderDlg : public QDialog {
    Q_OBJECT
  public:
    // The longest folder path the program makes, less room for the files it
    // copies into the folder.
    static constexpr int kPathRoom = 260 - 14;
    // newName holds at most this many characters.
    static constexpr int kNameCapacity = 259;

    explicit CNewFolderDlg(QWidget* parent = nullptr);

    // How many characters the name may have below parent.
    static int NameLimit(const QString& parent);

    // The texts start as the built-in ones; the owner replaces them with its
    // window texts, which may be empty.
    QString parentPath;
    QString labelText = QStringLiteral("Directory Name:");
    QString okText = QStringLiteral("OK");
    QString cancelText = QStringLiteral("Cancel");
    QString newName;

    QPushButton cancelButton;
    QPushButton okButton;
    QLabel spareLabel;
    QLabel promptLabel;
    CNameEdit nameEdit;

    void setVisible(bool visible) override;

  public slots:
    void reject() override;

  protected:
    // Applies the texts and the limit each time the dialog opens.
    virtual void OnInitDialog();
    virtual void OnOkButton();
};

}  // namespace pv
