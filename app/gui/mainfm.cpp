#include "app/gui/mainfm.h"

#include <QTabWidget>

#include "common/gui/eeutilityloggerviewfrm.h"
#include "common/gui/tavapiconnectionparamfrm.h"

namespace tai {

TMainFm::TMainFm(TRedirectionProvider redirection, QWidget* parent)
    : TTavAPIClientMainFm([](QWidget* owner) { return new TEeUtilityLoggerViewFrm(owner); }, std::move(redirection),
                          parent) {
  setObjectName(QStringLiteral("MainFm"));
  PageControl()->setCurrentWidget(TavFrame()->IsComplete() ? WorkPage() : ConnectionPage());
}

}  // namespace tai
