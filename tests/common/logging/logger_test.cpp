/*
 * Checks the logger through what its sinks receive. The keeper opens a root block and attaches a
 * recording sink; the tests log through its ICommonLogger, and each recorded event keeps the stack
 * of blocks as it was at that moment. Most tests clear the events first, because building the
 * keeper already logs a message. The exception tests rely on the logger remembering the last
 * exception, so that handlers on the way out log it once; entering a block or stopping the
 * exception ends that memory. The last test covers the function that divides an exception's
 * message into text and details.
 */
#include <gtest/gtest.h>

#include "common/base/exceptions.h"
#include "common/logging/commonloggerkeeper.h"
#include "common/logging/exceptionlogger.h"
#include "tests/common/logging/recordingsink.h"

namespace tai {
namespace {

// The order of the members matters: the keeper needs the sink, and log refers into the keeper. The
// keeper is held by pointer so that a test can destroy it midway; log must not be used after that.
class LoggerTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::unique_ptr<TCommonLoggerKeeper> keeper = std::make_unique<TCommonLoggerKeeper>(sink);
  ICommonLogger& log = keeper->Logger();
};

TEST_F(LoggerTest, FreshKeeperAnnouncesOnlyTheExceptionLogger) {
  // The root block is already open when the sink is attached: it shows in the state, but no
  // "entered" event comes for it.
  ASSERT_EQ(sink->events.size(), 1u);
  const RecordedEvent& e = sink->events[0];
  EXPECT_EQ(e.event, "message");
  ASSERT_EQ(e.state.Blocks.size(), 1u);
  EXPECT_EQ(e.state.Blocks[0].Name, "Tavlora Aloha Import application");
  EXPECT_EQ(e.state.CurrentBlock().Messages.back().Kind, TLogMessageKind::lmDebug);
  EXPECT_EQ(e.state.CurrentBlock().Messages.back().Text, "Exception logger created");
}

TEST_F(LoggerTest, BlockEventsSeeTheStateOfTheirMoment) {
  sink->events.clear();
  log.LogEntry("A");
  log.LogContextItem("Component", "Tavlora connection");
  log.LogEvent("done", "");
  log.LogExit();

  ASSERT_EQ(sink->events.size(), 4u);
  EXPECT_EQ(sink->events[0].event, "entered");
  // The root block and A; the event is sent once the new block is on the stack.
  EXPECT_EQ(sink->events[0].state.Blocks.size(), 2u);
  EXPECT_EQ(sink->events[1].event, "item");
  EXPECT_EQ(sink->events[1].state.CurrentBlock().Context.back().AsText(), "Component = Tavlora connection");
  EXPECT_EQ(sink->events[2].event, "message");
  EXPECT_EQ(sink->events[2].state.CurrentBlock().Name, "A");
  EXPECT_EQ(sink->events[2].state.CurrentBlock().Messages.back().AsText(), "Event: done\r\n");
  EXPECT_EQ(sink->events[3].event, "leaving");
  // "leaving" is sent before the block is taken off, so A is still the current one.
  EXPECT_EQ(sink->events[3].state.CurrentBlock().Name, "A");

  log.LogEvent("after", "");
  // A is gone by now and only the root block is left.
  EXPECT_EQ(sink->events.back().state.Blocks.size(), 1u);
}

TEST_F(LoggerTest, SinksAreAttachedOnceAndRemovingAStrangerChangesNothing) {
  // This sink is attached already; a second attachment would deliver the event below twice.
  keeper->StatefulLogger().AddEventSink(sink);
  keeper->StatefulLogger().RemoveEventSink(std::make_shared<RecordingSink>());
  // A null sink is ignored, otherwise the next event would run into it.
  keeper->StatefulLogger().AddEventSink(nullptr);
  sink->events.clear();
  log.LogEvent("once", "");
  EXPECT_EQ(sink->events.size(), 1u);
}

TEST_F(LoggerTest, AFailingSinkStopsOnlyThatDelivery) {
  auto s2 = std::make_shared<RecordingSink>();
  auto s3 = std::make_shared<RecordingSink>();
  // This sink records a message event and then throws.
  s2->throwOn = "message";
  keeper->StatefulLogger().AddEventSink(s2);
  keeper->StatefulLogger().AddEventSink(s3);
  sink->events.clear();

  EXPECT_NO_THROW(log.LogEvent("x", ""));
  // Sinks are served in the order they were attached: the first gets the event, s2 records it and
  // throws, and s3 is not reached. The caller of LogEvent notices nothing.
  EXPECT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(s2->events.size(), 1u);
  EXPECT_EQ(s3->events.size(), 0u);

  // This sends "entered", at which s2 does not throw, so s3 gets its first event.
  log.LogEntry("B");  // the next event reaches everybody again
  EXPECT_EQ(s3->events.size(), 1u);
  log.LogExit();
  keeper->StatefulLogger().RemoveEventSink(s2);
  keeper->StatefulLogger().RemoveEventSink(s3);
}

TEST_F(LoggerTest, NestedHandlersLogAnExceptionOnceInTheInnerBlock) {
  sink->events.clear();
  try {
    LogBlock outer(log, "Outer");
    try {
      LogBlock inner(log, "Inner");
      try {
        throw Exception("boom");
      } catch (...) {
        // Logs the exception while Inner is still open, then throws it on; leaving the try block
        // closes Inner.
        log.PassthroughException();
      }
    } catch (...) {
      // The same exception arrives again and is passed on without a second entry.
      log.PassthroughException();
    }
    FAIL() << "the exception must propagate";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "boom");
  }
  auto messages = sink->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].Kind, TLogMessageKind::lmException);
  EXPECT_EQ(messages[0].Text, "boom");
  const auto& e = *std::find_if(sink->events.begin(), sink->events.end(),
                                [](const RecordedEvent& r) { return r.event == "message"; });
  EXPECT_EQ(e.state.CurrentBlock().Name, "Inner");
  // The root block, Outer and Inner: the entry was made at the innermost handler, before any block
  // closed.
  EXPECT_EQ(e.state.Blocks.size(), 3u);
}

