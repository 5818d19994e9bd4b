#pragma once
// A download of card entries, as the window's Download and the command line both start it.
#include "core/listing/listing_parser.h"
#include "core/listing/text_list.h"
#include "net/copy_transfer.h"

#include <QList>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

struct CardDownload {
  std::string address; // the server address as typed
  QString user;
  QString password;
  QString folder;
  ListingMode mode = ListingMode::Avi;
  // The program and its settings file: no download may replace the program's own files.
  QString executable;
  QString settings;
};

struct CardCopy {
  QList<CopyItem> items;
  CopySettings settings;
};

// The copy every download of card files wants: one item per entry, the entry's bytes asked for
// as the server listed them; only card files of the mode; never the program's own files; the
// folder's ledger deciding what is there already and recording what comes, so that a second run
// fetches only what is missing or incomplete. listed: the whole listing the entries were chosen
// from, whose twins (entries of one name) are never taken for a file the ledger does not know.
CardCopy cardCopy(const CardDownload& download, const std::vector<std::string_view>& entries,
                  const TextList* listed = nullptr);

} // namespace sdcb
