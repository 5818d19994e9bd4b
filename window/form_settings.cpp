// Reading the settings into the controls at start-up and writing them back at close.
#include "window/WEB_Unit.h"

#include "core/server/key_pin.h"
#include "core/settings/date_text.h"
#include "core/settings/file_io.h"
#include "core/settings/ini_profile.h"
#include "core/settings/settings_rules.h"
#include "net/day_convert.h"
#include "platform/date_picker.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/html_check_box.h"
#include "platform/spin_edit.h"

#include <QDir>
#include <QFileInfo>

using namespace sdcb;

// The settings pass holds its file object here while it runs.
class sdcb::IniFile {
public:
  // Takes the profile by value and moves it in; RW_Ini builds one on its stack and points
  // State.SettingsFile at it only for the length of one pass.
  explicit IniFile(IniProfile profile) : profile(std::move(profile)) {}
  IniProfile profile;
};

namespace {

// Values we wrote are UTF-8; a file from elsewhere may hold another 8-bit encoding.
QString decodeValue(const std::string& bytes) {
  // Only the decoded text is kept here; RW_Ini separately stores the whole readSettingsText result
  // for each text key so that saving can consult it.
  return QString::fromStdString(readSettingsText(bytes).text);
}

// Always UTF-8; for a text key that was read at start-up, RW_Ini may still replace these bytes
// through settingsTextToWrite.
std::string encodeValue(const QString& text) {
  return text.toUtf8().toStdString();
}

// One key with its control: how the value the key shows goes into the control (present: the file
// holds the key), and what the control gives to write back.
struct KeyBinding {
  // Held by reference, so bindsEveryKeyOnce can match each binding to its kSettingsKeys entry by
  // address.
  const SettingsKey& key;
  // `shown` is what shownValue made of the stored value; `present` is false when the file lacks
  // the key, which only the Directory binding uses.
  void (*read)(TForm1& form, const std::string& shown, bool present);
  std::string (*write)(const TForm1& form);
};

// `control` is a pointer to a TForm1 member that holds the control, so each instantiation is a
// plain function that fits KeyBinding's function pointers.
template <auto control> void readText(TForm1& form, const std::string& shown, bool) {
  (form.*control)->setText(decodeValue(shown));
}
template <auto control> std::string writeText(const TForm1& form) {
  return encodeValue((form.*control)->text());
}
// Any nonzero number ticks the box, e.g. "2"; a value that parseProfileNumber rejects counts as 0
// and clears it.
template <auto control> void readBoolean(TForm1& form, const std::string& shown, bool) {
  (form.*control)->setChecked(parseProfileNumber(shown).value_or(0) != 0);
}
template <auto control> std::string writeBoolean(const TForm1& form) {
  return sdcb::writeBoolean((form.*control)->isChecked());
}
// A date that does not parse leaves the picker as it was; a parsed one keeps the picker's time of
// day.
template <auto control> void readDate(TForm1& form, const std::string& shown, bool) {
  if (const auto day = parseDateText(shown)) (form.*control)->setDateKeepTime(toQDate(*day));
}
template <auto control> std::string writeDate(const TForm1& form) {
  return formatDateText(toDay((form.*control)->date()));
}

// Each helper pairs the key with the read and write functions of its own kind, so one line of
// kBindings binds a key to one control.
template <auto control> constexpr KeyBinding text(std::string_view name) {
  return {settingsKey(name, KeyType::Text), &readText<control>, &writeText<control>};
}
template <auto control> constexpr KeyBinding boolean(std::string_view name) {
  return {settingsKey(name, KeyType::Boolean), &readBoolean<control>, &writeBoolean<control>};
}
template <auto control> constexpr KeyBinding date(std::string_view name) {
  return {settingsKey(name, KeyType::Date), &readDate<control>, &writeDate<control>};
}

// The keys in the order of the file, each with its control.
constexpr KeyBinding kBindings[] = {
    text<&TForm1::IPURL_AdvEdit>("URL"),
    text<&TForm1::User_AdvEdit>("UserName"),
    text<&TForm1::PW_AdvEdit>("Password"),
    {settingsKey("Directory", KeyType::Text),
     [](TForm1& form, const std::string& shown, bool present) {
       // Missing, it is the executable's folder.
       form.AdvDirectoryEdit1->setText(
           present
               ? decodeValue(shown)
               : QDir::toNativeSeparators(QFileInfo(form.services().executablePath).absolutePath() +
                                          QLatin1Char('/')));
     },
     &writeText<&TForm1::AdvDirectoryEdit1>},
    boolean<&TForm1::Auto_save_checkbox>("Last_Day"),
    boolean<&TForm1::Close_CheckBox>("Auto_Close"),
    boolean<&TForm1::Clear_AdvCheckBox>("Auto_Clear"),
    {settingsKey("Clear", KeyType::Integer),
     [](TForm1& form, const std::string& shown, bool) {
       // A missing or unreadable number gives 0.
       form.Clear_AdvSpinEdit->setValue(int(parseProfileNumber(shown).value_or(0)));
     },
     [](const TForm1& form) { return writeInteger(form.Clear_AdvSpinEdit->value()); }},
    {settingsKey("AVIJPG", KeyType::Boolean),
     [](TForm1& form, const std::string& shown, bool present) {
       // The box is set first, because AVIJPG_CheckboxClick reads isChecked to choose the captions
       // and the mode.
       readBoolean<&TForm1::AVIJPG_Checkbox>(form, shown, present);
       form.AVIJPG_CheckboxClick(); // the captions follow the mode as soon as it is read
     },
     &writeBoolean<&TForm1::AVIJPG_Checkbox>},
    boolean<&TForm1::Cam0_CheckBox>("Cam0"),
    boolean<&TForm1::Cam1_CheckBox>("Cam1"),
    boolean<&TForm1::Cam2_CheckBox>("Cam2"),
    boolean<&TForm1::Cam3_CheckBox>("Cam3"),
    date<&TForm1::Ab_Date>("Ab_Date"),
    date<&TForm1::Bis_Date>("Bis_Date"),
};

// Every key once: none is left unread or unsaved.
constexpr bool bindsEveryKeyOnce() {
  // With equal sizes, finding every key exactly once also proves that no binding points outside
  // kSettingsKeys: 15 keys, 15 bindings.
  if (std::size(kBindings) != kSettingsKeys.size()) return false;
  for (const SettingsKey& key : kSettingsKeys) {
    int count = 0;
    for (const KeyBinding& binding : kBindings)
      if (&binding.key == &key) ++count;
    if (count != 1) return false;
  }
  return true;
}
// Adding a key to kSettingsKeys without a binding, or binding one twice, stops the build.
static_assert(bindsEveryKeyOnce());

// Used in constant initializers, so reaching the throw makes an unknown name a compile-time error.
constexpr std::size_t extraIndex(std::string_view name) {
  for (std::size_t i = 0; i < kExtraSettingsKeys.size(); ++i)
    if (kExtraSettingsKeys[i].name == name) return i;
  throw std::invalid_argument("no extra settings key of that name");
}
constexpr std::size_t kConnections = extraIndex("Connections");
constexpr std::size_t kMaxRate = extraIndex("MaxRate");
constexpr std::size_t kTrustedKey = extraIndex("TrustedKey");

} // namespace

