/*
 * Makes each copy and keeps a weak pointer to it, so destroying the downloader abandons every copy
 * still alive.
 */
#include "net/downloader.h"

namespace sdcb {

Downloader::Downloader(HttpEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

Downloader::~Downloader() {
  for (const QPointer<CopyRun>& copy : m_copies)
    if (copy) copy->abandon();
}

CopyRun* Downloader::copy(int copyId, QList<CopyItem> items, CopySettings settings,
                          QObject* parent) {
  // Copies already destroyed leave null pointers; dropping them here keeps the list from growing
  // with each copy.
  m_copies.removeAll(nullptr);
  auto* run = new CopyRun(copyId, std::move(items), std::move(settings), m_engine, parent);
  m_copies.append(run);
  return run;
}

} // namespace sdcb
