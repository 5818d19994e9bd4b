/*
 * A line edit with a browse button in its right margin; the button and Alt+Down both call
 * browse(), which asks the chooser for a folder and writes it into the box with native separators.
 * The chooser can be replaced, and an empty function puts the system dialog back.
 */
#include "platform/directory_edit.h"

#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace sdcb {

DirectoryEdit::DirectoryEdit(QWidget* parent) : EditBox(parent), m_button(new QToolButton(this)) {
  m_button->setObjectName(QStringLiteral("BrowseButton"));
  m_button->setAccessibleName(QStringLiteral("Browse"));
  m_button->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  m_button->setAutoRaise(true);
  m_button->setFocusPolicy(Qt::NoFocus);
  m_button->setCursor(Qt::ArrowCursor);
  connect(m_button, &QToolButton::clicked, this, &DirectoryEdit::browse);
  // The right text margin keeps typed text from running under the button.
  setTextMargins(0, 0, kButtonWidth, 0);
  placeButton();
}

void DirectoryEdit::setFolderChooser(FolderChooser chooser) {
  m_chooser = chooser ? std::move(chooser) : FolderChooser(&DirectoryEdit::defaultChooseFolder);
}

QString DirectoryEdit::defaultChooseFolder(QWidget* parent, const QString& title,
                                           const QString& startFolder) {
  return QFileDialog::getExistingDirectory(parent, title, startFolder,
                                           QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
}

void DirectoryEdit::browse() {
  // An empty box starts the chooser at the current working folder.
  const QString start = text().isEmpty() ? QDir::currentPath() : text();
  const QString chosen = m_chooser(this, QStringLiteral("Select Directory"), start);
  // A cancelled choice leaves the text as it was.
  if (chosen.isEmpty()) return;
  // cleanPath keeps the separator of a root ("/", "C:/") and drops it everywhere else.
  setText(QDir::toNativeSeparators(QDir::cleanPath(chosen)));
}

void DirectoryEdit::placeButton() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // Sits inside the frame at the right edge at the full inner height, clamped to 0 on a box
  // shorter than its frame.
  m_button->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth,
                        std::max(0, height() - 2 * frame));
}

void DirectoryEdit::resizeEvent(QResizeEvent* event) {
  EditBox::resizeEvent(event);
  // The button follows the right edge on every resize.
  placeButton();
}

void DirectoryEdit::keyPressEvent(QKeyEvent* event) {
  // Only Alt on its own; Alt+Shift+Down and plain Down go to the edit box as usual.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
    browse();
    event->accept();
    return;
  }
  EditBox::keyPressEvent(event);
}

} // namespace sdcb
