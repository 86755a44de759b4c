/*
 * Moves the connection's values between the controls and TTavAPIConnectionParam and marks what is
 * wrong with them. A change passes through ControlChanged, which checks the address before telling
 * the base class. A finished password edit or a toggled box goes separately to OnPasswordDone. The
 * note about the secret store depends on the box, the store and the permission given with it, so
 * it is worked out again when one of them changes.
 */
#include "common/gui/tavapiconnectionparamfrm.h"

#include <QPalette>
#include <QSignalBlocker>
#include <QStyle>

#include "common/base/dialogs.h"
#include "common/tavapi/connectionsettings.h"
#include "common/gui/errorboundary.h"
#include "ui_tavapiconnectionparamfrm.h"

namespace tai {

TTavAPIConnectionParamFrm::TTavAPIConnectionParamFrm(QWidget* parent)
    : TOptionsBaseFrm(parent), ui_(std::make_unique<Ui::TTavAPIConnectionParamFrm>()) {
  ui_->setupUi(this);
  // Shared by all frames: the first one fixes the icon, and a later change of style does not alter
  // it.
  static const QIcon helpIcon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);  // read once
  ui_->SpeedButton1->setIcon(helpIcon);
  connect(ui_->SpeedButton1, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowAddressHelp(); }); });
  // Kept before ShowAddressState can put a problem text in its place.
  addressToolTip_ = ui_->APIServerEdit->toolTip();
  FollowControlChanges();
  // After the change report, so that the note tells what the save found.
  connect(ui_->cbSavePassword, &QCheckBox::toggled, this, [this] {
    RunGuarded([this] {
      ShowSecretStoreNote();
      if (OnPasswordDone) OnPasswordDone();
    });
  });
  connect(ui_->PasswordEdit, &QLineEdit::editingFinished, this, [this] {
    RunGuarded([this] {
      if (OnPasswordDone) OnPasswordDone();
    });
  });
}

void TTavAPIConnectionParamFrm::ShowStoredPassword(const std::string& password) {
  // Keeps the field silent while it is filled, so a password read from the store is not reported
  // as an edit.
  const QSignalBlocker blocker(ui_->PasswordEdit);
  ui_->PasswordEdit->SetPassword(QString::fromStdString(password));
}

// The main window asks this before showing a stored password, so that one already typed is not
// replaced.
bool TTavAPIConnectionParamFrm::PasswordEmpty() const { return ui_->PasswordEdit->Password().isEmpty(); }

// Defined here because destroying ui_ needs the complete type from the ui header.
TTavAPIConnectionParamFrm::~TTavAPIConnectionParamFrm() = default;

// Signals are not blocked here, so a caller that must not see the loading as changes sets
// OnChanged and OnPasswordDone afterwards.
void TTavAPIConnectionParamFrm::SetParams(const TTavAPIConnectionParam& params) {
  ui_->APIServerEdit->setText(
      QString::fromStdString(FormatAPIServerAddress(params.APIServerAddress, params.APIServerPort)));
  ui_->UserNameEdit->setText(QString::fromStdString(params.Username));
  ui_->PasswordEdit->SetPassword(QString::fromStdString(params.Password));
  ui_->cbSavePassword->setChecked(params.SavePassword);
  // Called directly, since setting a control to the value it already has sends no signal.
  ShowAddressState();  // a stored port out of range is marked too
  ShowSecretStoreNote();
}

TTavAPIConnectionParam TTavAPIConnectionParamFrm::GetParams() const {
  return ConnectionParamsFromTexts(ui_->APIServerEdit->text().toStdString(), ui_->UserNameEdit->text().toStdString(),
                                   ui_->PasswordEdit->Password().toStdString(), ui_->cbSavePassword->isChecked());
}

bool TTavAPIConnectionParamFrm::IsComplete() const {
  return IsConnectionComplete(ui_->APIServerEdit->text().toStdString(), ui_->UserNameEdit->text().toStdString(),
                              ui_->PasswordEdit->Password().toStdString());
}

void TTavAPIConnectionParamFrm::ControlChanged() {
  // While the address is invalid, changes in the other fields are held back too. The next report
  // with a valid address lets the receiver read them all through GetParams.
  if (ShowAddressState()) TOptionsBaseFrm::ControlChanged();
  ShowSecretStoreNote();  // a save may have found the store gone
}

void TTavAPIConnectionParamFrm::SetSecretStore(ISecretStorePtr store, bool obfuscatedPasswordAllowed) {
  secretStore_ = std::move(store);
  obfuscatedPasswordAllowed_ = obfuscatedPasswordAllowed;
  ShowSecretStoreNote();
}

void TTavAPIConnectionParamFrm::ShowSecretStoreNote() {
  // Until the store is set (once the window is on screen) nothing is known.
  const bool sessionOnly = ui_->cbSavePassword->isChecked() && !obfuscatedPasswordAllowed_ && secretStore_ &&
                           !secretStore_->Available();
  ui_->lblNoSecretStore->setVisible(sessionOnly);
  ui_->cbSavePassword->setAccessibleDescription(sessionOnly ? ui_->lblNoSecretStore->text() : QString());
}

// Both marks the field and returns whether the address is valid. The valid branch undoes all three
// marks: colours, tool tip and description.
bool TTavAPIConnectionParamFrm::ShowAddressState() {
  QLineEdit* edit = ui_->APIServerEdit;
  const TAPIServerAddress address = ParseAPIServerAddress(edit->text().toStdString());
  if (address.IsValid()) {
    edit->setPalette(QPalette());  // back to the window's colours
    edit->setToolTip(addressToolTip_);
    edit->setAccessibleDescription(QString());
    return true;
  }
  const QString problem = QString::fromStdString(address.Problem);
  // Starts from the field's own palette, so only the background and text colours change.
  QPalette marked = edit->palette();
  marked.setColor(QPalette::Base, QColor(255, 221, 221));
  marked.setColor(QPalette::Text, QColor(128, 0, 0));
  edit->setPalette(marked);
  edit->setToolTip(problem);
  edit->setAccessibleDescription(problem);
  return false;
}

void TTavAPIConnectionParamFrm::ShowAddressHelp() { GetDialogs().Information(APIServerAddressHelpText()); }

}  // namespace tai
