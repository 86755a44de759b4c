/*
 * Builds the two pages by handing the VisualBinder of the base class's view to page_, so the base
 * must be constructed first.
 */
#include "app/gui/edcodefrm.h"

#include "common/gui/binderfrm.h"

namespace tai {

TEDCodeFrm::TEDCodeFrm(QWidget* parent) : TCustomBinderBaseFrm(parent), page_(BinderFrm1()->VisualBinder()) {
  setObjectName(QStringLiteral("EDCodeFrm"));
}

TJobsFrm::TJobsFrm(QWidget* parent) : TCustomBinderBaseFrm(parent), page_(BinderFrm1()->VisualBinder()) {
  setObjectName(QStringLiteral("JobsFrm"));
}

}  // namespace tai
