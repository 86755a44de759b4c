#include "app/gui/teamdatabasefrm.h"

#include <algorithm>

#include <QPalette>

#include "app/team/teamoverview.h"
#include "app/team/teamsettings.h"
#include "common/base/dialogs.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/gui/errorboundary.h"
#include "common/gui/passwordedit.h"
#include "common/gui/waitlock.h"
#include "ui_teamdatabasefrm.h"

namespace tai {

namespace {

constexpr const char* kSavedPasswordNote = "Saved in the desktop's secret store";

// A message on one line, for the line under the buttons: libpq's own
// messages break lines and indent with tabs.
std::string OneLineText(const std::string& text) {
  std::string line;
  for (const char c : OneLine(text)) {
    const char shown = c == '\t' ? ' ' : c;
    if (shown != ' ' || (!line.empty() && line.back() != ' ')) line += shown;
  }
  return Trim(line);
}

// The message of the exception being handled.
std::string CurrentMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown error";
  }
}

void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

}  // namespace

TTeamDatabaseFrm::TTeamDatabaseFrm(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TTeamDatabaseFrm>()) {
  ui_->setupUi(this);
  addressToolTip_ = ui_->TeamAddressEdit->toolTip();
  for (QLineEdit* edit : {ui_->TeamAddressEdit, ui_->TeamUserEdit})
    connect(edit, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { ShowAddressState(); }); });
  connect(ui_->btnJoinTeam, &QPushButton::clicked, this, [this] { RunGuarded([this] { Join(); }); });
  connect(ui_->btnLeaveTeam, &QPushButton::clicked, this, [this] { RunGuarded([this] { Leave(); }); });
  ShowStatus(kNoTeamText);
  ShowAddressState();
  ui_->btnLeaveTeam->setEnabled(false);
}

TTeamDatabaseFrm::~TTeamDatabaseFrm() = default;

QLineEdit* TTeamDatabaseFrm::AddressEdit() const { return ui_->TeamAddressEdit; }
QLineEdit* TTeamDatabaseFrm::UserEdit() const { return ui_->TeamUserEdit; }
TPasswordEdit* TTeamDatabaseFrm::PasswordEdit() const { return ui_->TeamPasswordEdit; }
QPushButton* TTeamDatabaseFrm::JoinButton() const { return ui_->btnJoinTeam; }
QPushButton* TTeamDatabaseFrm::LeaveButton() const { return ui_->btnLeaveTeam; }
QLabel* TTeamDatabaseFrm::StatusLine() const { return ui_->lblTeamStatus; }

void TTeamDatabaseFrm::Bind(IkwSettingsPtr settings, ISecretStorePtr store, ICommonLoggerPtr logger) {
  settings_ = std::move(settings);
  store_ = std::move(store);
  logger_ = std::move(logger);
  LogBlock block(*logger_, "Reading the team database's address");
  try {
    ShowStored();
    ShowStatus(StoredStatus());
  } catch (...) {
    logger_->StopException();
  }
}

// The panel around the buttons: their own enable rules go on beneath it.
void TTeamDatabaseFrm::LockDuringWaits(TWaitLock& lock) const { lock.Add(ui_->pnlTeamButtons); }

TTeamAddressFields TTeamDatabaseFrm::Fields() const {
  return {ui_->TeamAddressEdit->text().toStdString(), ui_->TeamUserEdit->text().toStdString()};
}

void TTeamDatabaseFrm::ShowStored() {
  const TTeamAddressFields fields = TeamAddressFieldsOf(StoredTeamAddress(*settings_));
  ui_->TeamAddressEdit->setText(QString::fromStdString(fields.Address));
  ui_->TeamUserEdit->setText(QString::fromStdString(fields.User));
  ui_->TeamPasswordEdit->SetPassword({});
  ui_->btnLeaveTeam->setEnabled(!StoredTeamAddress(*settings_).empty());
  ShowAddressState();
}

std::string TTeamDatabaseFrm::StoredStatus() const {
  const std::string stored = StoredTeamAddress(*settings_);
  if (stored.empty()) return kNoTeamText;
  try {
    CheckPgAddress(stored);
  } catch (const ETeamDatabaseError& e) {
    return "The stored address of the team database is not used: " + std::string(e.what()) +
           ". Join again, or Leave to forget it";
  }
  return "This computer uses the team database " + DescribePgAddress(stored) +
         "; not checked since the program started (Join checks it)";
}

