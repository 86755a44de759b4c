#include "app/companysettings.h"

#include <functional>
#include <map>

#include "common/base/format.h"

namespace tai {

namespace {

// Runs one step; a failure is logged and absorbed, but one of the store
// (the team database cannot be reached) or a Cancel stops the whole: going
// on would pass for saved or loaded what was not.
void Guarded(ICommonLogger& logger, const std::function<void()>& step) {
  try {
    step();
  } catch (const EMappingStoreError&) {
    logger.PassthroughException();
  } catch (const ECancelledByOperator&) {
    logger.PassthroughException();
  } catch (...) {
    logger.StopException();
  }
}

}  // namespace

TMappedCompany MappedCompany(const TTavData& data, const TTavCompanyDef& company) {
  return {data.ServerAddress(), company};
}

void SaveMappingTexts(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                      const TMappingPages& pages) {
  Guarded(logger, [&] {
    if (pages.Jobs.HasMatchTable()) store.SavePage(company, TMappingPageKind::Jobs, pages.Jobs.GetMatchTableData());
  });
  Guarded(logger, [&] {
    if (pages.BatchIDToDBDT.HasDBDTData())
      store.SavePage(company, TMappingPageKind::BatchIDToDBDT, pages.BatchIDToDBDT.GetMappingText());
  });
  Guarded(logger, [&] {
    if (pages.JobToDBDT.HasDBDTData())
      store.SavePage(company, TMappingPageKind::JobToDBDT, pages.JobToDBDT.GetMappingText());
  });
}

void SaveCompanySettings(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                         const TAlohaImportOptions& options, const TMappingPages& pages) {
  Guarded(logger, [&] { store.SaveOptions(company, options); });
  Guarded(logger, [&] {
    if (pages.EDCodes.HasMatchTable())
      store.SavePage(company, TMappingPageKind::EDCodes, pages.EDCodes.GetMatchTableData());
  });
  SaveMappingTexts(logger, store, company, pages);
}

TAlohaImportOptions LoadCompanyOptions(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                                       const TAlohaImportOptions& current) {
  TAlohaImportOptions options = current;
  Guarded(logger, [&] {
    bool source = current.TakeDBDTFromJobCodes;
    if (store.HasPage(company, TMappingPageKind::JobToDBDT)) source = true;
    else if (store.HasPage(company, TMappingPageKind::BatchIDToDBDT)) source = false;
    options = store.LoadOptions(company, source);
  });
  return options;
}

std::string LearnedMatchClient(const TTavData& data, const TTavCompanyDef& company) {
  return LearnedMatchClient(MappedCompany(data, company));
}

std::string LearnedMatchClient(const TMappedCompany& company) {
  return company.Server + "/" + std::to_string(company.Company.ClNbr);
}

void RememberKeptMatches(ICommonLogger& logger, IMappingStore& store, const TMappingPages& pages,
                         const std::string& client) {
  try {
    std::map<std::string, TKeptMatches> byKind;
    size_t remembered = 0;
    for (TMappingPage* page : {static_cast<TMappingPage*>(&pages.EDCodes), static_cast<TMappingPage*>(&pages.Jobs),
                               static_cast<TMappingPage*>(&pages.BatchIDToDBDT),
                               static_cast<TMappingPage*>(&pages.JobToDBDT)}) {
      TKeptMatches kept = page->KeptMatches();
      remembered += kept.size();
      TKeptMatches& ofKind = byKind[page->Kind()];
      ofKind.insert(ofKind.end(), kept.begin(), kept.end());
    }
    if (remembered == 0) return;
    store.MatchMemory(client)->Remember(byKind);
    logger.LogEvent(Format("Auto-map remembers the %s matches kept for this import", {std::to_string(remembered)}));
  } catch (...) {
    logger.StopException();
  }
}

void BindCompanyPages(IMappingStore& store, const TMappedCompany& company, TTavData& data, const TMappingPages& pages,
                      const std::vector<TAlohaBatch>& batches) {
  pages.EDCodes.SetMatchMemory(store.MatchMemory(LearnedMatchClient(company)));
  pages.EDCodes.Bind(store.LoadPage(company, TMappingPageKind::EDCodes), data.DatasetByName(kCoEDCodesDesc.Name));
  BindMappingPages(store, company, data, pages, batches);
}

TAlohaImportOptions LoadCompanySettings(ICommonLogger& logger, IMappingStore& store, const TMappedCompany& company,
                                        const TAlohaImportOptions& current, TTavData& data, const TMappingPages& pages,
                                        const std::vector<TAlohaBatch>& batches) {
  const TAlohaImportOptions options = LoadCompanyOptions(logger, store, company, current);
  BindCompanyPages(store, company, data, pages, batches);
  return options;
}

void BindMappingPages(IMappingStore& store, const TMappedCompany& company, TTavData& data, const TMappingPages& pages,
                      const std::vector<TAlohaBatch>& batches) {
  const std::shared_ptr<TMatchMemory> memory = store.MatchMemory(LearnedMatchClient(company));
  pages.Jobs.SetMatchMemory(memory);
  pages.BatchIDToDBDT.SetMatchMemory(memory);
  pages.JobToDBDT.SetMatchMemory(memory);
  pages.Jobs.Bind(store.LoadPage(company, TMappingPageKind::Jobs), data.DatasetByName(kCoJobsDesc.Name), batches);
  pages.BatchIDToDBDT.Bind(store.LoadPage(company, TMappingPageKind::BatchIDToDBDT),
                           data.DatasetByName(kCustomDBDTDesc.Name), batches);
  pages.JobToDBDT.Bind(store.LoadPage(company, TMappingPageKind::JobToDBDT), data.DatasetByName(kCustomDBDTDesc.Name),
                       batches);
}

}  // namespace tai
