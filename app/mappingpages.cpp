#include "app/mappingpages.h"

#include "common/base/exceptions.h"
#include "common/base/strutils.h"
#include "common/binder/bindings.h"
#include "common/binder/dbdtmetadata.h"
#include "common/binder/textautomapper.h"
#include "common/recomp/datasethelpers.h"

namespace tai {

namespace {

// Each number becomes one row of the E/D page's left table, in this order, with its text from
// AlohaFieldLabel.
constexpr int kAlohaFieldCodes[] = {12, 13, 20, 21, 28, 29};

void AddCode(TDataSet& table, const std::string& code) {
  // Blank codes and codes already listed are skipped, so a job worked by many employees appears
  // once.
  if (IsBlank(code) || table.Locate("CODE", code)) return;
  AppendValues(table, "CODE", code);
}

void PrepareCodeTable(TDataSet& table, const std::string& label) {
  TFieldDef& code = table.AddFieldDef("CODE", TFieldType::ftString, 6);
  code.DisplayLabel = label;
  table.CreateDataSet();
}

// Two values that both stand for no code count as the same.
bool SameLevelValue(const Variant& a, const Variant& b) {
  // A null and an empty string both mean no code: null equals "", but neither equals "10".
  const bool aNone = !a.HasValue() || a.AsString().empty();
  const bool bNone = !b.HasValue() || b.AsString().empty();
  if (aNone || bNone) return aNone && bNone;
  return VarEquals(a, b);
}

// Joins the number fields of levels 1 to `level` with semicolons, the form in which
// SetIndexFieldNames and FieldList are given them; level 0 gives an empty text.
std::string NumberFields(int level) {
  std::string fields;
  for (int l = 1; l <= level; ++l) {
    if (l > 1) fields += ';';
    fields.append(DBDTMetadata[l].NumberField);
  }
  return fields;
}

}  // namespace

void FillAlohaJobCodes(TDataSet& table, const std::vector<TAlohaBatch>& batches) {
  EmptyOrCreate(table);
  for (const TAlohaBatch& batch : batches)
    for (const TAlohaDataItem& item : batch.Items) AddCode(table, item.JobCode.AsString());
  ApplySort(table, "CODE", "");
}

void FillAlohaBatchIDs(TDataSet& table, const std::vector<TAlohaBatch>& batches) {
  EmptyOrCreate(table);
  for (const TAlohaBatch& batch : batches) AddCode(table, batch.BatchID);
  ApplySort(table, "CODE", "");
}

// Shows one row for each distinct combination of codes down to `level`. At level 2, sorted rows
// (1,10), (1,10), (1,20) get the tags 1, 0, 1 and the second is hidden. The TAG values and the
// filter stay on the table afterwards.
void PrepareDBDTsForLevel(TDataSet& dbdts, int level) {
  KwAssert(level >= 1 && level <= kMaxDBDTLevel);
  const std::string keys = NumberFields(level);
  // Each row is compared only with the one before it, so equal combinations must stand next to
  // each other.
  dbdts.SetIndexFieldNames(keys);
  // Rows hidden by an earlier level's filter must be visited too, or they would keep their old
  // tags.
  dbdts.SetFiltered(false);
  const std::vector<TField*> fields = dbdts.FieldList(keys);
  TField& tag = dbdts.FieldByName("TAG");
  std::vector<Variant> previous;
  for (dbdts.First(); !dbdts.Eof(); dbdts.Next()) {
    std::vector<Variant> current;
    for (TField* field : fields) current.push_back(field->Value());
    // `previous` is empty only at the first row, which therefore always gets tag 1.
    bool differs = previous.empty();
    for (size_t i = 0; !differs && i < current.size(); ++i) differs = !SameLevelValue(current[i], previous[i]);
    dbdts.Edit();
    tag.SetValue(differs ? 1 : 0);
    dbdts.Post();
    previous = std::move(current);
  }
  dbdts.SetOnFilterRecord([](TDataSet& ds) {
    const Variant value = ds.FieldByName("TAG").Value();
    // Only an explicit 0 hides a row; one without a TAG value stays visible.
    return !(value.HasValue() && value.AsInt() == 0);
  });
  dbdts.SetFiltered(true);
}

// ---------------------------------------------------------------------------

std::shared_ptr<IMatcher> TMappingPage::CreateMatcher() {
  if (!keeper_) throw Exception("Internal error: cannot create IMatcher");
  return keeper_->CreateMatcher();
}

TKeptMatches TMappingPage::KeptMatches() {
  // A page that is not bound, or has no match table yet, reports no matches instead of raising as
  // CreateMatcher does.
  if (!keeper_ || right_ == nullptr || !keeper_->HasMatchTable()) return {};
  return tai::KeptMatches(desc_, left_, *right_, *keeper_->CreateMatcher());
}

std::string TMappingPage::GetMatchTableData() {
  KwAssert(keeper_ != nullptr);
  return keeper_->GetMatchTableData();
}

void TMappingPage::BindKeeper(const TBindingDesc& desc, TDataSet* right, const std::string& storedText) {
  keeper_ = CreateBindingKeeper(desc, TDataSetFlavour::ClientDataSet);
  keeper_->SetDataSets(&left_, right);
  keeper_->SetVisualBinder(view_);
  // The view moves the right grid to the row that reads like the left one.
  keeper_->SetAutoMapper(std::make_shared<TTextAutoMapper>(memory_, kind_));
  // Kept for KeptMatches, which needs the description and the right table again.
  desc_ = desc;
  right_ = right;
  keeper_->SetMatchTableData(storedText);
  keeper_->SetTablesOpened(true);
}

TEDCodePage::TEDCodePage(std::shared_ptr<IVisualBinder> view) : TMappingPage("ED", std::move(view)) {
  TFieldDef& code = left_.AddFieldDef("CODE", TFieldType::ftInteger);
  code.DisplayLabel = "Code";
  TFieldDef& description = left_.AddFieldDef("DESCRIPTION", TFieldType::ftString, 40);
  description.DisplayLabel = "Aloha Field Name";
  description.DisplayWidth = 20;
  left_.CreateDataSet();
  // These rows do not depend on the imported files, so they are filled once here and Bind leaves
  // them alone.
  for (int field : kAlohaFieldCodes) AppendValues(left_, "CODE;DESCRIPTION", Variant::Array({field, AlohaFieldLabel(field)}));
  left_.First();
}

void TEDCodePage::Bind(const std::string& storedText, TDataSet& companyEDs) {
  keeper_.reset();
  companyEDs.FieldByName("CUSTOM_E_D_CODE_NUMBER").SetDisplayLabel("E/D Code");
  companyEDs.FieldByName("DESCRIPTION").SetDisplayLabel("Description");
  BindKeeper(EDCodeBinding, &companyEDs, storedText);
}

TJobsPage::TJobsPage(std::shared_ptr<IVisualBinder> view) : TMappingPage("Job", std::move(view)) {
  PrepareCodeTable(left_, "Aloha Job Code");
}

void TJobsPage::Bind(const std::string& storedText, TDataSet& companyJobs, const std::vector<TAlohaBatch>& batches) {
  // The old keeper goes before the left table it was bound to is emptied and refilled.
  keeper_.reset();
  FillAlohaJobCodes(left_, batches);
  // The code the user sees is in DESCRIPTION, while the descriptive text is in TRUE_DESCRIPTION.
  companyJobs.FieldByName("DESCRIPTION").SetDisplayLabel("Job Code");
  companyJobs.FieldByName("TRUE_DESCRIPTION").SetDisplayLabel("Description");
  BindKeeper(JobsBinding, &companyJobs, storedText);
}

TDBDTPage::TDBDTPage(bool batchIds, std::shared_ptr<IVisualBinder> view)
    : TMappingPage("DBDT", std::move(view)), batchIds_(batchIds) {
  PrepareCodeTable(left_, batchIds ? "Aloha Batch ID" : "Aloha job");
}

namespace {

// Tells the page's view of its levels when it goes, whatever happened.
class LevelsChangedScope {
 public:
  // Only a reference is kept, so the function must outlive the scope. It is called from a
  // destructor, where an exception that escapes ends the program.
  explicit LevelsChangedScope(const std::function<void()>& notify) : notify_(notify) {}
  ~LevelsChangedScope() {
    if (notify_) notify_();
  }
  LevelsChangedScope(const LevelsChangedScope&) = delete;
  LevelsChangedScope& operator=(const LevelsChangedScope&) = delete;

