/*
 * Checks a dependency graph and the manager that walks it to create and destroy resources. Each
 * definition names a child and then the parent it needs. The manager does its work through an
 * adapter, here one that logs creations and destructions, so the tests compare the log after each
 * call with the order the graph demands: prerequisites first when building, dependents first when
 * tearing down.
 */
#include "common/binder/resourcemanager.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/common/messageof.h"

namespace tai {
namespace {

using test::MessageOf;

// Joins the names in index order, which makes the order of the graph comparable as one string.
std::string Names(const IResourceDependencyGraph& graph) {
  std::string result;
  for (int i = 0; i < graph.GetCount(); ++i) result += (i ? "," : "") + graph.GetResource(i)->GetName();
  return result;
}

TEST(DependencyGraph, NamesInOrderOfFirstAppearanceAndViewsInDefinitionOrder) {
  // Traced by first appearance: {b, a} brings b and a, {c, a} adds c, {c, b} adds nothing and {d,
  // c} adds d.
  auto graph = std::make_shared<TResourceDependencyGraph>(
      std::vector<TDependencyDef>{{"b", "a"}, {"c", "a"}, {"c", "b"}, {"d", "c"}});
  EXPECT_EQ(Names(*graph), "b,a,c,d");

  auto a = graph->FindResource("a");
  ASSERT_EQ(a->GetChildCount(), 2);
  EXPECT_EQ(a->GetChild(0)->GetName(), "b");
  EXPECT_EQ(a->GetChild(1)->GetName(), "c");
  EXPECT_EQ(a->GetChildDef(1).Child, "c");
  EXPECT_EQ(a->GetParentCount(), 0);

  // The parents of c follow its definitions, a and then b, although b stands before a in the graph
  // itself.
  auto c = graph->FindResource("c");
  ASSERT_EQ(c->GetParentCount(), 2);
  EXPECT_EQ(c->GetParent(0)->GetName(), "a");
  EXPECT_EQ(c->GetParent(1)->GetName(), "b");
  EXPECT_EQ(c->GetParentDef(1).Parent, "b");
  EXPECT_EQ(c->GetChild(0)->GetName(), "d");
}

TEST(DependencyGraph, BadNamesAndIndexesRaiseTheirErrors) {
  // One definition makes two resources, b at 0 and a at 1. Index 2 is therefore the first one past
  // the end, as are child 1 and parent 0 of a.
  auto graph = std::make_shared<TResourceDependencyGraph>(std::vector<TDependencyDef>{{"b", "a"}});
  auto a = graph->FindResource("a");
  EXPECT_EQ(MessageOf<ERMNotFound>([&] { graph->FindResource("x"); }), "Resource <x> not found");
  EXPECT_EQ(MessageOf<ERMInvalidIndex>([&] { graph->GetResource(2); }), "Resource #2 doesn't exist");
  EXPECT_EQ(MessageOf<ERMInvalidIndex>([&] { graph->GetResource(-1); }), "Resource #-1 doesn't exist");
  EXPECT_EQ(MessageOf<ERMInvalidIndex>([&] { a->GetChild(1); }), "Child #1 for <a> doesn't exist");
  EXPECT_EQ(MessageOf<ERMInvalidIndex>([&] { a->GetChildDef(-1); }), "Child #-1 for <a> doesn't exist");
  EXPECT_EQ(MessageOf<ERMInvalidIndex>([&] { a->GetParent(0); }), "Parent #0 for <a> doesn't exist");
  EXPECT_EQ(MessageOf<ERMInvalidIndex>([&] { a->GetParentDef(0); }), "Parent #0 for <a> doesn't exist");
}

// Records what the manager asks for; "inputs" exist exactly when set, every
// other resource can always be created.
class TRecordingAdapter : public IStatelessResourceAdapter {
 public:
  // Names of the resources supplied from outside; whether one exists is decided by the set below,
  // not by CreateResource.
  std::set<std::string> inputs;
  std::set<std::string> set;
  std::set<std::string> built;
  std::vector<std::string> log;
  // The name whose creation raises.
  std::string failOn;

