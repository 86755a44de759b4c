// Renders each page of the program's window offscreen into PNG files, with
// sample settings and a sample log, for the README and for reviewing the
// window: tools/screenshots.sh runs it.
//
//   tai-screenshots OUTPUT_FOLDER
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QFile>
#include <fstream>
#include <iostream>

#include "app/gui/dbdtfrm.h"
#include "app/gui/edcodefrm.h"
#include "app/gui/mainfm.h"
#include "common/gui/binderfrm.h"
#include "common/gui/redbgrid.h"
#include "common/binder/dbdtmetadata.h"
#include "common/recomp/datasethelpers.h"
#include "common/base/appinfo.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/redirection.h"
#include "common/connectionsettings.h"
#include "common/gui/application.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/gui/largewaitindicator.h"
#include "common/gui/loggerrichviewframe.h"
#include "common/logging/logger.h"

namespace {

using namespace tai;

// A log like the one an import leaves.
void LogSampleSession(ICommonLogger& log) {
  LogBlock import(log, "Timeclock import");
  log.LogContextItem("Client#", "HERON");
  log.LogContextItem("Company#", "101");
  log.LogContextItem("Company", "Heron Grill Downtown");
  log.LogEvent("Loaded Aloha export file extpay.101: company \"101\", batch \"01\", 14 records");
  {
    LogBlock convert(log, "Converting Aloha record");
    log.LogContextItem("Component", "Aloha conversion");
    log.LogContextItem("Employee Code", "1042");
    log.LogWarning("No pay rate for job SERVER; the Aloha rate is used", "Job code 12 has no rate in Tavlora.");
  }
  {
    LogBlock convert(log, "Converting Aloha record");
    log.LogContextItem("Component", "Aloha conversion");
    log.LogContextItem("Employee Code", "1077");
    log.LogError("Aloha field \"CCTIPS\" is not mapped to an E/D code");
  }
  {
    LogBlock call(log, "Tavlora query");
    log.LogContextItem("Component", "Tavlora connection");
    log.LogEvent("Imported 26 check lines; the server rejected none");
  }
}

// A company's E/D codes and D/B/D/T combinations, as the server lists them.
void MakeCompanyEDs(TDataSet& eds) {
  eds.AddFieldDef("CUSTOM_E_D_CODE_NUMBER", TFieldType::ftString, 20);
  eds.AddFieldDef("DESCRIPTION", TFieldType::ftString, 40);
  eds.CreateDataSet();
  const char* rows[][2] = {{"E01", "Regular"}, {"E02", "Overtime"}, {"E10", "Declared Tips"},
                           {"E11", "Cash Tips"}, {"E12", "Charge Tips"}, {"M20", "Sales (memo)"}};
  for (const auto& r : rows) AppendValues(eds, "CUSTOM_E_D_CODE_NUMBER;DESCRIPTION", Variant::Array({r[0], r[1]}));
  eds.First();
}

void MakeDBDTs(TDataSet& ds) {
  for (int level = 1; level <= kMaxDBDTLevel; ++level) {
    ds.AddFieldDef(std::string(DBDTMetadata[level].NumberField), TFieldType::ftString, 20);
    ds.AddFieldDef(std::string(DBDTMetadata[level].NameField), TFieldType::ftString, 40);
  }
  ds.AddFieldDef("DBDT_LEVEL", TFieldType::ftString, 1);
  ds.AddFieldDef("TAG", TFieldType::ftInteger);
  ds.CreateDataSet();
  const char* rows[][4] = {{"10", "North", "100", "Harbor"}, {"10", "North", "110", "Hill"}, {"20", "South", "200", "Beach"}};
  for (const auto& r : rows) {
    ds.Append();
    ds.FieldByName("CUSTOM_DIVISION_NUMBER").SetValue(r[0]);
    ds.FieldByName("DIVISION_NAME").SetValue(r[1]);
    ds.FieldByName("CUSTOM_BRANCH_NUMBER").SetValue(r[2]);
    ds.FieldByName("BRANCH_NAME").SetValue(r[3]);
    ds.FieldByName("DBDT_LEVEL").SetValue("2");
    ds.Post();
  }
}

// Matches the left row at leftRow with the right row at rightRow, as the
// operator's Add does.
void AddMatch(TBinderFrm* view, int leftRow, int rightRow) {
  QCoreApplication::processEvents();
  view->LeftGrid()->setCurrentIndex(view->LeftGrid()->model()->index(leftRow, 0));
  view->RightGrid()->setCurrentIndex(view->RightGrid()->model()->index(rightRow, 0));
  view->AddMatches();
  QCoreApplication::processEvents();
}

bool Save(QWidget* widget, const QString& file) {
  QCoreApplication::processEvents();
  const bool saved = widget->grab().save(file);
  std::cout << (saved ? "wrote " : "could not write ") << file.toStdString() << "\n";
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tai-screenshots OUTPUT_FOLDER\n";
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);

