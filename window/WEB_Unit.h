#pragma once
// The main window: every control under its own name, the shared state and the handlers.
// Handlers are defined in form_<subject>.cpp beside it, one file per subject.
#include "core/settings/settings_rules.h"
#include "net/page_fetcher.h"
#include "platform/services.h"
#include "window/shared_state.h"

#include <QSet>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace sdcb {
class FolderLock;
struct CopySettings;
class AnchorLayout;
class CheckList;
class DatePicker;
class DirectoryEdit;
class EditBox;
class GlowButton;
class GradientLabel;
class GroupPanel;
class HtmlCheckBox;
class Memo;
class PictureView;
class ProgressBar;
class SpinEdit;
class WebBrowser;
class WebCopy;
struct CopyResult;
using WebCopyResult = CopyResult;
} // namespace sdcb

class TForm1 : public QWidget {
  Q_OBJECT
public:
  explicit TForm1(sdcb::Services services, QWidget* parent = nullptr);
  ~TForm1() override;

  // Server and account fields.
  sdcb::EditBox* IPURL_AdvEdit = nullptr;
  sdcb::EditBox* User_AdvEdit = nullptr;
  sdcb::EditBox* PW_AdvEdit = nullptr;
  sdcb::DirectoryEdit* AdvDirectoryEdit1 = nullptr;
  // Listing, filters and selection.
  sdcb::GlowButton* Show_AdvGlowButton = nullptr;
  sdcb::CheckList* HTMLCheckList1 = nullptr;
  sdcb::HtmlCheckBox* SelectAll_CheckBox = nullptr;
  sdcb::HtmlCheckBox* AVIJPG_Checkbox = nullptr;
  sdcb::GroupPanel* AdvPanel1 = nullptr;
  sdcb::HtmlCheckBox* Cam0_CheckBox = nullptr;
  sdcb::HtmlCheckBox* Cam1_CheckBox = nullptr;
  sdcb::HtmlCheckBox* Cam2_CheckBox = nullptr;
  sdcb::HtmlCheckBox* Cam3_CheckBox = nullptr;
  sdcb::HtmlCheckBox* vonbis_checkbox = nullptr;
  sdcb::DatePicker* Ab_Date = nullptr;
  sdcb::DatePicker* Bis_Date = nullptr;
  QLabel* Label1 = nullptr;
  // Commands and transfers.
  sdcb::GlowButton* Download_AdvGlowButton = nullptr;
  sdcb::GlowButton* Play_AdvGlowButton = nullptr;
  sdcb::GlowButton* Reboot_AdvGlowButton = nullptr;
  sdcb::GlowButton* AdvGlowButton1 = nullptr;
  sdcb::ProgressBar* AdvProgress1 = nullptr;
  // Display areas.
  sdcb::GroupPanel* Panel1 = nullptr;
  sdcb::WebBrowser* WebBrowser1 = nullptr;
  sdcb::Memo* Memo1 = nullptr;
  sdcb::PictureView* ImageEnView1 = nullptr;
  sdcb::GlowButton* Next_AdvGlowButton = nullptr;
  sdcb::GroupPanel* Panel2 = nullptr;
  sdcb::GradientLabel* GradientLabel1 = nullptr;
  // Settings holders, never shown.
  sdcb::HtmlCheckBox* Auto_save_checkbox = nullptr;
  sdcb::HtmlCheckBox* Close_CheckBox = nullptr;
  sdcb::HtmlCheckBox* Clear_AdvCheckBox = nullptr;
  sdcb::SpinEdit* Clear_AdvSpinEdit = nullptr;
  // The downloader.
  sdcb::WebCopy* WebCopy1 = nullptr;

  sdcb::SharedState State;

  // Start-up, shutdown and the window's own surface.
  void FormCreate();
  void FormClose();
  void FormClick();
  void GradientLabel1Click();
  void RW_Ini(bool read_ini);
  // Listing.
  void Show_AdvGlowButtonClick();
  void WebBrowser1ProgressChange(int Progress, int ProgressMax);
  void AVIJPG_CheckboxClick();
  void Cam0_CheckBoxClick();
  // Selection.
  void HTMLCheckList1CheckClick(int index);
  void HTMLCheckList1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
  void SelectAll_CheckBoxClick();
  void vonbis_checkboxClick();
  void Ab_DateChange();
  void Bis_DateChange();
  // Transfers.
  void Download_AdvGlowButtonClick();
  void WebCopy1FileDone(int copyId, int idx);
  void WebCopy1CopyDone(int copyId, const sdcb::WebCopyResult& result);
  void WebCopy1CopyCancel(int copyId);
  void Play_AdvGlowButtonClick();
  void Next_AdvGlowButtonClick();
  // Server commands.
  void Reboot_AdvGlowButtonClick();
  void AdvGlowButton1Click();
  // Housekeeping.
  void Clear_AdvCheckBoxClick();

