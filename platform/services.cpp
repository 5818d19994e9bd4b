#include "platform/services.h"

#include "platform/directory_edit.h"
#include "platform/error_box.h"
#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

Services realServices(QNetworkAccessManager* network, const QString& executablePath) {
  Services services;
  services.executablePath = executablePath;
  services.network = network;
  services.confirm = &sdcb::askYesNo;
  services.errorBox = &sdcb::showErrorBox;
  services.askContinue = &sdcb::askYesCancel;
  services.message = &sdcb::showMessage;
  services.chooseFolder = &sdcb::DirectoryEdit::defaultChooseFolder;
  services.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  services.openFileAndWait = &sdcb::openFileAndWait;
  services.now = [] { return QDateTime::currentDateTime(); };
  return services;
}
