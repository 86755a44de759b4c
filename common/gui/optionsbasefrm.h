// The base of the option frames: it follows the change signal of every
// editable control inside it and reports each change through OnChanged,
// unless Updating is set. The report then travels on to the enclosing
// option frame, as a change notification travels up through a window's
// parents: a change inside a nested frame reaches both frames.
#pragma once

#include <functional>

#include <QWidget>

namespace tai {

class TOptionsBaseFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TOptionsBaseFrm(QWidget* parent = nullptr);

  // Set around changes made by code that must not be reported.
  bool Updating() const { return updating_; }
  void SetUpdating(bool updating) { updating_ = updating; }

  // Called with this frame on every reported change; may be unset.
  std::function<void(TOptionsBaseFrm*)> OnChanged;

  // Follows the editable controls below this frame that no nested option
  // frame follows: line edits, text edits, check boxes, radio buttons (when
  // one becomes checked), combo boxes, spin boxes, date edits and sliders.
  // Controls already followed are skipped, so calling it again after adding
  // controls follows just the new ones. Derived frames call it once their
  // controls exist; showing the frame calls it too.
  void FollowControlChanges();

 protected:
  // A control of this frame reported a change. A derived frame may hold
  // back a change that leaves its controls unreadable.
  virtual void ControlChanged();
  void showEvent(QShowEvent* event) override;

 private:
  void Follow(QWidget* control);
  bool updating_ = false;
};

// Sets a frame's Updating for the life of the object and restores it after.
class UpdatingScope {
 public:
  explicit UpdatingScope(TOptionsBaseFrm& frame) : frame_(frame), previous_(frame.Updating()) {
    frame_.SetUpdating(true);
  }
  ~UpdatingScope() { frame_.SetUpdating(previous_); }
  UpdatingScope(const UpdatingScope&) = delete;
  UpdatingScope& operator=(const UpdatingScope&) = delete;

 private:
  TOptionsBaseFrm& frame_;
  bool previous_;
};

}  // namespace tai
