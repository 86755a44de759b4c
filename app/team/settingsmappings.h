// The mappings of a computer that joined no team: each company's options
// and mapping texts in this user's settings store, what Auto-map learned in
// the value "LearnedMatches\Pairs" (learnedpairshome.h). The settings are
// kept per client and company number, whatever server they came from.
//
// Stored values (C: the client's settings path, K: the company's, see
// ClientSettingsPath and CompanySettingsPath):
//   C\EDCodeMapping\DataPacket      the E/D page's text
//   K\JobsMapping\DataPacket        the job page's text
//   K\DBDTMapping\DataPacket        the batch-ID-to-D/B/D/T page's text
//   K\JobToDBDTMapping\DataPacket   the job-to-D/B/D/T page's text
//   K\AlohaOptions\...              the options (aloha/alohaoptions.h)
#pragma once

#include <string>
#include <vector>

#include "app/team/mappingstore.h"
#include "common/base/kwsettings.h"

namespace tai {

std::string EDCodeMappingPath(const TTavCompanyDef& company);     // C\EDCodeMapping\DataPacket
std::string JobsMappingPath(const TTavCompanyDef& company);       // K\JobsMapping\DataPacket
std::string DBDTMappingPath(const TTavCompanyDef& company);       // K\DBDTMapping\DataPacket
std::string JobToDBDTMappingPath(const TTavCompanyDef& company);  // K\JobToDBDTMapping\DataPacket
std::string AlohaOptionsPath(const TTavCompanyDef& company);      // K\AlohaOptions
// The path of a page's text.
std::string MappingPagePath(const TTavCompanyDef& company, TMappingPageKind page);

// The store must outlive this object.
class TSettingsMappingStore : public IMappingStore {
 public:
  explicit TSettingsMappingStore(IkwSettings& settings) : settings_(settings) {}

  std::string Where() const override { return "this user's settings"; }
  std::string LoadPage(const TMappedCompany& company, TMappingPageKind page) override;
  bool HasPage(const TMappedCompany& company, TMappingPageKind page) override;
  void SavePage(const TMappedCompany& company, TMappingPageKind page, const std::string& text) override;
  TAlohaImportOptions LoadOptions(const TMappedCompany& company, bool defaultTakeDBDTFromJobCodes) override;
  void SaveOptions(const TMappedCompany& company, const TAlohaImportOptions& options) override;
  std::shared_ptr<TMatchMemory> MatchMemory(const std::string& client) override;
  bool ChangedElsewhere(const TMappedCompany&) override { return false; }

 private:
  IkwSettings& settings_;
};

// What the settings hold for the team to share: each client with an E/D
// page or companies, and each company with a page or options. Only the
// internal numbers are known (the settings keep no others).
struct TStoredClient {
  int32_t ClNbr = 0;
  bool HasEDPage = false;
  std::vector<int32_t> Companies;
};
std::vector<TStoredClient> StoredMappings(IkwSettings& settings);
// Whether options are stored for the company.
bool HasStoredOptions(IkwSettings& settings, const TTavCompanyDef& company);

}  // namespace tai
