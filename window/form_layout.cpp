// Where every control sits, how it moves on resize, how it looks, its hint and the keyboard order.
#include "window/WEB_Unit.h"

#include "core/settings/app_info.h"
#include "platform/anchor_layout.h"
#include "platform/check_list.h"
#include "platform/date_picker.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/gradient_label.h"
#include "platform/group_panel.h"
#include "platform/html_check_box.h"
#include "platform/memo.h"
#include "platform/picture_view.h"
#include "platform/progress_bar.h"
#include "platform/spin_edit.h"
#include "platform/visible_text.h"
#include "platform/web_browser.h"
#include "platform/web_copy.h"

#include <QLabel>

using namespace sdcb;

namespace {

// The size is set in pixels rather than points, so each caller gives the exact pixel height it
// wants.
QFont arial(int pixelSize, bool bold = false) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Returns the same pointer it was given, so creating, naming and storing a control fit in one
// assignment.
template <class W> W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The same text goes to the tooltip and the accessible description, so screen-reader users hear
// what mouse users see on hover.
void setHint(QWidget* widget, const QString& hint) {
  widget->setToolTip(hint);
  widget->setAccessibleDescription(hint);
}

// All three colour roles are set so that edit fields (Base), frames (Window) and buttons (Button)
// take the colour alike; without auto-fill the Window colour would not be painted behind the
// widget.
void setBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Window, color);
  palette.setColor(QPalette::Button, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

} // namespace

