/*
 * Gives each collection its own lock and child-name list in Initialize, which KwCreate runs after
 * construction.
 */
#include "common/base/kwobjects.h"

#include "common/base/kwstringlist.h"

namespace tai {

std::shared_ptr<IkwLock> NewKwLock() { return KwCreate<TkwLock>(); }

void TkwCollection::Initialize() {
  TkwNamedObject::Initialize();
  lock_ = NewKwLock();
  children_.clear();
  childNames_ = NewKwStringList();
}

}  // namespace tai
