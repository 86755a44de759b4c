/*
 * Keeps the match table keeper, the binder and the view's link to it in step with inputs that
 * arrive separately. Each setter follows one pattern: invalidate the changed input in the manager,
 * store the new value, then require the view link. The manager does its work through the four
 * adapter methods here, which test, build and drop the resources held in the member pointers. The
 * order matters, since tearing down uses the old values and building uses the new ones.
 */
#include "common/binder/bindingkeeper.h"

#include <set>
#include <vector>

namespace tai {

namespace {

// Child, parent. The order fixes the order of the manager's walks.
const std::vector<TDependencyDef>& Dependencies() {
  // Field defs reach the binder twice, directly and through the match table keeper. Opened tables
  // is a parent of the binder alone, so opening or closing the tables leaves the match table in
  // place.
  static const std::vector<TDependencyDef> defs = {
      {kResMatchTableKeeper, kResFieldDefs},
      {kResBinder, kResFieldDefs},
      {kResBinder, kResOpenedTables},
      {kResBinder, kResMatchTableKeeper},
      {kResVisualBinderLink, kResVisualBinder},
      {kResVisualBinderLink, kResBinder},
      {kResVisualBinderLink, kResAutoMapper},
  };
  return defs;
}

// The names the consistency checks accept besides the three built ones.
bool InRoots(const std::string& name) {
  static const std::set<std::string> roots = {kResOpenedTables, kResFieldDefs, kResMatchTableKeeper,
                                              kResVisualBinder, kResAutoMapper};
  return roots.count(name) > 0;
}

bool IsBuilt(const std::string& name) {
  return name == kResMatchTableKeeper || name == kResBinder || name == kResVisualBinderLink;
}

}  // namespace

TBindingKeeper::TBindingKeeper(const TBindingDesc& desc, TDataSetFlavour flavour) : desc_(desc), flavour_(flavour) {
  // DBDTBinding and JobToDBDTBinding fail here as they stand, because their right side and caption
  // are empty; they must go through DBDTBindingAtLevel first.
  for (const std::string* text : {&desc_.Left.Caption, &desc_.Left.KeyFields, &desc_.Left.DisplayFields,
                                  &desc_.Right.Caption, &desc_.Right.KeyFields, &desc_.Right.DisplayFields,
                                  &desc_.Caption})
    KwAssert(!text->empty());
  // Done in the body, when all members are initialised, because the manager is handed this object
  // as its adapter.
  manager_ = CreateResourceManager(Dependencies(), *this);
  SetAutoMapper(std::make_shared<TNullAutoMapper>());
}

TBindingKeeper::~TBindingKeeper() {
  // A view that fails to let go of the binder cannot stop the page from
  // dropping its keeper.
  try {
    // Runs while view_ and binder_ are still alive, as DestroyResource needs both to unlink the
    // view.
    manager_->ReleaseAll();
  } catch (...) {
  }
}

void TBindingKeeper::CheckKnown(const std::string& name) const {
  if (!IsBuilt(name) && !InRoots(name)) throw EAssertionFailed("Assert(InSet(aName, roots )) failed for " + name);
}

// ---------------------------------------------------------------------------
// The resources

bool TBindingKeeper::CanCreate(const std::string& name) {
  // Only the four inputs are tested. Built resources answer true, as their prerequisites are
  // expressed in Dependencies().
  if (name == kResFieldDefs) return left_ != nullptr && right_ != nullptr;
  if (name == kResOpenedTables) return tablesOpened_;
  if (name == kResVisualBinder) return view_ != nullptr;
  if (name == kResAutoMapper) return autoMapper_ != nullptr;
  return true;
}

bool TBindingKeeper::ResourceExists(const std::string& name) {
  if (name == kResMatchTableKeeper) return matchTableKeeper_ != nullptr;
  if (name == kResBinder) return binder_ != nullptr;
  // The link has no flag of its own: the view is asked which binder it holds. Requiring binder_
  // keeps two null pointers from counting as a link.
  if (name == kResVisualBinderLink) return view_ && binder_ && view_->GetBinder() == binder_;
  CheckKnown(name);
  return CanCreate(name);
}

void TBindingKeeper::CreateResource(const std::string& name) {
  KwAssert(CanCreate(name));
  // An input exists exactly when CanCreate is true, which was just asserted, so this check would
  // fail for it.
  if (!InRoots(name)) KwAssert(!ResourceExists(name));
  CheckKnown(name);
  if (name == kResMatchTableKeeper) {
    // The dataset pointers can be dereferenced because field defs, a parent of this resource,
    // needs both non-null. Note the order: right before left.
    matchTableKeeper_ = std::make_shared<TMatchTableKeeper>(desc_, flavour_, storedText_, *right_, *left_);
  } else if (name == kResBinder) {
    binder_ = std::make_shared<TBinder>(desc_, flavour_, matchTableKeeper_, *right_, *left_);
  } else if (name == kResVisualBinderLink) {
    view_->SetBinder(binder_, autoMapper_);
  }
}

void TBindingKeeper::DestroyResource(const std::string& name) {
  KwAssert(ResourceExists(name));
  CheckKnown(name);
  if (name == kResMatchTableKeeper) {
    matchTableKeeper_.reset();
  } else if (name == kResBinder) {
    binder_.reset();
  } else if (name == kResVisualBinderLink) {
    // The view lets go here before binder_ is reset, since the link is a child of the binder. For
    // an input, this method only checks.
    view_->SetBinder(nullptr, autoMapper_);
  }
}

// ---------------------------------------------------------------------------
// The page's operations

void TBindingKeeper::SetDataSets(TDataSet* left, TDataSet* right) {
  if (left == left_ && right == right_) return;
  // Must precede the assignments, so that what was built on the old datasets goes while they are
  // still set. The match table goes too and is rebuilt from storedText_.
  manager_->Invalidate(kResFieldDefs);
  left_ = left;
  right_ = right;
  manager_->Require(kResVisualBinderLink);
}

void TBindingKeeper::SetVisualBinder(std::shared_ptr<IVisualBinder> view) {
  // Comes first so that the unlinking call reaches the old view, not the new one.
  manager_->Invalidate(kResVisualBinder);
  view_ = std::move(view);
  manager_->Require(kResVisualBinderLink);
}

void TBindingKeeper::SetTablesOpened(bool opened) {
  if (opened == tablesOpened_) return;
  manager_->Invalidate(kResOpenedTables);
  tablesOpened_ = opened;
  manager_->Require(kResVisualBinderLink);
}

void TBindingKeeper::SetMatchTableData(const std::string& text) {
  manager_->Invalidate(kResMatchTableKeeper);
  storedText_ = text;
  manager_->Require(kResVisualBinderLink);
}

void TBindingKeeper::SetAutoMapper(std::shared_ptr<IAutoMapper> mapper) {
  manager_->Invalidate(kResAutoMapper);
  // A null mapper makes CanCreate false for this input, which keeps the link down.
  autoMapper_ = std::move(mapper);
  manager_->Require(kResVisualBinderLink);
}

std::string TBindingKeeper::GetMatchTableData() {
  KwAssert(matchTableKeeper_ != nullptr);
  // No invalidation is needed, as the live table already holds this content; a later rebuild
  // starts from this text.
  storedText_ = matchTableKeeper_->SaveToString();
  return storedText_;
}

bool TBindingKeeper::IsModified() { return matchTableKeeper_ && matchTableKeeper_->IsModified(); }

void TBindingKeeper::ReloadMatchTable() {
  manager_->Invalidate(kResMatchTableKeeper);
  manager_->Require(kResMatchTableKeeper);
}

bool TBindingKeeper::HasMatchTable() { return matchTableKeeper_ != nullptr; }

std::shared_ptr<IMatcher> TBindingKeeper::CreateMatcher() {
  if (!matchTableKeeper_) throw Exception("Internal error: cannot create IMatcher");
  return matchTableKeeper_->CreateMatcher();
}

std::shared_ptr<IBindingKeeper> CreateBindingKeeper(const TBindingDesc& desc, TDataSetFlavour flavour) {
  return std::make_shared<TBindingKeeper>(desc, flavour);
}

}  // namespace tai
