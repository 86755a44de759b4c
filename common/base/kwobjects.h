// The base objects of the kw library: the reference-counted object with its
// initialisation step, the named object, the lockable collection and the
// re-entrant lock with its guard.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tai {

class IkwStringList;

// Reference-counted base object, held by std::shared_ptr. C++ constructors do
// not dispatch virtually, so the overridable initialisation step runs right
// after construction in KwCreate; create every such object through it.
class TkwInterfacedObject {
 public:
  TkwInterfacedObject() = default;
  TkwInterfacedObject(const TkwInterfacedObject&) = delete;
  TkwInterfacedObject& operator=(const TkwInterfacedObject&) = delete;
  virtual ~TkwInterfacedObject() = default;

 protected:
  // Runs once, after the object is fully constructed. An override calls its
  // base class's Initialize first.
  virtual void Initialize() {}

  template <class T, class... Args>
  friend std::shared_ptr<T> KwCreate(Args&&... args);
};

// Constructs a T and runs its initialisation step.
template <class T, class... Args>
std::shared_ptr<T> KwCreate(Args&&... args) {
  auto object = std::make_shared<T>(std::forward<Args>(args)...);
  static_cast<TkwInterfacedObject&>(*object).Initialize();
  return object;
}

// An object that carries a name.
class TkwNamedObject : public TkwInterfacedObject {
 public:
  explicit TkwNamedObject(std::string name = {}) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

// A re-entrant lock: the thread that holds it may lock it again and must
// unlock it as often.
class IkwLock {
 public:
  virtual ~IkwLock() = default;
  virtual void Lock() = 0;
  virtual bool TryLock() = 0;
  virtual void Unlock() = 0;
};

class TkwLock : public TkwInterfacedObject, public IkwLock {
 public:
  void Lock() override { mutex_.lock(); }
  bool TryLock() override { return mutex_.try_lock(); }
  void Unlock() override { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

std::shared_ptr<IkwLock> NewKwLock();

// Holds a lock for the lifetime of the guard, also when an exception leaves
// the scope.
class TkwLockGuard {
 public:
  explicit TkwLockGuard(IkwLock& lock) : lock_(lock) { lock_.Lock(); }
  ~TkwLockGuard() { lock_.Unlock(); }
  TkwLockGuard(const TkwLockGuard&) = delete;
  TkwLockGuard& operator=(const TkwLockGuard&) = delete;

 private:
  IkwLock& lock_;
};

// A named object with a lock, a list of child objects and a list of child
// names. A derived class takes Lock() around each of its operations:
//   TkwLockGuard guard(*Lock());
class TkwCollection : public TkwNamedObject {
 public:
  using TkwNamedObject::TkwNamedObject;

  const std::shared_ptr<IkwLock>& Lock() const { return lock_; }
  std::vector<std::shared_ptr<TkwInterfacedObject>>& Children() { return children_; }
  const std::shared_ptr<IkwStringList>& ChildNames() const { return childNames_; }

 protected:
  // Creates, in this order, the lock, the children and the child names.
  void Initialize() override;

 private:
  std::shared_ptr<IkwLock> lock_;
  std::vector<std::shared_ptr<TkwInterfacedObject>> children_;
  std::shared_ptr<IkwStringList> childNames_;
};

}  // namespace tai
