#pragma once
// One copy of the downloader: its own items, dialog and files. It fetches the items one after
// another on the event loop, streaming each into a temp file that is put in place when complete.
#include "platform/copy_dialog.h"
#include "platform/part_file.h"
#include "platform/stall_timeout.h"
#include "transfer/target_name.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

class QAuthenticator;
class QNetworkAccessManager;

namespace sdcb {

struct WebCopyItem {
  QString URL; // percent-encoded where the path holds bytes that must be; asked for as it is
  QString TargetDir;
  // Empty: the name the last segment of the address stands for. A name given here is the
  // caller's choice and may be one of the protected paths.
  QString TargetFilename;
};

struct WebCopyFailure {
  int index = 0;
  QString fileName;
  QString reason;
};

struct WebCopyResult {
  int copyId = 0;
  int total = 0;
  bool cancelled = false;
  QList<WebCopyFailure> failures;
  QStringList writtenFiles;
};

// What a copy takes over from the downloader when it starts.
struct CopySettings {
  QString userId;
  QString password;
  QString agent;
  WebCopyTexts texts;
  bool showDialog = true;
  int stallTimeoutMs = kDefaultStallTimeoutMs;
  // Not empty: a name from an address must end in it (any letter case).
  QString requiredExtension;
  // Files a name from an address may never replace, however the download folder is written.
  QStringList protectedPaths;
};

class CopyJob : public QObject {
  Q_OBJECT
public:
  CopyJob(int copyId, QList<WebCopyItem> items, CopySettings settings,
          QNetworkAccessManager* network, QObject* parent = nullptr);
  // A job destroyed while running stops its transfer and removes its temp file, silently.
  ~CopyJob() override;

  // Opens the dialog and begins with the first item.
  void start();
  // Stops the copy as the dialog's Cancel does; false when it has already stopped.
  bool cancel();

signals:
  void fileDone(int idx);
  void cancelled();
  void done(const sdcb::WebCopyResult& result);

private:
  enum class State { Waiting, Running, Cancelling, Finished };

  void startItem();
  void onHeaders();
  void onReadyRead();
  void onFinished();
  void onLoginAsked(QNetworkReply* reply, QAuthenticator* authenticator);
  void onTick();
  bool flush();
  void commit();
  void failItem(const QString& reason);
  void endItem();
  void detachReply();
  void finish();
  void refreshDialog();
  QString currentTargetPath() const;
  bool isProtected(const QString& targetPath) const;

  const int m_copyId;
  const QList<WebCopyItem> m_items;
  const CopySettings m_settings;
  QPointer<QNetworkAccessManager> m_network;
  State m_state = State::Waiting;
  int m_index = 0;
  WebCopyResult m_result;
  // The protected paths as resolved folder and file name.
  QList<QPair<QString, QString>> m_protected;
  NameReservations m_names;
  QPointer<CopyDialog> m_dialog;

  // The item in hand.
  QPointer<QNetworkReply> m_reply;
  QString m_fileName;      // the name it is written under, before reservation
  QString m_folder;        // absolute, fixed when the server has said yes
  bool m_accepted = false; // the server said yes and the temp file is open
  qint64 m_expected = -1;  // announced length, or -1
  quint64 m_received = 0;
  PartFile m_part;
  std::vector<char> m_buffer;
  std::size_t m_buffered = 0;
  QElapsedTimer m_itemClock; // since the item's request went out
  QElapsedTimer m_sinceData; // since the last data (or the request)
  // What the dialog shows, brought up to date at most 30 times a second.
  QElapsedTimer m_sinceRefresh;
  bool m_dialogStale = false;
  int m_shownNumber = 0;
  QString m_shownName;
  bool m_itemShown = true;
  QTimer m_tick;
};

} // namespace sdcb

Q_DECLARE_METATYPE(sdcb::WebCopyResult)