// Creates every control with its first text and state but no position; applyLayout reads each
// pointer set here, so it has to run afterwards.
void TForm1::buildControls() {
  // The title comes as Latin-1 bytes and is decoded with its explicit length.
  setWindowTitle(
      QString::fromLatin1(sdcb::windowTitle().data(), qsizetype(sdcb::windowTitle().size())));
  setWindowIcon(QIcon(QStringLiteral(":/sdcardbrowser/icon.png")));
  setFont(arial(11));
  // This palette, with the window's grey, is also where later label colours are read from via its
  // WindowText role.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(palette);
  setAutoFillBackground(true);

  // Shared by the edit boxes (editGrey) and by the spin edit, password edit and AVI/JPG box
  // (silver).
  const QColor editGrey(0xDA, 0xDA, 0xDA);
  const QColor silver(0xC0, 0xC0, 0xC0);

  // Created from the bottom of the stacking order to the top: a later sibling lies over an
  // earlier one.
  Label1 = named(new QLabel(QStringLiteral("SD Capacity:"), this), "Label1");
  Label1->setAttribute(
      Qt::WA_NoMousePropagation); // a click on the label is not a click on the window
  // It shows the server's capacity line: text, never markup that could load a file.
  Label1->setTextFormat(Qt::PlainText);

  // The address field starts with a fixed LAN address, which the user is expected to overwrite.
  IPURL_AdvEdit = named(new EditBox(this), "IPURL_AdvEdit");
  IPURL_AdvEdit->setText(QStringLiteral("192.168.0.158"));
  IPURL_AdvEdit->setBackground(editGrey);
  IPURL_AdvEdit->setLabel(QStringLiteral("URL o. IP-Addr : Port"),
                          palette.color(QPalette::WindowText));

  User_AdvEdit = named(new EditBox(this), "User_AdvEdit");
  User_AdvEdit->setText(QStringLiteral("admin"));
  User_AdvEdit->setBackground(editGrey);
  User_AdvEdit->setLabel(QStringLiteral("UserName"), Qt::black);

  PW_AdvEdit = named(new EditBox(this), "PW_AdvEdit");
  PW_AdvEdit->setPasswordMode(true);
  PW_AdvEdit->setBackground(editGrey, silver);
  PW_AdvEdit->setLabel(QStringLiteral("Password"), Qt::black);

  AdvPanel1 = named(new GroupPanel(GroupPanel::Bevel::Group, this), "AdvPanel1");
  Cam0_CheckBox = named(new HtmlCheckBox(AdvPanel1), "Cam0_CheckBox");
  Cam1_CheckBox = named(new HtmlCheckBox(AdvPanel1), "Cam1_CheckBox");
  Cam2_CheckBox = named(new HtmlCheckBox(AdvPanel1), "Cam2_CheckBox");
  Cam3_CheckBox = named(new HtmlCheckBox(AdvPanel1), "Cam3_CheckBox");
  // Counts 0 to 3 in the list's order, so the captions read Cam 0 to Cam 3; every camera starts
  // ticked.
  int camera = 0;
  for (HtmlCheckBox* box : {Cam0_CheckBox, Cam1_CheckBox, Cam2_CheckBox, Cam3_CheckBox}) {
    box->setCaption(QStringLiteral("Cam %1").arg(camera++));
    box->setChecked(true);
  }

  AdvDirectoryEdit1 = named(new DirectoryEdit(this), "AdvDirectoryEdit1");
  AdvDirectoryEdit1->setBackground(editGrey);
  AdvDirectoryEdit1->setFont(arial(11, true));
  AdvDirectoryEdit1->setLabel(QStringLiteral("Download Directory"),
                              palette.color(QPalette::WindowText));
  // Falls back to DirectoryEdit's own folder chooser when the services supply none.
  AdvDirectoryEdit1->setFolderChooser(
      m_services.chooseFolder ? m_services.chooseFolder : &DirectoryEdit::defaultChooseFolder);

  Panel1 = named(new GroupPanel(GroupPanel::Bevel::None, this), "Panel1");
  // The page view lives inside Panel1 and shares the services' network with the command fetchers
  // and WebCopy1.
  WebBrowser1 = named(new WebBrowser(m_services.network, Panel1), "WebBrowser1");

  Play_AdvGlowButton = named(new GlowButton(this), "Play_AdvGlowButton");
  Play_AdvGlowButton->setText(QStringLiteral("Play AVI"));
  Download_AdvGlowButton = named(new GlowButton(this), "Download_AdvGlowButton");
  Download_AdvGlowButton->setText(QStringLiteral("Download"));

  Auto_save_checkbox = named(new HtmlCheckBox(this), "Auto_save_checkbox");
  Auto_save_checkbox->setCaption(QStringLiteral("Auto save last day"));
  Close_CheckBox = named(new HtmlCheckBox(this), "Close_CheckBox");
  Close_CheckBox->setCaption(QStringLiteral("Auto close"));

  Panel2 = named(new GroupPanel(GroupPanel::Bevel::Lowered, this), "Panel2");
  GradientLabel1 = named(new GradientLabel(Panel2), "GradientLabel1");
  // The application name is given as Latin-1 bytes and decoded with its explicit length.
  GradientLabel1->setText(QString::fromLatin1(kAppName.data(), qsizetype(kAppName.size())));

  Clear_AdvCheckBox = named(new HtmlCheckBox(this), "Clear_AdvCheckBox");
  // The 16 blanks leave a gap in the caption where Clear_AdvSpinEdit sits (x 626, inside the box's
  // run from 520 to 717), so the row reads "Auto clear after [n] days".
  Clear_AdvCheckBox->setCaption(QStringLiteral("Auto clear after") + QString(16, QLatin1Char(' ')) +
                                QStringLiteral("days"));
  Clear_AdvSpinEdit = named(new SpinEdit(this), "Clear_AdvSpinEdit");
  // Ten days is the default count that Clear_AdvCheckBoxClick counts back by.
  Clear_AdvSpinEdit->setValue(10);
  setBackground(Clear_AdvSpinEdit, silver);

  AdvProgress1 = named(new ProgressBar(this), "AdvProgress1");

  SelectAll_CheckBox = named(new HtmlCheckBox(this), "SelectAll_CheckBox");
  SelectAll_CheckBox->setCaption(QStringLiteral("Select all"));

  Reboot_AdvGlowButton = named(new GlowButton(this), "Reboot_AdvGlowButton");
  Reboot_AdvGlowButton->setText(QStringLiteral("Restart"));
  // A dark red caption sets the restart command apart from the other buttons.
  Reboot_AdvGlowButton->setCaptionColor(QColor(0x80, 0x00, 0x00));

  AVIJPG_Checkbox = named(new HtmlCheckBox(this), "AVIJPG_Checkbox");
  AVIJPG_Checkbox->setCaption(QStringLiteral("AVI / JPG"));
  setBackground(AVIJPG_Checkbox, silver);

  Show_AdvGlowButton = named(new GlowButton(this), "Show_AdvGlowButton");
  Show_AdvGlowButton->setText(QStringLiteral("check SD"));

  HTMLCheckList1 = named(new CheckList(this), "HTMLCheckList1");

  vonbis_checkbox = named(new HtmlCheckBox(this), "vonbis_checkbox");
  // The from-date picker sits in the run of blanks and the to-date picker right after "bis";
  // slightly narrower blanks keep "bis" clear of the picker with this platform's fonts.
  vonbis_checkbox->setCaption(QStringLiteral("von<span style=\"font-size:10px\">") +
                              QString(36, QLatin1Char(' ')) + QStringLiteral("</span>bis"));
  // The blanks in the caption are measured against this 12-pixel font; only the span of blanks is
  // drawn at 10 pixels.
  vonbis_checkbox->setFont(arial(12));

  // From starts one second after midnight and to ends at 23:59:59, so both end days are searched
  // in full.
  const QDate designFrom(1901, 12, 31), designTo(2012, 12, 31);
  // Both pickers are created after vonbis_checkbox, so they lie over its caption rather than under
  // it.
  Bis_Date = named(new DatePicker(this), "Bis_Date");
  Bis_Date->setDateTime(QDateTime(designTo, QTime(23, 59, 59)));
  Ab_Date = named(new DatePicker(this), "Ab_Date");
  Ab_Date->setDateTime(QDateTime(designFrom, QTime(0, 0, 1)));
  for (DatePicker* picker : {Bis_Date, Ab_Date})
    setBackground(picker, QColor(0xA0, 0xA0, 0xA4));

  Memo1 = named(new Memo(this), "Memo1");
  // The memo stays hidden until the System Info command shows it.
  Memo1->hide();

  AdvGlowButton1 = named(new GlowButton(this), "AdvGlowButton1");
  AdvGlowButton1->setText(QStringLiteral("System Info"));

  ImageEnView1 = named(new PictureView(this), "ImageEnView1");
  // As a child of the picture view, the next button is hidden and moved together with it.
  Next_AdvGlowButton = named(new GlowButton(ImageEnView1), "Next_AdvGlowButton");
  Next_AdvGlowButton->setText(QStringLiteral("next"));
  // The picture view starts hidden, like the memo.
  ImageEnView1->hide();

  WebCopy1 = new WebCopy(m_services.network, this);
  WebCopy1->setObjectName(QStringLiteral("WebCopy1"));

  // Settings holders stay hidden for the whole run.
  for (QWidget* hidden : std::initializer_list<QWidget*>{Auto_save_checkbox, Close_CheckBox,
                                                         Clear_AdvCheckBox, Clear_AdvSpinEdit})
    hidden->hide();

  // Initial states.
  Download_AdvGlowButton->setEnabled(false);
  // Download and Play start disabled.
  Play_AdvGlowButton->setEnabled(false);
}

