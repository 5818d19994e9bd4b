#include "platform/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

// Every box shows its text as plain text: it may quote the server (a reason phrase, a name).
namespace sdcb {

QString withFullStop(const QString& text) {
  if (!text.isEmpty() && text.back().unicode() > u'.') return text + QLatin1Char('.');
  return text;
}

void showErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), withFullStop(text),
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

namespace {

// A question with "&Ja" as the default and the other answer on Escape; true for Ja.
bool askJa(QWidget* parent, const QString& title, const QString& text, const QString& otherText,
           QMessageBox::ButtonRole otherRole) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  QPushButton* other = box.addButton(otherText, otherRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(other);
  box.exec();
  return box.clickedButton() == yes;
}

} // namespace

bool askYesNo(QWidget* parent, const QString& title, const QString& text) {
  return askJa(parent, title, text, QStringLiteral("&Nein"), QMessageBox::NoRole);
}

bool askYesCancel(QWidget* parent, const QString& text) {
  return askJa(parent, QApplication::applicationDisplayName(), text, QStringLiteral("Abbrechen"),
               QMessageBox::RejectRole);
}

void showMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

} // namespace sdcb
