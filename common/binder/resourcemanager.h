// The resource manager: keeps a set of named, interdependent resources true
// to their inputs. The user declares the dependencies and supplies an
// adapter that can tell whether a resource exists or could be created now,
// and creates and destroys it. The manager keeps no state of its own: it
// asks the adapter every time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/binder/dependencygraph.h"

namespace tai {

// What the user of the manager implements.
class IStatelessResourceAdapter {
 public:
  virtual ~IStatelessResourceAdapter() = default;
  // The inputs of the resource are present now.
  virtual bool CanCreate(const std::string& name) = 0;
  virtual void CreateResource(const std::string& name) = 0;
  virtual void DestroyResource(const std::string& name) = 0;
  virtual bool ResourceExists(const std::string& name) = 0;
};

// The manager's view of the user's adapter.
class IResourceAdapter {
 public:
  virtual ~IResourceAdapter() = default;
  // Exists, or else could be created now.
  virtual bool IsAvailable(const std::string& name) = 0;
  // Creates the resource unless it exists.
  virtual void Ensure(const std::string& name) = 0;
  // Destroys the resource if it exists.
  virtual void Drop(const std::string& name) = 0;
};

class IResourceManager {
 public:
  virtual ~IResourceManager() = default;
  // Destroys the resource and everything that depends on it, dependents
  // first.
  virtual void Invalidate(const std::string& name) = 0;
  // Creates every prerequisite of the resource whose own chain is
  // available, prerequisites first, and the resource itself when its whole
  // chain is available. Missing inputs raise nothing.
  virtual void Require(const std::string& name) = 0;
  // Destroys everything, dependents before their prerequisites.
  virtual void ReleaseAll() = 0;
};

// IResourceAdapter over the user's adapter, which it refers to without
// keeping it alive.
class TStatelessResourceAdapter : public IResourceAdapter {
 public:
  explicit TStatelessResourceAdapter(IStatelessResourceAdapter& adapter) : adapter_(adapter) {}
  bool IsAvailable(const std::string& name) override;
  void Ensure(const std::string& name) override;
  void Drop(const std::string& name) override;

 private:
  IStatelessResourceAdapter& adapter_;
};

// The walks over a validated graph. The walks keep no memory of visited
// resources: one reachable by several paths is visited once per path, which
// the idempotent Ensure and Drop make harmless.
class TGraphNavigator {
 public:
  // Validates the graph (ERMCycleFound).
  explicit TGraphNavigator(std::shared_ptr<IResourceDependencyGraph> graph);

  const IResourceDependencyGraph& Graph() const { return *graph_; }
  // Children in definition order, then the resource itself.
  void DropWithChildren(const IResourceDependencyIter& resource, IResourceAdapter& adapter) const;
  // Parents in definition order, then the resource itself when ready.
  void EnsureWithParents(const IResourceDependencyIter& resource, IResourceAdapter& adapter) const;
  // The resource and, depth first, all its parents are available.
  bool Ready(const IResourceDependencyIter& resource, IResourceAdapter& adapter) const;

 private:
  std::shared_ptr<IResourceDependencyGraph> graph_;
};

class TResourceManager : public IResourceManager {
 public:
  TResourceManager(std::shared_ptr<IResourceDependencyGraph> graph, std::unique_ptr<IResourceAdapter> adapter);
  void Invalidate(const std::string& name) override;
  void Require(const std::string& name) override;
  void ReleaseAll() override;

 private:
  TGraphNavigator navigator_;
  std::unique_ptr<IResourceAdapter> adapter_;
};

// A manager over the definitions and the user's adapter. The adapter must
// outlive the manager (the manager does not keep it alive). Errors of the
// graph (an empty name, a cycle) are raised here.
std::shared_ptr<IResourceManager> CreateResourceManager(const std::vector<TDependencyDef>& defs,
                                                        IStatelessResourceAdapter& adapter);

}  // namespace tai
