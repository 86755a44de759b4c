// Small shared routines around datasets: reading and changing the sort
// order (the grids' title clicks), two row routines of the mapping pages,
// and a dataset as CSV text (the dataset dumps in the log).
#pragma once

#include <string>

#include "common/data/dataset.h"

namespace tai {

// The ";"-separated fields of the current order and those of them that are
// descending: a current index by name gives its fields (all descending when
// the index is, else its descending fields); else the index field names
// with no descending fields; else nothing.
void GetCurrentSort(const TDataSet& dataSet, std::string& fields, std::string& descFields);

// Orders by Fields, descending where DescFields says, case-insensitively,
// through an index named "SORT" (replaced each time). A detail's
// master-link fields always stay first. Blank Fields clears the order.
void ApplySort(TDataSet& dataSet, std::string fields, std::string descFields);

// The title-click cycle of a field: unsorted -> ascending -> descending ->
// unsorted; without keepOthers the other fields leave the order. Nothing for
// a blob field.
void ToggleSort(TDataSet& dataSet, const std::string& fieldName, bool keepOthers);

// Deletes all rows of an open dataset (its indexes stay), or creates a
// closed one from its field definitions.
void EmptyOrCreate(TDataSet& dataSet);

// Appends a row with the values (one value, or an array for several
// fields) and posts it; on error the append is cancelled and the error
// passed on.
void AppendValues(TDataSet& dataSet, const std::string& fieldNames, const Variant& values);

// The text a field's value has in CSV: dates as mm/dd/yyyy with four-digit
// years, date-times with the time of day after them.
std::string CsvFieldText(const TField& field);

// A header line with the field names, then one line per row from the first;
// the current row is kept.
std::string DataSetToCsv(TDataSet& dataSet);

}  // namespace tai
