/*
 * Sets up the inherited log list through two callbacks: one lays out the header and the memos when
 * the list's widgets are created, the other turns a log state into the three cells of a row. The
 * order of the cells has to match the columns named in the constructor.
 */
#include "common/gui/eeutilityloggerviewfrm.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeView>

#include "common/gui/loggerrichviewframe.h"
#include "common/logging/logviewtext.h"

namespace tai {

namespace {

constexpr int kImageColumnWidth = 20;

void WrapWithoutHorizontalBar(QPlainTextEdit* memo) {
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

}  // namespace

TEeUtilityLoggerViewFrm::TEeUtilityLoggerViewFrm(QWidget* parent) : TSendMailLoggerViewFrame(parent) {
  TLoggerRichViewFrame* view = LoggerRichView();
  view->Model().SetColumns({QStringLiteral("*"), QStringLiteral("Employee #"), QStringLiteral("Message")}, 0);
  view->OnCreateUi = [](TLoggerRichViewFrame& list) {
    QHeaderView* header = list.Messages()->header();
    // The smallest size allowed goes down first, so that the 20 pixel column is not below it.
    header->setMinimumSectionSize(kImageColumnWidth);
    header->resizeSection(0, kImageColumnWidth);
    header->resizeSection(1, header->sectionSizeHint(1));
    header->setStretchLastSection(true);
    WrapWithoutHorizontalBar(list.DetailsMemo());
    WrapWithoutHorizontalBar(list.ContextMemo());
  };
  view->OnFillItem = [this](TLoggerRichViewFrame&, TLogListItem& item, const TLogState& state) {
    FillItem(item, state);
  };
}

void TEeUtilityLoggerViewFrm::FillItem(TLogListItem& item, const TLogState& state) {
  const TLogMessage* message = LastMessage(state);
  const std::string text = message ? message->Text : std::string();
  // All three cells are filled before the employee is looked up, so the message is in place even
  // when that raises. A state without a message gives an empty text.
  item.Cells = {std::string(), "?", ComponentMessageText(state, text)};
  item.Cells[1] = EmployeeCodeText(state);  // a conflict leaves "?" and raises on
}

}  // namespace tai
