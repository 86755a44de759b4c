// What the four mapping pages do, apart from their widgets: each keeps a
// left table of Aloha codes and a binding keeper that pairs it with a
// dataset of the company, binds itself for a company from the text stored
// for it, and hands the import its matcher. The D/B/D/T pages also keep the
// level the operator maps to and a text for each level.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/aloha/alohaparser.h"
#include "common/data/dataset.h"
#include "common/binder/bindingkeeper.h"
#include "common/binder/bindings.h"
#include "common/binder/matchmemory.h"

namespace tai {

// The job codes (or batch IDs) of the files into the left table: each
// non-blank one once, ordered by CODE.
void FillAlohaJobCodes(TDataSet& table, const std::vector<TAlohaBatch>& batches);
void FillAlohaBatchIDs(TDataSet& table, const std::vector<TAlohaBatch>& batches);

// Makes DBDTs show each distinct combination of codes down to the level
// once, in key order: TAG is 1 on the first row of each combination and 0
// on the others, and a record filter hides the 0 rows.
void PrepareDBDTsForLevel(TDataSet& dbdts, int level);

// What every page shares: its binding keeper and the view it links to.
class TMappingPage {
 public:
  virtual ~TMappingPage() = default;
  TMappingPage(const TMappingPage&) = delete;
  TMappingPage& operator=(const TMappingPage&) = delete;

  bool HasMatchTable() const { return keeper_ && keeper_->HasMatchTable(); }
  // "Internal error: cannot create IMatcher" without a match table.
  std::shared_ptr<IMatcher> CreateMatcher();
  std::string GetMatchTableData();  // EAssertionFailed without a match table
  void Unbind() { keeper_.reset(); }
  IBindingKeeper* Keeper() const { return keeper_.get(); }
  TDataSet& LeftTable() { return left_; }
  // Where Auto-map learns from the operator's matches (none: it learns
  // nothing); takes effect from the next Bind.
  void SetMatchMemory(std::shared_ptr<TMatchMemory> memory) { memory_ = std::move(memory); }
  // The page kind its learned matches are kept under ("ED", "Job", "DBDT").
  const std::string& Kind() const { return kind_; }
  // Every match of the page, as Auto-map learns them (none without a match table).
  TKeptMatches KeptMatches();

 protected:
  TMappingPage(std::string kind, std::shared_ptr<IVisualBinder> view) : view_(std::move(view)), kind_(std::move(kind)) {}
  // A new keeper for the description over the left table and the dataset.
  void BindKeeper(const TBindingDesc& desc, TDataSet* right, const std::string& storedText);

  TDataSet left_;
  std::shared_ptr<IVisualBinder> view_;
  std::shared_ptr<IBindingKeeper> keeper_;

 private:
  std::string kind_;
  std::shared_ptr<TMatchMemory> memory_;
  TBindingDesc desc_;
  TDataSet* right_ = nullptr;
};

// Aloha fields to the company's E/D codes.
class TEDCodePage : public TMappingPage {
 public:
  explicit TEDCodePage(std::shared_ptr<IVisualBinder> view = nullptr);
  void Bind(const std::string& storedText, TDataSet& companyEDs);
};

// Aloha job codes to the company's jobs.
class TJobsPage : public TMappingPage {
 public:
  explicit TJobsPage(std::shared_ptr<IVisualBinder> view = nullptr);
  void Bind(const std::string& storedText, TDataSet& companyJobs, const std::vector<TAlohaBatch>& batches);
};

// Aloha batch IDs (or job codes) to the company's D/B/D/T combinations,
// down to a level the operator chooses.
class TDBDTPage : public TMappingPage {
 public:
  // batchIds: the batch-ID page, else the job-to-D/B/D/T page.
  explicit TDBDTPage(bool batchIds, std::shared_ptr<IVisualBinder> view = nullptr);

  void Bind(const std::string& storedText, TDataSet& dbdts, const std::vector<TAlohaBatch>& batches);
  // The level combo box: "(None)" and the level names down to the company's
  // depth; the selected index is the level.
  const std::vector<std::string>& LevelItems() const { return levelItems_; }
  int SelectedLevel() const { return selectedLevel_; }
  // The operator picks a level (Bind runs it too).
  void SelectLevel(int level);
  // The keeper's text, or "NONE" without a keeper.
  std::string GetMappingText();
  // Unbinds, forgets the dataset and leaves only "(None)".
  void ClearPage();
  bool HasDBDTData() const { return dbdts_ != nullptr; }

  // Called after Bind, SelectLevel and ClearPage, also when they fail, so
  // that a view shows the levels and the level now chosen.
  std::function<void()> OnLevelsChanged;

 private:
  void ApplySelectedLevel();

  bool batchIds_;
  TDataSet* dbdts_ = nullptr;
  std::array<std::optional<std::string>, 5> levelTexts_;
  std::vector<std::string> levelItems_{"(None)"};
  int selectedLevel_ = 0;
};

}  // namespace tai
