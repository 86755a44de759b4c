/*
 * Checks the text made from a log state for viewing (context pane, details pane, message column,
 * lookup of context values) and the snapshots that keep such a state. State and Block build the
 * states by hand, with no logger, listing blocks from the outermost to the innermost. The steps of
 * the snapshot test depend on their order, since one taker takes them all and its later results
 * are compared with the earlier ones.
 */
#include <gtest/gtest.h>

#include "common/logging/logviewtext.h"
#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::MessageOf;

TLogState State(std::initializer_list<TLogBlock> blocks) {
  TLogState state;
  state.Blocks = blocks;
  return state;
}

TLogBlock Block(const std::string& name, std::initializer_list<std::pair<std::string, std::string>> items = {}) {
  TLogBlock block;
  block.Name = name;
  // The pairs give the tag first, while TLogBlockContextItem lists the value first, so the two
  // change places here.
  for (const auto& [tag, value] : items) block.Context.push_back(TLogBlockContextItem{value, tag});
  return block;
}

TEST(LogViewText, ContextPaneOfTheRootWithoutItemsABlockWithItemsAndOneWithout) {
  // A's items are followed by an empty line, while R, which has none, is followed directly by A.
  // The last block ends without a line break.
  TLogState state = State({Block("R"), Block("A", {{"Component", "X"}, {"Employee Code", "17"}}), Block("B")});
  EXPECT_EQ(LogContextText(state), "R:\r\nA:\r\n  Component: X\r\n  Employee Code: 17\r\n\r\nB:");
}

TEST(LogViewText, ContextPaneSeparatesEveryBlockAfterTheFirstItemAndIndentsLongValues) {
  // Once R has shown an item, an empty line also follows S, although S has none. T's value holds a
  // line break, so it starts on a line of its own, indented by four spaces.
  TLogState state = State({Block("R", {{"File", "a"}}), Block("S"), Block("T", {{"Log", "one\r\ntwo"}})});
  EXPECT_EQ(LogContextText(state), "R:\r\n  File: a\r\n\r\nS:\r\n\r\nT:\r\n  Log: \r\n    one\r\n    two");
}

TEST(LogViewText, DetailsPane) {
  EXPECT_EQ(LogDetailsText(TLogMessage{TLogMessageKind::lmError, "Failed", "line 1\r\nline 2"}),
            "Failed\r\n\r\nline 1\r\nline 2");
}

TEST(LogViewText, SnapshotsKeepBlocksItemsAndTheMessageAndShareUnchangedBlocks) {
  TLogState state = State({Block("R", {{"a", "1"}}), Block("A")});
  for (int i = 0; i < 3; ++i) state.Blocks[0].Messages.push_back({TLogMessageKind::lmEvent, "old", ""});
  state.Blocks[1].Messages.push_back({TLogMessageKind::lmEvent, "earlier", ""});
  state.Blocks[1].Messages.push_back({TLogMessageKind::lmWarning, "now", "d"});
  TLogSnapshotTaker taker;
  const TLogSnapshot first = taker.Take(state);
  TLogState copy = first.State();
  ASSERT_EQ(copy.Blocks.size(), 2u);
  EXPECT_EQ(copy.Blocks[0].Context.size(), 1u);
  EXPECT_TRUE(copy.Blocks[0].Messages.empty());  // earlier messages are not copied
  // Of the current block's messages the snapshot holds the last, so "earlier" is gone and "now" is
  // left.
  ASSERT_EQ(copy.Blocks[1].Messages.size(), 1u);
  EXPECT_EQ(LastMessage(copy)->Text, "now");
  EXPECT_EQ(LastMessage(copy)->Details, "d");
  EXPECT_EQ(LogContextText(copy), LogContextText(state));

  // The next message in the same blocks shares them; a changed block is
  // copied anew and the earlier snapshot keeps what it saw.
  state.Blocks[1].Messages.push_back({TLogMessageKind::lmEvent, "next", ""});
  const TLogSnapshot second = taker.Take(state);
  EXPECT_EQ(second.Blocks, first.Blocks);  // the very same list
  state.Blocks[1].Context.push_back(TLogBlockContextItem{"17", "Employee Code"});
  state.Blocks[1].Messages.push_back({TLogMessageKind::lmEvent, "third", ""});
  const TLogSnapshot third = taker.Take(state);
  EXPECT_EQ((*third.Blocks)[0], (*first.Blocks)[0]);
  EXPECT_NE((*third.Blocks)[1], (*first.Blocks)[1]);
  EXPECT_EQ(first.State().Blocks[1].Context.size(), 0u);
  EXPECT_EQ(third.State().Blocks[1].Context.size(), 1u);
  // A block of the same name and items opened anew reads the same either way.
  state.Blocks.pop_back();
  // This A has no items, while the A of the third snapshot had Employee Code 17. A taker that
  // compared names alone would reuse that block and show the item here.
  state.Blocks.push_back(Block("A"));
  state.Blocks[1].Messages.push_back({TLogMessageKind::lmEvent, "fourth", ""});
  EXPECT_EQ(LogContextText(taker.Take(state).State()), "R:\r\n  a: 1\r\n\r\nA:");
}

TEST(LogViewText, ContextLookupTakesTheOutermostEarliestItemAndRefusesDifferentValues) {
  EXPECT_FALSE(FindContextValue(State({Block("R"), Block("A", {{"x", "1"}})}), "Employee Code"));
  EXPECT_EQ(*FindContextValue(State({Block("R", {{"Employee Code", "7 "}}), Block("A", {{"Employee Code", " 7"}})}),
                              "Employee Code"),
            "7 ");  // equal once trimmed: the outer one
  EXPECT_FALSE(FindContextValue(State({Block("R", {{"employee code", "7"}})}), "Employee Code"));  // exact case
  TLogState conflict = State({Block("R", {{"Employee Code", "7"}}), Block("A", {{"Employee Code", "8"}})});
  // EmployeeCodeText raises when the blocks disagree, here 7 against 8, instead of preferring the
  // outer one.
  EXPECT_EQ(MessageOf<EAssertionFailed>([&] { EmployeeCodeText(conflict); }),
            "The open log blocks give different values for \"Employee Code\"");
}

TEST(LogViewText, MessageColumnNamesTheComponent) {
  EXPECT_EQ(ComponentMessageText(State({Block("R"), Block("A", {{"Component", "X"}})}), "text"), "X: text");
  EXPECT_EQ(ComponentMessageText(State({Block("R")}), "text"), "text");
  // A component of blanks counts as none, so no ": " is put before the text.
  EXPECT_EQ(ComponentMessageText(State({Block("R", {{"Component", "  "}})}), "text"), "text");
  // A lookup that fails counts as no component.
  EXPECT_EQ(ComponentMessageText(State({Block("R", {{"Component", "X"}}), Block("A", {{"Component", "Y"}})}), "t"),
            "t");
}

}  // namespace
}  // namespace tai
