/*
 * Checks the creation protocol of the named objects and the lock that a collection carries.
 * KwCreate constructs an object and then runs its virtual Initialize, where a collection gets its
 * lock, children and child names. Derived operations hold that lock through a guard, and since it
 * is reentrant, whether it is free can be judged only from another thread.
 */
#include "common/base/kwobjects.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/base/kwstringlist.h"

namespace tai {
namespace {

// Another thread's attempt to take the lock.
bool TryLockFromOtherThread(IkwLock& lock) {
  // The lock is given back on the thread that took it, and get() waits for that thread, so the
  // reference to the lock stays valid throughout.
  return std::async(std::launch::async, [&lock] {
           bool got = lock.TryLock();
           if (got) lock.Unlock();
           return got;
         }).get();
}

class RecordingObject : public TkwNamedObject {
 public:
  explicit RecordingObject(std::vector<std::string>& log) : TkwNamedObject("rec"), log_(log) {
    log_.push_back("constructed");
  }

 protected:
  void Initialize() override {
    TkwNamedObject::Initialize();
    log_.push_back("initialized " + Name());
  }

 private:
  // A reference, so the test can read the entries after creation; the vector has to outlive the
  // object.
  std::vector<std::string>& log_;
};

TEST(KwObjects, CreateRunsTheOverriddenInitializationOnceAfterConstruction) {
  std::vector<std::string> log;
  auto object = KwCreate<RecordingObject>(log);
  // Initialize cannot be called from the base constructor, where the override would not be reached
  // yet; the order of the entries shows it ran afterwards, and once.
  EXPECT_EQ(log, (std::vector<std::string>{"constructed", "initialized rec"}));
  EXPECT_EQ(object.use_count(), 1);
}

class SettingsLikeCollection : public TkwCollection {
 public:
  SettingsLikeCollection() : TkwCollection("settings") {}
  bool lockPresentInInitialize = false;

  // Takes the lock like every operation of a derived store does.
  int Operation(bool fail) {
    TkwLockGuard guard(*Lock());
    if (fail) throw std::runtime_error("failed");
    return 1;
  }

 protected:
  void Initialize() override {
    TkwCollection::Initialize();
    // Read after the base step, this records that a derived class may already use the lock in its
    // own initialization.
    lockPresentInInitialize = Lock() != nullptr;
  }
};

TEST(KwCollection, InitializationCreatesLockChildrenAndChildNames) {
  auto collection = KwCreate<SettingsLikeCollection>();
  EXPECT_EQ(collection->Name(), "settings");
  EXPECT_TRUE(collection->lockPresentInInitialize);
  ASSERT_NE(collection->Lock(), nullptr);
  ASSERT_NE(collection->ChildNames(), nullptr);
  EXPECT_EQ(collection->ChildNames()->Count(), 0);
  EXPECT_TRUE(collection->Children().empty());
}

TEST(KwCollection, OperationReleasesTheLockAlsoOnFailure) {
  auto collection = KwCreate<SettingsLikeCollection>();
  EXPECT_EQ(collection->Operation(false), 1);
  EXPECT_THROW(collection->Operation(true), std::runtime_error);
  // The same thread could take the lock again even if the guard had leaked it.
  EXPECT_TRUE(TryLockFromOtherThread(*collection->Lock()));
}

TEST(KwLock, IsReentrantAndMustBeUnlockedAsOften) {
  auto lock = NewKwLock();
  lock->Lock();
  EXPECT_TRUE(lock->TryLock());  // same thread again
  EXPECT_FALSE(TryLockFromOtherThread(*lock));
  lock->Unlock();
  EXPECT_FALSE(TryLockFromOtherThread(*lock));  // still held once
  lock->Unlock();
  EXPECT_TRUE(TryLockFromOtherThread(*lock));
}

}  // namespace
}  // namespace tai
