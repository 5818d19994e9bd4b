// The window's layout on resize, its own surface, auto-clear at start-up and accessibility.
#include "support/form_fixture.h"

#include "platform/check_list.h"
#include "platform/date_picker.h"
#include "platform/directory_edit.h"
#include "platform/edit_box.h"
#include "platform/glow_button.h"
#include "platform/group_panel.h"
#include "platform/html_check_box.h"
#include "platform/picture_view.h"
#include "platform/progress_bar.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The form opens at 884×702. Growing it by 200×100 must stretch the list right and down, shift the
// right-hand panel and its label right only, and move the Show button with the bottom-right
// corner. The select-all box stays where it was. Example: the list at 2,24 with size 599×659
// becomes 799×759.
TEST(FormLayout, ResizingKeepsTheAnchorsPromises) {
  FormFixture f;
  auto form = f.make();
  form->show();
  ASSERT_EQ(form->size(), QSize(884, 702));
  const QRect list = form->HTMLCheckList1->geometry();
  const QRect panel = form->AdvPanel1->geometry();
  const QRect show = form->Show_AdvGlowButton->geometry();
  const QRect selectAll = form->SelectAll_CheckBox->geometry();
  const QRect label = form->Label1->geometry();
  EXPECT_EQ(list, QRect(2, 24, 599, 659));

  form->resize(1084, 802);
  // Runs pending events so that any layout work still outstanding from the resize is done before
  // the geometries are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(form->HTMLCheckList1->geometry(), list.adjusted(0, 0, 200, 100));
  EXPECT_EQ(form->AdvPanel1->geometry(), panel.translated(200, 0));
  EXPECT_EQ(form->Label1->geometry().topLeft(), label.topLeft() + QPoint(200, 0));
  EXPECT_EQ(form->Show_AdvGlowButton->geometry(), show.translated(200, 100));
  EXPECT_EQ(form->SelectAll_CheckBox->geometry(), selectAll);
  // The progress bar spans the full new width and keeps its 17-pixel height flush with the bottom
  // edge, at y = 802 − 17 = 785.
  EXPECT_EQ(form->AdvProgress1->geometry(), QRect(0, 802 - 17, 1084, 17));
  // The list always covers the hidden browser's panel.
  EXPECT_TRUE(form->HTMLCheckList1->geometry().contains(form->Panel1->geometry()));
  // The window may not shrink below 770×480, which is smaller than its start size.
  EXPECT_EQ(form->minimumSize(), QSize(770, 480));
}

TEST(FormLayout, EditBoxesCarryTheirLabelsAndHintsAreSet) {
  FormFixture f;
  auto form = f.make();
  form->show();
  // Each edit box with its expected caption; the same text must serve both as the label's text and
  // as the box's accessible name.
  const struct {
    sdcb::EditBox* box;
    const char* caption;
  } boxes[] = {{form->IPURL_AdvEdit, "URL o. IP-Addr : Port"},
               {form->User_AdvEdit, "UserName"},
               {form->PW_AdvEdit, "Password"},
               {form->AdvDirectoryEdit1, "Download Directory"}};
  for (const auto& b : boxes) {
    ASSERT_NE(b.box->label(), nullptr);
    EXPECT_EQ(b.box->label()->text(), b.caption);
    EXPECT_EQ(b.box->label()->geometry().left(), b.box->geometry().left());
    // QRect::bottom is the last pixel row, so bottom + 1 is the row just below the label; the box
    // must start 4 pixels under that.
    EXPECT_EQ(b.box->label()->geometry().bottom() + 1 + 4, b.box->geometry().top());
    EXPECT_EQ(b.box->accessibleName(), b.caption);
  }
  EXPECT_EQ(form->AdvDirectoryEdit1->toolTip(),
            QString::fromUtf8("Ziel Verzeichnis für Downloads"));
  EXPECT_EQ(form->Ab_Date->toolTip(), "suchen ab/\nsearch from");
  EXPECT_EQ(form->Reboot_AdvGlowButton->toolTip(), "Restart Grandstream Videoserver");
  EXPECT_TRUE(form->Next_AdvGlowButton->toolTip().isEmpty());
}

TEST(FormLayout, TheKeyboardOrderFollowsTheDesign) {
  FormFixture f;
  auto form = f.make();
  form->show();
  const QStringList expected = {"HTMLCheckList1",
                                "IPURL_AdvEdit",
                                "PW_AdvEdit",
                                "User_AdvEdit",
                                "AdvDirectoryEdit1",
                                "Download_AdvGlowButton",
                                "Show_AdvGlowButton",
                                "Play_AdvGlowButton",
                                "Next_AdvGlowButton",
                                "Cam0_CheckBox",
                                "Cam1_CheckBox",
                                "Cam2_CheckBox",
                                "Cam3_CheckBox",
                                "SelectAll_CheckBox",
                                "Reboot_AdvGlowButton",
                                "AVIJPG_Checkbox",
                                "vonbis_checkbox",
                                "Bis_Date",
                                "Ab_Date",
                                "AdvGlowButton1"};
  // Walks the focus chain once round, from the list back to it. It keeps only the expected
  // controls, each at its first visit, so other widgets in the chain do not disturb the
  // comparison.
  QStringList chain;
  QWidget* w = form->HTMLCheckList1;
  do {
    if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
      chain << w->objectName();
    w = w->nextInFocusChain();
  } while (w != form->HTMLCheckList1);
  EXPECT_EQ(chain, expected);
}

