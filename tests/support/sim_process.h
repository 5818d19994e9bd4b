#pragma once
// Runs videoserver-sim for a test: a generated card in a temporary folder, a free port on
// 127.0.0.1. The simulator's path comes from the environment variable SDCB_SIM, else from the
// build tree that built this helper. Under Wine the simulator runs natively, through the relay
// (support/native_process.h).
#include "support/native_process.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SimProcess {
public:
  // extraArgs go to the simulator as they are (fault switches, --user, --password, ...);
  // generate: number of files of the generated card (0: an empty card).
  explicit SimProcess(QStringList extraArgs = {}, int generate = 200);
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  // Terminates the simulator.
  ~SimProcess();

  // Starts the simulator and waits for the port it prints; false (see errorText) on failure.
  bool start();
  // Terminates the simulator and waits for it; true when it ended cleanly with exit code 0.
  bool stop();

  quint16 port() const { return m_port; }
  QString baseAddress() const; // "127.0.0.1:PORT"
  // "https://127.0.0.1:PORT" when the simulator serves HTTPS (--tls-cert), else "http://...".
  QString origin() const;
  QString cardDir() const;
  QString user() const;
  QString password() const;
  QString errorText() const { return m_error; }
  // The access log so far. The lines a request's handling writes (a restart, a fault) are
  // there as soon as its answer has arrived; the line with its status may come later.
  QByteArray accessLog() const;
  // How many requests for target (path and query, as sent) the access log holds: each counts
  // once, whatever fault lines it wrote, when it was answered or dropped (--drop), or when the
  // connection of a held one (--no-answer) ended.
  int requestCount(const QByteArray& target) const;

private:
  QString argValue(const QString& name, const QString& fallback) const;

  QStringList m_extraArgs;
  int m_generate;
  QTemporaryDir m_dir;
  NativeProcess m_process;
  quint16 m_port = 0;
  QString m_error;
};