void TTeamDatabaseFrm::ShowAddressState() {
  QLineEdit* edit = ui_->TeamAddressEdit;
  const TTeamAddressFields fields = Fields();
  const bool empty = Trim(fields.Address).empty();
  std::string uri, problem;
  if (!empty) {
    try {
      uri = TeamAddressOfFields(fields);
    } catch (const ETeamDatabaseError& e) {
      problem = e.what();
    }
  }
  ui_->btnJoinTeam->setEnabled(!empty && problem.empty());
  if (problem.empty()) {
    edit->setPalette(QPalette());  // back to the window's colours
    edit->setToolTip(addressToolTip_);
    edit->setAccessibleDescription(QString());
  } else {
    QPalette marked = edit->palette();
    marked.setColor(QPalette::Base, QColor(255, 221, 221));
    marked.setColor(QPalette::Text, QColor(128, 0, 0));
    edit->setPalette(marked);
    edit->setToolTip(QString::fromStdString(problem));
    edit->setAccessibleDescription(QString::fromStdString(problem));
  }
  // A saved password serves the address it was saved for.
  const bool saved = settings_ && !uri.empty() && settings_->GetAsBoolean(kTeamSavePasswordValue) &&
                     TeamSecretKey(uri) == TeamSecretKey(StoredTeamAddress(*settings_));
  ui_->TeamPasswordEdit->setPlaceholderText(saved ? kSavedPasswordNote : "");
}

void TTeamDatabaseFrm::ShowStatus(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  ui_->lblTeamStatus->setText(shown);
  // Read out with the button that changes it.
  ui_->btnJoinTeam->setAccessibleDescription(shown);
}

void TTeamDatabaseFrm::Join() {
  if (!settings_ || !ui_->btnJoinTeam->isEnabled()) return;
  ICommonLogger& logger = *logger_;
  LogBlock block(logger, "Joining the team database");
  try {
    TPgAddress address = TeamAddressToJoin(*settings_, *store_, TeamAddressOfFields(Fields()),
                                           ui_->TeamPasswordEdit->Password().toStdString());
    const std::string previous = StoredTeamAddress(*settings_);
    std::string database;
    TTeamOverview overview;
    try {
      WaitScope wait("Checking the team database " + DescribePgAddress(address.Uri));
      std::unique_ptr<TPgConnection> connection;
      TPgWork::Run(
          [&]() -> TPgConnection& {
            connection = std::make_unique<TPgConnection>(address);
            return *connection;
          },
          [&](TPgConnection& reached) { overview = ReadTeamOverview(reached); });
      database = connection->Description();
      if (!SaveTeamDatabase(*settings_, *store_, address))
        logger.LogWarning("The desktop's secret store did not answer: the password saved before for the team database " +
                          DescribePgAddress(previous) + " stays in it, unused");
    } catch (...) {
      Wipe(address.Password);
      throw;
    }
    const bool passwordSaved = !address.Password.empty();
    Wipe(address.Password);
    logger.LogEvent("Joined the team database " + database + " as role " + overview.Role + " (schema version " +
                    std::to_string(overview.SchemaVersion) + ")" +
                    (passwordSaved ? "; the password is kept in the desktop's secret store" : ""));
    ShowStored();
    ShowStatus("Connected to " + database + " (schema version " + std::to_string(overview.SchemaVersion) +
               "): " + TeamSharesText(overview));
  } catch (const ECancelledByOperator&) {
    logger.PassthroughException();  // the line stays as it was
  } catch (...) {
    const std::string stored = StoredTeamAddress(*settings_);
    ShowStatus(OneLineText(CurrentMessage()) + "\n" +
               (stored.empty() ? std::string("Nothing was stored: the mappings and the journal stay on this PC")
                               : "Nothing was changed: this computer still uses the team database " +
                                     DescribePgAddress(stored)));
    logger.PassthroughException();
  }
}

void TTeamDatabaseFrm::Leave() {
  if (!settings_) return;
  const std::string stored = StoredTeamAddress(*settings_);
  if (stored.empty()) return;
  const std::string database = DescribePgAddress(stored);
  if (!GetDialogs().Confirm("Leave the team database " + database +
                                "?\n\nThis computer forgets its address and its saved password; from then on the "
                                "mappings and the import journal stay on this PC. The team's data stay in the database.",
                            TDefaultAnswer::No))
    return;
  ICommonLogger& logger = *logger_;
  LogBlock block(logger, "Leaving the team database");
  try {
    const TTeamLeft left = ForgetTeamDatabase(*settings_, *store_);
    logger.LogEvent("Left the team database " + left.Database);
    if (!left.PasswordRemoved)
      logger.LogWarning("The desktop's secret store did not answer: the saved password of the team database " +
                        left.Database + " stays in it, unused");
    ShowStored();
    ShowStatus(kNoTeamText);
  } catch (...) {
    ShowStatus(StoredStatus());
    logger.PassthroughException();
  }
}

}  // namespace tai
