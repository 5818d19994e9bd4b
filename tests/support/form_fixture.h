#pragma once
// A window with test services: a temporary folder as the executable's home, a clock the test
// sets, and dialogs that record what they were asked instead of blocking.
#include "app/WEB_Unit.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct FormFixture {
  QTemporaryDir dir;
  QNetworkAccessManager network;
  QStringList errors;
  QStringList messages;
  QStringList opened;
  bool confirmAnswer = true;
  QDateTime now{QDate(2015, 4, 24), QTime(12, 0, 0)};

  // The executable's folder; a test may point it elsewhere before make().
  QString home = dir.path();

  QString exePath() const { return home + QStringLiteral("/SDCardBrowser"); }
  QString iniPath() const { return home + QStringLiteral("/SDCardBrowser.ini"); }

  Services services() {
    Services s;
    s.executablePath = exePath();
    s.network = &network;
    s.confirm = [this](QWidget*, const QString&, const QString&) { return confirmAnswer; };
    s.errorBox = [this](QWidget*, const QString& text) { errors << text; };
    s.message = [this](QWidget*, const QString& text) { messages << text; };
    s.chooseFolder = [](QWidget*, const QString&, const QString&) { return QString(); };
    s.openUrl = [this](const QString& url) { opened << url; };
    s.openFileAndWait = [this](const QString& file) {
      opened << file;
      return sdcb::ShellOpenResult{QString(), 60'000};
    };
    s.now = [this] { return now; };
    return s;
  }

  std::unique_ptr<TForm1> make() { return std::make_unique<TForm1>(services()); }

  void writeIni(const QByteArray& bytes) const {
    QFile file(iniPath());
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  QByteArray readIni() const {
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool iniExists() const { return QFile::exists(iniPath()); }
};
