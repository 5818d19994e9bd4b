#include "app/WEB_Unit.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QScreen>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("SDCardBrowser"));
  QApplication::setApplicationDisplayName(QStringLiteral("SD Card Browser"));
  QNetworkAccessManager network;
  TForm1 form(realServices(&network, QCoreApplication::applicationFilePath()));
  if (const QScreen* screen = form.screen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  form.show();
  return app.exec();
}
