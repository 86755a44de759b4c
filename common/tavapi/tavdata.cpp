#include "common/tavapi/tavdata.h"

#include <algorithm>
#include <filesystem>

#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/base/waitindicator.h"
#include "common/tavapi/stabletavapiconnection.h"
#include "xmlrpc/rpcstruct.h"

namespace tai {

// Each description gives the name, whether the rows are fetched per client, the master and the
// linking fields. The name also selects the query file: PR_BATCH is read from PR_BATCH.rwq.
const TTavDSDesc kTmpClDesc{"TMP_CL", false, "", ""};
const TTavDSDesc kTmpCoDesc{"TMP_CO", false, "TMP_CL", "CL_NBR"};
const TTavDSDesc kTmpPrDesc{"TMP_PR", false, "TMP_CO", "CL_NBR;CO_NBR"};
// Its master is TMP_PR, which the constructor does not register, so whoever registers PR_BATCH
// must register TMP_PR too; otherwise LinkToMaster asserts when the rows are installed.
const TTavDSDesc kPrBatchDesc{"PR_BATCH", true, "TMP_PR", "CL_NBR;PR_NBR"};
const TTavDSDesc kCoEDCodesDesc{"CO_E_D_CODES", true, "TMP_CO", "CL_NBR;CO_NBR"};
const TTavDSDesc kCoJobsDesc{"CO_JOBS", true, "TMP_CO", "CL_NBR;CO_NBR"};
const TTavDSDesc kCustomDBDTDesc{"CUSTOM_DBDT", true, "TMP_CO", "CL_NBR;CO_NBR"};
const TTavDSDesc kClEDsDesc{"CL_E_DS", true, "TMP_CL", "CL_NBR"};
const TTavDSDesc kCoTimeOffAccrualDesc{"CO_TIME_OFF_ACCRUAL", true, "TMP_CO", "CL_NBR;CO_NBR"};
const TTavDSDesc kCoStatesDesc{"CO_STATES", true, "TMP_CO", "CL_NBR;CO_NBR"};
const TTavDSDesc kCoAdditionalInfoNamesDesc{"CO_ADDITIONAL_INFO_NAMES", true, "TMP_CO", "CL_NBR;CO_NBR"};


// Name and code are separated by a tab, entries by a carriage return, with none after the last
// entry. FetchForConnect builds the server's lists in the same form, so either can stand in these
// members.
const char* const kBuiltInTerminationCodes =
    "Active\tA\rInvoluntary Layoff\tI\rInvoluntary Termination Due to Misconduct\tC\rTermination Due to Layoff\tL\r"
    "Release Without Prejudice\tF\rVoluntary Resignation\tR\rTermination Due to Retirement\tE\r"
    "Termination Due to Transfer\tT\rMilitary Leave\tY\rLeave of Absence\tV\rSeasonal\tS\r"
    "Termination Due to Death\tD\rSuspended\tP\rTerminated\tM\rFMLA\tZ";
const char* const kBuiltInPositionStatusCodes =
    "N/A\tN\rFull Time\tF\rFull Time Temp\tU\rPart Time\tP\rPart Time temp\tR\rHalf Time\tH\rSeasonal\tS\r"
    "Student\tT\r1099\t1";
const char* const kBuiltInEthnicityCodes =
    "Asian\tA\rAmerican Indian or Alaska Native\tI\rBlack or African American\tG\rWhite\tC\rHispanic or Latino\tH\r"
    "Native Hawaiian or other Pacific Islander\tS\rTwo or More Races\tM\rOther\tO\rNot Applicable\tP";

namespace {

constexpr const char* kEmployeeQuery = "qEEExport.rwq";
constexpr const char* kFieldConstantsQuery = "V_FIELD_CONSTANTS.rwq";

// Accepts null, so callers can pass a dataset that has not been installed yet.
bool ShowsRecords(const TDataSet* ds) { return ds && ds->Active() && !ds->IsEmpty(); }

std::shared_ptr<IRpcStruct> IntegerParam(const char* name, int32_t value) {
  auto params = std::make_shared<TRpcStruct>();
  params->AddInteger(name, value);
  return params;
}

// Appends every row of `from` to `to`, copying the values of all of
// from's fields by name.
void AppendRows(TDataSet& to, TDataSet& from) {
  // The field pairs are looked up once, before the loop, so each row costs only the value copies.
  // `to` must have every field of `from`; extra fields in `to` are left alone.
  std::vector<std::pair<TField*, TField*>> pairs;
  for (int i = 0; i < from.FieldCount(); ++i) pairs.emplace_back(&from.Fields(i), &to.FieldByName(from.Fields(i).FieldName()));
  to.DisableControls();
  try {
    for (from.First(); !from.Eof(); from.Next()) {
      to.Append();
      try {
        for (auto& [source, target] : pairs) target->SetValue(source->Value());
        to.Post();
      } catch (...) {
        // Drops the half-filled row, so that `to` does not stay in insert state. Rows posted
        // before the failure remain.
        to.Cancel();
        throw;
      }
    }
  } catch (...) {
    to.EnableControls();
    throw;
  }
  to.EnableControls();
}

}  // namespace

// ---------------------------------------------------------------------------
// TTavEEData

TTavEEData::TTavEEData(ITavAPIConnectionPtr connection, const TTavCompanyDef& company, ICommonLoggerPtr logger,
                       const std::string& queriesDir)
    : company_(company), connection_(std::move(connection)), logger_(std::move(logger)) {
  const std::string block = "Getting list of employees from Tavlora";
  LogBlock log(*logger_, block);
  try {
    WaitScope wait(block);
    LogCompanyContext(*logger_, company_);
    connection_->OpenClient(company_.ClNbr);
    dataSet_ = connection_->RunQBQuery(queriesDir + kEmployeeQuery, IntegerParam("CO_NBR", company_.CoNbr));
  } catch (...) {
    logger_->PassthroughException();
  }
  dataSource_ = std::make_unique<TDataSource>(dataSet_.get());
}

// Moves the list to the employee with this number, ignoring blanks around it. If two rows carry
// the same number the first wins, because emplace keeps an existing key. On false the list is not
// positioned on any match; after the indexing pass it stands at its end.
bool TTavEEData::FindEmployee(const std::string& code) {
  // One pass over the list builds the lookup; every later call is direct.
  if (!indexed_) {
    TField& number = dataSet_->FieldByName("CUSTOM_EMPLOYEE_NUMBER");
    dataSet_->DisableControls();
    for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next())
      byNumber_.emplace(Trim(number.AsString()), dataSet_->GetBookmark());
    dataSet_->EnableControls();
    indexed_ = true;
  }
  auto it = byNumber_.find(Trim(code));
  if (it == byNumber_.end() || !dataSet_->BookmarkValid(it->second)) return false;
  dataSet_->GotoBookmark(it->second);
  return true;
}

