/*
 * Builds the copy's progress dialog: a spinner beside seven plain-text lines, a percentage bar and
 * a Cancel button, in a window of fixed width. The owner drives it: beginItem when an item starts,
 * showProgress and showCopyProgress as bytes arrive, showRetry while a transfer waits,
 * setCancelling after Cancel, and closeForGood at the end. Cancel only emits cancelRequested. The
 * dialog stays open, since reject() does nothing and closeEvent refuses every close until
 * closeForGood has set m_mayClose.
 */
#include "platform/copy_dialog.h"

#include "core/transfer/transfer_format.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

namespace sdcb {

namespace {

// Width in pixels; the height comes from the filled layout's sizeHint in the constructor.
constexpr int kDialogWidth = 440;

// A ring of dots with one bright dot running round: says "busy" without costing anything.
class Spinner : public QWidget {
public:
  explicit Spinner(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
  void showEvent(QShowEvent*) override {
    // The 100 ms tick starts only once, so a repeated show event does not start a second timer.
    if (m_timer == 0) m_timer = startTimer(100);
  }
  void hideEvent(QHideEvent*) override {
    // While hidden no timer runs, so the spinner causes no repaints.
    if (m_timer != 0) killTimer(m_timer);
    m_timer = 0;
  }
  void timerEvent(QTimerEvent*) override {
    // Steps round the ten dots and wraps, e.g. from 9 back to 0.
    m_step = (m_step + 1) % kDots;
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    for (int i = 0; i < kDots; ++i) {
      QColor dot = base;
      // How many steps ago dot i was the bright one: at step 3, dot 3 has age 0 and alpha 1.0, dot
      // 1 has age 2 and alpha 0.84, and dot 4 has age 9 and alpha 0.28.
      const int age = (m_step - i + kDots) % kDots;
      dot.setAlphaF(1.0 - 0.8 * age / kDots);
      painter.setBrush(dot);
      painter.setPen(Qt::NoPen);
      // Each dot is drawn straight above the centre, 11 px out, and the painter then turns by 36
      // degrees for the next one.
      painter.drawEllipse(QPointF(0, -11), 2.5, 2.5);
      painter.rotate(360.0 / kDots);
    }
  }

private:
  static constexpr int kDots = 10;
  int m_step = 0;
  int m_timer = 0;
};

QLabel* makeLine(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  // A long file name is cut off rather than widening the fixed-size dialog.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Plain text, so a file name containing angle brackets is never read as markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QString fromStd(const std::string& text) {
  return QString::fromStdString(text);
}

} // namespace

CopyDialog::CopyDialog(const WebCopyTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_texts(texts) {
  setObjectName(QStringLiteral("WebCopyDialog"));
  // Not modal, so the rest of the application stays usable while the copy runs.
  setModal(false);

  auto* spinner = new Spinner(this);
  spinner->setObjectName(QStringLiteral("Animation"));
  m_fileLine = makeLine(QStringLiteral("FileLine"), this);
  m_progressLine = makeLine(QStringLiteral("ProgressLine"), this);
  m_rateLine = makeLine(QStringLiteral("RateLine"), this);
  m_timeLine = makeLine(QStringLiteral("TimeLine"), this);
  m_elapsedLine = makeLine(QStringLiteral("ElapsedLine"), this);
  m_allFilesLine = makeLine(QStringLiteral("AllFilesLine"), this);
  m_allTimeLine = makeLine(QStringLiteral("AllTimeLine"), this);
  m_bar = new QProgressBar(this);
  m_bar->setObjectName(QStringLiteral("Bar"));
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  m_cancel = new QPushButton(m_texts.DlgCancel, this);
  m_cancel->setObjectName(QStringLiteral("Cancel"));
  // Not auto-default, so Enter in the dialog does not press Cancel.
  m_cancel->setAutoDefault(false);
  connect(m_cancel, &QPushButton::clicked, this, [this] { emit cancelRequested(); });

  auto* top = new QHBoxLayout;
  top->addWidget(spinner, 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  for (QLabel* line : {m_fileLine, m_progressLine, m_rateLine, m_timeLine, m_elapsedLine,
                       m_allFilesLine, m_allTimeLine})
    lines->addWidget(line);
  top->addLayout(lines, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_bar);
  layout->addLayout(buttons);

  setWindowTitle(m_texts.DlgCaption + QStringLiteral(" ..."));
  // Every line gets its starting text before the height is measured, so sizeHint counts all seven;
  // a length of -1 turns the bar into a marquee, and a time left of NaN means not known.
  showProgress(0, -1, 0);
  showCopyProgress(0, 0, 0, 0, std::numeric_limits<double>::quiet_NaN());
  m_bar->setRange(0, 100); // no item yet: an empty bar rather than a marquee
  m_fileLine->setText(m_texts.DlgFileLabel + QLatin1Char(' '));
  // The height is taken from the filled layout and the width is fixed, so later texts never resize
  // the window.
  setFixedSize(kDialogWidth, sizeHint().height());
}

void CopyDialog::showCentred() {
  // Falls back to the primary screen when the dialog has none yet.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // This first move centres the client area only, because the frame size is not known before
  // show().
  if (screen) move(screen->availableGeometry().center() - rect().center());
  show();
  // The frame is known only once shown: centre the whole window, frame included.
  if (screen) move(pos() + screen->availableGeometry().center() - frameGeometry().center());
}

void CopyDialog::beginItem(int number, int total, const QString& fileName) {
  setWindowTitle(m_texts.DlgDwnload + QStringLiteral(" ..."));
  QString line = m_texts.DlgFileLabel + QLatin1Char(' ');
  // A single item shows just its name; with number 2 and total 5 the line reads "File : 2 of 5 :
  // name".
  if (total >= 2) {
    line += QStringLiteral("%1 %2 %3 : ").arg(number).arg(m_texts.DlgFileOfLabel).arg(total);
  }
  m_fileLine->setText(line + fileName);
  // Clears the item's lines and turns the bar into a marquee until a progress report gives a
  // length.
  showProgress(0, -1, 0);
}

void CopyDialog::showProgress(quint64 received, qint64 expected, double seconds) {
  const QString sec = m_texts.DlgTimeSec;
  const QString min = m_texts.DlgTimeMin;
  auto duration = [&](double s) {
    return fromStd(formatDuration(s, sec.toStdString(), min.toStdString()));
  };
  QString progress = m_texts.DlgProgressLabel + QLatin1Char(' ') + fromStd(formatAmount(received));
  if (expected >= 0) {
    progress += QLatin1Char(' ') + m_texts.DlgFileOfLabel + QLatin1Char(' ') +
                fromStd(formatAmount(static_cast<quint64>(expected)));
  }
  // The average since the item began: 3,000,000 bytes in 2 s gives 1,500,000 bytes a second; with
  // no time elapsed yet the rate is 0.
  const double rate = seconds > 0 ? static_cast<double>(received) / seconds : 0.0;
  QString timeLeft;
  // Time left needs both a length and a rate, otherwise the line shows its label alone; received
  // bytes past the length give 0, not a negative time.
  if (expected >= 0 && rate > 0) {
    const double remaining = static_cast<double>(expected) - static_cast<double>(received);
    timeLeft = duration(remaining > 0 ? remaining / rate : 0.0);
  }
  m_progressLine->setText(progress);
  m_rateLine->setText(m_texts.DlgRateLabel + QLatin1Char(' ') + fromStd(formatRate(rate)));
  m_timeLine->setText(m_texts.DlgTimeLabel + QLatin1Char(' ') + timeLeft);
  m_elapsedLine->setText(m_texts.DlgElapsedTimeLabel + QLatin1Char(' ') + duration(seconds));
  if (expected < 0) {
    m_bar->setRange(0, 0); // no length known: an endless marquee
    return;
  }
  m_bar->setRange(0, 100);
  const quint64 total = static_cast<quint64>(expected);
  // A zero-length item counts as full, and received is capped at the length so the bar never
  // passes 100; 750 of 1000 gives 75.
  const double share = total == 0 ? 1.0 : static_cast<double>(std::min(received, total)) / total;
  m_bar->setValue(static_cast<int>(share * 100));
}

void CopyDialog::showCopyProgress(int done, int total, quint64 bytes, double rate,
                                  double timeLeft) {
  // Each chained arg() fills the lowest remaining placeholder, %1 to %4 in turn; the last call
  // fills %5 to %7 at once.
  m_allFilesLine->setText(
      QStringLiteral("%1 %2 %3 %4, %5 %6 %7")
          .arg(m_texts.DlgAllFilesLabel)
          .arg(done)
          .arg(m_texts.DlgFileOfLabel)
          .arg(total)
          .arg(fromStd(formatAmount(bytes)), m_texts.DlgAllRateWord, fromStd(formatRate(rate))));
  m_allTimeLine->setText(m_texts.DlgAllTimeLabel + QLatin1Char(' ') +
                         fromStd(formatDuration(timeLeft, m_texts.DlgTimeSec.toStdString(),
                                                m_texts.DlgTimeMin.toStdString())));
}

// The delay is turned into seconds (4000 ms becomes 4.0) and written over the rate line.
void CopyDialog::showRetry(int delayMs) {
  m_rateLine->setText(m_texts.DlgRetryLabel + QLatin1Char(' ') +
                      fromStd(formatDuration(delayMs / 1000.0, m_texts.DlgTimeSec.toStdString(),
                                             m_texts.DlgTimeMin.toStdString())));
}

void CopyDialog::setCancelling() {
  // Only the button goes dead; the lines and the bar keep updating until closeForGood.
  m_cancel->setEnabled(false);
}

void CopyDialog::closeForGood() {
  // The flag is set before close() so that closeEvent accepts this one close.
  m_mayClose = true;
  close();
}

void CopyDialog::closeEvent(QCloseEvent* event) {
  // QDialog's own handling would go through reject(), which is shut off.
  if (m_mayClose) {
    event->accept();
  } else {
    event->ignore();
  }
}

} // namespace sdcb