TEST(FormSurface, AClickOnTheFreeSurfaceHidesThePictureButOneOnALabelDoesNot) {
  FormFixture f;
  auto form = f.make();
  form->show();
  // Shown first so that the click below has something to hide.
  form->ImageEnView1->show();
  // A click on the label must not count as a click on the form's surface, because childAt finds a
  // child at that point.
  QTest::mouseClick(form->Label1, Qt::LeftButton);
  EXPECT_TRUE(form->ImageEnView1->isVisible());
  QTest::mouseClick(form.get(), Qt::LeftButton, {},
                    QPoint(878, 300)); // free silver strip at the right edge
  EXPECT_FALSE(form->ImageEnView1->isVisible());
}

TEST(FormNameLabel, OpensTheUserGuideBesideTheExecutable) {
  FormFixture f;
  auto form = f.make();
  // The guide is looked up in the executable's folder. With none there, the first click shows one
  // error and returns before opening anything.
  form->GradientLabel1Click();
  ASSERT_EQ(f.errors.size(), 1); // no guide installed in the test folder
  ASSERT_TRUE(writeFile(f.home + "/SDCardBrowser-guide.html", "<html></html>"));
  form->GradientLabel1Click();
  // The second click finds the written file and hands its file URL to openUrl, which the fixture
  // records.
  ASSERT_EQ(f.opened.size(), 1);
  EXPECT_TRUE(f.opened[0].endsWith("/SDCardBrowser-guide.html"));
}

TEST(FormAutoClear, EmptiesAndRemovesTheDatedFolderAtStartup) {
  FormFixture f;
  const QString downloads = f.dir.path() + "/downloads";
  // One dated subfolder that must be removed, and one loose file beside it that must stay.
  ASSERT_TRUE(writeFile(downloads + "/20150414/a.avi", "x"));
  ASSERT_TRUE(writeFile(downloads + "/keep.avi", "x"));
  f.writeIni(QString("[IP_Cam]\nDirectory=%1\nAuto_Clear=1\nClear=10\n").arg(downloads).toUtf8());
  const QString before = QDir::currentPath();
  auto form = f.make();
  // After the clear, ClearStamp holds the name of the dated folder.
  EXPECT_EQ(form->State.ClearStamp, "20150414");
  // The directory, stored without a trailing separator, comes back with the native one appended.
  EXPECT_EQ(form->AdvDirectoryEdit1->text(), downloads + QDir::separator());
  EXPECT_FALSE(QFileInfo::exists(downloads + "/20150414"));
  EXPECT_TRUE(QFileInfo::exists(downloads + "/keep.avi"));
  EXPECT_TRUE(f.errors.isEmpty());
  // Restores the working folder saved before make(), so later tests start from the same place.
  QDir::setCurrent(before);
}

TEST(FormAutoClear, OffChangesNothing) {
  FormFixture f;
  f.writeIni("[IP_Cam]\nDirectory=/nowhere\nAuto_Clear=0\n");
  auto form = f.make();
  // With Auto_Clear off, the directory text stays exactly as stored, with no separator added, and
  // no stamp is set.
  EXPECT_EQ(form->AdvDirectoryEdit1->text(), "/nowhere");
  EXPECT_TRUE(form->State.ClearStamp.isEmpty());
}

TEST(FormAccessibility, EveryVisibleControlHasARoleANameAndItsStates) {
  FormFixture f;
  auto form = f.make();
  form->show();
  // Every control a user can reach or read; each must expose an accessibility interface with a
  // non-empty name.
  const QList<QWidget*> controls = {
      form->IPURL_AdvEdit,        form->User_AdvEdit,           form->PW_AdvEdit,
      form->AdvDirectoryEdit1,    form->Show_AdvGlowButton,     form->HTMLCheckList1,
      form->SelectAll_CheckBox,   form->AVIJPG_Checkbox,        form->Cam0_CheckBox,
      form->vonbis_checkbox,      form->Download_AdvGlowButton, form->Play_AdvGlowButton,
      form->Reboot_AdvGlowButton, form->AdvGlowButton1,         form->Label1};
  for (QWidget* control : controls) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    // The object name is streamed into the failure message to say which control failed.
    ASSERT_NE(iface, nullptr) << control->objectName().toStdString();
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << control->objectName().toStdString();
  }
  QAccessibleInterface* download =
      QAccessible::queryAccessibleInterface(form->Download_AdvGlowButton);
  EXPECT_EQ(download->role(), QAccessible::Button);
  // The Download button starts disabled on a fresh form, and its accessible state must report
  // that.
  EXPECT_TRUE(download->state().disabled);
  EXPECT_EQ(download->text(QAccessible::Description), "download all selected files");
  QAccessibleInterface* cam = QAccessible::queryAccessibleInterface(form->Cam0_CheckBox);
  EXPECT_EQ(cam->role(), QAccessible::CheckBox);
  EXPECT_TRUE(cam->state().checked);
  // Cam0 reports a spaced caption as its name, not its object name.
  EXPECT_EQ(cam->text(QAccessible::Name), "Cam 0");
}

} // namespace