  QTemporaryDir work;
  SetUserSettingsDirectory(work.filePath("config").toStdString());
  const std::string red = work.filePath("screens.red").toStdString();
  std::ofstream(red) << "[Directories]\nLogArchives=%ThisDir%/archives\n[Filenames]\nLog=%ThisDir%/user.log\n"
                        "SevenZipDll=/usr/bin/7zz\n";
  SetApplicationFileVersion("1.4");
  TTavAPIConnectionParam params;
  params.APIServerAddress = "tavlora-api.example.com";
  params.Username = "clerk@heron";
  params.Password = "password";
  params.SavePassword = true;
  SaveConnectionSettings(params, *NewApplicationSettings());

  TMainFm window([red] { return std::shared_ptr<IRedirection>(KwCreate<TRedirectionFile>(red)); });
  window.resize(960, 640);
  window.show();
  LogSampleSession(window.Logger());
  bool ok = true;

  window.PageControl()->setCurrentWidget(window.ConnectionPage());
  ok &= Save(&window, out + "/connection-settings.png");

  window.PageControl()->setCurrentWidget(window.WorkPage());
  window.ProgressIndicator().StartProgress("Converting record %d of %d (%d%%)", 20);
  window.ProgressIndicator().SetProgress(5);
  ok &= Save(&window, out + "/import-progress.png");
  if (TWaitIndicatorForm* wait = window.LargeWaitIndicator().Form()) ok &= Save(wait, out + "/wait-window.png");
  window.ProgressIndicator().EndProgress();

  window.PageControl()->setCurrentWidget(window.LogPage());
  QTreeView* list = window.LogView()->LoggerRichView()->Messages();
  QCoreApplication::processEvents();
  list->setCurrentIndex(list->model()->index(1, 0));
  ok &= Save(&window, out + "/log.png");

  // The mapping pages, with matches made as the operator makes them.
  TDataSet eds, dbdts;
  MakeCompanyEDs(eds);
  MakeDBDTs(dbdts);
  TEDCodeFrm edPage;
  edPage.resize(900, 600);
  edPage.show();
  edPage.Bind("", eds);
  AddMatch(edPage.BinderFrm1(), 0, 0);  // Regular Hours -> E01
  AddMatch(edPage.BinderFrm1(), 0, 1);  // Overtime Hours -> E02
  AddMatch(edPage.BinderFrm1(), 0, 2);  // Declared Tips -> E10
  ok &= Save(&edPage, out + "/mapping-ed-codes.png");

  TAlohaBatch week1, week2;
  week1.BatchID = "01";
  week2.BatchID = "02";
  TDBDTFrm dbdtPage;
  dbdtPage.resize(900, 600);
  dbdtPage.show();
  dbdtPage.Bind("", dbdts, {week1, week2});
  AddMatch(dbdtPage.BinderFrm1(), 0, 1);
  ok &= Save(&dbdtPage, out + "/mapping-dbdt.png");
  return ok ? 0 : 1;
}
