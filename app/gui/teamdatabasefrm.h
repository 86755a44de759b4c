// The "Team database" group of the connection settings: the team's
// PostgreSQL database this computer shares its mappings and import journal
// through (the address, the user, that is the database role, and the
// password), "Join" and "Leave team", and a line that says what the
// computer is connected to, or why not.
//
// The address and the user make the one address that is stored
// (teamaddressfields.h). Nothing is checked against the database or stored
// while the operator types: a field that does not read, or that holds a
// password, is marked (tinted, with what is wrong as its tooltip) and Join
// waits for it. Join checks the connection and the schema as "team join"
// does, on a worker under the window's wait window (Cancel cancels it), and
// stores the address, and the password in the desktop's secret store, only
// when the check succeeds. Leave asks first (No is the default). The
// password is never shown, logged or written to the settings.
#pragma once

#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include "app/team/teamaddressfields.h"
#include "common/base/kwsettings.h"
#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TTeamDatabaseFrm;
}

namespace tai {

class TPasswordEdit;
class TWaitLock;

class TTeamDatabaseFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TTeamDatabaseFrm(QWidget* parent = nullptr);
  ~TTeamDatabaseFrm() override;

  // Where the address (the settings) and the password (the secret store)
  // are kept, and the log; shows what is stored.
  void Bind(IkwSettingsPtr settings, ISecretStorePtr store, ICommonLoggerPtr logger);
  // Names the buttons among what a wait disables.
  void LockDuringWaits(TWaitLock& lock) const;

  // "Join": checks the database, then stores. Raises what went wrong (the
  // line says it too); nothing is stored then.
  void Join();
  // "Leave team", after the question.
  void Leave();

  QLineEdit* AddressEdit() const;
  QLineEdit* UserEdit() const;
  TPasswordEdit* PasswordEdit() const;
  QPushButton* JoinButton() const;
  QPushButton* LeaveButton() const;
  QLabel* StatusLine() const;

  static constexpr const char* kNoTeamText = "No team database: the mappings and the journal stay on this PC";

 private:
  TTeamAddressFields Fields() const;
  // The fields, the buttons and the line as the settings have it.
  void ShowStored();
  // Marks the address while the fields make no address to join; Join
  // follows, and the password field's note.
  void ShowAddressState();
  void ShowStatus(const std::string& text);
  // What the line says of the stored address before it is checked.
  std::string StoredStatus() const;

  std::unique_ptr<Ui::TTeamDatabaseFrm> ui_;
  QString addressToolTip_;  // the field's own tooltip, shown while it reads
  IkwSettingsPtr settings_;
  ISecretStorePtr store_;
  ICommonLoggerPtr logger_;
};

}  // namespace tai
