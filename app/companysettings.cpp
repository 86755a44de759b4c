/*
 * Keeps a company's import options and mapping texts in the settings store and ties the mapping
 * pages to them. The path helpers decide where each text lives, and saving and loading go through
 * the same helpers so that both meet at one place. Saving and remembering matches run in guarded
 * steps that log a failure and go on, while binding is not guarded and lets exceptions reach the
 * caller. Loading takes the options first, then gives each page its match memory and binds it to
 * its stored text and dataset.
 */
#include "app/companysettings.h"

#include <functional>
#include <map>

#include "app/aloha/alohaoptions.h"
#include "common/base/format.h"

namespace tai {

namespace {

std::string CompanyPath(const TTavCompanyDef& c) { return CompanySettingsPath(c.ClNbr, c.CoNbr); }

// Runs one step; a failure is logged and absorbed.
void Guarded(ICommonLogger& logger, const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    // StopException gets no argument, so it is called inside the handler, while the exception is
    // still the current one. After it the caller goes on with its next step.
    logger.StopException();
  }
}

// IndexOf gives a negative number for a name that is not in the list. Only the presence of the
// child counts, not what is stored under it.
bool HasChild(IkwSettings& settings, const std::string& path, const std::string& child) {
  return settings.GetChildNames(path)->IndexOf(child) >= 0;
}

}  // namespace

// This path depends on ClNbr alone, so companies 1 and 2 of client 5 share one E/D mapping, and
// saving it for one replaces it for the other. The other mappings lie under the company's own
// path.
std::string EDCodeMappingPath(const TTavCompanyDef& c) {
  return ClientSettingsPath(c.ClNbr) + "\\EDCodeMapping\\DataPacket";
}
std::string JobsMappingPath(const TTavCompanyDef& c) { return CompanyPath(c) + "\\JobsMapping\\DataPacket"; }
std::string DBDTMappingPath(const TTavCompanyDef& c) { return CompanyPath(c) + "\\DBDTMapping\\DataPacket"; }
std::string JobToDBDTMappingPath(const TTavCompanyDef& c) {
  return CompanyPath(c) + "\\JobToDBDTMapping\\DataPacket";
}
std::string AlohaOptionsPath(const TTavCompanyDef& c) { return CompanyPath(c) + "\\AlohaOptions"; }

void SaveMappingTexts(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                      const TMappingPages& pages) {
  // A page without data writes nothing, so the text stored earlier stays as it was instead of
  // being replaced by an empty one. The same holds for the two steps below.
  Guarded(logger, [&] {
    if (pages.Jobs.HasMatchTable()) settings.SetAsString(JobsMappingPath(company), pages.Jobs.GetMatchTableData());
  });
  Guarded(logger, [&] {
    if (pages.BatchIDToDBDT.HasDBDTData())
      settings.SetAsString(DBDTMappingPath(company), pages.BatchIDToDBDT.GetMappingText());
  });
  Guarded(logger, [&] {
    if (pages.JobToDBDT.HasDBDTData())
      settings.SetAsString(JobToDBDTMappingPath(company), pages.JobToDBDT.GetMappingText());
  });
}

void SaveCompanySettings(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                         const TAlohaImportOptions& options, const TMappingPages& pages) {
  Guarded(logger, [&] { SaveAlohaOptions(options, settings, AlohaOptionsPath(company)); });
  Guarded(logger, [&] {
    if (pages.EDCodes.HasMatchTable())
      settings.SetAsString(EDCodeMappingPath(company), pages.EDCodes.GetMatchTableData());
  });
  SaveMappingTexts(logger, settings, company, pages);
}

TAlohaImportOptions LoadCompanyOptions(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                                       const TAlohaImportOptions& current) {
  // Starting from a copy of `current` is what makes a failure harmless to the result: if anything
  // in the step throws, the assignment at its end never happens and the copy is returned.
  TAlohaImportOptions options = current;
  Guarded(logger, [&] {
    const std::string k = CompanyPath(company);
    bool source = current.TakeDBDTFromJobCodes;
    // The job mapping is asked first and wins when both exist: with `current` false and both
    // children stored, source becomes true. The value is only the default handed to
    // LoadAlohaOptions.
    if (HasChild(settings, k, "JobToDBDTMapping")) source = true;
    else if (HasChild(settings, k, "DBDTMapping")) source = false;
    options = LoadAlohaOptions(settings, AlohaOptionsPath(company), source);
  });
  return options;
}

