// The connection settings frame: server address (with an optional port),
// user name, password and whether the password is saved. The rules that
// turn its texts into connection parameters are the core's
// (connectionsettings.h); the frame only shows and reads them.
//
// An address that does not read yet (a port missing, not a number or out of
// range, as while "host:9944" is being typed) is marked in the field, with
// what is wrong as its tooltip, and the frame reports no change until the
// address reads again: a half-typed address is never stored.
//
// "Save password" keeps the password in the desktop's secret store; where
// there is none, a note beside the box says so while the box is checked.
// Every change is reported (OnChanged); the password is also reported when
// the operator is done with it (OnPasswordDone: the field is left, or "Save
// password" changes), so that it is kept whole, not letter by letter.
#pragma once

#include <functional>
#include <memory>

#include "common/gui/optionsbasefrm.h"
#include "common/tavapi/secretstore.h"
#include "common/tavapi/tavapiconnection.h"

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
  // Raises what is wrong with the address while it does not read.
  TTavAPIConnectionParam GetParams() const;
  bool IsComplete() const;

  // Shows the address help as a message box.
  void ShowAddressHelp();

  // The store a saved password goes to; without one (and unless the old
  // obfuscated form is allowed) the frame shows the note whenever "Save
  // password" is checked.
  void SetSecretStore(ISecretStorePtr store, bool obfuscatedPasswordAllowed = false);

  // The password field was left, or "Save password" changed.
  std::function<void()> OnPasswordDone;
  // The password as the page shows it; the others stay as they are (a
  // stored password read once the window is on screen). Reports no change.
  void ShowStoredPassword(const std::string& password);
  bool PasswordEmpty() const;

 protected:
  void ControlChanged() override;

 private:
  // Marks the address field while its text does not read, clears it after.
  // Returns whether it reads.
  bool ShowAddressState();
  // Shows the note while "Save password" is checked and no store is there.
  void ShowSecretStoreNote();

  std::unique_ptr<Ui::TTavAPIConnectionParamFrm> ui_;
  QString addressToolTip_;  // the field's own tooltip, shown while it reads
  ISecretStorePtr secretStore_;
  bool obfuscatedPasswordAllowed_ = false;
};

}  // namespace tai
