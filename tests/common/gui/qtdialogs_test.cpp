// The window's questions as real message boxes: Enter gives the answer the
// question names as its default.
#include "common/gui/qtdialogs.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

TEST(QtDialogs, EnterGivesTheQuestionsDefaultAnswer) {
  const struct {
    TDefaultAnswer defaultAnswer;
    bool answer;
    QMessageBox::StandardButton pressed;
  } cases[] = {{TDefaultAnswer::Yes, true, QMessageBox::Yes}, {TDefaultAnswer::No, false, QMessageBox::No}};
  TQtDialogs dialogs;
  for (const auto& c : cases) {
    test::EnterOnMessageBoxes enter;
    EXPECT_EQ(dialogs.Confirm("Go on?", c.defaultAnswer), c.answer);
    ASSERT_EQ(enter.answered.size(), 1u);
    EXPECT_EQ(enter.answered[0].text, "Go on?");
    EXPECT_EQ(enter.answered[0].button, c.pressed);
  }
  test::EnterOnMessageBoxes enter;
  EXPECT_TRUE(dialogs.Confirm("Go on?"));  // Yes unless the question says otherwise
}

}  // namespace
}  // namespace tai
