/*
 * Builds the production Services: each function slot is bound to a platform dialog, the shell
 * opener, the browser launcher or the clock. The engine and the executable path are stored as they
 * are passed.
 */
#include "platform/services.h"

#include "platform/directory_edit.h"
#include "platform/error_box.h"
#include "platform/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace sdcb {

Services realServices(HttpEngine* network, const QString& executablePath) {
  Services services;
  services.executablePath = executablePath;
  services.network = network;
  services.confirm = &askYesNo;
  services.errorBox = &showErrorBox;
  services.askContinue = &askYesCancel;
  services.message = &showMessage;
  services.chooseFolder = &DirectoryEdit::defaultChooseFolder;
  // The text goes through QUrl's default parsing, and openUrl's return value is dropped, so
  // callers learn nothing about whether a browser opened.
  services.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  services.openFileAndWait = &openFileAndWait;
  services.now = [] { return QDateTime::currentDateTime(); };
  return services;
}

} // namespace sdcb
