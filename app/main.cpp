#include "cli/command_line.h"
#include "core/cli/command_options.h"
#include "core/settings/app_info.h"
#include "net/console.h"
#include "net/http_engine.h"
#include "net/stop_signals.h"
#include "window/WEB_Unit.h"

#include <QApplication>
#include <QScreen>

#include <string>
#include <vector>

int main(int argc, char** argv) {
  // The unattended modes run without a display: decided before any GUI object exists.
  if (sdcb::wantsCommandLine(sdcb::commandArguments(argc, argv))) {
    sdcb::attachParentConsole();
    return sdcb::runCommandLine(argc, argv);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("SDCardBrowser"));
  // The same text as the window's title, so that Qt does not append it to every title a second
  // time; message boxes carry it as their title.
  const std::string_view title = sdcb::windowTitle();
  QApplication::setApplicationDisplayName(
      QString::fromLatin1(title.data(), qsizetype(title.size())));
  sdcb::HttpEngine network;
  TForm1 form(sdcb::realServices(&network, QCoreApplication::applicationFilePath()));
  if (const QScreen* screen = form.screen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  form.show();
  // A logout, Ctrl+C or a stop sent to the process ends the window as its own close would: the
  // settings are saved, a running copy stops and removes its temp file (when the window goes).
  int stoppedBy = 0;
  const sdcb::StopSignals stop([&](int number) {
    if (stoppedBy != 0) return;
    stoppedBy = number;
    form.close();
    QCoreApplication::exit(128 + number); // also ends a wait inside a handler
  });
  const int status = app.exec();
  return stoppedBy != 0 ? 128 + stoppedBy : status;
}
