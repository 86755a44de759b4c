/*
 * Shows questions and messages as modal Qt boxes, each call blocking until the operator answers.
 * The public methods differ in icon, buttons and default; Show builds the box and returns the
 * button pressed.
 */
#include "common/gui/qtdialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "common/base/appinfo.h"

namespace tai {

namespace {

QString BoxText(const std::string& text) {
  QString result = QString::fromUtf8(text);
  // Turns "a\r\nb" into "a\nb", one line break for Qt.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

QMessageBox::StandardButton Show(QMessageBox::Icon icon, const std::string& text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, QString::fromUtf8(kApplicationTitle), BoxText(text), buttons, QApplication::activeWindow());
  box.setDefaultButton(defaultButton);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool TQtDialogs::Confirm(const std::string& text, TDefaultAnswer defaultAnswer) {
  const QMessageBox::StandardButton defaultButton =
      defaultAnswer == TDefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes;
  // Yes alone gives true. Escape counts as the No button, even when Yes is the default.
  return Show(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, defaultButton) == QMessageBox::Yes;
}

void TQtDialogs::Information(const std::string& text) {
  Show(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtDialogs::Error(const std::string& text) { Show(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok); }

}  // namespace tai