// Each rect is in the design size's coordinates; the anchored layout keeps the anchored edges at
// their distance from the window's edges as the window changes size.
void TForm1::applyLayout() {
  const QSize design(884, 702);
  m_layout = new AnchorLayout(this, design);
  // Shorthands for the anchor pairs the table uses most; AnchorAll makes a control grow in both
  // directions.
  constexpr int TR = AnchorTop | AnchorRight;
  constexpr int RB = AnchorRight | AnchorBottom;
  constexpr int LT = AnchorLeft | AnchorTop;
  struct Place {
    QWidget* widget;
    QRect rect;
    int anchors;
    const char* hint;
  };
  // Each entry is widget, design rect as x, y, width, height, its anchors and an optional hint;
  // the order of entries does not change the stacking, which buildControls fixed.
  const Place places[] = {
      {IPURL_AdvEdit,
       {610, 575, 260, 22},
       RB,
       "Web-Adresse oder IP-Adresse eingeben, Port optional"},
      {User_AdvEdit, {612, 625, 123, 22}, RB, nullptr},
      {PW_AdvEdit, {745, 624, 123, 22}, RB, nullptr},
      {AdvPanel1, {612, 39, 252, 82}, TR, "Anzeigen der Videos von Kamera 0..3"},
      {AdvDirectoryEdit1, {610, 530, 260, 22}, RB, "Ziel Verzeichnis für Downloads"},
      {Panel1, {4, 24, 494, 650}, AnchorAll, nullptr},
      {Play_AdvGlowButton, {684, 133, 60, 26}, TR, "Play all selected files"},
      {Download_AdvGlowButton, {618, 133, 60, 26}, TR, "download all selected files"},
      {Auto_save_checkbox,
       {521, 355, 116, 20},
       RB,
       "speichern aller Videos des vorhergehenden Tages beim Start oder anklicken"},
      {Close_CheckBox, {521, 400, 80, 20}, RB, "Programm nach download immer beenden."},
      {Panel2, {610, 10, 254, 23}, TR, nullptr},
      {Clear_AdvCheckBox, {520, 379, 197, 20}, RB, "Verzeichnis nach -X- Tagen löschen"},
      {Clear_AdvSpinEdit, {626, 378, 43, 23}, RB, "Verzeichnis nach x Tagen löschen"},
      {AdvProgress1, {0, 685, 884, 17}, AlignBottom, nullptr},
      {SelectAll_CheckBox, {6, 2, 243, 20}, LT, nullptr},
      {Reboot_AdvGlowButton, {620, 653, 60, 26}, RB, "Restart Grandstream Videoserver"},
      {AVIJPG_Checkbox, {756, 135, 65, 20}, TR, "Videos(AVI) oder Bilder(JPG) anzeigenn"},
      {Show_AdvGlowButton, {800, 653, 60, 26}, RB, "search AVI and JPG Files from SD-Card"},
      {HTMLCheckList1, {2, 24, 599, 659}, AnchorAll, "select files for download"},
      {vonbis_checkbox, {275, 2, 224, 20}, LT, nullptr},
      {Bis_Date, {443, 0, 90, 22}, LT, "suchen bis/\nsearch to"},
      {Ab_Date, {322, 0, 90, 22}, LT, "suchen ab/\nsearch from"},
      {Memo1, {8, 28, 521, 335}, LT, nullptr},
      {AdvGlowButton1, {706, 652, 70, 26}, RB, nullptr},
      {ImageEnView1, {60, 28, 810, 607}, AnchorAll, nullptr},
  };
  for (const Place& place : places) {
    // Hint literals hold umlauts, so they are decoded as UTF-8; a null hint leaves the control
    // without a tooltip.
    m_layout->add(place.widget, place.rect, place.anchors);
    if (place.hint) setHint(place.widget, QString::fromUtf8(place.hint));
  }
  // Placed against the window's current width; resizeEvent repeats this on every later change of
  // size.
  placeLabel1();

  // Child layouts work the same way inside their parent's own design size: the four camera boxes
  // form two fixed rows of two.
  auto* cameras = new AnchorLayout(AdvPanel1, QSize(252, 82));
  cameras->add(Cam0_CheckBox, {16, 14, 80, 20}, LT);
  cameras->add(Cam1_CheckBox, {104, 14, 80, 20}, LT);
  cameras->add(Cam2_CheckBox, {16, 40, 80, 20}, LT);
  cameras->add(Cam3_CheckBox, {104, 40, 80, 20}, LT);
  for (QWidget* box : {Cam0_CheckBox, Cam1_CheckBox, Cam2_CheckBox, Cam3_CheckBox})
    box->setAccessibleDescription(AdvPanel1->toolTip()); // shows the panel's hint

  auto* name = new AnchorLayout(Panel2, QSize(254, 23));
  // The name label fills the panel but for a 2-pixel border on each side.
  name->add(GradientLabel1, {2, 2, 250, 19}, AnchorAll);
  setHint(GradientLabel1, QStringLiteral("SD Card Browser user guide"));

  auto* view = new AnchorLayout(ImageEnView1, QSize(810, 607));
  // Anchored right and bottom, the next button keeps its place at the view's lower right corner.
  view->add(Next_AdvGlowButton, {705, 542, 50, 20}, AnchorRight | AnchorBottom);

  auto* browser = new AnchorLayout(Panel1, QSize(494, 650));
  // The page view fills Panel1 completely.
  browser->add(WebBrowser1, {0, 0, 494, 650}, AnchorAll);

  // Fonts and colours beyond the window's own.
  for (QWidget* bold :
       std::initializer_list<QWidget*>{SelectAll_CheckBox, Auto_save_checkbox, Close_CheckBox,
                                       Clear_AdvCheckBox, Clear_AdvSpinEdit})
    bold->setFont(arial(11, true));
  // These font calls come after buildControls, so they replace what it set for the same controls;
  // the bold loop above does this for Clear_AdvSpinEdit, among others.
  HTMLCheckList1->setFont(arial(12));
  Memo1->setFont(arial(11));
  for (DatePicker* picker : {Bis_Date, Ab_Date})
    picker->setFont(arial(11));

  // Names for assistive technology where a control has no caption of its own.
  HTMLCheckList1->setAccessibleName(QStringLiteral("Files on the SD card"));
  // The pickers have no caption of their own; their names tell which end of the range each one
  // sets.
  Ab_Date->setAccessibleName(QStringLiteral("von (from date)"));
  Bis_Date->setAccessibleName(QStringLiteral("bis (to date)"));
  AdvPanel1->setAccessibleName(QStringLiteral("Cameras"));
  AdvProgress1->setAccessibleName(QStringLiteral("Page loading progress"));
  Memo1->setAccessibleName(QStringLiteral("Page text"));
  ImageEnView1->setAccessibleName(QStringLiteral("Snapshot"));
  Clear_AdvSpinEdit->setAccessibleName(QStringLiteral("Auto clear after days"));

  // Hand-point cursor over what the user works with.
  for (QWidget* hand : std::initializer_list<QWidget*>{IPURL_AdvEdit,
                                                       User_AdvEdit,
                                                       PW_AdvEdit,
                                                       Cam0_CheckBox,
                                                       Cam1_CheckBox,
                                                       Cam2_CheckBox,
                                                       Cam3_CheckBox,
                                                       AdvDirectoryEdit1,
                                                       Play_AdvGlowButton,
                                                       Download_AdvGlowButton,
                                                       Show_AdvGlowButton,
                                                       Reboot_AdvGlowButton,
                                                       AdvGlowButton1,
                                                       Next_AdvGlowButton,
                                                       AVIJPG_Checkbox,
                                                       vonbis_checkbox,
                                                       Ab_Date,
                                                       Bis_Date,
                                                       GradientLabel1,
                                                       Auto_save_checkbox,
                                                       Close_CheckBox,
                                                       Clear_AdvCheckBox,
                                                       Clear_AdvSpinEdit})
    hand->setCursor(Qt::PointingHandCursor);
  // The check list's cursor is set through its own call rather than setCursor.
  HTMLCheckList1->setCursorShape(Qt::PointingHandCursor);

  // Keyboard order; hidden controls and those without focus are passed over by Qt itself.
  const QList<QWidget*> tabOrder = {Memo1,
                                    HTMLCheckList1,
                                    IPURL_AdvEdit,
                                    PW_AdvEdit,
                                    User_AdvEdit,
                                    AdvDirectoryEdit1,
                                    Download_AdvGlowButton,
                                    Show_AdvGlowButton,
                                    Play_AdvGlowButton,
                                    Next_AdvGlowButton,
                                    Cam0_CheckBox,
                                    Cam1_CheckBox,
                                    Cam2_CheckBox,
                                    Cam3_CheckBox,
                                    SelectAll_CheckBox,
                                    Reboot_AdvGlowButton,
                                    AVIJPG_Checkbox,
                                    vonbis_checkbox,
                                    Bis_Date,
                                    Ab_Date,
                                    AdvGlowButton1};
  // Each control is chained to the one before it, from the second entry on; a list of fewer than
  // two entries would set no order at all.
  for (qsizetype i = 1; i < tabOrder.size(); ++i)
    setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // Below 770 by 480 the anchored controls would crowd each other; the window then opens at the
  // design size, so every rect starts exactly as given.
  setMinimumSize(770, 480);
  resize(design);
}

// The storage label keeps its distance to the top and the right edge and grows to the right
// with its caption, so it is placed by hand rather than by the anchored layout.
void TForm1::placeLabel1() {
  // adjustSize fits the label to its text first, so its width follows the caption.
  Label1->adjustSize();
  // At the design width of 884 the label sits at x 618; at 984 it moves to 718, keeping its left
  // edge 266 pixels from the right edge; the height stays fixed at 172.
  Label1->move(618 + width() - 884, 172);
}

void TForm1::setLabel1Caption(const QString& caption) {
  // The caption passes through visibleQText as UTF-8 bytes and is then placed again, so a longer
  // text widens the label to the right.
  Label1->setText(visibleQText(caption.toUtf8()));
  placeLabel1();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  // The base handler runs first, so width() already holds the new size when the label is placed.
  QWidget::resizeEvent(event);
  placeLabel1();
}
