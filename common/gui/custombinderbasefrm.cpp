/*
 * Fills a page with one binder view, passes its match changes on as the page's own, and hands
 * matcher and match table requests to the keeper that the derived page supplies.
 */
#include "common/gui/custombinderbasefrm.h"

#include <QVBoxLayout>

#include "common/base/exceptions.h"
#include "common/gui/binderfrm.h"

namespace tai {

TCustomBinderBaseFrm::TCustomBinderBaseFrm(QWidget* parent)
    : QWidget(parent), binderFrm1_(new TBinderFrm(this)), layout_(new QVBoxLayout(this)) {
  binderFrm1_->setObjectName(QStringLiteral("BinderFrm1"));
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->addWidget(binderFrm1_);
  connect(binderFrm1_, &TBinderFrm::MatchesChanged, this, &TCustomBinderBaseFrm::Changed);
}

std::shared_ptr<IMatcher> TCustomBinderBaseFrm::CreateMatcher() {
  KwAssert(Keeper() != nullptr);
  return Keeper()->CreateMatcher();
}

std::string TCustomBinderBaseFrm::GetMatchTableData() {
  KwAssert(Keeper() != nullptr);
  return Keeper()->GetMatchTableData();
}

// Unlike the two calls above, this one accepts an unbound page and answers false.
bool TCustomBinderBaseFrm::HasMatchTable() const { return Keeper() && Keeper()->HasMatchTable(); }

}  // namespace tai
