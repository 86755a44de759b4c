// No exception crosses the event loop: what an event handler or a slot lets
// out is shown as the error box, the silent abort shows nothing, and the
// program goes on.
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include "common/gui/errorboundary.h"
#include "tests/common/gui/guifixture.h"

namespace tai {
namespace {

class ThrowingObject : public QObject {
 public:
  bool abort = false;
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    if (abort) throw EAbort();
    throw Exception("handler failed");
  }
};

TEST(ErrorBoundary, AnEventHandlersExceptionIsShownAndTheLoopGoesOn) {
  test::GuiFixture::ScopedDialogs scoped;
  ThrowingObject object;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
  object.abort = true;
  QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  ASSERT_EQ(scoped.dialogs->shown.size(), 1u);  // the aborts showed nothing
  EXPECT_EQ(scoped.dialogs->shown[0].kind, TScriptedDialogs::Shown::Error);
  EXPECT_EQ(scoped.dialogs->shown[0].text, "handler failed");
}

TEST(ErrorBoundary, AGuardedSlotShowsItsErrorAndTheButtonWorksAgain) {
  test::GuiFixture::ScopedDialogs scoped;
  QPushButton button("Go");
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    RunGuarded([&] {
      ++clicks;
      throw std::runtime_error("slot failed");
    });
  });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(scoped.dialogs->shown.size(), 2u);
  EXPECT_EQ(scoped.dialogs->shown[1].text, "slot failed");
  RunGuarded([] { throw 42; });  // not even an exception object
  EXPECT_EQ(scoped.dialogs->shown.back().text, "An unknown error occurred.");
}

}  // namespace
}  // namespace tai
