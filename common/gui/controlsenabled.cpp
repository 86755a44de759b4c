#include "common/gui/controlsenabled.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace tai {

namespace {

enum class ColourKind { None, Field, Face };

// Fields (edits, combo boxes, list boxes) show their content on the
// palette's Base; radio buttons and group boxes show the Window role.
ColourKind ColourKindOf(const QWidget* control) {
  if (qobject_cast<const QRadioButton*>(control) || qobject_cast<const QGroupBox*>(control)) return ColourKind::Face;
  if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
      qobject_cast<const QTextEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
      qobject_cast<const QComboBox*>(control) || qobject_cast<const QListView*>(control))
    return ColourKind::Field;
  return ColourKind::None;
}

// Both colours go into the palette, the enabled one in its active and
// inactive groups and the parent's in its disabled group, so that the
// palette stays the same while the control is enabled and disabled again:
// the style keeps the pictures it draws a control with under the palette's
// identity, and a new palette at each switch would leave new pictures behind
// every time.
void SetColour(QWidget* control, ColourKind kind) {
  const QPalette::ColorRole role = kind == ColourKind::Field ? QPalette::Base : QPalette::Window;
  const QColor enabledColour =
      QApplication::palette().color(kind == ColourKind::Field ? QPalette::Base : QPalette::Button);
  const QWidget* parent = control->parentWidget();
  const QColor disabledColour =
      (parent ? parent->palette() : QApplication::palette()).color(QPalette::Active, QPalette::Window);
  QPalette palette = control->palette();
  palette.setColor(QPalette::Active, role, enabledColour);
  palette.setColor(QPalette::Inactive, role, enabledColour);
  palette.setColor(QPalette::Disabled, role, disabledColour);
  if (palette != control->palette()) control->setPalette(palette);
}

void VisitChildrenFirst(QWidget* widget, bool enabled) {
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) VisitChildrenFirst(child, enabled);
  SetControlEnabled(widget, enabled);
}

}  // namespace

void SetControlEnabled(QWidget* control, bool enabled) {
  if (!control) return;
  if (control->metaObject()->indexOfProperty("readOnly") >= 0) control->setProperty("readOnly", !enabled);
  control->setEnabled(enabled);
  const ColourKind kind = ColourKindOf(control);
  if (kind != ColourKind::None) SetColour(control, kind);
}

void SetControlsEnabled(QWidget* root, bool enabled) {
  if (root) VisitChildrenFirst(root, enabled);
}

}  // namespace tai
