/*
 * Asks the desktop's file manager over the bus first and judges by its reply; a failure there
 * leads quietly to the xdg-open fallback, and only that fallback raises.
 */
#include "common/gui/desktopshell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "common/base/childprocess.h"

namespace tai {

namespace {

bool ShowItemsOnSessionBus(const QString& fileName) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(fileName).toString()} << QString();
  // Blocks for at most 5000 ms; a timeout or an absent service comes back as an error message, so
  // the type test below catches both.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

void ShowFileInFolder(const std::string& fileName) {
  const QString file = QString::fromStdString(fileName);
  if (ShowItemsOnSessionBus(file)) return;
  const QString folder = QFileInfo(file).absolutePath();
  // Only the start is checked; how xdg-open fares afterwards goes unnoticed here.
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {folder}))
    throw EOSError("Cannot open the folder \"" + folder.toStdString() + "\": xdg-open could not be started");
}

}  // namespace tai