// ---------------------------------------------------------------------------
// TTavData

TTavData::TTavData(ICommonLoggerPtr logger, ConnectionFactory connect, RedirectionFactory redirection)
    : logger_(std::move(logger)),
      connect_(std::move(connect)),
      redirection_(std::move(redirection)),
      terminationCodes_(kBuiltInTerminationCodes),
      positionStatusCodes_(kBuiltInPositionStatusCodes),
      ethnicityCodes_(kBuiltInEthnicityCodes) {
  // An empty factory is replaced by a default, so connect_ and redirection_ can be called without
  // a check from here on.
  if (!connect_)
    connect_ = [](const TTavAPIConnectionParam& p, ICommonLoggerPtr l) {
      return std::make_shared<TStableTavAPIConnection>(p, std::move(l));
    };
  if (!redirection_) redirection_ = [] { return OpenRedirection(); };
  // The client list must come before the company list: InstallGlobal follows the order of
  // registration, and linking a detail needs the data source its master got earlier.
  RegisterDataset(kTmpClDesc);
  RegisterDataset(kTmpCoDesc);
}

// An error from ending the session stops here, since an exception leaving a destructor would end
// the program.
TTavData::~TTavData() {
  try {
    Disconnect();
  } catch (...) {
    logger_->StopException();
  }
  // Nothing may call back into the cache while it is taken apart.
  for (const auto& ds : datasets_) {
    if (ds->DataSource) ds->DataSource->OnDataChange = nullptr;
    if (ds->DataSet) ds->DataSet->SetMasterSource(nullptr);
  }
}

