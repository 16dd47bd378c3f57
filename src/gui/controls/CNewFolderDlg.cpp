/*
 * Lays the dialog out once in the constructor and refills it each time it opens. setVisible runs
 * OnInitDialog on the change from hidden to shown, so the owner must set parentPath and the texts
 * before that. OK copies the typed name into newName, while Cancel and Escape go through reject,
 * which empties it.
 */
#include "gui/controls/CNewFolderDlg.h"

#include "gui/controls/DialogUnits.h"

namespace pv {

// The controls are members as well as children. They are destroyed before the QDialog base and so
// leave its child list before it deletes what remains there.
CNewFolderDlg::CNewFolderDlg(QWidget* parent)
    : QDialog(parent),
      cancelButton(this),
      okButton(this),
      spareLabel(this),
      promptLabel(this),
      nameEdit(this) {
    setWindowTitle(QStringLiteral("Making New Directory"));
    setFont(DialogUnits::DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.Size(155, 65));

    nameEdit.setObjectName(QStringLiteral("nameEdit"));
    units.Place(nameEdit, 18, 24, 118, 12);
    promptLabel.setObjectName(QStringLiteral("promptLabel"));
    promptLabel.setTextFormat(Qt::PlainText);
    promptLabel.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    units.Place(promptLabel, 18, 9, 56, 10);
    units.Place(spareLabel, 106, 12, 30, 8);
    spareLabel.hide();
    okButton.setObjectName(QStringLiteral("okButton"));
    units.Place(okButton, 25, 44, 45, 13);
    okButton.setDefault(true);
    cancelButton.setObjectName(QStringLiteral("cancelButton"));
    units.Place(cancelButton, 85, 44, 45, 13);
    // Otherwise Cancel would become the default button when it gets the focus, and Enter would
    // press it instead of OK.
    cancelButton.setAutoDefault(false);

    setTabOrder(&nameEdit, &okButton);
    setTabOrder(&okButton, &cancelButton);
    connect(&okButton, &QPushButton::clicked, this, &CNewFolderDlg::OnOkButton);
    connect(&cancelButton, &QPushButton::clicked, this, &CNewFolderDlg::reject);
}

int CNewFolderDlg::NameLimit(const QString& parent) {
    // A parent of 40 characters leaves 246 - 40 = 206; one of 246 or more leaves nothing and takes
    // the fallback of 259.
    const int limit = kPathRoom - static_cast<int>(parent.size());
    // A parent too long to leave any room gets no limit of its own; the name
    // is still held to newName's capacity, and making the folder decides.
    return limit > 0 ? limit : kNameCapacity;
}

void CNewFolderDlg::setVisible(bool visible) {
    // Showing a dialog that is already open must not wipe the name being typed.
    if (visible && !isVisible()) OnInitDialog();
    QDialog::setVisible(visible);
}

void CNewFolderDlg::OnInitDialog() {
    promptLabel.setText(labelText);
    cancelButton.setText(cancelText);
    okButton.setText(okText);
    nameEdit.clear();
    nameEdit.SetReadOnly(false);
    nameEdit.setMaxLength(NameLimit(parentPath));
    nameEdit.setFocus();
}

void CNewFolderDlg::OnOkButton() {
    // An empty name is accepted too, and newName then reads the same as after a cancel.
    newName = nameEdit.text().left(kNameCapacity);
    accept();
}

void CNewFolderDlg::reject() {
    // Drops a name left from an earlier OK, which the owner would otherwise read as this answer.
    newName.clear();
    QDialog::reject();
}

}  // namespace pv
