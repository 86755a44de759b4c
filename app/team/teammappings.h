// The mappings and options of the team's clients and companies, in the
// team database: what one clerk maps, every clerk's program loads. Each
// match is a row of its own, and a save stores the difference between what
// this store loaded (or last saved) for the page and what the page holds
// now: the matches added and those removed. So two clerks who add matches to
// the same page at the same moment both keep theirs, and a match one
// removes is gone for the other. A left row takes part in one match at
// most (and on a D/B/D/T page a right row too): a match added for a row
// that another program has mapped meanwhile replaces that match (a store
// that never loaded the page adds only matches of rows the team does not
// map). Options
// are stored one value each, and only those changed. The database records
// every change with who made it (see the schema), and a save that changed
// something tells every program listening on kMappingsChannel.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "app/team/mappingstore.h"
#include "app/team/matchrows.h"
#include "app/team/teamsession.h"

namespace tai {

// The channel a save that changed the team's mappings notifies.
inline constexpr const char* kMappingsChannel = "tavlora_mappings";

// What the notification of a change names.
struct TMappingsNotice {
  std::string Server;
  int32_t ClNbr = 0;
  int32_t CoNbr = 0;   // 0: the client's E/D page, which all its companies use
  std::string Page;    // "ED", "Job", "BatchIDToDBDT", "JobToDBDT", "Options"
  std::string Origin;  // the program that made the change (TTeamSession::Origin)
};
// The notification's payload: "payroll.example.com:9943/7/12 Job 3f09a1c2d4e5b6a7".
std::string MappingsNoticeText(const TMappingsNotice& notice);
// A payload read back; none for a payload that is not one.
std::optional<TMappingsNotice> ReadMappingsNotice(const std::string& payload);
// Whether the change concerns the company: one of its pages or options, or
// its client's E/D page.
bool NoticeConcerns(const TMappingsNotice& notice, const TMappedCompany& company);

class TTeamMappingStore : public IMappingStore {
 public:
  explicit TTeamMappingStore(TPgAddress address);
  explicit TTeamMappingStore(std::shared_ptr<TTeamSession> session);

  std::string Where() const override;
  std::string LoadPage(const TMappedCompany& company, TMappingPageKind page) override;
  bool HasPage(const TMappedCompany& company, TMappingPageKind page) override;
  void SavePage(const TMappedCompany& company, TMappingPageKind page, const std::string& text) override;
  TAlohaImportOptions LoadOptions(const TMappedCompany& company, bool defaultTakeDBDTFromJobCodes) override;
  void SaveOptions(const TMappedCompany& company, const TAlohaImportOptions& options) override;
  std::shared_ptr<TMatchMemory> MatchMemory(const std::string& client) override;
  bool ChangedElsewhere(const TMappedCompany& company) override;

  // Whether options are stored for the company.
  bool HasOptions(const TMappedCompany& company);
  // The options' values as stored (name to text).
  std::map<std::string, std::string> OptionValues(const TMappedCompany& company);

  const std::shared_ptr<TTeamSession>& Session() const { return session_; }

 private:
  // A page as the database keys it: server, client, company (0 for the
  // client's E/D page) and the page's name.
  using TPageKey = std::tuple<std::string, int32_t, int32_t, std::string>;
  static TPageKey KeyOf(const TMappedCompany& company, TMappingPageKind page);
  static TPageKey OptionsKey(const TMappedCompany& company);

  // What this store last loaded or saved of a page: its matches (none: no
  // page was stored) and the page's revision then, as far as it knows that
  // no other program changed the page since.
  struct TKnownPage {
    std::optional<TMatchTable> Table;
    int64_t Revision = 0;
  };
  struct TKnownOptions {
    std::optional<std::map<std::string, std::string>> Values;
    int64_t Revision = 0;
  };

  // Locks the page's row for the transaction, made when there is none; the
  // revision it had (0: it was made now) and its level.
  struct TLockedPage {
    bool Made = false;
    int64_t Revision = 0;
    int Level = 0;
  };
  static TLockedPage LockPage(TPgConnection& connection, const TPageKey& key, int level, const std::string& format);
  // Counts the page's revision up and tells the listeners; the revision this
  // store knows afterwards.
  int64_t ChangedPage(TPgConnection& connection, const TPageKey& key, const TLockedPage& locked,
                      int64_t knownRevision) const;

  std::shared_ptr<TTeamSession> session_;
  std::map<TPageKey, TKnownPage> pages_;
  std::map<TPageKey, TKnownOptions> options_;
};

}  // namespace tai
