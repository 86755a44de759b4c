/*
 * Compares two optional companies and writes companies, payroll batches and company selections to
 * the log as context items. The batch and selection writers both pass their company part to
 * LogCompanyContext, so its six items keep the same names and order in either case.
 */
#include "common/tavapi/tavtypes.h"

#include "common/base/format.h"

namespace tai {

bool operator==(const TNullableTavCompanyDef& a, const TNullableTavCompanyDef& b) {
  // With a none on either side the answer depends on HasValue alone, so whatever Value a none
  // still holds cannot affect it.
  if (!a.HasValue || !b.HasValue) return a.HasValue == b.HasValue;
  // Names and custom numbers don't count: a renamed company still equals its earlier self.
  return a.Value.ClNbr == b.Value.ClNbr && a.Value.CoNbr == b.Value.CoNbr;
}

void LogCompanyContext(ICommonLogger& logger, const TTavCompanyDef& company) {
  logger.LogContextItem("Client#", company.CustomClNbr);
  logger.LogContextItem("Client", company.ClName);
  logger.LogContextItem("Company#", company.CustomCoNbr);
  logger.LogContextItem("Company", company.CoName);
  logger.LogContextItem("Internal Client#", std::to_string(company.ClNbr));
  logger.LogContextItem("Internal Company#", std::to_string(company.CoNbr));
}

void LogPayrollBatchContext(ICommonLogger& logger, const TTavPayrollBatchDef& batch, bool withCompany) {
  if (withCompany) LogCompanyContext(logger, batch);
  logger.LogContextItem("Pr", Format("%s (run #%d)", {DateToStr(batch.CheckDate), batch.RunNumber}));
  logger.LogContextItem("Internal Pr#", std::to_string(batch.PrNbr));
  logger.LogContextItem("Internal Batch#", std::to_string(batch.PrBatchNbr));
}

void LogCompanySelection(ICommonLogger& logger, const TNullableTavCompanyDef& company) {
  logger.LogContextItem("Company selected", company.HasValue ? "True" : "False");
  if (company.HasValue) LogCompanyContext(logger, company.Value);
}

}  // namespace tai
