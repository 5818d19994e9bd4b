#pragma once
// The standard message boxes of the window.
#include <QString>

class QWidget;

namespace sdcb {

// Appends "." when the text's last character has a code above that of "."; an empty text
// stays empty.
QString withFullStop(const QString& text);

// Error icon, the application's title, the text with its full stop, an OK button.
void showErrorBox(QWidget* parent, const QString& text);

// Question icon, buttons "Ja" (the default) and "Nein"; true when the answer is "Ja".
// Closing the box counts as "Nein".
bool askYesNo(QWidget* parent, const QString& title, const QString& text);

// Question icon under the application's title, buttons "&Ja" (the default) and "Abbrechen";
// true when the answer is "Ja". Closing the box counts as "Abbrechen".
bool askYesCancel(QWidget* parent, const QString& text);

// The text under the application's title with an OK button.
void showMessage(QWidget* parent, const QString& text);

} // namespace sdcb
