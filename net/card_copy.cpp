/*
 * Turns a card download and its chosen entries into the items and settings of one copy; the
 * transfer reads these settings to skip files already in the folder and to keep off the program's
 * own files.
 */
#include "net/card_copy.h"

#include "core/server/request_url.h"
#include "core/settings/program_files.h"
#include "core/transfer/name_encoding.h"
#include "net/path_names.h"

namespace sdcb {

CardCopy cardCopy(const CardDownload& download, const std::vector<std::string_view>& entries,
                  const TextList* listed) {
  CardCopy copy;
  copy.settings.skipExisting = true;
  copy.settings.ledgerServer = QString::fromStdString(serverOrigin(download.address));
  copy.settings.userId = download.user;
  copy.settings.password = download.password;
  // Jpg mode admits only .jpg files; every other mode admits .avi.
  copy.settings.requiredExtension =
      download.mode == ListingMode::Jpg ? QStringLiteral(".jpg") : QStringLiteral(".avi");
  copy.settings.protectedPaths =
      qtNames(programFiles(localPath(download.executable), localPath(download.settings)));
  for (const std::string_view entry : entries)
    copy.items.append(
        {QString::fromStdString(fileAddress(download.address, percentEncodePath(entry))),
         download.folder, QString(), std::string(entry)});
  // A null listed leaves sharedNames empty.
  if (listed)
    for (const std::string& name : sharedNames(*listed))
      copy.settings.sharedNames << QString::fromStdString(name);
  return copy;
}

} // namespace sdcb
