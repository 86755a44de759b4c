// Where a company's mappings, its options and what Auto-map learned are
// kept: this user's settings (settingsmappings.h), or the team database once
// this computer has joined a team (teammappings.h). One interface for both
// homes; mappinghome.h opens the right one, and callers never ask which one
// answers.
//
// The four mapping pages are kept as their texts (the match table's data
// packet; a D/B/D/T page's text at the level it maps to, or "NONE"). The
// E/D page is the client's, shared by its companies; the others and the
// options are the company's.
#pragma once

#include <memory>
#include <string>

#include "app/aloha/alohaimportoptions.h"
#include "common/base/exceptions.h"
#include "common/binder/matchmemory.h"
#include "common/tavapi/tavtypes.h"

namespace tai {

enum class TMappingPageKind { EDCodes, Jobs, BatchIDToDBDT, JobToDBDT };

// A company of a payroll server, as its mappings are kept for it: the
// server ("host:port" with the host in lower case, as
// TTavData::ServerAddress() gives it) and the company's internal client
// and company numbers are its key; the numbers users see and the names go
// with every change the team records.
struct TMappedCompany {
  std::string Server;
  TTavCompanyDef Company;
};

// The mappings cannot be read or stored where they are kept (the team
// database cannot be reached, or refused the change). Nothing was stored;
// what the pages hold stays there, and the next save stores it.
class EMappingStoreError : public Exception {
 public:
  using Exception::Exception;
};

class IMappingStore {
 public:
  virtual ~IMappingStore() = default;

  // Where the mappings are kept, for messages: "this user's settings", "the
  // team database postgresql://anna@db.example.com:5432/tavlora".
  virtual std::string Where() const = 0;

  // The page's stored text; empty when none is stored.
  virtual std::string LoadPage(const TMappedCompany& company, TMappingPageKind page) = 0;
  // Whether a text is stored for the page.
  virtual bool HasPage(const TMappedCompany& company, TMappingPageKind page) = 0;
  // Stores the page's text. The team's home stores the matches added and
  // removed since this store loaded (or last saved) the page, so that
  // another program's changes of the same page stay; the settings store the
  // text.
  virtual void SavePage(const TMappedCompany& company, TMappingPageKind page, const std::string& text) = 0;

  // The company's options (aloha/alohaoptions.h); TakeDBDTFromJobCodes is
  // the default given while none is stored for it.
  virtual TAlohaImportOptions LoadOptions(const TMappedCompany& company, bool defaultTakeDBDTFromJobCodes) = 0;
  // Stores the options (the team's home, those changed since this store
  // loaded or last saved them).
  virtual void SaveOptions(const TMappedCompany& company, const TAlohaImportOptions& options) = 0;

  // Auto-map's memory at a client (its server and internal number, as
  // LearnedMatchClient names it).
  virtual std::shared_ptr<TMatchMemory> MatchMemory(const std::string& client) = 0;

  // Whether another program changed the company's pages or options (or its
  // client's E/D page) since this store loaded them; always false for the
  // settings.
  virtual bool ChangedElsewhere(const TMappedCompany& company) = 0;
};
using IMappingStorePtr = std::shared_ptr<IMappingStore>;

}  // namespace tai
