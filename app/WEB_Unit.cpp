/*
 * Defines the window form's constructor, which only hands its parent to QWidget.
 */
#include "app/WEB_Unit.h"

TForm1::TForm1(QWidget* parent) : QWidget(parent) {}
