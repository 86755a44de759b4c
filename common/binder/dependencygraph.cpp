/*
 * Turns a list of child and parent names into a graph that can be walked in both directions and
 * checked for cycles. The graph keeps the definitions and a list of distinct names; a view of one
 * resource keeps only indexes into those definitions and asks the graph for a new view of each
 * neighbour. Building a graph does not reject cycles, so ValidateGraph has to run before any walk
 * that relies on there being none.
 */
#include "common/binder/dependencygraph.h"

#include <algorithm>
#include <set>

#include "common/base/commonfunctions.h"
#include "common/base/format.h"

namespace tai {

// ---------------------------------------------------------------------------
// TResourceDependencyGraph

TResourceDependencyGraph::TResourceDependencyGraph(std::vector<TDependencyDef> defs) : defs_(std::move(defs)) {
  // Gives a name the next free position on first sight, keeping index_ and names_ in step. The
  // definitions {link, binder} and {binder, defs} yield link 0, binder 1, defs 2.
  auto add = [this](const std::string& name) {
    if (index_.count(name)) return;
    index_[name] = static_cast<int>(names_.size());
    names_.push_back(name);
  };
  for (const TDependencyDef& def : defs_) {
    add(def.Child);
    add(def.Parent);
  }
  // One lookup after the loop covers both sides of all definitions, since an empty name is
  // registered like any other.
  if (index_.count(std::string())) throw ERMInvalidResourceName("Resource name cannot be empty string");
}

std::shared_ptr<IResourceDependencyIter> TResourceDependencyGraph::FindResource(const std::string& name) const {
  if (!index_.count(name)) throw ERMNotFound(Format("Resource <%s> not found", {name}));
  // The view shares ownership of the graph, so shared_from_this needs a shared_ptr to own it
  // already; otherwise it throws std::bad_weak_ptr.
  return std::make_shared<TResourceDependencyIter>(shared_from_this(), name);
}

std::shared_ptr<IResourceDependencyIter> TResourceDependencyGraph::GetResource(int index) const {
  if (index < 0 || index >= GetCount()) throw ERMInvalidIndex(Format("Resource #%d doesn't exist", {index}));
  return std::make_shared<TResourceDependencyIter>(shared_from_this(), names_[index]);
}

// ---------------------------------------------------------------------------
// TResourceDependencyIter

TResourceDependencyIter::TResourceDependencyIter(std::shared_ptr<const TResourceDependencyGraph> graph,
                                                 std::string name)
    : graph_(std::move(graph)), name_(std::move(name)) {
  const std::vector<TDependencyDef>& defs = graph_->Defs();
  // Indexes are kept instead of names so that both the neighbour and its definition can be
  // fetched. A definition listed twice gives the neighbour twice, and one naming the same resource
  // on both sides enters both lists.
  for (int i = 0; i < static_cast<int>(defs.size()); ++i) {
    if (defs[i].Parent == name_) children_.push_back(i);
    if (defs[i].Child == name_) parents_.push_back(i);
  }
}

int TResourceDependencyIter::ChildDefIndex(int index) const {
  if (index < 0 || index >= GetChildCount())
    throw ERMInvalidIndex(Format("Child #%d for <%s> doesn't exist", {index, name_}));
  return children_[index];
}

// Translates a position among this resource's parents into a position in the definitions. If
// definitions 1, 2 and 3 have it as Child, parent 2 is definition 3.
int TResourceDependencyIter::ParentDefIndex(int index) const {
  if (index < 0 || index >= GetParentCount())
    throw ERMInvalidIndex(Format("Parent #%d for <%s> doesn't exist", {index, name_}));
  return parents_[index];
}

std::shared_ptr<IResourceDependencyIter> TResourceDependencyIter::GetChild(int index) const {
  // Each call builds a new view, so compare resources by GetName, not by pointer. The lookup finds
  // the name because it comes from the graph's own definitions.
  return graph_->FindResource(graph_->Defs()[ChildDefIndex(index)].Child);
}

TDependencyDef TResourceDependencyIter::GetChildDef(int index) const { return graph_->Defs()[ChildDefIndex(index)]; }

std::shared_ptr<IResourceDependencyIter> TResourceDependencyIter::GetParent(int index) const {
  return graph_->FindResource(graph_->Defs()[ParentDefIndex(index)].Parent);
}

TDependencyDef TResourceDependencyIter::GetParentDef(int index) const {
  return graph_->Defs()[ParentDefIndex(index)];
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// Walks the graph from every root along the children and raises
// ERMCycleFound for the first cycle met, or for resources never reached.
class TGraphValidator {
 public:
  explicit TGraphValidator(const IResourceDependencyGraph& graph) {
    for (int i = 0; i < graph.GetCount(); ++i) {
      std::shared_ptr<IResourceDependencyIter> resource = graph.GetResource(i);
      names_.push_back(resource->GetName());
      if (resource->GetParentCount() == 0) roots_.push_back(resource);
    }
  }

  // Works in two stages, because a cycle that no root leads into is never walked. Without cycles,
  // following parents upwards must end at a root, so anything unreached lies on a cycle or below
  // one. With just two resources depending on each other there are no roots, and both are listed.
  void Run() {
    for (const auto& root : roots_) Walk(*root, {});
    std::vector<std::string> unreached;
    for (const std::string& name : names_)
      if (!reached_.count(name)) unreached.push_back(name);
    if (!unreached.empty())
      throw ERMCycleFound(Format("Cycle found (parent to child direction) in the following resources: <%s>",
                                 {JoinStrings(unreached, ", ")}));
  }

 private:
  // The path is taken by value, so each branch has its own. A resource reached by two separate
  // routes is therefore walked twice and not mistaken for a cycle; only a repeat within one path
  // counts.
  void Walk(const IResourceDependencyIter& resource, std::vector<std::string> path) {
    const std::string name = resource.GetName();
    auto first = std::find(path.begin(), path.end(), name);
    // The report starts at the first occurrence, leaving out the way in: the path root, a, b
    // followed by a again is reported as "a, b, a". Throwing here is also what ends the recursion
    // on a cyclic graph.
    if (first != path.end())
      throw ERMCycleFound(Format("Cycle found (parent to child direction): %s, %s",
                                 {JoinStrings(std::vector<std::string>(first, path.end()), ", "), name}));
    path.push_back(name);
    reached_.insert(name);
    for (int i = 0; i < resource.GetChildCount(); ++i) Walk(*resource.GetChild(i), path);
  }

  std::vector<std::string> names_;
  std::vector<std::shared_ptr<IResourceDependencyIter>> roots_;
  std::set<std::string> reached_;
};

}  // namespace

void ValidateGraph(const IResourceDependencyGraph& graph) { TGraphValidator(graph).Run(); }

}  // namespace tai