// Names match regardless of case. Null means not registered; a found entry may still lack its
// DataSet and DataSource, which appear with the first installed result.
TTavData::TTavDS* TTavData::Find(const std::string& name) const {
  for (const auto& ds : datasets_)
    if (SameText(ds->Desc.Name, name)) return ds.get();
  return nullptr;
}

// Allowed only while disconnected, because global datasets are fetched at connect alone. Whether
// the master is registered is not checked here but in LinkToMaster, and a global master has to be
// registered before its details.
void TTavData::RegisterDataset(const TTavDSDesc& desc) {
  KwAssert(!connection_, "RegisterDataset: the cache is connected");
  KwAssert(!Find(desc.Name), "RegisterDataset: the dataset is registered already");
  KwAssert(desc.MasterName.empty() || !desc.MasterFields.empty(), "RegisterDataset: master fields missing");
  auto ds = std::make_unique<TTavDS>();
  ds->Desc = desc;
  datasets_.push_back(std::move(ds));
}

// Callers append the file name directly, so the directory has to end with a path separator.
std::string TTavData::QueriesDir() const { return redirection_()->GetDirectory("Queries"); }

// The datasets outlive a disconnect, merely emptied, so their presence alone proves nothing;
// connection_ has to be set as well.
bool TTavData::IsConnected() const {
  const TTavDS* cl = Find(kTmpClDesc.Name);
  const TTavDS* co = Find(kTmpCoDesc.Name);
  return connection_ && cl && cl->DataSet && co && co->DataSet;
}

bool TTavData::HasCompany() const {
  return IsConnected() && ShowsRecords(Find(kTmpClDesc.Name)->DataSet.get()) &&
         ShowsRecords(Find(kTmpCoDesc.Name)->DataSet.get());
}

// The numbers come from the company row and the client's names from the client row. The two belong
// together because the company list is linked to the current client by CL_NBR.
TTavCompanyDef TTavData::GetCompany() const {
  KwAssert(HasCompany(), "GetCompany: no company");
  const TDataSet& co = *Find(kTmpCoDesc.Name)->DataSet;
  const TDataSet& cl = *Find(kTmpClDesc.Name)->DataSet;
  TTavCompanyDef c;
  c.ClNbr = static_cast<int32_t>(co.FieldByName("CL_NBR").AsInteger());
  c.CoNbr = static_cast<int32_t>(co.FieldByName("CO_NBR").AsInteger());
  c.CustomCoNbr = co.FieldByName("CUSTOM_COMPANY_NUMBER").AsString();
  c.CoName = co.FieldByName("NAME").AsString();
  c.CustomClNbr = cl.FieldByName("CUSTOM_CLIENT_NUMBER").AsString();
  c.ClName = cl.FieldByName("NAME").AsString();
  return c;
}

TNullableTavCompanyDef TTavData::GetCompanyNullable() const {
  TNullableTavCompanyDef r;
  r.HasValue = HasCompany();
  if (r.HasValue) r.Value = GetCompany();
  return r;
}

bool TTavData::HasPayroll() const {
  const TTavDS* pr = Find(kTmpPrDesc.Name);
  return HasCompany() && pr && ShowsRecords(pr->DataSet.get());
}

TTavPayrollDef TTavData::GetPayroll() const {
  KwAssert(HasPayroll(), "GetPayroll: no payroll");
  TTavPayrollDef p;
  // Fills the inherited company part only; the payroll's own fields follow.
  static_cast<TTavCompanyDef&>(p) = GetCompany();
  const TDataSet& pr = *Find(kTmpPrDesc.Name)->DataSet;
  p.PrNbr = static_cast<int32_t>(pr.FieldByName("PR_NBR").AsInteger());
  p.RunNumber = static_cast<int32_t>(pr.FieldByName("RUN_NUMBER").AsInteger());
  p.CheckDate = pr.FieldByName("CHECK_DATE").AsDateTime();
  return p;
}

