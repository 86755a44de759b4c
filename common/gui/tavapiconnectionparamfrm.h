// The connection settings frame: server address (with an optional port),
// user name, password and whether the password is saved. The rules that
// turn its texts into connection parameters are the core's
// (connectionsettings.h); the frame only shows and reads them.
#pragma once

#include <memory>

#include "common/gui/optionsbasefrm.h"
#include "common/tavapiconnection.h"

namespace Ui {
class TTavAPIConnectionParamFrm;
}

namespace tai {

class TTavAPIConnectionParamFrm : public TOptionsBaseFrm {
  Q_OBJECT

 public:
  explicit TTavAPIConnectionParamFrm(QWidget* parent = nullptr);
  ~TTavAPIConnectionParamFrm() override;

  void SetParams(const TTavAPIConnectionParam& params);
  // Raises the conversion error when the address has one ":" and no number
  // after it.
  TTavAPIConnectionParam GetParams() const;
  bool IsComplete() const;

  // Shows the address help as a message box.
  void ShowAddressHelp();

 private:
  std::unique_ptr<Ui::TTavAPIConnectionParamFrm> ui_;
};

}  // namespace tai