TEST_F(LoggerTest, EntryAndStopResetTheMemoryOfTheLastException) {
  sink->events.clear();
  for (int i = 0; i < 2; ++i) {
    LogBlock block(log, "Loop");
    try {
      throw Exception("same place");
    } catch (...) {
      log.StopException();
    }
  }
  // A stop followed by a new exception with no entry in between.
  for (int i = 0; i < 2; ++i) {
    try {
      throw Exception("again");
    } catch (...) {
      log.StopException();
    }
  }
  // Two from each loop. The texts are equal within a loop, so exceptions are not told apart by
  // their text; in the second loop only the stop separates them.
  EXPECT_EQ(sink->Messages().size(), 4u);
}

TEST_F(LoggerTest, ARethrownCopyIsTheSameException) {
  sink->events.clear();
  try {
    try {
      throw EConvertError("bad");
    } catch (const Exception& e) {
      try {
        // This throws a new object, of type Exception and no longer EConvertError, so neither
        // address nor type could tell that it is the same one.
        throw e;  // a copy keeps the identity
      } catch (...) {
        log.PassthroughException();
      }
    }
  } catch (...) {
    try {
      // Throws once more, hence the empty handler around it.
      log.PassthroughException();
    } catch (...) {
    }
  }
  EXPECT_EQ(sink->Messages().size(), 1u);
}

TEST_F(LoggerTest, StandardExceptionsAreLoggedToo) {
  sink->events.clear();
  try {
    throw std::runtime_error("library failure");
  } catch (...) {
    // Takes no argument: the logger finds the exception being handled by itself, so the call
    // belongs inside a catch block.
    log.StopException();
  }
  ASSERT_EQ(sink->Messages().size(), 1u);
  EXPECT_EQ(sink->Messages()[0].Text, "library failure");
}

TEST_F(LoggerTest, ExceptionOperationsOutsideAHandlerAreProgrammingErrors) {
  EXPECT_THROW(log.StopException(), EAssertionFailed);
  EXPECT_THROW(log.PassthroughException(), EAssertionFailed);
  try {
    throw 42;
  } catch (...) {
    // An int is being handled here, but it is no exception object with a message, so it is refused
    // like no exception at all.
    EXPECT_THROW(log.StopException(), EAssertionFailed);
  }
}