 private:
  const std::function<void()>& notify_;
};

}  // namespace

void TDBDTPage::Bind(const std::string& storedText, TDataSet& dbdts, const std::vector<TAlohaBatch>& batches) {
  // Declared first so that it goes last: the view is told once the new levels are in place, or
  // after an exception.
  LevelsChangedScope notify(OnLevelsChanged);
  Unbind();
  if (batchIds_)
    FillAlohaBatchIDs(left_, batches);
  else
    FillAlohaJobCodes(left_, batches);

  dbdts_ = &dbdts;
  for (int level = 1; level <= kMaxDBDTLevel; ++level) {
    const std::string name(DBDTMetadata[level].LevelCaption);
    dbdts.FieldByName(DBDTMetadata[level].NumberField).SetDisplayLabel(name + " Code");
    dbdts.FieldByName(DBDTMetadata[level].NameField).SetDisplayLabel(name + " Name");
  }
  // Texts kept for the previous binding must not turn up under this one.
  levelTexts_.fill(std::nullopt);

  // The company's depth, from the first row.
  dbdts.SetFiltered(false);
  dbdts.First();
  // A company without DBDT rows keeps depth 0 and is offered only "(None)".
  int depth = 0;
  if (!dbdts.IsEmpty()) {
    const std::string text = dbdts.FieldByName("DBDT_LEVEL").AsString();
    KwAssert(text.size() == 1 && text[0] >= '0' && text[0] <= '4');
    depth = text[0] - '0';
  }

  // A stored text deeper than the company is dropped.
  int chosen = depth;
  // With depth 2, a stored text of level 3 is passed over and level 2 is chosen without a text. A
  // stored "no mapping" is level 0, which fits any depth, so that choice is kept.
  const std::optional<int> stored = DBDTLevelOfText(storedText);
  if (stored && *stored <= depth) {
    chosen = *stored;
    levelTexts_[chosen] = storedText;
  }

  // The position in this list is the level itself, which is what SelectLevel expects as its
  // argument.
  levelItems_ = {"(None)"};
  for (int level = 1; level <= depth; ++level) levelItems_.push_back(LowerCase(DBDTMetadata[level].LevelCaption));
  selectedLevel_ = chosen;
  ApplySelectedLevel();
}

void TDBDTPage::SelectLevel(int level) {
  LevelsChangedScope notify(OnLevelsChanged);
  KwAssert(level >= 0 && level < static_cast<int>(levelItems_.size()));
  selectedLevel_ = level;
  ApplySelectedLevel();
}

void TDBDTPage::ApplySelectedLevel() {
  // The edits made at the level left are kept until the next Bind.
  if (keeper_) {
    const std::string text = keeper_->GetMatchTableData();
    // selectedLevel_ already holds the new level here, so the level being left is found from the
    // text itself.
    const std::optional<int> level = DBDTLevelOfText(text);
    KwAssert(level.has_value());
    levelTexts_[*level] = text;
  }
  const int level = selectedLevel_;
  if (level == 0) {
    Unbind();
    return;
  }
  KwAssert(dbdts_ != nullptr);
  // The old keeper is detached before the table is sorted, tagged and filtered anew under it.
  if (keeper_) keeper_->SetDataSets(nullptr, nullptr);
  PrepareDBDTsForLevel(*dbdts_, level);
  // A level with no kept text since the last Bind is given an empty one.
  BindKeeper(DBDTBindingAtLevel(batchIds_ ? DBDTBinding : JobToDBDTBinding, level), dbdts_,
             levelTexts_[level].value_or(""));
}

std::string TDBDTPage::GetMappingText() { return keeper_ ? keeper_->GetMatchTableData() : kNoDBDTMapping; }

void TDBDTPage::ClearPage() {
  LevelsChangedScope notify(OnLevelsChanged);
  Unbind();
  // With one item left, SelectLevel accepts only 0, so ApplySelectedLevel never reaches its check
  // of dbdts_ while that is null.
  levelItems_ = {"(None)"};
  selectedLevel_ = 0;
  dbdts_ = nullptr;
}

}  // namespace tai
