/*
 * Tells an untouched field from an edited one by comparing its text with a run of blanks as long
 * as the stored password.
 */
#include "common/gui/passwordedit.h"

namespace tai {

TPasswordEdit::TPasswordEdit(QWidget* parent) : QLineEdit(parent) { setEchoMode(QLineEdit::Password); }

TPasswordEdit::~TPasswordEdit() { password_.fill(QChar(' ')); }

QString TPasswordEdit::Password() const {
  return text() == QString(password_.size(), QChar(' ')) ? password_ : text();
}

void TPasswordEdit::SetPassword(const QString& password) {
  password_.fill(QChar(' '));
  password_ = password;
  setText(QString(password_.size(), QChar(' ')));
}

}  // namespace tai
