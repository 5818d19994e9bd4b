#pragma once
// State that the window's handlers pass to one another; one value owned by the window.
#include <QString>

namespace sdcb {

class IniFile;

struct SharedState {
  bool FileDone = false;
  bool CopyCancelled = false;
  int CurrentItem = 0;
  int AnchorItem = 0;
  int ItemCursor = 0;
  QString RequestUrl;
  QString ProgramDir;
  QString ClearStamp;
  IniFile* SettingsFile = nullptr; // only while one settings pass runs
};

} // namespace sdcb
