/*
 * Creates and destroys interdependent resources by walking their graph recursively, towards the
 * parents to create and towards the children to destroy. TResourceManager looks up the starting
 * resource, TGraphNavigator sets the order, and the wrapped adapter turns each visit into a create
 * or destroy call only when the resource's present state needs one.
 */
#include "common/binder/resourcemanager.h"

namespace tai {

// ---------------------------------------------------------------------------
// TStatelessResourceAdapter

bool TStatelessResourceAdapter::IsAvailable(const std::string& name) {
  return adapter_.ResourceExists(name) || adapter_.CanCreate(name);
}

void TStatelessResourceAdapter::Ensure(const std::string& name) {
  if (!adapter_.ResourceExists(name)) adapter_.CreateResource(name);
}

void TStatelessResourceAdapter::Drop(const std::string& name) {
  if (adapter_.ResourceExists(name)) adapter_.DestroyResource(name);
}

// ---------------------------------------------------------------------------
// TGraphNavigator

TGraphNavigator::TGraphNavigator(std::shared_ptr<IResourceDependencyGraph> graph) : graph_(std::move(graph)) {
  // Must come before any walk: the recursions keep no record of where they have been, so a cycle
  // would never end.
  ValidateGraph(*graph_);
}

void TGraphNavigator::DropWithChildren(const IResourceDependencyIter& resource, IResourceAdapter& adapter) const {
  for (int i = 0; i < resource.GetChildCount(); ++i) DropWithChildren(*resource.GetChild(i), adapter);
  adapter.Drop(resource.GetName());
}

void TGraphNavigator::EnsureWithParents(const IResourceDependencyIter& resource, IResourceAdapter& adapter) const {
  for (int i = 0; i < resource.GetParentCount(); ++i) EnsureWithParents(*resource.GetParent(i), adapter);
  // Asked after the parents were ensured, so CanCreate may depend on resources created a moment
  // ago. When the chain is broken the resource is left as it is, neither created nor dropped.
  if (Ready(resource, adapter)) adapter.Ensure(resource.GetName());
}

bool TGraphNavigator::Ready(const IResourceDependencyIter& resource, IResourceAdapter& adapter) const {
  // Being available itself is not enough: an existing resource whose parent can be neither found
  // nor created is still not ready.
  if (!adapter.IsAvailable(resource.GetName())) return false;
  for (int i = 0; i < resource.GetParentCount(); ++i)
    if (!Ready(*resource.GetParent(i), adapter)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// TResourceManager

TResourceManager::TResourceManager(std::shared_ptr<IResourceDependencyGraph> graph,
                                   std::unique_ptr<IResourceAdapter> adapter)
    : navigator_(std::move(graph)), adapter_(std::move(adapter)) {}

void TResourceManager::Invalidate(const std::string& name) {
  navigator_.DropWithChildren(*navigator_.Graph().FindResource(name), *adapter_);
}

void TResourceManager::Require(const std::string& name) {
  navigator_.EnsureWithParents(*navigator_.Graph().FindResource(name), *adapter_);
}

void TResourceManager::ReleaseAll() {
  const IResourceDependencyGraph& graph = navigator_.Graph();
  for (int i = 0; i < graph.GetCount(); ++i) {
    std::shared_ptr<IResourceDependencyIter> resource = graph.GetResource(i);
    // In a graph without cycles every resource descends from one without parents, so starting
    // there reaches them all. If C depends on A and B, the walk from A drops C and then A; the
    // walk from B finds C gone and drops B.
    if (resource->GetParentCount() == 0) navigator_.DropWithChildren(*resource, *adapter_);
  }
}

std::shared_ptr<IResourceManager> CreateResourceManager(const std::vector<TDependencyDef>& defs,
                                                        IStatelessResourceAdapter& adapter) {
  auto wrapped = std::make_unique<TStatelessResourceAdapter>(adapter);
  auto graph = std::make_shared<TResourceDependencyGraph>(defs);
  // The manager's constructor validates the graph, so a cycle surfaces here and not at the first
  // Require.
  return std::make_shared<TResourceManager>(std::move(graph), std::move(wrapped));
}

}  // namespace tai
