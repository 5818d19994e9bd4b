// Reading the settings into the controls at start-up and writing them back at close.
#include "app/WEB_Unit.h"

#include "app/date_text.h"
#include "app/file_io.h"
#include "app/ini_profile.h"
#include "app/settings_rules.h"
#include "platform/date_picker.h"
#include "platform/day_convert.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/html_check_box.h"
#include "platform/spin_edit.h"

#include <QFileInfo>
#include <QStringDecoder>

using namespace sdcb;

// The settings pass holds its file object here while it runs.
class IniFile {
public:
  explicit IniFile(IniProfile profile) : profile(std::move(profile)) {}
  IniProfile profile;
};

namespace {

// Values we wrote are UTF-8; a file from elsewhere may hold another 8-bit encoding.
QString decodeValue(const std::string& bytes) {
  // A stateless decoder makes hasError speak for this one conversion alone; Latin-1 maps every
  // byte to a character, so the fallback cannot fail.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Every value is written as UTF-8, so a Latin-1 value read in is saved back as UTF-8.
std::string encodeValue(const QString& text) {
  return text.toUtf8().toStdString();
}

} // namespace

// Reads each key into its control when read_ini is true, else copies the controls into the profile
// and writes the file. The key index picks the control: 0 to 3 texts, 4 to 12 booleans[i - 4], 13
// and 14 dates[i - 13].
void TForm1::RW_Ini(bool read_ini) {
  const std::filesystem::path path = settingsPath().toStdString();
  const FileReadResult file = readWholeFile(path);
  if (!read_ini && !file.error.empty()) {
    // Writing over a file we could not read would destroy the lines we do not own.
    showError(QStringLiteral("The settings could not be saved: %1")
                  .arg(QString::fromStdString(file.error)));
    return;
  }
  IniFile settings(IniProfile(file.exists ? file.bytes : std::string()));
  // This points at a local object, so it is cleared at the end of the pass; the early return above
  // comes before it is set.
  State.SettingsFile = &settings;
  IniProfile& profile = settings.profile;
  const std::string_view section = kSettingsSection;

  // Slot 3, for key 7, is null and must never be reached by the Boolean case; the Integer case
  // uses Clear_AdvSpinEdit instead.
  HtmlCheckBox* const booleans[] = {
      Auto_save_checkbox, Close_CheckBox, Clear_AdvCheckBox, nullptr,      AVIJPG_Checkbox,
      Cam0_CheckBox,      Cam1_CheckBox,  Cam2_CheckBox,     Cam3_CheckBox};
  EditBox* const texts[] = {IPURL_AdvEdit, User_AdvEdit, PW_AdvEdit, AdvDirectoryEdit1};
  DatePicker* const dates[] = {Ab_Date, Bis_Date};

  const auto& keys = settingsKeys();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SettingsKey& key = keys[i];
    if (read_ini) {
      const std::optional<std::string> value = profile.read(section, key.name);
      switch (key.type) {
      case KeyType::Text: {
        QString text;
        // Directory, key 3, defaults to the executable's folder with a trailing slash; the other
        // texts take their written default as UTF-8.
        if (value)
          text = decodeValue(*value);
        else if (i == 3) // Directory: the executable's folder
          text = QFileInfo(m_services.executablePath).absolutePath() + QLatin1Char('/');
        else
          text = QString::fromUtf8(key.defaultValue.data(), qsizetype(key.defaultValue.size()));
        texts[i]->setText(text);
        break;
      }
      case KeyType::Boolean: {
        // Only a written default of exactly "1" makes the fallback true.
        const bool fallback = key.defaultValue == "1";
        booleans[i - 4]->setChecked(readBoolean(value, fallback));
        // The handler is run by hand so that what depends on this box follows the value just read.
        if (booleans[i - 4] == AVIJPG_Checkbox) AVIJPG_CheckboxClick();
        break;
      }
      case KeyType::Integer: {
        const int fallback = int(parseProfileNumber(key.defaultValue).value_or(0));
        // Out-of-range numbers are held to 1 to 365: "0" gives 1, "9999" gives 365, and a
        // non-number gives the default.
        Clear_AdvSpinEdit->setValue(clampClearDays(readInteger(value, fallback)));
        break;
      }
      case KeyType::Date: {
        // A value that is no date falls back to the key's default; the other keys still count.
        auto day = value ? parseDateText(*value) : std::nullopt;
        // If the default is no date either, the picker keeps whatever it showed.
        if (!day) day = parseDateText(key.defaultValue);
        if (day) dates[i - 13]->setDateKeepTime(toQDate(*day));
        break;
      }
      }
    } else {
      std::string value;
      switch (key.type) {
      case KeyType::Text:
        value = encodeValue(texts[i]->text());
        break;
      case KeyType::Boolean:
        value = writeBoolean(booleans[i - 4]->isChecked());
        break;
      case KeyType::Integer:
        value = writeInteger(Clear_AdvSpinEdit->value());
        break;
      case KeyType::Date:
        value = formatDateText(toDay(dates[i - 13]->date()));
        break;
      }
      profile.write(section, key.name, value);
    }
  }

  if (!read_ini) {
    // A failed save is only reported; the controls keep their values and the old file stays in
    // place.
    const std::string error = writeFileAtomically(path, profile.bytes());
    if (!error.empty())
      showError(
          QStringLiteral("The settings could not be saved: %1").arg(QString::fromStdString(error)));
  }
  State.SettingsFile = nullptr;
}