// The number alone would mix up clients of different servers, so the address goes in front: server
// "srv" and client 12 give "srv/12". Companies of one client share what is learned.
std::string LearnedMatchClient(const TTavData& data, const TTavCompanyDef& company) {
  return data.ServerAddress() + "/" + std::to_string(company.ClNbr);
}

void RememberKeptMatches(ICommonLogger& logger, IkwSettings& settings, const TMappingPages& pages,
                         const std::string& client) {
  Guarded(logger, [&] {
    std::map<std::string, TKeptMatches> byKind;
    size_t remembered = 0;
    // The casts give the braced list one element type, as the pages are of different classes.
    // `pages` is const, but its members are references, so the pages themselves can still be used
    // through non-const pointers.
    for (TMappingPage* page : {static_cast<TMappingPage*>(&pages.EDCodes), static_cast<TMappingPage*>(&pages.Jobs),
                               static_cast<TMappingPage*>(&pages.BatchIDToDBDT),
                               static_cast<TMappingPage*>(&pages.JobToDBDT)}) {
      TKeptMatches kept = page->KeptMatches();
      remembered += kept.size();
      // Pages that return the same Kind are appended to one list, not overwritten. A page with no
      // kept matches still creates its entry, so Remember gets an empty list for that kind.
      TKeptMatches& ofKind = byKind[page->Kind()];
      ofKind.insert(ofKind.end(), kept.begin(), kept.end());
    }
    // With nothing kept on any page, neither the store nor the log is touched.
    if (remembered == 0) return;
    // The event is logged after the write, so it appears only when Remember has returned without
    // throwing.
    TMatchMemory(settings, client).Remember(byKind);
    logger.LogEvent(Format("Auto-map remembers the %s matches kept for this import", {std::to_string(remembered)}));
  });
}

void BindCompanyPages(IkwSettings& settings, const TTavCompanyDef& company, TTavData& data,
                      const TMappingPages& pages, const std::vector<TAlohaBatch>& batches) {
  // The memory is set before Bind, so that it is already in place for whatever Bind does.
  // BindMappingPages keeps the same order.
  pages.EDCodes.SetMatchMemory(std::make_shared<TMatchMemory>(settings, LearnedMatchClient(data, company)));
  pages.EDCodes.Bind(settings.GetAsString(EDCodeMappingPath(company)), data.DatasetByName(kCoEDCodesDesc.Name));
  BindMappingPages(settings, company, data, pages, batches);
}

TAlohaImportOptions LoadCompanySettings(ICommonLogger& logger, IkwSettings& settings, const TTavCompanyDef& company,
                                        const TAlohaImportOptions& current, TTavData& data, const TMappingPages& pages,
                                        const std::vector<TAlohaBatch>& batches) {
  // A failed load of the options ends as `current` and binding still runs, whereas an exception
  // while binding leaves this function without a result.
  const TAlohaImportOptions options = LoadCompanyOptions(logger, settings, company, current);
  BindCompanyPages(settings, company, data, pages, batches);
  return options;
}

void BindMappingPages(IkwSettings& settings, const TTavCompanyDef& company, TTavData& data, const TMappingPages& pages,
                      const std::vector<TAlohaBatch>& batches) {
  // The three pages share one memory object. It uses the same client key as the E/D page, so all
  // of them learn in one place.
  const auto memory = std::make_shared<TMatchMemory>(settings, LearnedMatchClient(data, company));
  pages.Jobs.SetMatchMemory(memory);
  pages.BatchIDToDBDT.SetMatchMemory(memory);
  pages.JobToDBDT.SetMatchMemory(memory);
  pages.Jobs.Bind(settings.GetAsString(JobsMappingPath(company)), data.DatasetByName(kCoJobsDesc.Name), batches);
  // Both D/B/D/T pages are bound to the same dataset and differ in the stored text, one under
  // DBDTMapping and one under JobToDBDTMapping.
  pages.BatchIDToDBDT.Bind(settings.GetAsString(DBDTMappingPath(company)), data.DatasetByName(kCustomDBDTDesc.Name),
                           batches);
  pages.JobToDBDT.Bind(settings.GetAsString(JobToDBDTMappingPath(company)),
                       data.DatasetByName(kCustomDBDTDesc.Name), batches);
}

}  // namespace tai
