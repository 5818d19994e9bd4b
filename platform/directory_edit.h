#pragma once
// An edit box for a folder path with a browse button at its right end.
#include "platform/edit_box.h"

#include <functional>

class QToolButton;

namespace sdcb {

class DirectoryEdit : public EditBox {
  Q_OBJECT
public:
  // Returns the chosen folder, or an empty text when the user cancelled.
  using FolderChooser =
      std::function<QString(QWidget* parent, const QString& title, const QString& startFolder)>;

  static constexpr int kButtonWidth = 18;

  explicit DirectoryEdit(QWidget* parent = nullptr);

  void setFolderChooser(FolderChooser chooser);
  QToolButton* browseButton() const { return m_button; }

  // The system's folder dialog: folders only, no new-folder button.
  static QString defaultChooseFolder(QWidget* parent, const QString& title,
                                     const QString& startFolder);

  // The browse button's action, also for keyboard users (Alt+Down).
  void browse();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void placeButton();

  QToolButton* m_button;
  FolderChooser m_chooser = &DirectoryEdit::defaultChooseFolder;
};

} // namespace sdcb
