// The binder view: one binder shown in three grids (the left codes, the
// right codes and the matches) with the actions Add, Remove and Remove All.
// The binding keeper links a binder to it through IVisualBinder; what the
// grids list and what Add pairs are the core's (bindercolumns.h,
// keypairlist.h).
#pragma once

#include <memory>

#include <QWidget>

#include "common/base/dataset.h"
#include "common/binder/bindingkeeper.h"

class QAction;
class QLabel;
class QSplitter;

namespace Ui {
class TBinderFrm;
}

namespace tai {

class TReDBGrid;

class TBinderFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TBinderFrm(QWidget* parent = nullptr);
  ~TBinderFrm() override;

  // The view as the binding keeper holds it; it reaches this frame while
  // the frame lives.
  std::shared_ptr<IVisualBinder> VisualBinder() const;

  // IVisualBinder: a null binder unlinks (captions and grids empty).
  void SetBinder(std::shared_ptr<IBinder> binder, std::shared_ptr<IAutoMapper> autoMapper);
  std::shared_ptr<IBinder> GetBinder() const { return binder_; }

  // The actions and what they do.
  void AddMatches();
  void RemoveMatch();
  void RemoveAllMatches();
  // Re-evaluates whether each action can run.
  void UpdateActions();

  TReDBGrid* LeftGrid() const;
  TReDBGrid* RightGrid() const;
  TReDBGrid* MatchGrid() const;
  QAction* AddAction() const;
  QAction* RemoveAction() const;
  QAction* RemoveAllAction() const;

 signals:
  // The operator changed the matches (Add, Remove, Remove All, a flag).
  void MatchesChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class TVisualBinder;
  Ui::TBinderFrm& Form() const;
  void CreateUi();
  void ShowBinder();
  void LayOut(const QSize& size);
  void ToggleFlag();
  void AutoPosition();
  static bool HasRows(const TReDBGrid* grid);

  std::unique_ptr<Ui::TBinderFrm> ui_;
  std::shared_ptr<TVisualBinder> visualBinder_;
  std::shared_ptr<IBinder> binder_;
  std::shared_ptr<IAutoMapper> autoMapper_;
  TDataSource dsLeft_, dsRight_, dsBottom_;
};

}  // namespace tai
