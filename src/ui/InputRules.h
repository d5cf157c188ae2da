#pragma once
// The rules every input of every screen follows, kept in one place:
// - an input that cannot be typed into (read-only) looks read-only and Tab passes over it; this
//   holds for every line edit, multi-line box, spin box, date picker and editable choice box of
//   the program as soon as InstallInputRules has run (the screen and editor bases run it);
// - a number input and a date input are checked before anything is written, with a message that
//   names the input by its caption.
#include <QString>
#include <QVariant>

class QLineEdit;
class QWidget;

namespace ui {
// Installs the read-only rule for the whole application (once; later calls do nothing).
void InstallInputRules();

// Marks edit as a number input; caption names it in messages (default: its label's text).
void MarkNumber(QLineEdit* edit, const QString& caption = QString());
// Names input in messages by caption (a date or time input that shares its label with another,
// such as a date and the time beside it).
void SetCaption(QWidget* input, const QString& caption);
// The name of an input in messages: the caption given to MarkNumber or SetCaption, else the text
// of the label whose buddy it is (without the trailing colon), else its objectName.
QString InputCaption(const QWidget* input);
// Checks every number, date and time input inside form: a number input that is not empty must
// hold a number, a date input a whole date (a date that must be set must not be empty), a time
// input a whole time. The first that does not is named in a message ("成本价格不是有效的数字！",
// "出生日期不是有效的日期！", "拜访日期不能为空！", "安排时间不是有效的时间！"), gets the focus,
// and false is returned.
bool CheckInputs(QWidget* form);
// The typed number of a marked input: a number, or a null value when the input is empty.
// Call after CheckInputs.
QVariant NumberValue(const QLineEdit* edit);
}
