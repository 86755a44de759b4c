/*
 * Scans rows by view position and compares the display text of one field, so what counts is the
 * text as shown and not the stored value. To find the next match, a caller passes the last hit
 * plus one as the start.
 */
#include "common/recomp/datasetsearch.h"

#include "common/base/strutils.h"

namespace tai {

int FindViewRow(const TDataSet& dataSet, int fieldIndex, const std::string& text, TLocateMatch match,
                bool caseSensitive, int from) {
  if (!dataSet.Active() || fieldIndex < 0 || fieldIndex >= dataSet.FieldCount()) return -1;
  const TField& field = dataSet.Fields(fieldIndex);
  const std::string wanted = caseSensitive ? text : UpperCase(text);
  const int count = dataSet.RecordCount();
  for (int position = from < 0 ? 0 : from; position < count; ++position) {
    std::string value = field.DisplayText(dataSet.ViewValue(position, fieldIndex));
    if (!caseSensitive) value = UpperCase(value);
    // An empty search text matches any row for Beginning and Anywhere, but only empty text for
    // Exact. The rfind from position 0 tests the start alone and doesn't search the rest.
    const bool found = match == TLocateMatch::Exact       ? value == wanted
                       : match == TLocateMatch::Beginning ? value.rfind(wanted, 0) == 0
                                                          : value.find(wanted) != std::string::npos;
    if (found) return position;
  }
  return -1;
}

}  // namespace tai
