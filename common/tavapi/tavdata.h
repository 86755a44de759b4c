// The program's local copy of the payroll server's reference data: the
// lists of clients, companies and payrolls (fetched once per connection),
// each client's batches, E/D codes, jobs and D/B/D/T combinations (fetched
// the first time the client becomes current), linked master to detail so
// that each shows the rows of the current company or payroll, and the
// current company, told to subscribers whenever it changes.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/data/dataset.h"
#include "common/base/redirection.h"
#include "common/binder/dbdtmetadata.h"  // the D/B/D/T levels (TTavCDBDTMetadata)
#include "common/logging/logger.h"
#include "common/tavapi/tavapiconnection.h"
#include "common/tavapi/tavtypes.h"

namespace tai {

// One dataset of the cache; its query file is Name + ".rwq".
struct TTavDSDesc {
  std::string Name;
  bool PerClient = false;    // fetched per client, else once for all
  std::string MasterName;    // the master dataset, or empty
  std::string MasterFields;  // ";"-separated key fields shared with the master
};

// The datasets of the program.
extern const TTavDSDesc kTmpClDesc;               // "TMP_CL"
extern const TTavDSDesc kTmpCoDesc;               // "TMP_CO"
extern const TTavDSDesc kTmpPrDesc;               // "TMP_PR"
extern const TTavDSDesc kPrBatchDesc;             // "PR_BATCH"
extern const TTavDSDesc kCoEDCodesDesc;           // "CO_E_D_CODES"
extern const TTavDSDesc kCoJobsDesc;              // "CO_JOBS"
extern const TTavDSDesc kCustomDBDTDesc;          // "CUSTOM_DBDT"
extern const TTavDSDesc kClEDsDesc;               // "CL_E_DS"
extern const TTavDSDesc kCoTimeOffAccrualDesc;    // "CO_TIME_OFF_ACCRUAL"
extern const TTavDSDesc kCoStatesDesc;            // "CO_STATES"
extern const TTavDSDesc kCoAdditionalInfoNamesDesc;  // "CO_ADDITIONAL_INFO_NAMES"

// The field-constant lists: entries "name<TAB>code" separated by CR.
extern const char* const kBuiltInTerminationCodes;
extern const char* const kBuiltInPositionStatusCodes;
extern const char* const kBuiltInEthnicityCodes;

class TTavData;

// Called with the cache, the company before and the company now.
using TCompanyChangedEvent =
    std::function<void(TTavData& data, const TNullableTavCompanyDef& before, const TNullableTavCompanyDef& now)>;

// One company's employee list.
class TTavEEData {
 public:
  // Fetches the list ("qEEExport.rwq" with the company's CO_NBR).
  TTavEEData(ITavAPIConnectionPtr connection, const TTavCompanyDef& company, ICommonLoggerPtr logger,
             const std::string& queriesDir);
  // Moves to the first employee whose CUSTOM_EMPLOYEE_NUMBER, trimmed,
  // equals the code, trimmed (letter case counting).
  bool FindEmployee(const std::string& code);
  TDataSet& DataSet() const { return *dataSet_; }
  TDataSource& DataSource() const { return *dataSource_; }
  const TTavCompanyDef& Company() const { return company_; }

 private:
  TTavCompanyDef company_;
  ITavAPIConnectionPtr connection_;
  ICommonLoggerPtr logger_;
  std::unique_ptr<TDataSet> dataSet_;
  std::unique_ptr<TDataSource> dataSource_;
  std::unordered_map<std::string, TBookmark> byNumber_;  // built on first use
  bool indexed_ = false;
};

class TTavData {
 public:
  using ConnectionFactory = std::function<ITavAPIConnectionPtr(const TTavAPIConnectionParam&, ICommonLoggerPtr)>;
  using RedirectionFactory = std::function<std::shared_ptr<IRedirection>()>;

  // Registers "TMP_CL" then "TMP_CO". Without factories, connections are
  // TStableTavAPIConnection and the query files come from the redirection's
  // "Queries" directory.
  explicit TTavData(ICommonLoggerPtr logger, ConnectionFactory connect = {}, RedirectionFactory redirection = {});
  ~TTavData();
  TTavData(const TTavData&) = delete;
  TTavData& operator=(const TTavData&) = delete;

  // Requires not connected.
  void RegisterDataset(const TTavDSDesc& desc);
  // Gets all data: a new session first fetches everything the cache will
  // show (the lists, and the current client's data), and only then does the
  // cache change over to it and end the session it had. Cancelled by the
  // operator, it leaves the cache as it was; on any other failure the cache
  // is left disconnected and the error raised.
  void Connect(const TTavAPIConnectionParam& params);
  // Releases the connection and empties every dataset.
  void Disconnect();
  // Connect and Disconnect raise kCallStillOutMessage and change nothing
  // while a call of the cache's connection is out on another thread: the
  // connection is never ended or released under its own call.

