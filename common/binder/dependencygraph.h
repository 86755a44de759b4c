// The dependency graph of named resources: which resource depends on which,
// the resources in a fixed name order, views of one resource with its
// children (dependents) and parents (prerequisites), and the check that the
// graph has no cycles. The resource manager walks it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/base/exceptions.h"

namespace tai {

// Child depends on Parent: Parent must exist before Child is created, and
// Child is destroyed before Parent.
struct TDependencyDef {
  std::string Child;
  std::string Parent;
};

// Errors of the resource manager and its graph.
class ERMFailure : public Exception {
 public:
  using Exception::Exception;
};
class ERMNotFound : public ERMFailure {
 public:
  using ERMFailure::ERMFailure;
};
class ERMInvalidIndex : public ERMFailure {
 public:
  using ERMFailure::ERMFailure;
};
class ERMInvalidGraph : public ERMFailure {
 public:
  using ERMFailure::ERMFailure;
};
class ERMCycleFound : public ERMInvalidGraph {
 public:
  using ERMInvalidGraph::ERMInvalidGraph;
};
class ERMInvalidResourceName : public ERMInvalidGraph {
 public:
  using ERMInvalidGraph::ERMInvalidGraph;
};

// A view of one resource of a graph. Children and parents are listed in the
// order of the definitions that name them.
class IResourceDependencyIter {
 public:
  virtual ~IResourceDependencyIter() = default;
  virtual int GetChildCount() const = 0;
  virtual std::shared_ptr<IResourceDependencyIter> GetChild(int index) const = 0;
  virtual TDependencyDef GetChildDef(int index) const = 0;
  virtual int GetParentCount() const = 0;
  virtual std::shared_ptr<IResourceDependencyIter> GetParent(int index) const = 0;
  virtual TDependencyDef GetParentDef(int index) const = 0;
  virtual std::string GetName() const = 0;
};

class IResourceDependencyGraph {
 public:
  virtual ~IResourceDependencyGraph() = default;
  // ERMNotFound when the name is not a resource of the graph.
  virtual std::shared_ptr<IResourceDependencyIter> FindResource(const std::string& name) const = 0;
  virtual int GetCount() const = 0;
  // ERMInvalidIndex outside 0..count-1.
  virtual std::shared_ptr<IResourceDependencyIter> GetResource(int index) const = 0;
};

// The graph of a list of definitions. Its resources are every Child and
// Parent name, each once, in order of first appearance (a definition's Child
// before its Parent); an empty name raises ERMInvalidResourceName. Create it
// with std::make_shared: the views it hands out keep it alive.
class TResourceDependencyGraph : public IResourceDependencyGraph,
                                 public std::enable_shared_from_this<TResourceDependencyGraph> {
 public:
  explicit TResourceDependencyGraph(std::vector<TDependencyDef> defs);

  std::shared_ptr<IResourceDependencyIter> FindResource(const std::string& name) const override;
  int GetCount() const override { return static_cast<int>(names_.size()); }
  std::shared_ptr<IResourceDependencyIter> GetResource(int index) const override;

  const std::vector<TDependencyDef>& Defs() const { return defs_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::vector<TDependencyDef> defs_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, int> index_;
};

// One resource of a TResourceDependencyGraph.
class TResourceDependencyIter : public IResourceDependencyIter {
 public:
  TResourceDependencyIter(std::shared_ptr<const TResourceDependencyGraph> graph, std::string name);

  int GetChildCount() const override { return static_cast<int>(children_.size()); }
  std::shared_ptr<IResourceDependencyIter> GetChild(int index) const override;
  TDependencyDef GetChildDef(int index) const override;
  int GetParentCount() const override { return static_cast<int>(parents_.size()); }
  std::shared_ptr<IResourceDependencyIter> GetParent(int index) const override;
  TDependencyDef GetParentDef(int index) const override;
  std::string GetName() const override { return name_; }

 private:
  int ChildDefIndex(int index) const;
  int ParentDefIndex(int index) const;

  std::shared_ptr<const TResourceDependencyGraph> graph_;
  std::string name_;
  std::vector<int> children_;  // definitions whose Parent is this resource
  std::vector<int> parents_;   // definitions whose Child is this resource
};

// Raises ERMCycleFound when the graph has a cycle: one reached from a root
// (a resource without parents) names the path of the cycle; resources that
// no root reaches are listed.
void ValidateGraph(const IResourceDependencyGraph& graph);

}  // namespace tai
