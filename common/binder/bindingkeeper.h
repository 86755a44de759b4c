// The binding keeper stands behind each mapping page. The page hands it, in
// any order and at any time, the inputs of its binding: the two source
// datasets, the stored match-table text, whether the source tables are
// open, the view and an auto mapper. The keeper builds from them the match
// table keeper and the binder and links the binder to the view; a changed
// input tears down and rebuilds exactly what was built on it. A resource
// manager does the bookkeeping; the keeper is its adapter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/data/dataset.h"
#include "common/binder/binder.h"
#include "common/binder/bindingdesc.h"
#include "common/binder/matcher.h"
#include "common/binder/matchtablekeeper.h"
#include "common/binder/resourcemanager.h"

namespace tai {

// A match an auto-mapper suggests: the keys of a left and a right row, and
// why ("equal", "abbreviation", "learned from an earlier match", ...).
struct TSuggestedMatch {
  Variant LeftKey;
  Variant RightKey;
  std::string Reason = {};
  bool Learned = false;  // from a match the operator kept before
  double Score = 1.0;    // how strongly the evidence speaks for it (learned: above any text's)
};

// Suggests the right row for the left table's current row.
class IAutoMapper {
 public:
  virtual ~IAutoMapper() = default;
  // The key of the right row the view should move to, or Null.
  virtual Variant SuggestMatch(TDataSet& leftTable, const TBindingDesc& desc, TDataSet& rightTable) = 0;
  // A suggestion for each left row in view that has no match yet and a
  // clear suggestion, in the left table's order; none by default.
  virtual std::vector<TSuggestedMatch> SuggestMatches(TDataSet& /*leftTable*/, const TBindingDesc& /*desc*/,
                                                      TDataSet& /*rightTable*/) {
    return {};
  }
  // Whether it ever suggests anything (Auto-map is offered only then).
  virtual bool Suggests() const { return true; }
  // Auto-map added these of its suggestions.
  virtual void NoteAutoMapped(const std::vector<TSuggestedMatch>& /*added*/) {}
  // The operator removed a match; true when the mapper takes it as a refusal
  // of its own suggestion (and will not suggest it again).
  virtual bool NoteRemoved(TDataSet& /*leftTable*/, const TBindingDesc& /*desc*/, TDataSet& /*rightTable*/,
                           const Variant& /*leftKey*/, const Variant& /*rightKey*/) {
    return false;
  }
};

// Suggests nothing (textautomapper.h has the one the mapping pages use).
class TNullAutoMapper : public IAutoMapper {
 public:
  Variant SuggestMatch(TDataSet&, const TBindingDesc&, TDataSet&) override { return Variant::Null(); }
  bool Suggests() const override { return false; }
};

// The view that edits a binding (the binder view implements it).
class IVisualBinder {
 public:
  virtual ~IVisualBinder() = default;
  // Null binder: show nothing.
  virtual void SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper> autoMapper) = 0;
  virtual std::shared_ptr<IBinder> GetBinder() const = 0;
};

class IBindingKeeper {
 public:
  virtual ~IBindingKeeper() = default;
  virtual std::string GetName() const = 0;
  // Null datasets: none. The same pair again changes nothing.
  virtual void SetDataSets(TDataSet* left, TDataSet* right) = 0;
  virtual void SetVisualBinder(std::shared_ptr<IVisualBinder> view) = 0;
  virtual void SetTablesOpened(bool opened) = 0;
  // The stored match-table text to build the match table from.
  virtual void SetMatchTableData(const std::string& text) = 0;
  virtual void SetAutoMapper(std::shared_ptr<IAutoMapper> mapper) = 0;
  // The match table as text (EAssertionFailed without a match table); the
  // text becomes the stored text and the table counts as saved.
  virtual std::string GetMatchTableData() = 0;
  virtual bool IsModified() = 0;
  // Discards unsaved edits: the match table is rebuilt from the stored
  // text; the binder and the view link stay down until the next setter.
  virtual void ReloadMatchTable() = 0;
  virtual bool HasMatchTable() = 0;
  // Raises "Internal error: cannot create IMatcher" without a match table.
  virtual std::shared_ptr<IMatcher> CreateMatcher() = 0;
};

// The resources of a binding keeper.
inline constexpr const char* kResFieldDefs = "field defs";
inline constexpr const char* kResOpenedTables = "opened tables";
inline constexpr const char* kResVisualBinder = "visual binder";
inline constexpr const char* kResAutoMapper = "auto mapper";
inline constexpr const char* kResMatchTableKeeper = "match table keeper";
inline constexpr const char* kResBinder = "binder";
inline constexpr const char* kResVisualBinderLink = "visual binder link";

class TBindingKeeper : public IBindingKeeper, public IStatelessResourceAdapter {
 public:
  // Every caption and field list of the description must be non-empty
  // (EAssertionFailed).
  TBindingKeeper(const TBindingDesc& desc, TDataSetFlavour flavour);
  // Unlinks the view and drops the binder and the match table keeper.
  ~TBindingKeeper() override;
  TBindingKeeper(const TBindingKeeper&) = delete;
  TBindingKeeper& operator=(const TBindingKeeper&) = delete;

  // IStatelessResourceAdapter
  bool CanCreate(const std::string& name) override;
  void CreateResource(const std::string& name) override;
  void DestroyResource(const std::string& name) override;
  bool ResourceExists(const std::string& name) override;

  // IBindingKeeper
  std::string GetName() const override { return desc_.Name; }
  void SetDataSets(TDataSet* left, TDataSet* right) override;
  void SetVisualBinder(std::shared_ptr<IVisualBinder> view) override;
  void SetTablesOpened(bool opened) override;
  void SetMatchTableData(const std::string& text) override;
  void SetAutoMapper(std::shared_ptr<IAutoMapper> mapper) override;
  std::string GetMatchTableData() override;
  bool IsModified() override;
  void ReloadMatchTable() override;
  bool HasMatchTable() override;
  std::shared_ptr<IMatcher> CreateMatcher() override;

 private:
  void CheckKnown(const std::string& name) const;

  std::shared_ptr<IResourceManager> manager_;
  TBindingDesc desc_;
  TDataSet* left_ = nullptr;
  TDataSet* right_ = nullptr;
  TDataSetFlavour flavour_;
  std::string storedText_;
  bool tablesOpened_ = false;
  std::shared_ptr<IMatchTableKeeper> matchTableKeeper_;
  std::shared_ptr<IBinder> binder_;
  std::shared_ptr<IVisualBinder> view_;
  std::shared_ptr<IAutoMapper> autoMapper_;
};

std::shared_ptr<IBindingKeeper> CreateBindingKeeper(const TBindingDesc& desc, TDataSetFlavour flavour);

}  // namespace tai
