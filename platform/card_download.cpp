/*
 * Replaces a WebCopy's items with one item per listing entry. Each URL is the server address
 * joined with the entry's percent-encoded path, and every item goes to the download folder.
 * Existing files are skipped, only the mode's extension is accepted, and the program's own
 * executable and settings files are protected.
 */
#include "platform/card_download.h"

#include "core/server/request_url.h"
#include "core/settings/program_files.h"
#include "core/transfer/name_encoding.h"
#include "net/path_names.h"

namespace sdcb {

void queueCardDownload(WebCopy& copy, const CardDownload& download,
                       const std::vector<std::string_view>& entries) {
  copy.Items.clear();
  copy.SkipExisting = true;
  copy.ProxyUserID = download.user;
  copy.ProxyPassword = download.password;
  copy.RequiredExtension =
      download.mode == ListingMode::Jpg ? QStringLiteral(".jpg") : QStringLiteral(".avi");
  copy.ProtectedPaths =
      qtNames(programFiles(localPath(download.executable), localPath(download.settings)));
  for (const std::string_view entry : entries) {
    WebCopyItem item;
    item.URL = QString::fromStdString(fileAddress(download.address, percentEncodePath(entry)));
    item.TargetDir = download.folder;
    copy.Items.append(item);
  }
}

} // namespace sdcb
