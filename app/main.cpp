#include "app/WEB_Unit.h"
#include "app/app_info.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QScreen>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("SDCardBrowser"));
  // The same text as the window's title, so that Qt does not append it to every title a second
  // time; message boxes carry it as their title.
  const std::string_view title = sdcb::windowTitle();
  QApplication::setApplicationDisplayName(
      QString::fromLatin1(title.data(), qsizetype(title.size())));
  QNetworkAccessManager network;
  TForm1 form(sdcb::realServices(&network, QCoreApplication::applicationFilePath()));
  if (const QScreen* screen = form.screen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  form.show();
  return app.exec();
}
