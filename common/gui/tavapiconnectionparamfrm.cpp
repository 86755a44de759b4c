#include "common/gui/tavapiconnectionparamfrm.h"

#include <QStyle>

#include "common/base/dialogs.h"
#include "common/connectionsettings.h"
#include "common/gui/errorboundary.h"
#include "ui_tavapiconnectionparamfrm.h"

namespace tai {

TTavAPIConnectionParamFrm::TTavAPIConnectionParamFrm(QWidget* parent)
    : TOptionsBaseFrm(parent), ui_(std::make_unique<Ui::TTavAPIConnectionParamFrm>()) {
  ui_->setupUi(this);
  static const QIcon helpIcon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);  // read once
  ui_->SpeedButton1->setIcon(helpIcon);
  connect(ui_->SpeedButton1, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowAddressHelp(); }); });
  FollowControlChanges();
}

TTavAPIConnectionParamFrm::~TTavAPIConnectionParamFrm() = default;

void TTavAPIConnectionParamFrm::SetParams(const TTavAPIConnectionParam& params) {
  ui_->APIServerEdit->setText(
      QString::fromStdString(FormatAPIServerAddress(params.APIServerAddress, params.APIServerPort)));
  ui_->UserNameEdit->setText(QString::fromStdString(params.Username));
  ui_->PasswordEdit->SetPassword(QString::fromStdString(params.Password));
  ui_->cbSavePassword->setChecked(params.SavePassword);
}

TTavAPIConnectionParam TTavAPIConnectionParamFrm::GetParams() const {
  return ConnectionParamsFromTexts(ui_->APIServerEdit->text().toStdString(), ui_->UserNameEdit->text().toStdString(),
                                   ui_->PasswordEdit->Password().toStdString(), ui_->cbSavePassword->isChecked());
}

bool TTavAPIConnectionParamFrm::IsComplete() const {
  return IsConnectionComplete(ui_->APIServerEdit->text().toStdString(), ui_->UserNameEdit->text().toStdString(),
                              ui_->PasswordEdit->Password().toStdString());
}

void TTavAPIConnectionParamFrm::ShowAddressHelp() { GetDialogs().Information(APIServerAddressHelpText()); }

}  // namespace tai
