// Binds each control's event to its handler. Setting a control from code raises none of these.
#include "window/WEB_Unit.h"

#include "platform/check_list.h"
#include "platform/date_picker.h"
#include "platform/glow_button.h"
#include "platform/gradient_label.h"
#include "platform/html_check_box.h"
#include "platform/web_browser.h"
#include "platform/web_copy.h"

#include <QAbstractItemModel>

using namespace sdcb;

// Each call connects every pair again, so calling this twice would make every event run its
// handler twice; it is meant to run once per form.
void TForm1::connectHandlers() {
  connect(GradientLabel1, &GradientLabel::clicked, this, &TForm1::GradientLabel1Click);
  connect(Show_AdvGlowButton, &GlowButton::clicked, this, &TForm1::Show_AdvGlowButtonClick);
  connect(WebBrowser1, &WebBrowser::ProgressChange, this, &TForm1::WebBrowser1ProgressChange);
  connect(AVIJPG_Checkbox, &HtmlCheckBox::clicked, this, &TForm1::AVIJPG_CheckboxClick);
  // A click on any of the four camera boxes runs the one handler Cam0_CheckBoxClick.
  for (HtmlCheckBox* box : {Cam0_CheckBox, Cam1_CheckBox, Cam2_CheckBox, Cam3_CheckBox})
    connect(box, &HtmlCheckBox::clicked, this, &TForm1::Cam0_CheckBoxClick);
  connect(HTMLCheckList1, &CheckList::CheckClick, this, &TForm1::HTMLCheckList1CheckClick);
  // Qt emits customContextMenuRequested only under this policy, so without it the handler
  // connected next would never run.
  HTMLCheckList1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(HTMLCheckList1, &CheckList::customContextMenuRequested, this,
          &TForm1::HTMLCheckList1ContextMenu);
  connect(HTMLCheckList1, &CheckList::MouseDown, this, &TForm1::HTMLCheckList1MouseDown);
  connect(SelectAll_CheckBox, &HtmlCheckBox::clicked, this, &TForm1::SelectAll_CheckBoxClick);
  connect(vonbis_checkbox, &HtmlCheckBox::clicked, this, &TForm1::vonbis_checkboxClick);
  connect(Ab_Date, &DatePicker::Change, this, &TForm1::Ab_DateChange);
  connect(Bis_Date, &DatePicker::Change, this, &TForm1::Bis_DateChange);
  connect(Download_AdvGlowButton, &GlowButton::clicked, this, &TForm1::Download_AdvGlowButtonClick);
  connect(WebCopy1, &WebCopy::OnFileDone, this, &TForm1::WebCopy1FileDone);
  connect(WebCopy1, &WebCopy::OnCopyDone, this, &TForm1::WebCopy1CopyDone);
  connect(WebCopy1, &WebCopy::OnCopyCancel, this, &TForm1::WebCopy1CopyCancel);
  connect(Clear_AdvCheckBox, &HtmlCheckBox::clicked, this, &TForm1::Clear_AdvCheckBoxClick);
  connect(Reboot_AdvGlowButton, &GlowButton::clicked, this, &TForm1::Reboot_AdvGlowButtonClick);
  connect(Play_AdvGlowButton, &GlowButton::clicked, this, &TForm1::Play_AdvGlowButtonClick);
  connect(Next_AdvGlowButton, &GlowButton::clicked, this, &TForm1::Next_AdvGlowButtonClick);
  // A running preview loop must learn that the list it walks has been replaced.
  connect(HTMLCheckList1->model(), &QAbstractItemModel::modelReset, this,
          [this] { ++m_listGeneration; });
  connect(AdvGlowButton1, &GlowButton::clicked, this, &TForm1::AdvGlowButton1Click);
}
