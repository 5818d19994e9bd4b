#include "window/WEB_Unit.h"

#include "net/folder_lock.h"

#include "core/settings/app_info.h"
#include "core/settings/program_files.h"
#include "net/path_names.h"
#include "platform/check_list.h"
#include "platform/error_box.h"
#include "platform/picture_view.h"
#include "platform/visible_text.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

TForm1::TForm1(sdcb::Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
  Q_INIT_RESOURCE(app);
  setObjectName(QStringLiteral("Form1"));
  buildControls();
  applyLayout();
  connectHandlers();
  FormCreate();
}

TForm1::~TForm1() = default;

QString TForm1::settingsPath() const {
  return sdcb::qtName(sdcb::settingsPathFor(sdcb::localPath(m_services.executablePath)));
}

void TForm1::FormCreate() {
  HTMLCheckList1->clear();
  RW_Ini(true);
  // The system's own separator at the end: "\" on Windows.
  State.ProgramDir = QDir::toNativeSeparators(QFileInfo(m_services.executablePath).absolutePath() +
                                              QLatin1Char('/'));
  Clear_AdvCheckBoxClick();
}

void TForm1::FormClose() {
  RW_Ini(false);
}

void TForm1::FormClick() {
  ImageEnView1->hide();
}

void TForm1::GradientLabel1Click() {
  // Our user guide, installed beside the executable, in the desktop's web browser.
  const QString guide = State.ProgramDir + QStringLiteral("SDCardBrowser-guide.html");
  if (!QFileInfo::exists(guide)) {
    showError(QStringLiteral("The user guide %1 is missing").arg(QDir::toNativeSeparators(guide)));
    return;
  }
  if (m_services.openUrl) m_services.openUrl(QUrl::fromLocalFile(guide).toString());
}

void TForm1::closeEvent(QCloseEvent* event) {
  m_closing = true; // a preview waiting inside a handler ends without further questions
  FormClose();
  event->accept();
}

void TForm1::mousePressEvent(QMouseEvent* event) {
  // Only a click on the window's own surface, outside every control, counts.
  if (childAt(event->position().toPoint()) == nullptr) FormClick();
  QWidget::mousePressEvent(event);
}

void TForm1::showError(const QString& text) {
  // Messages quote the server's words and names: what those hide is written out.
  if (m_services.errorBox) m_services.errorBox(this, sdcb::visibleQText(text.toUtf8(), true));
}