  // Runs on the listing parse's own thread before the parse reads its page; tests hold a parse
  // there to deliver a newer page meanwhile.
  void setParseStartedHook(std::function<void()> hook) { m_parseStarted = std::move(hook); }

  // Where the settings live: beside the executable, extension ".ini".
  QString settingsPath() const;
  // Settings the window holds without a control (sdcb::kExtraSettingsKeys), as start-up read them.
  int connections() const;
  int maxRateKBps() const;    // 0: no cap
  QString trustedKey() const; // empty: none
  // Trusts pin from now on and saves the settings at once, so that the answer outlives this run
  // however it ends; an empty text trusts no key. A text that is no pin changes nothing: false.
  bool setTrustedKey(const QString& pin);
  const sdcb::Services& services() const { return m_services; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildControls();
  void applyLayout();
  void connectHandlers();
  void showError(const QString& text);
  void placeLabel1();
  void setLabel1Caption(const QString& caption);

  // streamed: the page's listing as parsed while it arrived; used when it was parsed for what
  // the window asks now, else the page is parsed here.
  bool ParseListing(bool storageRule, std::optional<sdcb::StreamedListing> streamed = {});
  // What a listing parse of the stored page asks for now.
  sdcb::ListingRequest listingRequest(bool storageRule) const;

  enum class CommandKind { Restart, SystemInfo };
  sdcb::WebBrowser* commandFetcher(CommandKind kind);
  // After an https fetch of address failed on a certificate this computer does not trust: shows
  // the server's certificate and asks whether to trust its key from now on. True when the user
  // said yes and the key is stored; nothing is sent to the server on the way.
  bool trustServerKey(const QString& address);
  // The transfer settings the window holds, for a download or a preview.
  void applyTransferSettings(sdcb::CopySettings& settings) const;
  // Sends one command to the server; done gets the reply when it has come. A failure is told in
  // the error box, starting with failure, whose %1 names the server. False when nothing was sent.
  bool sendCommand(CommandKind kind, std::string_view path, const QString& failure,
                   std::function<void(const QByteArray&)> done);
  void updateTransferButtons();
  // The marks beside the listed entries, from the download folder's ledger (read off the window
  // thread): in the folder, failed last time, or new.
  void showLedgerMarks();
  // The list's context menu: ticks the new entries only.
  void HTMLCheckList1ContextMenu(const QPoint& pos);
  void tickNewEntries();

  // One preview fetch through the downloader into the preview file of the mode.
  struct PreviewFetch {
    bool ok = false;
    bool cancelled = false;
    QString name;   // the entry's file name, for messages
    QString reason; // why it failed
  };
  // Fetches item row and waits, the window usable, until this very copy has ended.
  PreviewFetch fetchPreview(int row, bool jpg);
  // False, after telling the user once, when no preview file can be written beside the program.
  bool previewFolderWritable();
  // Shows the snapshot file in the picture view; false with why when it is no picture.
  bool showSnapshot(const QString& path, QString* why);

  sdcb::Services m_services;
  // The text values as start-up read them, by key, so that close saves an unchanged one as it was.
  std::map<std::string_view, sdcb::SettingsText> m_settingsTexts;
  // The extra keys' values in their written form, in the order of their table.
  std::array<std::string, sdcb::kExtraSettingsKeys.size()> m_extraSettings;
  bool m_previewRunning = false;
  bool m_closing = false;
  int m_listGeneration = 0; // counts the refills of the file list
  bool m_listingPending = false;
  int m_parsePass = 0; // counts the listing parses begun; only the newest one fills the list
  std::function<void()> m_parseStarted;
  int m_listingNavigation = 0;
  // Copies started by Download (not by the preview), whose failures are reported.
  QSet<int> m_downloadCopies;
  // The download folder's lock, held by each running Download.
  std::map<int, std::unique_ptr<sdcb::FolderLock>> m_folderLocks;
  sdcb::AnchorLayout* m_layout = nullptr;
  sdcb::WebBrowser* m_restartFetcher = nullptr;
  sdcb::WebBrowser* m_infoFetcher = nullptr;
};
