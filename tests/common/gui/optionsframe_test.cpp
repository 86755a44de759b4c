// The option frame base, enabling controls as one, and the password field.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/gui/controlsenabled.h"
#include "common/gui/optionsbasefrm.h"
#include "common/gui/passwordedit.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

// An option frame with an edit, a check box, a choice of two radio buttons,
// a combo box and a nested option frame with an edit of its own.
class SampleFrame : public TOptionsBaseFrm {
 public:
  SampleFrame() {
    auto layout = new QVBoxLayout(this);
    layout->addWidget(edit = new QLineEdit(this));
    layout->addWidget(check = new QCheckBox("Check", this));
    auto group = new QGroupBox("Choice", this);
    auto groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(first = new QRadioButton("First", group));
    groupLayout->addWidget(second = new QRadioButton("Second", group));
    first->setChecked(true);
    layout->addWidget(group);
    layout->addWidget(combo = new QComboBox(this));
    combo->addItems({"a", "b"});
    layout->addWidget(nested = new TOptionsBaseFrm(this));
    auto nestedLayout = new QVBoxLayout(nested);
    nestedLayout->addWidget(nestedEdit = new QLineEdit(nested));
    nested->FollowControlChanges();
    FollowControlChanges();
    OnChanged = [this](TOptionsBaseFrm* frame) { reports.push_back(frame); };
    nested->OnChanged = [this](TOptionsBaseFrm* frame) { reports.push_back(frame); };
  }
  QLineEdit *edit, *nestedEdit;
  QCheckBox* check;
  QRadioButton *first, *second;
  QComboBox* combo;
  TOptionsBaseFrm* nested;
  std::vector<TOptionsBaseFrm*> reports;
};

TEST(OptionsBaseFrm, EveryEditableControlReportsItsChangeOnce) {
  SampleFrame frame;
  QTest::keyClicks(frame.edit, "ab");
  EXPECT_EQ(frame.reports, (std::vector<TOptionsBaseFrm*>{&frame, &frame}));
  frame.reports.clear();
  frame.check->click();
  frame.second->click();  // one choice: one report, not one per button
  frame.combo->setCurrentIndex(1);
  EXPECT_EQ(frame.reports.size(), 3u);
  // Following again does not double the reports.
  frame.FollowControlChanges();
  frame.reports.clear();
  frame.check->click();
  EXPECT_EQ(frame.reports.size(), 1u);
}

TEST(OptionsBaseFrm, AChangeInANestedFrameReachesItAndThenTheEnclosingFrame) {
  SampleFrame frame;
  QTest::keyClicks(frame.nestedEdit, "x");
  EXPECT_EQ(frame.reports, (std::vector<TOptionsBaseFrm*>{frame.nested, &frame}));
}

TEST(OptionsBaseFrm, UpdatingKeepsTheFramesOwnReportButTheChangeStillTravelsOn) {
  SampleFrame frame;
  {
    UpdatingScope updating(frame);
    frame.second->setChecked(true);
    frame.edit->setText("set by code");
  }
  EXPECT_TRUE(frame.reports.empty());
  EXPECT_FALSE(frame.Updating());
  {
    UpdatingScope updating(*frame.nested);
    frame.nestedEdit->setText("set by code");
  }
  EXPECT_EQ(frame.reports, (std::vector<TOptionsBaseFrm*>{&frame}));
  frame.OnChanged = nullptr;  // unset: nothing to call
  frame.edit->setText("again");
}

TEST(OptionsBaseFrm, AFailingChangeHandlerIsShownAndTheControlKeepsItsText) {
  test::GuiFixture::ScopedDialogs dialogs;
  SampleFrame frame;
  frame.OnChanged = [](TOptionsBaseFrm*) { throw Exception("cannot save"); };
  QTest::keyClicks(frame.edit, "z");
  EXPECT_EQ(frame.edit->text(), "z");
  ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs.dialogs->shown[0].text, "cannot save");
}

TEST(SetControlsEnabled, DisablingMakesEditsReadOnlyDisabledAndParentColoured) {
  SampleFrame frame;
  auto group = frame.findChild<QGroupBox*>();
  const QColor frameColour = frame.palette().color(QPalette::Window);
  SetControlsEnabled(&frame, false);
  EXPECT_TRUE(frame.edit->isReadOnly());
  EXPECT_FALSE(frame.edit->isEnabled());
  EXPECT_FALSE(frame.nestedEdit->isEnabled());
  EXPECT_FALSE(frame.isEnabled());  // the root too
  EXPECT_EQ(frame.edit->palette().color(QPalette::Base), frameColour);
  EXPECT_EQ(frame.combo->palette().color(QPalette::Base), frameColour);

  SetControlsEnabled(&frame, true);
  EXPECT_FALSE(frame.edit->isReadOnly());
  EXPECT_TRUE(frame.edit->isEnabled());
  EXPECT_TRUE(frame.isEnabled());
  EXPECT_EQ(frame.edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(group->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(frame.first->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));

  SetControlEnabled(frame.check, false);
  EXPECT_FALSE(frame.check->isEnabled());
  EXPECT_TRUE(frame.edit->isEnabled());
}

// The style keeps what it draws a control with under its palette: switching
// a control on and off again must not make a new palette each time, or every
// switch leaves new pictures behind.
TEST(SetControlsEnabled, SwitchingOnAndOffKeepsEachControlsPalette) {
  SampleFrame frame;
  auto group = frame.findChild<QGroupBox*>();
  SetControlsEnabled(&frame, true);
  const std::vector<QWidget*> controls = {frame.edit, frame.combo, frame.first, group};
  std::vector<qint64> keys;
  for (QWidget* control : controls) keys.push_back(control->palette().cacheKey());
  for (int i = 0; i < 3; ++i) {
    SetControlsEnabled(&frame, false);
    SetControlsEnabled(&frame, true);
  }
  for (size_t i = 0; i < controls.size(); ++i)
    EXPECT_EQ(controls[i]->palette().cacheKey(), keys[i]) << controls[i]->metaObject()->className();
}

TEST(PasswordEdit, TheStoredPasswordIsNeverTheWindowText) {
  TPasswordEdit edit;
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  edit.SetPassword("Pa ss");
  EXPECT_EQ(edit.text(), "     ");
  EXPECT_EQ(edit.Password(), "Pa ss");
  edit.SetPassword("");
  EXPECT_EQ(edit.Password(), "");
  edit.SetPassword("old");
  edit.selectAll();
  QTest::keyClicks(&edit, "typed");
  EXPECT_EQ(edit.Password(), "typed");
  // Blanks typed to the stored password's length read as that password:
  // the field cannot tell them from its own.
  edit.SetPassword("abc");
  edit.setText("   ");
  EXPECT_EQ(edit.Password(), "abc");
}

}  // namespace
}  // namespace tai
