// The base of the mapping pages: one binder view filling the page, and the
// operations the main window and the import call on a page, over the page's
// binding keeper (which the derived page's logic owns).
#pragma once

#include <memory>
#include <string>

#include <QWidget>

#include "common/binder/bindingkeeper.h"

class QVBoxLayout;

namespace tai {

class TBinderFrm;

class TCustomBinderBaseFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TCustomBinderBaseFrm(QWidget* parent = nullptr);

  TBinderFrm* BinderFrm1() const { return binderFrm1_; }

  // The keeper must be set ("Assertion failure" otherwise).
  std::shared_ptr<IMatcher> CreateMatcher();
  std::string GetMatchTableData();
  // A keeper is set and has a match table.
  bool HasMatchTable() const;
  // Drops the keeper, which unlinks the view.
  virtual void Unbind() = 0;

 signals:
  // The operator changed what the page maps (its matches, or its level).
  void Changed();

 protected:
  // The page's binding keeper; null while the page is not bound.
  virtual IBindingKeeper* Keeper() const = 0;
  QVBoxLayout* PageLayout() const { return layout_; }

 private:
  TBinderFrm* binderFrm1_;
  QVBoxLayout* layout_;
};

}  // namespace tai