  bool CanCreate(const std::string& name) override { return !inputs.count(name) || set.count(name); }
  void CreateResource(const std::string& name) override {
    // Raises before logging, so a failed creation leaves no trace in log or built.
    if (name == failOn) throw Exception("cannot create " + name);
    log.push_back("+" + name);
    if (!inputs.count(name)) built.insert(name);
  }
  // Destroying an input is logged but leaves it in set, so it goes on existing until the test
  // erases it there.
  void DestroyResource(const std::string& name) override {
    log.push_back("-" + name);
    built.erase(name);
  }
  bool ResourceExists(const std::string& name) override {
    return inputs.count(name) ? set.count(name) > 0 : built.count(name) > 0;
  }
  // Empties the log as it reads it, so each call reports only what happened since the one before.
  std::string Log() {
    std::string result;
    for (const std::string& entry : log) result += (result.empty() ? "" : " ") + entry;
    log.clear();
    return result;
  }
};

TEST(ResourceManager, RefusesInvalidGraphs) {
  TRecordingAdapter adapter;
  // In these cases the message gives the path, as in "b, c, b", when the cycle is reached from a
  // resource without parents (r). Where no such resource leads to the cycle, it lists the
  // resources left over, without x and r in the third case.
  const struct {
    std::vector<TDependencyDef> defs;
    std::string message;
  } cases[] = {
      {{{"b", "r"}, {"c", "b"}, {"b", "c"}}, "Cycle found (parent to child direction): b, c, b"},
      {{{"a", "b"}, {"b", "a"}}, "Cycle found (parent to child direction) in the following resources: <a, b>"},
      {{{"x", "r"}, {"a", "b"}, {"b", "a"}},
       "Cycle found (parent to child direction) in the following resources: <a, b>"},
      {{{"a", "a"}}, "Cycle found (parent to child direction) in the following resources: <a>"},
      {{{"", "a"}}, "Resource name cannot be empty string"},
      {{{"a", "b"}, {"c", ""}}, "Resource name cannot be empty string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageOf<ERMInvalidGraph>([&] { CreateResourceManager(c.defs, adapter); }), c.message);
  }
  // The loop caught such graphs as ERMInvalidGraph; here their narrower types are checked.
  EXPECT_THROW(CreateResourceManager({{"a", "b"}, {"b", "a"}}, adapter), ERMCycleFound);
  EXPECT_THROW(CreateResourceManager({{"", "b"}}, adapter), ERMInvalidResourceName);
  // The graph is refused before the adapter is asked to create or destroy anything.
  EXPECT_TRUE(adapter.log.empty());
}

class ResourceManagerWalks : public ::testing::Test {
 protected:
  // m needs f, and b needs f, o and m. The inputs f and o have no parents and start out unset.
  ResourceManagerWalks() {
    adapter.inputs = {"f", "o"};
    manager = CreateResourceManager({{"m", "f"}, {"b", "f"}, {"b", "o"}, {"b", "m"}}, adapter);
  }
  // Declared before the manager so that it is destroyed after it.
  TRecordingAdapter adapter;
  std::shared_ptr<IResourceManager> manager;
};

TEST_F(ResourceManagerWalks, RequireBuildsWhatItsInputsAllowAndInvalidateTearsDownDependentsFirst) {
  // The adapter would allow b at any time, as b is no input. It is the manager that holds b back
  // while o is missing, and it does so without raising.
  adapter.set = {"f"};
  manager->Require("b");
  EXPECT_EQ(adapter.Log(), "+m");  // b still lacks o

  adapter.set.insert("o");
  manager->Require("b");
  EXPECT_EQ(adapter.Log(), "+b");  // m is not built again

  // f is erased first, so the manager finds it gone and destroys only what was built on it: b
  // before m, because b needs m.
  adapter.set.erase("f");
  manager->Invalidate("f");
  EXPECT_EQ(adapter.Log(), "-b -m");  // f itself no longer exists: nothing to destroy

  manager->Invalidate("f");
  EXPECT_EQ(adapter.Log(), "");
}

TEST_F(ResourceManagerWalks, ReleaseAllDropsDependentsBeforeTheirPrerequisites) {
  manager->ReleaseAll();
  EXPECT_EQ(adapter.Log(), "");  // nothing exists: nothing destroyed

  adapter.set = {"f", "o"};
  manager->Require("b");
  EXPECT_EQ(adapter.Log(), "+m +b");
  // The inputs are destroyed too, since they exist, though the manager never created them. They
  // come last because m and b depend on them.
  manager->ReleaseAll();
  EXPECT_EQ(adapter.Log(), "-b -m -f -o");
}

TEST_F(ResourceManagerWalks, UnknownNamesAndAdapterErrors) {
  EXPECT_EQ(MessageOf<ERMNotFound>([&] { manager->Require("zz"); }), "Resource <zz> not found");
  EXPECT_EQ(MessageOf<ERMNotFound>([&] { manager->Invalidate("zz"); }), "Resource <zz> not found");

  // An adapter error ends the walk; what was built before it stays.
  adapter.set = {"f", "o"};
  // m is a prerequisite of b, so it is already built when the creation of b raises. The adapter's
  // own exception reaches the caller with its message unchanged.
  adapter.failOn = "b";
  EXPECT_EQ(MessageOf<Exception>([&] { manager->Require("b"); }), "cannot create b");
  EXPECT_EQ(adapter.Log(), "+m");
  EXPECT_TRUE(adapter.built.count("m"));
}

}  // namespace
}  // namespace tai