bool TTavData::HasBatch() const {
  const TTavDS* batch = Find(kPrBatchDesc.Name);
  return HasCompany() && batch && ShowsRecords(batch->DataSet.get());
}

// GetPayroll asserts in turn that a payroll is shown. The server's counts become flags:
// ChecksCount 3 with EarningsCount 0 gives HasChecks true and HasChecksWithEarnings false.
TTavPayrollBatchDef TTavData::GetBatch() const {
  KwAssert(HasBatch(), "GetBatch: no batch");
  TTavPayrollBatchDef b;
  static_cast<TTavPayrollDef&>(b) = GetPayroll();
  const TDataSet& batch = *Find(kPrBatchDesc.Name)->DataSet;
  b.PrBatchNbr = static_cast<int32_t>(batch.FieldByName("PR_BATCH_NBR").AsInteger());
  b.PeriodBeginDate = batch.FieldByName("PERIOD_BEGIN_DATE").AsDateTime();
  b.PeriodEndDate = batch.FieldByName("PERIOD_END_DATE").AsDateTime();
  b.HasChecks = batch.FieldByName("ChecksCount").AsInteger() > 0;
  b.HasChecksWithEarnings = batch.FieldByName("EarningsCount").AsInteger() > 0;
  return b;
}

// False for a registered dataset until its first result is installed; it then stays true, even
// after a disconnect.
bool TTavData::HasDataset(const std::string& name) const {
  const TTavDS* ds = Find(name);
  return ds && ds->DataSet;
}

// The reference stays valid across reconnects, because Merge creates the dataset once and EmptyAll
// only removes its rows.
TDataSet& TTavData::DatasetByName(const std::string& name) const {
  const TTavDS* ds = Find(name);
  KwAssert(ds && ds->DataSet, "DatasetByName: no such dataset");
  return *ds->DataSet;
}

TDataSource& TTavData::DataSourceByName(const std::string& name) const {
  const TTavDS* ds = Find(name);
  KwAssert(ds && ds->DataSource, "DataSourceByName: no such data source");
  return *ds->DataSource;
}

// The caller shares ownership, which keeps the object alive but not the session: after Disconnect
// no operation may be called on it.
ITavAPIConnectionPtr TTavData::GetConnection() const {
  KwAssert(connection_ != nullptr, "GetConnection: not connected");
  return connection_;
}

// Asserts unless connected with a company shown. The result belongs to the caller and does not
// follow later changes of the selection.
std::unique_ptr<TTavEEData> TTavData::CreateEEData() {
  return std::make_unique<TTavEEData>(GetConnection(), GetCompany(), logger_, QueriesDir());
}

// ---------------------------------------------------------------------------
// Fetching

bool TTavData::AnyPerClient() const {
  return std::any_of(datasets_.begin(), datasets_.end(), [](const auto& ds) { return ds->Desc.PerClient; });
}

// The first result becomes the dataset itself and so fixes its fields; later ones are appended.
// After clients 5 and 7 were fetched it holds the rows of both, so merging one client twice would
// double its rows.
void TTavData::Merge(TTavDS& ds, std::unique_ptr<TDataSet> result) {
  KwAssert(result != nullptr, "Merge: no result");
  if (!ds.DataSet) {
    ds.DataSet = std::move(result);
    return;
  }
  AppendRows(*ds.DataSet, *result);
}

// The index has to be on the linking fields for the master link to work. With TMP_CO linked by
// CL_NBR, a current client 5 leaves only the companies with CL_NBR 5 visible. A dataset without a
// master stays unlinked.
void TTavData::LinkToMaster(TTavDS& ds) {
  if (ds.Desc.MasterName.empty()) return;
  TTavDS* master = Find(ds.Desc.MasterName);
  KwAssert(master && master->DataSource, "LinkToMaster: the master has no data source");
  ds.DataSet->SetIndexFieldNames(ds.Desc.MasterFields);
  ds.DataSet->SetMasterFields(ds.Desc.MasterFields);
  ds.DataSet->SetMasterSource(master->DataSource.get());
}

