// The filter dialog's rules, apart from its window: which fields it offers,
// how a dataset filter text reads back into the dialog (LoadFilter) and how
// the dialog's values become a filter text again (BuildFilter), and the
// exchange of "like" wildcards for the in-memory table, whose patterns use
// "*" where the dialog writes "%".
#pragma once

#include <string>
#include <vector>

#include "common/data/dataset.h"

namespace tai {

// One row of the dialog: a field, its title and the value typed for it.
struct TFilterRow {
  std::string FieldName;
  std::string Title;
  std::string Value;
};

struct TFilterForm {
  std::vector<TFilterRow> Rows;
  bool Not = false;
  bool ExactMatch = false;
};

// The rows of offered entries (tab-separated lines): the field name is the
// text before the first tab, the title the text between the second and the
// third tab (or the end); values empty.
std::vector<TFilterRow> FilterRowsOfEntries(const std::vector<std::string>& entries);

// Reads a filter text into the form's rows (which list the offered fields):
// the values and both check boxes are set from the text, as the dialog
// shows it when it opens on a filter it built.
void LoadFilter(const std::string& filterText, TFilterForm& form);

// The filter text of the form: one clause per row with a value, joined by
// " AND ", after "1=1 AND " (Exact Match) or "0=0 AND " (which records the
// choice for LoadFilter); empty when no row has a value. A string field is
// matched with "like" (the value as a whole with Exact Match, else anywhere
// in the field), any other field with "=". A quote in a value is doubled.
std::string BuildFilter(const TFilterForm& form, const TDataSet& dataSet, bool caseInsensitive = false);

// For the in-memory table: "*'" and "'*" become "%'" and "'%" for the
// dialog, and back again for the dataset.
std::string FilterToDialogWildcards(const std::string& filterText);
std::string FilterFromDialogWildcards(const std::string& filterText);

}  // namespace tai
