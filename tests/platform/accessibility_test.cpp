// Every stand-in must tell assistive technology what it is, what it says and its state, also
// those that paint themselves.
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

#include <QAccessible>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace sdcb {
namespace {

struct Case {
  const char* name;
  std::function<QWidget*(QWidget*)> make;
  QAccessible::Role role;
  QString accessibleName;
};

QWidget* glowButton(QWidget* parent) {
  auto* button = new GlowButton(parent);
  button->setText(QStringLiteral("check SD"));
  return button;
}

QWidget* checkBox(QWidget* parent) {
  auto* box = new HtmlCheckBox(parent);
  box->setCaption(QStringLiteral("<b>Cam</b> 0"));
  return box;
}

QWidget* editBox(QWidget* parent) {
  auto* box = new EditBox(parent);
  box->setLabel(QStringLiteral("UserName"), Qt::black);
  return box;
}

QWidget* passwordBox(QWidget* parent) {
  auto* box = new EditBox(parent);
  box->setLabel(QStringLiteral("Password"), Qt::black);
  box->setPasswordMode(true);
  return box;
}

QWidget* browseButton(QWidget* parent) {
  auto* edit = new DirectoryEdit(parent);
  return edit->browseButton();
}

QWidget* gradientLabel(QWidget* parent) {
  auto* label = new GradientLabel(parent);
  label->setText(QStringLiteral("Maker"));
  return label;
}

QWidget* groupPanel(QWidget* parent) {
  auto* panel = new GroupPanel(GroupPanel::Bevel::Group, parent);
  panel->setAccessibleName(QStringLiteral("Cameras"));
  return panel;
}

QWidget* pictureView(QWidget* parent) {
  auto* view = new PictureView(parent);
  view->setAccessibleName(QStringLiteral("Snapshot"));
  return view;
}

const Case kCases[] = {
    {"glow button", glowButton, QAccessible::Button, QStringLiteral("check SD")},
    {"HTML check box", checkBox, QAccessible::CheckBox, QStringLiteral("Cam 0")},
    {"edit box", editBox, QAccessible::EditableText, QStringLiteral("UserName")},
    {"password box", passwordBox, QAccessible::EditableText, QStringLiteral("Password")},
    {"browse button", browseButton, QAccessible::Button, QStringLiteral("Browse")},
    {"spin edit", [](QWidget* p) -> QWidget* { return new SpinEdit(p); }, QAccessible::SpinBox,
     QString()},
    {"date picker", [](QWidget* p) -> QWidget* { return new DatePicker(p); }, QAccessible::SpinBox,
     QString()},
    {"progress bar", [](QWidget* p) -> QWidget* { return new ProgressBar(p); },
     QAccessible::ProgressBar, QString()},
    {"gradient label", gradientLabel, QAccessible::StaticText, QStringLiteral("Maker")},
    {"group panel", groupPanel, QAccessible::Grouping, QStringLiteral("Cameras")},
    {"memo", [](QWidget* p) -> QWidget* { return new Memo(p); }, QAccessible::EditableText,
     QString()},
    {"picture view", pictureView, QAccessible::Graphic, QStringLiteral("Snapshot")},
};

TEST(AccessibilityTest, EachControlReportsRoleNameAndState) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QWidget host;
    host.resize(300, 100);
    QWidget* widget = c.make(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    if (!c.accessibleName.isNull()) {
      EXPECT_EQ(iface->text(QAccessible::Name), c.accessibleName);
    }
    EXPECT_FALSE(iface->state().disabled);
    EXPECT_FALSE(iface->state().invisible);

    widget->setEnabled(false);
    EXPECT_TRUE(iface->state().disabled);
    widget->setEnabled(true);
    widget->hide();
    EXPECT_TRUE(iface->state().invisible);
  }
}

TEST(AccessibilityTest, ToggleOnACheckBoxIsAClick) {
  QWidget host;
  auto* box = static_cast<HtmlCheckBox*>(checkBox(&host));
  int clicks = 0;
  QObject::connect(box, &HtmlCheckBox::clicked, [&] { ++clicks; });
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
  ASSERT_NE(iface->actionInterface(), nullptr);
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(clicks, 1);
  box->setEnabled(false);
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(clicks, 1);
  // Setting the box from code stays silent.
  box->setEnabled(true);
  box->setChecked(false);
  EXPECT_EQ(clicks, 1);
}

TEST(AccessibilityTest, CheckedAndPasswordStatesAreReported) {
  QWidget host;
  auto* box = static_cast<HtmlCheckBox*>(checkBox(&host));
  auto* glow = static_cast<GlowButton*>(glowButton(&host));
  auto* password = static_cast<EditBox*>(passwordBox(&host));
  QAccessibleInterface* boxIface = QAccessible::queryAccessibleInterface(box);
  EXPECT_FALSE(boxIface->state().checked);
  box->setChecked(true);
  EXPECT_TRUE(boxIface->state().checked);
  EXPECT_TRUE(boxIface->state().checkable);

  glow->setCheckable(true);
  glow->setChecked(true);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(glow)->state().checked);

  password->setText(QStringLiteral("secret"));
  QAccessibleInterface* passwordIface = QAccessible::queryAccessibleInterface(password);
  EXPECT_TRUE(passwordIface->state().passwordEdit);
  EXPECT_NE(passwordIface->text(QAccessible::Value), QStringLiteral("secret"));
}

} // namespace
} // namespace sdcb
