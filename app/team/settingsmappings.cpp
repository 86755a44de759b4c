#include "app/team/settingsmappings.h"

#include "app/aloha/alohaoptions.h"
#include "common/base/format.h"

namespace tai {

namespace {

std::string CompanyPath(const TTavCompanyDef& c) { return CompanySettingsPath(c.ClNbr, c.CoNbr); }

// The key that holds a page's value: its path without "\DataPacket".
std::string PageKey(const std::string& valuePath) { return valuePath.substr(0, valuePath.rfind('\\')); }

std::vector<std::string> Names(const std::shared_ptr<IkwStringListReader>& list) {
  std::vector<std::string> names;
  for (int i = 0; list && i < list->Count(); ++i) names.push_back(list->Strings(i));
  return names;
}

// A key name that is a number, as the settings keep clients and companies.
bool ReadNumber(const std::string& text, int32_t& number) {
  try {
    number = StrToInt(text);
    return std::to_string(number) == text;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

std::string EDCodeMappingPath(const TTavCompanyDef& c) {
  return ClientSettingsPath(c.ClNbr) + "\\EDCodeMapping\\DataPacket";
}
std::string JobsMappingPath(const TTavCompanyDef& c) { return CompanyPath(c) + "\\JobsMapping\\DataPacket"; }
std::string DBDTMappingPath(const TTavCompanyDef& c) { return CompanyPath(c) + "\\DBDTMapping\\DataPacket"; }
std::string JobToDBDTMappingPath(const TTavCompanyDef& c) {
  return CompanyPath(c) + "\\JobToDBDTMapping\\DataPacket";
}
std::string AlohaOptionsPath(const TTavCompanyDef& c) { return CompanyPath(c) + "\\AlohaOptions"; }

std::string MappingPagePath(const TTavCompanyDef& company, TMappingPageKind page) {
  switch (page) {
    case TMappingPageKind::EDCodes: return EDCodeMappingPath(company);
    case TMappingPageKind::Jobs: return JobsMappingPath(company);
    case TMappingPageKind::BatchIDToDBDT: return DBDTMappingPath(company);
    case TMappingPageKind::JobToDBDT: return JobToDBDTMappingPath(company);
  }
  throw EAssertionFailed();
}

std::string TSettingsMappingStore::LoadPage(const TMappedCompany& company, TMappingPageKind page) {
  return settings_.GetAsString(MappingPagePath(company.Company, page));
}

bool TSettingsMappingStore::HasPage(const TMappedCompany& company, TMappingPageKind page) {
  const std::string key = PageKey(MappingPagePath(company.Company, page));
  const std::string parent = key.substr(0, key.rfind('\\'));
  return settings_.GetChildNames(parent)->IndexOf(key.substr(key.rfind('\\') + 1)) >= 0;
}

void TSettingsMappingStore::SavePage(const TMappedCompany& company, TMappingPageKind page, const std::string& text) {
  settings_.SetAsString(MappingPagePath(company.Company, page), text);
}

TAlohaImportOptions TSettingsMappingStore::LoadOptions(const TMappedCompany& company, bool defaultTakeDBDTFromJobCodes) {
  return LoadAlohaOptions(settings_, AlohaOptionsPath(company.Company), defaultTakeDBDTFromJobCodes);
}

void TSettingsMappingStore::SaveOptions(const TMappedCompany& company, const TAlohaImportOptions& options) {
  SaveAlohaOptions(options, settings_, AlohaOptionsPath(company.Company));
}

std::shared_ptr<TMatchMemory> TSettingsMappingStore::MatchMemory(const std::string& client) {
  return std::make_shared<TMatchMemory>(settings_, client);
}

std::vector<TStoredClient> StoredMappings(IkwSettings& settings) {
  std::vector<TStoredClient> clients;
  for (const std::string& name : Names(settings.GetChildNames("PerClientSettings"))) {
    TStoredClient client;
    if (!ReadNumber(name, client.ClNbr)) continue;
    const std::string path = ClientSettingsPath(client.ClNbr);
    client.HasEDPage = settings.GetChildNames(path)->IndexOf("EDCodeMapping") >= 0;
    for (const std::string& company : Names(settings.GetChildNames(path + "\\PerCompanySettings"))) {
      int32_t coNbr = 0;
      if (ReadNumber(company, coNbr)) client.Companies.push_back(coNbr);
    }
    if (client.HasEDPage || !client.Companies.empty()) clients.push_back(std::move(client));
  }
  return clients;
}

bool HasStoredOptions(IkwSettings& settings, const TTavCompanyDef& company) {
  return settings.GetChildNames(CompanyPath(company))->IndexOf("AlohaOptions") >= 0;
}

}  // namespace tai
