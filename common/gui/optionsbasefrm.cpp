/*
 * Connects the change signals of option controls to the nearest frame above them and hands each
 * report up through the enclosing frames. Showing a frame searches it for controls and marks the
 * ones it connects, so a later search picks up just the new ones. A signal ends in ControlChanged,
 * which runs the frame's own callback and then calls ControlChanged of the next frame up.
 */
#include "common/gui/optionsbasefrm.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>

#include "common/gui/errorboundary.h"

namespace tai {

namespace {

// Set on a control once its signals are connected. Without it every showing would connect them
// again, and one change would be reported several times.
constexpr const char* kFollowedProperty = "taiOptionsFrameFollows";

// The option frame that a control belongs to: the nearest one above it.
const TOptionsBaseFrm* OwningFrame(const QWidget* control) {
  for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (auto frame = qobject_cast<const TOptionsBaseFrm*>(w)) return frame;
  return nullptr;
}

// The line edit inside a combo box or spin box reports through its owner.
bool IsPartOfAnotherControl(const QWidget* control) {
  // Looks one level up only, which is where Qt puts the inner line edit.
  const QWidget* parent = control->parentWidget();
  return qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
}

}  // namespace

TOptionsBaseFrm::TOptionsBaseFrm(QWidget* parent) : QWidget(parent) {}

void TOptionsBaseFrm::FollowControlChanges() {
  // The search goes down through all levels and so also finds controls of nested frames; the owner
  // test leaves those to their own frame.
  for (QWidget* control : findChildren<QWidget*>())
    if (OwningFrame(control) == this && !IsPartOfAnotherControl(control) && !control->property(kFollowedProperty).toBool())
      Follow(control);
}

void TOptionsBaseFrm::Follow(QWidget* control) {
  // Goes through the virtual ControlChanged, so an override in a derived frame sees the change
  // first.
  auto changed = [this] { ControlChanged(); };
  bool followed = true;
  if (auto edit = qobject_cast<QLineEdit*>(control)) {
    connect(edit, &QLineEdit::textChanged, this, changed);
  } else if (auto edit = qobject_cast<QPlainTextEdit*>(control)) {
    connect(edit, &QPlainTextEdit::textChanged, this, changed);
  } else if (auto edit = qobject_cast<QTextEdit*>(control)) {
    connect(edit, &QTextEdit::textChanged, this, changed);
  } else if (auto radio = qobject_cast<QRadioButton*>(control)) {
    // A choice among radio buttons is one change, reported by the one chosen.
    connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) ControlChanged();
    });
  } else if (auto box = qobject_cast<QCheckBox*>(control)) {
    connect(box, &QCheckBox::toggled, this, changed);
  } else if (auto combo = qobject_cast<QComboBox*>(control)) {
    // In an editable box one choice can raise both signals, so OnChanged may run twice for it.
    connect(combo, &QComboBox::currentIndexChanged, this, changed);
    connect(combo, &QComboBox::editTextChanged, this, changed);
  } else if (auto spin = qobject_cast<QSpinBox*>(control)) {
    connect(spin, &QSpinBox::valueChanged, this, changed);
  } else if (auto spin = qobject_cast<QDoubleSpinBox*>(control)) {
    connect(spin, &QDoubleSpinBox::valueChanged, this, changed);
  } else if (auto date = qobject_cast<QDateTimeEdit*>(control)) {
    connect(date, &QDateTimeEdit::dateTimeChanged, this, changed);
  } else if (auto slider = qobject_cast<QAbstractSlider*>(control); slider && !qobject_cast<QScrollBar*>(control)) {
    // Scroll bars are sliders to Qt as well, but they move a view and hold no option.
    connect(slider, &QAbstractSlider::valueChanged, this, changed);
  } else {
    followed = false;
  }
  if (followed) control->setProperty(kFollowedProperty, true);
}

void TOptionsBaseFrm::ControlChanged() {
  // The flag silences this frame's callback alone: the walk upwards still runs, and each enclosing
  // frame tests its own flag.
  if (!updating_ && OnChanged) RunGuarded([this] { OnChanged(this); });
  // On to the enclosing option frame, as the change notification would go.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto frame = qobject_cast<TOptionsBaseFrm*>(w)) {
      // This call carries the report further up by itself, so the loop must stop here; going on
      // would tell the outer frames twice.
      frame->ControlChanged();
      break;
    }
  }
}

void TOptionsBaseFrm::showEvent(QShowEvent* event) {
  FollowControlChanges();
  QWidget::showEvent(event);
}

}  // namespace tai
