// The binder view: one binder shown in three grids (the left codes, the
// right codes and the matches) with the actions Add, Remove, Remove All and
// Auto-map.
// The binding keeper links a binder to it through IVisualBinder; what the
// grids list and what Add pairs are the core's (bindercolumns.h,
// keypairlist.h).
#pragma once

#include <memory>

#include <QWidget>

#include "common/data/dataset.h"
#include "common/binder/bindingkeeper.h"
#include "common/logging/logger.h"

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
  // Adds the auto-mapper's clear suggestions (automap.h) and tells the
  // operator how many it added and how many it left.
  void AutoMapMatches();
  // Where Auto-map logs; without one it logs nowhere.
  void SetLogger(ICommonLoggerPtr logger) { logger_ = std::move(logger); }
  // Re-evaluates whether each action can run.
  void UpdateActions();

  TReDBGrid* LeftGrid() const;
  TReDBGrid* RightGrid() const;
  TReDBGrid* MatchGrid() const;
  QAction* AddAction() const;
  QAction* RemoveAction() const;
  QAction* RemoveAllAction() const;
  QAction* AutoMapAction() const;

 signals:
  // The operator changed the matches (Add, Remove, Remove All, Auto-map, a
  // flag).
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
  ICommonLoggerPtr logger_;
  TDataSource dsLeft_, dsRight_, dsBottom_;
};

}  // namespace tai
