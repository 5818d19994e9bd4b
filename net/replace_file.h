#pragma once
// Puts a finished file in place under its final name in one step, replacing a file of that name.
#include <QString>

namespace sdcb {

// Renames from over to (both in one folder). Returns an empty text, or why it failed; a file
// under the final name that another program holds open (a player showing the last preview)
// gets a message that says so, and both files stay as they were.
QString replaceFile(const QString& from, const QString& to);

} // namespace sdcb
