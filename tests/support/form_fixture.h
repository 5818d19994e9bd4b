#pragma once
// A window with test services: a temporary folder as the executable's home, a clock the test
// sets, and dialogs that record what they were asked instead of blocking.
#include "net/http_engine.h"
#include "support/files.h"
#include "window/WEB_Unit.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

struct FormFixture {
  QTemporaryDir dir;
  sdcb::HttpEngine network;
  QStringList errors;
  QStringList messages;
  QStringList opened;
  QList<QByteArray> openedContents; // the bytes of each opened file when it was opened
  QStringList questions;            // "title: text" of every question asked
  bool confirmAnswer = true;
  bool continueAnswer = true;
  // What opening a file with its application gives back; onOpen runs while it "runs".
  sdcb::ShellOpenResult openResult{QString(), 60'000};
  std::function<void(const QString&)> onOpen;
  QDateTime now{QDate(2015, 4, 24), QTime(12, 0, 0)};

  // The executable's folder; a test may point it elsewhere before make().
  QString home = dir.path();

  QString exePath() const { return home + QStringLiteral("/SDCardBrowser"); }
  QString iniPath() const { return home + QStringLiteral("/SDCardBrowser.ini"); }

  sdcb::Services services() {
    sdcb::Services s;
    s.executablePath = exePath();
    s.network = &network;
    s.confirm = [this](QWidget*, const QString& title, const QString& text) {
      questions << title + QStringLiteral(": ") + text;
      return confirmAnswer;
    };
    s.askContinue = [this](QWidget*, const QString& text) {
      questions << text;
      return continueAnswer;
    };
    s.errorBox = [this](QWidget*, const QString& text) { errors << text; };
    s.message = [this](QWidget*, const QString& text) { messages << text; };
    s.chooseFolder = [](QWidget*, const QString&, const QString&) { return QString(); };
    s.openUrl = [this](const QString& url) { opened << url; };
    s.openFileAndWait = [this](const QString& file) {
      opened << file;
      openedContents << readFile(file);
      if (onOpen) onOpen(file);
      return openResult;
    };
    s.now = [this] { return now; };
    return s;
  }

  std::unique_ptr<TForm1> make() { return std::make_unique<TForm1>(services()); }

  void writeIni(const QByteArray& bytes) const { writeFile(iniPath(), bytes); }
  QByteArray readIni() const { return readFile(iniPath()); }
  bool iniExists() const { return QFile::exists(iniPath()); }
};
