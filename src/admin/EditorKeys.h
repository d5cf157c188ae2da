#pragma once
// Keyboard and focus rules of the administration screens: Enter saves in the small editors,
// Delete in a list asks as 删除 does, Esc on a dialog with typed changes asks before it discards
// them, Tab follows the reading order, and a "…不能为空！" message leaves the cursor in the input
// it names.
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QDialog;
class QObject;
class QWidget;

namespace keys {
// When text is empty (blanks count as empty): shows message, puts the cursor into input and
// returns false.
bool Required(QWidget* input, const QString& text, const QString& message);

// Enter (Return or the keypad's Enter) in any of inputs runs action (guarded) instead of what
// the input would do with it.
void OnEnter(std::initializer_list<QWidget*> inputs, std::function<void()> action);
// The Delete key on view (a tree or grid) runs action (guarded), as the 删除 button does.
void OnDelete(QWidget* view, std::function<void()> action);

// Tab, and Shift+Tab backwards, passes through widgets in this order.
void TabChain(std::initializer_list<QWidget*> widgets);

// What every input of form holds now (texts, choices, dates, ticks), to tell later whether
// anything was typed since.
QStringList Snapshot(const QWidget* form);

// A modal editor's keys: Enter saves (on a focused button it presses that button; nothing when
// save is empty or hidden in a read-only showing), Esc closes the dialog, after the question
// "是否放弃所做的修改？" when changed() says something was typed.
void DialogKeys(QDialog* dialog, std::function<void()> save, std::function<bool()> changed);
}