// A new data source is left without its dataset here; ChangeOver binds them once all global
// datasets are loaded. It must exist by then, as details installed next link to it.
void TTavData::InstallGlobal(TTavDS& ds, std::unique_ptr<TDataSet> result) {
  Merge(ds, std::move(result));
  LinkToMaster(ds);
  ds.DataSet->First();
  if (!ds.DataSource) ds.DataSource = std::make_unique<TDataSource>();
}

// Takes the connection as a parameter because FetchForConnect calls it with a new one, while
// connection_ is still the old session or null. The client is opened before each query.
std::unique_ptr<TDataSet> TTavData::PerClientQuery(ITavAPIConnection& connection, int32_t clNbr,
                                                   const std::string& blockName, const std::string& file) {
  std::unique_ptr<TDataSet> result;
  LogBlock log(*logger_, blockName);
  try {
    WaitScope wait(blockName);
    logger_->LogContextItem("Internal Cl#", std::to_string(clNbr));
    connection.OpenClient(clNbr);
    result = connection.RunQBQuery(QueriesDir() + file, IntegerParam("CL_NBR", clNbr));
  } catch (...) {
    logger_->PassthroughException();
  }
  return result;
}

// Pairs each result with the entry it belongs to and installs nothing, so an exception midway
// drops the earlier results without touching the cache.
std::vector<std::pair<TTavData::TTavDS*, std::unique_ptr<TDataSet>>> TTavData::FetchPerClient(
    ITavAPIConnection& connection, int32_t clNbr) {
  std::vector<std::pair<TTavDS*, std::unique_ptr<TDataSet>>> results;
  WaitScope wait("Getting client data from Tavlora");
  for (const auto& ds : datasets_)
    if (ds->Desc.PerClient)
      results.emplace_back(ds.get(), PerClientQuery(connection, clNbr, "Fetching " + ds->Desc.Name, ds->Desc.Name + ".rwq"));
  return results;
}

void TTavData::InstallPerClient(TTavDS& ds, std::unique_ptr<TDataSet> result) {
  Merge(ds, std::move(result));
  // Off and on again, so that the detail shows the current master's rows.
  if (!ds.Desc.MasterName.empty()) ds.DataSet->SetMasterSource(nullptr);
  LinkToMaster(ds);
  ds.DataSet->First();
  if (!ds.DataSource) ds.DataSource = std::make_unique<TDataSource>();
  // Needed on every call, not just for a new data source: EmptyAll unbinds the dataset at each
  // disconnect or reconnect.
  ds.DataSource->SetDataSet(ds.DataSet.get());
}

// The client's rows are all fetched before any is kept, so that a fetch the
// operator cancels leaves the cache as it was; the client is then not marked
// fetched, and choosing it again fetches anew. Any other failure keeps none
// of them and marks the client: it is not retried until the next connect.
void TTavData::FetchClientData(int32_t clNbr) {
  // The set of fetched clients is what keeps Merge from appending the same rows again, and makes
  // repeated calls for one client cheap.
  if (!AnyPerClient() || fetchedClients_.count(clNbr)) return;
  std::vector<std::pair<TTavDS*, std::unique_ptr<TDataSet>>> results;
  std::exception_ptr error;
  try {
    results = FetchPerClient(*connection_, clNbr);
  } catch (const ECancelledByOperator&) {
    throw;
  } catch (...) {
    // The error is held back until the selection events run again. `results` is still empty then,
    // so the loop below installs nothing.
    error = std::current_exception();
  }
  // Must precede ResumeSelectionEvents, which calls ClientChanged and through it this method
  // again; without the mark the same client would be fetched over and over.
  fetchedClients_.insert(clNbr);
  // Installing rows moves cursors, which must not be taken for the operator choosing another
  // client. The handlers have to be attached at this point, or the call asserts.
  SuspendSelectionEvents();
  try {
    for (auto& [ds, result] : results)
      if (result) InstallPerClient(*ds, std::move(result));
  } catch (...) {
    ResumeSelectionEvents();
    throw;
  }
  ResumeSelectionEvents();
  if (error) std::rethrow_exception(error);
}

// ---------------------------------------------------------------------------
// Connecting