// Falls back to kMinConnections when the value is missing or not a number.
int TForm1::connections() const {
  return int(parseProfileNumber(m_extraSettings[kConnections]).value_or(kMinConnections));
}

// 0 when missing or unreadable; applyTransferSettings turns KB/s into bytes by multiplying by
// 1024, e.g. 50 gives 51200.
int TForm1::maxRateKBps() const {
  return int(parseProfileNumber(m_extraSettings[kMaxRate]).value_or(0));
}

QString TForm1::trustedKey() const {
  return QString::fromStdString(m_extraSettings[kTrustedKey]);
}

// An empty pin is accepted and clears the trust; a non-empty one must pass isKeyPin or nothing
// changes.
bool TForm1::setTrustedKey(const QString& pin) {
  const std::string text = pin.toStdString();
  if (!text.empty() && !isKeyPin(text)) return false;
  m_extraSettings[kTrustedKey] = text;
  // Saves the whole settings file, the controls' current values included; a failed write is
  // reported by RW_Ini itself, not by the return value.
  RW_Ini(false);
  return true;
}

void TForm1::RW_Ini(bool read_ini) {
  const std::filesystem::path path = settingsPath().toStdString();
  // Read even when saving, so that lines and keys this code does not bind survive the rewrite.
  const FileReadResult file = readWholeFile(path);
  if (!read_ini && !file.error.empty()) {
    // Writing over a file we could not read would destroy the lines we do not own.
    showError(QStringLiteral("The settings could not be saved: %1")
                  .arg(QString::fromStdString(file.error)));
    return;
  }
  // A missing file starts an empty profile: reading then gives every control its shownValue for an
  // absent key.
  IniFile settings(IniProfile(file.exists ? file.bytes : std::string()));
  State.SettingsFile = &settings;
  IniProfile& profile = settings.profile;

  for (const KeyBinding& binding : kBindings) {
    const bool text = binding.key.type == KeyType::Text;
    if (read_ini) {
      const std::optional<std::string> value = profile.read(kSettingsSection, binding.key.name);
      const std::string shown = shownValue(binding.key, value);
      binding.read(*this, shown, value.has_value());
      // Kept per key name for the save, where settingsTextToWrite gets both the text read and the
      // control's new bytes.
      if (text) m_settingsTexts.insert_or_assign(binding.key.name, readSettingsText(shown));
    } else {
      std::string bytes = binding.write(*this);
      const auto read = m_settingsTexts.find(binding.key.name);
      if (text && read != m_settingsTexts.end()) bytes = settingsTextToWrite(read->second, bytes);
      profile.write(kSettingsSection, binding.key.name, bytes);
    }
  }
  // After the fifteen, so that a key set for the first time is added below them.
  for (std::size_t i = 0; i < kExtraSettingsKeys.size(); ++i) {
    const SettingsKey& key = kExtraSettingsKeys[i];
    // Read in both directions: on saving, extraKeyNeedsWrite compares the file's value with the
    // held one.
    const std::optional<std::string> value = profile.read(kSettingsSection, key.name);
    if (read_ini)
      m_extraSettings[i] = shownValue(key, value);
    else if (extraKeyNeedsWrite(key, value, m_extraSettings[i]))
      profile.write(kSettingsSection, key.name, m_extraSettings[i]);
  }

  if (!read_ini) {
    // Only this step touches the disk; nothing is written before every key is in the profile.
    const std::string error = writeFileAtomically(path, profile.bytes());
    if (!error.empty())
      showError(
          QStringLiteral("The settings could not be saved: %1").arg(QString::fromStdString(error)));
  }
  // Cleared before `settings` goes out of scope, so State never points at a destroyed object.
  State.SettingsFile = nullptr;
}