  bool IsConnected() const;
  bool HasCompany() const;
  TTavCompanyDef GetCompany() const;  // requires HasCompany
  TNullableTavCompanyDef GetCompanyNullable() const;
  bool HasPayroll() const;
  TTavPayrollDef GetPayroll() const;  // requires HasPayroll
  bool HasBatch() const;
  TTavPayrollBatchDef GetBatch() const;  // requires HasBatch

  // Requires the name registered and its dataset fetched.
  TDataSet& DatasetByName(const std::string& name) const;
  TDataSource& DataSourceByName(const std::string& name) const;
  bool HasDataset(const std::string& name) const;
  ITavAPIConnectionPtr GetConnection() const;  // requires connected
  // The connected server as "host:port" (the host in lower case); empty
  // when not connected.
  const std::string& ServerAddress() const { return serverAddress_; }
  // The current company's employees (requires HasCompany).
  std::unique_ptr<TTavEEData> CreateEEData();

  // One handler per owner; the owner removes it before it goes.
  void AddCompanyChangedHandler(const void* owner, TCompanyChangedEvent handler);
  void RemoveCompanyChangedHandler(const void* owner);

  void SuspendSelectionEvents();
  void ResumeSelectionEvents();

  // The field-constant lists (built-in until a query replaces them).
  const std::string& TerminationCodes() const { return terminationCodes_; }
  const std::string& PositionStatusCodes() const { return positionStatusCodes_; }
  const std::string& EthnicityCodes() const { return ethnicityCodes_; }

  // Client numbers whose per-client data was fetched since connecting.
  const std::set<int32_t>& FetchedClients() const { return fetchedClients_; }

 private:
  struct TTavDS {
    TTavDSDesc Desc;
    std::unique_ptr<TDataSet> DataSet;
    std::unique_ptr<TDataSource> DataSource;
  };

  // What a connect fetches before the cache changes over to it.
  struct TFetched {
    ITavAPIConnectionPtr Connection;
    bool HasFieldConstants = false;
    std::string TerminationCodes, PositionStatusCodes, EthnicityCodes;
    std::vector<std::pair<TTavDS*, std::unique_ptr<TDataSet>>> Global;
    int32_t ClNbr = 0;  // the client that will be current (0: none)
    std::vector<std::pair<TTavDS*, std::unique_ptr<TDataSet>>> PerClient;
  };

  TTavDS* Find(const std::string& name) const;
  std::string QueriesDir() const;
  bool AnyPerClient() const;
  std::unique_ptr<TDataSet> PerClientQuery(ITavAPIConnection& connection, int32_t clNbr, const std::string& blockName,
                                           const std::string& file);
  // Every per-client dataset's rows of one client, fetched, not yet kept.
  std::vector<std::pair<TTavDS*, std::unique_ptr<TDataSet>>> FetchPerClient(ITavAPIConnection& connection,
                                                                           int32_t clNbr);
  void Merge(TTavDS& ds, std::unique_ptr<TDataSet> result);
  void LinkToMaster(TTavDS& ds);
  void InstallGlobal(TTavDS& ds, std::unique_ptr<TDataSet> result);
  void InstallPerClient(TTavDS& ds, std::unique_ptr<TDataSet> result);
  void FetchClientData(int32_t clNbr);
  TFetched FetchForConnect(const TTavAPIConnectionParam& params);
  void ChangeOver(TFetched fetched);
  void RequireNoCallOut() const;
  void EmptyAll();
  // Puts the client and company lists back on the company shown before a
  // change that the operator cancelled, without telling anyone.
  void RestoreSelection();
  void ClientChanged();
  void CompanyChanged();
  void AttachSelectionHandlers();
  void Notify();

  ICommonLoggerPtr logger_;
  ConnectionFactory connect_;
  RedirectionFactory redirection_;
  std::vector<std::pair<const void*, TCompanyChangedEvent>> subscriptions_;
  ITavAPIConnectionPtr connection_;
  std::string serverAddress_;  // of connection_
  std::vector<std::unique_ptr<TTavDS>> datasets_;
  std::set<int32_t> fetchedClients_;
  TNullableTavCompanyDef currentCompany_;
  TNullableTavCompanyDef lastCompany_;
  int32_t shownClNbr_ = 0;  // the client whose data the cache shows (0: none)
  bool selectionHandlersAttached_ = false;
  std::string terminationCodes_, positionStatusCodes_, ethnicityCodes_;
};

}  // namespace tai