TTavData::TFetched TTavData::FetchForConnect(const TTavAPIConnectionParam& params) {
  // Works on the new connection and local results alone. The members are only read, so the old
  // session and its data stay usable until ChangeOver.
  TFetched fetched;
  fetched.Connection = connect_(params, logger_);
  ITavAPIConnection& connection = *fetched.Connection;

  const std::string constantsFile = QueriesDir() + kFieldConstantsQuery;
  // The query file is optional. Without it HasFieldConstants stays false and ChangeOver keeps the
  // code lists in use.
  if (std::filesystem::exists(PathFromUtf8(constantsFile))) {
    std::unique_ptr<TDataSet> constants = connection.RunQBQuery(constantsFile, nullptr);
    auto build = [&](const char* table, const char* field) {
      // Each call replaces the previous filter, so one result serves all three lists. Rows
      // Active/A and Seasonal/S become "Active\tA\rSeasonal\tS".
      constants->SetFilter(Format("TABLE_NAME='%s' and FIELD_NAME='%s'", {table, field}));
      constants->SetFiltered(true);
      std::string list;
      for (constants->First(); !constants->Eof(); constants->Next()) {
        if (!list.empty()) list += '\r';
        list += constants->FieldByName("NAME").AsString() + "\t" + constants->FieldByName("CODE").AsString();
      }
      return list;
    };
    fetched.TerminationCodes = build("EE", "CURRENT_TERMINATION_CODE");
    fetched.PositionStatusCodes = build("EE", "POSITION_STATUS");
    fetched.EthnicityCodes = build("CL_PERSON", "ETHNICITY");
    fetched.HasFieldConstants = true;
  }

  for (const auto& ds : datasets_)
    if (!ds->Desc.PerClient)
      fetched.Global.emplace_back(ds.get(), connection.RunQBQuery(QueriesDir() + ds->Desc.Name + ".rwq", nullptr));

  // The client the lists will show: the last company's, else the first.
  for (auto& [ds, result] : fetched.Global) {
    if (ds->Desc.Name != kTmpClDesc.Name) continue;
    result->First();
    if (lastCompany_.HasValue) result->Locate("CL_NBR", lastCompany_.Value.ClNbr);
    if (ShowsRecords(result.get())) fetched.ClNbr = static_cast<int32_t>(result->FieldByName("CL_NBR").AsInteger());
  }
  // Fetched ahead, so that a cancel here still leaves the old data in place. Client number 0 means
  // that the client list is empty.
  if (fetched.ClNbr != 0 && AnyPerClient()) fetched.PerClient = FetchPerClient(connection, fetched.ClNbr);
  return fetched;
}

// Nothing here talks to the server but the end of the old session.
void TTavData::ChangeOver(TFetched fetched) {
  // connection_ is null before EmptyAll runs, so the Notify in there finds no company and tells
  // the subscribers that the old one is gone.
  ITavAPIConnectionPtr old = std::move(connection_);
  connection_.reset();
  EmptyAll();

  connection_ = fetched.Connection;
  if (fetched.HasFieldConstants) {
    terminationCodes_ = fetched.TerminationCodes;
    positionStatusCodes_ = fetched.PositionStatusCodes;
    ethnicityCodes_ = fetched.EthnicityCodes;
  }
  for (auto& [ds, result] : fetched.Global) InstallGlobal(*ds, std::move(result));
  // Binding the sources makes the master links effective, which the search for the company below
  // relies on.
  for (const auto& ds : datasets_)
    if (!ds->Desc.PerClient && ds->DataSource) ds->DataSource->SetDataSet(ds->DataSet.get());
  if (lastCompany_.HasValue) {
    // Client first, then company: the company is looked up among the rows of the client just
    // selected. A company number is not searched for across clients.
    DatasetByName(kTmpClDesc.Name).Locate("CL_NBR", lastCompany_.Value.ClNbr);
    DatasetByName(kTmpCoDesc.Name).Locate("CO_NBR", lastCompany_.Value.CoNbr);
  }
  if (fetched.ClNbr != 0 && AnyPerClient()) {
    for (auto& [ds, result] : fetched.PerClient) InstallPerClient(*ds, std::move(result));
    // Marked before the handlers run, so that ClientChanged does not fetch this client a second
    // time.
    fetchedClients_.insert(fetched.ClNbr);
  }
  AttachSelectionHandlers();
  // The cursors were placed while no handler was attached, so both are called by hand.
  // CompanyChanged ends in Notify, which announces the new company.
  ClientChanged();
  CompanyChanged();

  // The old session ends last: the cache no longer needs it, so a failure
  // (or a Cancel) here is logged and the new data stay.
  if (old) {
    LogBlock block(*logger_, "Ending the previous session with Tavlora");
    try {
      old->Disconnect();
    } catch (...) {
      logger_->StopException();
    }
  }
}

