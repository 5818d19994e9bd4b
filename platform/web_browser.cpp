#include "platform/web_browser.h"

namespace sdcb {

WebBrowser::WebBrowser(HttpEngine* network, QWidget* parent) : QWidget(parent), m_fetcher(network) {
  // Passed on at once, so that a handler may navigate again from inside its report.
  connect(&m_fetcher, &PageFetcher::progressChanged, this, &WebBrowser::ProgressChange);
}

} // namespace sdcb
