/*
 * Implements the keyboard helpers in keys through two event filters installed on the widgets they
 * watch. TKeyAction runs one action for a matching key press, and TDialogKeys handles Enter and
 * Esc when they reach a dialog. Each filter object is parented to what it watches and is deleted
 * with it. Snapshot turns a form's inputs into name=value strings that a caller keeps and later
 * compares to tell whether anything was typed. Required and TabChain keep no state.
 */
#include "admin/EditorKeys.h"

#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace {
// The keypad modifier is masked off so the keypad's Enter counts like Return. Any other modifier,
// such as Shift+Enter, makes it not an Enter.
bool IsEnter(const QKeyEvent* key)
{
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Runs an action for one key pressed in the widget it watches.
class TKeyAction : public QObject {
public:
    // The action is wrapped in ui::guarded once, here, so every call of it from the filter goes
    // through that wrapper.
    TKeyAction(QObject* parent, std::function<bool(QKeyEvent*)> match, std::function<void()> action)
        : QObject(parent), match(std::move(match)), action(ui::guarded(std::move(action)))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A matching press is consumed by returning true, so the watched widget never acts on it.
        // Every other event passes on unchanged.
        if (event->type() == QEvent::KeyPress && match(static_cast<QKeyEvent*>(event))) {
            action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> match;
    std::function<void()> action;
};

// The keys of a modal editor, seen as they come up from the focused input (which has ignored
// them) or at the dialog itself.
class TDialogKeys : public QObject {
public:
    TDialogKeys(QDialog* dialog, std::function<void()> save, std::function<bool()> changed)
        : QObject(dialog), dialog(dialog), save(std::move(save)), changed(std::move(changed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses delivered to the dialog object itself are handled. Qt passes a key
        // event up to the parent when the focused child ignores it, so keys an input uses itself
        // never arrive here.
        if (watched != dialog || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            // On a focused button, Enter presses that button instead of saving, so Enter on 关闭
            // closes and Enter on 清除图片 clears.
            if (auto* button = qobject_cast<QAbstractButton*>(dialog->focusWidget())) {
                button->click();
            } else if (save) {
                ui::RunGuarded(save);
            }
            // Enter is consumed even when save is empty, so QDialog's own default-button handling
            // never gets it.
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Esc is always consumed. A "no" keeps the dialog open, and with no changed callback,
            // or nothing changed, the dialog closes without asking.
            if (changed && changed() && !ui::AskQuestion(QStringLiteral("是否放弃所做的修改？")))
                return true;
            dialog->reject();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* dialog;
    std::function<void()> save;
    std::function<bool()> changed;
};
}

namespace keys {
// input may be null: the message still shows, and no focus moves. A QLineEdit also gets its text
// selected, so typing replaces it.
bool Required(QWidget* input, const QString& text, const QString& message)
{
    if (!text.trimmed().isEmpty())
        return true;
    ui::ShowMessage(message);
    if (input) {
        input->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(input))
            edit->selectAll();
    }
    return false;
}

void OnEnter(std::initializer_list<QWidget*> inputs, std::function<void()> action)
{
    for (QWidget* input : inputs)
        input->installEventFilter(new TKeyAction(input, [](QKeyEvent* key) { return IsEnter(key); }, action));
}

void OnDelete(QWidget* view, std::function<void()> action)
{
    // Only Delete with no modifier triggers the action. Shift+Delete and other combinations reach
    // the view as usual.
    view->installEventFilter(new TKeyAction(
        view, [](QKeyEvent* key) { return key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier; },
        std::move(action)));
}

// Links neighbours only: for {a, b, c} it sets a→b and b→c. A list of one widget, or none, sets
// nothing.
void TabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QStringList Snapshot(const QWidget* form)
{
    QStringList values;
    // Every descendant is visited in findChildren order, so two snapshots compare equal only when
    // taken from the same set of widgets. Entries are keyed by objectName, and unnamed widgets all
    // share the empty name.
    for (const QWidget* w : form->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<const QLineEdit*>(w)) {
            // The line edit inside a choice box or a spin box is that input's own.
            if (!qobject_cast<QComboBox*>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                values << w->objectName() + QLatin1Char('=') + e->text();
        } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
            values << w->objectName() + QLatin1Char('=') + c->currentText();
        } else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
            values << w->objectName() + QLatin1Char('=') + s->text();
        } else if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) {
            values << w->objectName() + QLatin1Char('=') + p->toPlainText();
        } else if (auto* t = qobject_cast<const QTextEdit*>(w)) {
            values << w->objectName() + QLatin1Char('=') + t->toPlainText();
        } else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable()) {
            values << w->objectName() + QLatin1Char('=') + (b->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
        }
    }
    return values;
}

void DialogKeys(QDialog* dialog, std::function<void()> save, std::function<bool()> changed)
{
    // The filter is parented to the dialog, so it lives exactly as long as the dialog does.
    dialog->installEventFilter(new TDialogKeys(dialog, std::move(save), std::move(changed)));
}
}