void TTavData::Connect(const TTavAPIConnectionParam& params) {
  RequireNoCallOut();
  WaitScope wait("Getting data from Tavlora");
  TFetched fetched;
  try {
    fetched = FetchForConnect(params);
  } catch (const ECancelledByOperator&) {
    throw;  // nothing has changed yet
  } catch (...) {
    try {
      Disconnect();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  try {
    // The new server first: the company change that ChangeOver reports
    // belongs to it, and whoever loads the new company's settings then asks
    // which server it is on.
    serverAddress_ = LowerCase(Trim(params.APIServerAddress)) + ":" + std::to_string(params.APIServerPort);
    ChangeOver(std::move(fetched));
  } catch (...) {
    try {
      Disconnect();
    } catch (...) {
    }
    throw;
  }
}

void TTavData::RequireNoCallOut() const {
  if (connection_ && connection_->CallOut()) throw Exception(kCallStillOutMessage);
}

void TTavData::Disconnect() {
  RequireNoCallOut();
  serverAddress_.clear();
  // The session ends first; an error from ending it goes to the caller
  // once the cache is emptied.
  std::exception_ptr error;
  if (ITavAPIConnectionPtr connection = std::move(connection_)) {
    try {
      connection->Disconnect();
    } catch (...) {
      error = std::current_exception();
    }
  }
  EmptyAll();
  if (error) std::rethrow_exception(error);
}

// connection_ must be null already, or Notify would still find a company. It runs before the rows
// go. lastCompany_ is kept, which lets the next connect return to that company.
void TTavData::EmptyAll() {
  Notify();
  // Has to go together with the rows; a client left in the set would not be fetched again after
  // the next connect.
  fetchedClients_.clear();
  shownClNbr_ = 0;
  // Handlers go before anything changes, so that detaching and emptying
  // cannot start a fetch.
  selectionHandlersAttached_ = false;
  for (const auto& ds : datasets_)
    if (ds->DataSource) ds->DataSource->OnDataChange = nullptr;
  // Only rows and bindings are removed. The dataset and data source objects stay, and with them
  // the master links and the references handed out earlier.
  for (const auto& ds : datasets_) {
    if (ds->DataSource) ds->DataSource->SetDataSet(nullptr);
    if (ds->DataSet && ds->DataSet->Active()) ds->DataSet->EmptyDataSet();
  }
}

// ---------------------------------------------------------------------------
// Selection and notification

void TTavData::AttachSelectionHandlers() {
  // Only attaches; it does not run the handlers for the present position. Callers that need this
  // call ClientChanged and CompanyChanged themselves.
  DataSourceByName(kTmpClDesc.Name).OnDataChange = [this](TDataSource&, TField*) { ClientChanged(); };
  DataSourceByName(kTmpCoDesc.Name).OnDataChange = [this](TDataSource&, TField*) { CompanyChanged(); };
  selectionHandlersAttached_ = true;
}

// Does not nest: the flag allows one suspension at a time, and a second one asserts.
void TTavData::SuspendSelectionEvents() {
  KwAssert(selectionHandlersAttached_, "SuspendSelectionEvents: handlers not attached");
  DataSourceByName(kTmpClDesc.Name).OnDataChange = nullptr;
  DataSourceByName(kTmpCoDesc.Name).OnDataChange = nullptr;
  selectionHandlersAttached_ = false;
}

// Runs both handlers once, because cursor moves made during the suspension went unnoticed.
void TTavData::ResumeSelectionEvents() {
  KwAssert(!selectionHandlersAttached_, "ResumeSelectionEvents: handlers attached");
  AttachSelectionHandlers();
  ClientChanged();
  CompanyChanged();
}

// With no client shown there is nothing to fetch, and shownClNbr_ keeps its value. On a cancel the
// lists go back to the earlier selection before the exception goes on.
void TTavData::ClientChanged() {
  const TDataSet& cl = DatasetByName(kTmpClDesc.Name);
  if (!ShowsRecords(&cl)) return;
  const auto clNbr = static_cast<int32_t>(cl.FieldByName("CL_NBR").AsInteger());
  try {
    FetchClientData(clNbr);
  } catch (const ECancelledByOperator&) {
    RestoreSelection();
    throw;
  }
  // Reached only if the fetch did not throw, so a cancelled choice never becomes the client to go
  // back to.
  shownClNbr_ = clNbr;
}

// Usually ClientChanged has fetched the client already and the fetch returns at once.
void TTavData::CompanyChanged() {
  const TDataSet& co = DatasetByName(kTmpCoDesc.Name);
  if (ShowsRecords(&co)) {
    try {
      FetchClientData(static_cast<int32_t>(co.FieldByName("CL_NBR").AsInteger()));
    } catch (const ECancelledByOperator&) {
      RestoreSelection();
      throw;
    }
  }
  // Also runs when no company is shown, so that subscribers learn of the loss. A failed or
  // cancelled fetch leaves by its exception before this point.
  Notify();
}

// currentCompany_ still holds the earlier company here, as Notify has not run for the new one.
// Without a company the client shown last is used, and 0 means there is nothing to go back to.
void TTavData::RestoreSelection() {
  const int32_t clNbr = currentCompany_.HasValue ? currentCompany_.Value.ClNbr : shownClNbr_;
  if (clNbr == 0) return;
  const bool attached = selectionHandlersAttached_;
  // Otherwise the Locate calls below would fire the handlers and could start another fetch.
  if (attached) SuspendSelectionEvents();
  DatasetByName(kTmpClDesc.Name).Locate("CL_NBR", clNbr);
  if (currentCompany_.HasValue) DatasetByName(kTmpCoDesc.Name).Locate("CO_NBR", currentCompany_.Value.CoNbr);
  // Attaches directly instead of calling ResumeSelectionEvents, which would run the handlers.
  // Handlers that were detached on entry stay detached.
  if (attached) AttachSelectionHandlers();
}

void TTavData::Notify() {
  if (subscriptions_.empty()) return;
  const TNullableTavCompanyDef before = currentCompany_;
  const TNullableTavCompanyDef now = GetCompanyNullable();
  // Stored before the handlers are called, so that a Notify started from within one compares with
  // the new company and does not announce the same change again.
  currentCompany_ = now;
  if (!(before == now)) {
    // Handlers may subscribe or unsubscribe while being called; the loop runs over a copy, so its
    // iterators stay valid.
    const auto subscriptions = subscriptions_;
    for (const auto& [owner, handler] : subscriptions) handler(*this, before, now);
  }
  // Only a real company is remembered, so losing the selection does not erase the one to return
  // to.
  if (currentCompany_.HasValue) lastCompany_ = currentCompany_;
}

// The owner pointer serves only as the key and is allowed once. The handler is not called for the
// present company, only for later changes.
void TTavData::AddCompanyChangedHandler(const void* owner, TCompanyChangedEvent handler) {
  KwAssert(std::none_of(subscriptions_.begin(), subscriptions_.end(), [&](const auto& s) { return s.first == owner; }),
           "AddCompanyChangedHandler: subscribed already");
  subscriptions_.emplace_back(owner, std::move(handler));
}

// Must match an earlier subscription; removing an unknown owner or the same one twice asserts.
void TTavData::RemoveCompanyChangedHandler(const void* owner) {
  auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [&](const auto& s) { return s.first == owner; });
  KwAssert(it != subscriptions_.end(), "RemoveCompanyChangedHandler: not subscribed");
  subscriptions_.erase(it);
}

}  // namespace tai
