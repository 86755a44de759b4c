// A password field that keeps a stored password out of its window text:
// setting the password fills the field with as many blanks as it has
// characters (shown as "*"), and reading it gives the stored password while
// the field still holds exactly those blanks, or what the operator typed.
#pragma once

#include <QLineEdit>

namespace tai {

class TPasswordEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TPasswordEdit(QWidget* parent = nullptr);
  ~TPasswordEdit() override;

  QString Password() const;
  void SetPassword(const QString& password);

 private:
  QString password_;
};

}  // namespace tai