TEST_F(LoggerTest, PassthroughWithWarningLogsTheExceptionThenTheWarning) {
  sink->events.clear();
  try {
    LogBlock block(log, "Timeclock import");
    try {
      throw Exception("server said no");
    } catch (...) {
      // Logs both entries before throwing on, so the warning stands after its cause and in the
      // same block.
      log.PassthroughExceptionAndWarnFmt("Timeclock import failed", {});
    }
  } catch (const Exception&) {
  }
  auto messages = sink->Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].Kind, TLogMessageKind::lmException);
  EXPECT_EQ(messages[1].Kind, TLogMessageKind::lmWarning);
  EXPECT_EQ(messages[1].Text, "Timeclock import failed");
  EXPECT_EQ(messages[1].Details, "");
}

TEST_F(LoggerTest, StopWithWarningAbsorbs) {
  sink->events.clear();
  try {
    throw Exception("x");
  } catch (...) {
    // Nothing is thrown on, so the test goes on without a handler around it.
    log.StopExceptionAndWarnFmt("%s failed", {"Saving"});
  }
  auto messages = sink->Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].Text, "Saving failed");
}

TEST_F(LoggerTest, MoreExitsThanEntriesAreAProgrammingError) {
  log.LogExit();  // closes the root block
  EXPECT_THROW(log.LogExit(), EAssertionFailed);
  EXPECT_THROW(log.LogEvent("x", ""), EAssertionFailed);
  EXPECT_THROW(log.LogContextItem("a", "b"), EAssertionFailed);
  // The root block is closed already, so the keeper must not close it again: an exception leaving
  // a destructor would end the program.
  keeper.reset();  // still tears down quietly
}

TEST_F(LoggerTest, DestroyingTheKeeperDetachesTheViewAndClosesTheRootBlock) {
  auto late = std::make_shared<RecordingSink>();
  // Unlike the sink given to the constructor, this one is not detached by the keeper before the
  // end.
  keeper->StatefulLogger().AddEventSink(late);
  sink->events.clear();
  keeper.reset();
  // The view was removed before the loggers went; a sink left attached sees
  // the farewell of the exception layer and the root block closing.
  for (const auto& e : sink->events) EXPECT_EQ(e.event, "message");
  // Must stop the test when it fails, as size() - 2 would wrap around with fewer than two events.
  ASSERT_GE(late->events.size(), 2u);
  EXPECT_EQ(late->events[late->events.size() - 2].state.CurrentBlock().Messages.back().Text,
            "Destroying exception logger");
  EXPECT_EQ(late->events.back().event, "leaving");
  EXPECT_EQ(late->events.back().state.CurrentBlock().Name, "Tavlora Aloha Import application");
}

// The message as thrown, and the text and details expected from it.
struct SplitCase {
  const char* message;
  const char* text;
  const char* details;
};

// Line breaks are first made CR LF, then the first blank line divides: "A\n\nB\nC" becomes "A" and
// "B\r\nC". Later blank lines stay in the details, and a break within the text turns into two
// spaces.
TEST(SplitExceptionMessage, FirstBlankLineSeparatesTextFromDetails) {
  const SplitCase cases[] = {
      {"P\r\n\r\nL1\r\nL2", "P", "L1\r\nL2"},
      {"A\nB", "A  B", ""},  // LF becomes CR LF, then two spaces
      {"A\r\nB", "A  B", ""},
      {"A\r\n\r\nB\r\n\r\nC", "A", "B\r\n\r\nC"},
      {"A\n\nB\nC", "A", "B\r\nC"},
      {"one line", "one line", ""},
  };
  for (const auto& c : cases) {
    std::string text, details;
    SplitExceptionMessage(c.message, text, details);
    EXPECT_EQ(text, c.text) << c.message;
    EXPECT_EQ(details, c.details) << c.message;
  }
}

}  // namespace
}  // namespace tai
