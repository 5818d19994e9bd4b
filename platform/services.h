#pragma once
// What the window needs from the outside world, passed in so that tests can substitute it.
#include "net/http_engine.h"
#include "platform/shell_open.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace sdcb {

struct Services {
  // Full path of the executable: the settings file and the preview files are derived from it.
  QString executablePath;
  // The HTTP engine that carries the page fetches, the commands and the downloads.
  HttpEngine* network = nullptr;
  // A Yes/No question; true for Yes. (parent, title, text)
  std::function<bool(QWidget*, const QString&, const QString&)> confirm;
  // The standard error box: error icon, application title, the text with its full stop.
  std::function<void(QWidget*, const QString&)> errorBox;
  // "Go on?" with the buttons "&Ja" (the default) and "Abbrechen"; true for Ja. (parent, text)
  std::function<bool(QWidget*, const QString&)> askContinue;
  // A plain message box. (parent, text)
  std::function<void(QWidget*, const QString&)> message;
  // The folder dialog; returns the chosen folder or an empty text. (parent, title, start folder)
  std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;
  // Opens a web address in the desktop's browser.
  std::function<void(const QString&)> openUrl;
  // Opens a file with its associated program and waits for it without freezing the window;
  // an empty error on success, else what went wrong.
  std::function<ShellOpenResult(const QString&)> openFileAndWait;
  // The current local date and time.
  std::function<QDateTime()> now;
};

// The real services for the program.
Services realServices(HttpEngine* network, const QString& executablePath);

} // namespace sdcb
