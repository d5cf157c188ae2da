/*
 * Keeps inputs' read-only look and Tab behaviour in step with their read-only state through one
 * application-wide event filter, and names and checks inputs before a form is written. TInputRules
 * reacts to each ReadOnlyChange event. It sets the base colour of the input and of its enclosing
 * spin or choice box, and moves the box's focus policy between click focus and the policy saved
 * before. Captions come from dynamic properties set by MarkNumber and SetCaption, then from a
 * buddy label, then from the object name. CheckInputs uses them in its messages.
 */
#include "ui/InputRules.h"

#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "files/Texts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
// SavedPolicy keeps the focus policy that an input had before it first became read-only, so it can
// be put back.
const char* const SavedPolicy = "crmWritableFocusPolicy";
const char* const NumberCaption = "crmNumberCaption";
const char* const InputCaptionName = "crmInputCaption";

bool IsReadOnly(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->isReadOnly();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->isReadOnly();
    return false;
}

// The background of an input that cannot be typed into: the style's disabled base where it
// differs from the normal one, else the window colour.
QColor ReadOnlyBase(const QWidget* w)
{
    // The application palette for the widget's class ignores the widget's own palette, so earlier
    // changes made here never feed back into the colour.
    const QPalette app = QApplication::palette(w);
    const QColor disabled = app.color(QPalette::Disabled, QPalette::Base);
    return disabled != app.color(QPalette::Active, QPalette::Base) ? disabled : app.color(QPalette::Window);
}

void ApplyLook(QWidget* w, bool readOnly)
{
    QPalette palette = w->palette();
    const QColor base = readOnly ? ReadOnlyBase(w) : QApplication::palette(w).color(QPalette::Base);
    // Only Active and Inactive change; a disabled input keeps the style's disabled look.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base, base);
    w->setPalette(palette);
}

void ApplyFocus(QWidget* w, bool readOnly)
{
    if (readOnly) {
        // The policy is saved only once, so a second change to read-only does not overwrite the
        // original policy with ClickFocus. An input with NoFocus keeps it.
        if (!w->property(SavedPolicy).isValid())
            w->setProperty(SavedPolicy, int(w->focusPolicy()));
        // Still selectable by a click (to copy the text), but Tab passes over it.
        if (w->focusPolicy() != Qt::NoFocus)
            w->setFocusPolicy(Qt::ClickFocus);
    } else if (w->property(SavedPolicy).isValid()) {
        w->setFocusPolicy(Qt::FocusPolicy(w->property(SavedPolicy).toInt()));
    }
}

// An input's outer widget: a spin box's or choice box's inner line edit counts as the box.
QWidget* OuterInput(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (parent && qobject_cast<QLineEdit*>(w)) {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(parent))
            return spin;
        // Only the box's own line edit counts; any other line edit inside a choice box stays
        // itself.
        if (auto* box = qobject_cast<QComboBox*>(parent); box && box->lineEdit() == w)
            return box;
    }
    return w;
}

class TInputRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType())
            Apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void Apply(QWidget* w)
    {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QTextEdit*>(w) &&
            !qobject_cast<QAbstractSpinBox*>(w))
            return;
        // Both the inner edit and its box are recoloured, but the focus policy goes on the outer
        // widget, so Tab skips the whole box.
        const bool readOnly = IsReadOnly(w);
        QWidget* outer = OuterInput(w);
        ApplyLook(w, readOnly);
        if (outer != w)
            ApplyLook(outer, readOnly);
        ApplyFocus(outer, readOnly);
    }
};
}

namespace ui {
void InstallInputRules()
{
    // Held in a static, so only one filter is ever installed per process; it is a child of the
    // application.
    static TInputRules* rules = nullptr;
    if (rules || !qApp)
        return;
    rules = new TInputRules(qApp);
    qApp->installEventFilter(rules);
}

void MarkNumber(QLineEdit* edit, const QString& caption)
{
    edit->setProperty(NumberCaption, caption.isEmpty() ? QStringLiteral("") : caption);
}

void SetCaption(QWidget* input, const QString& caption) { input->setProperty(InputCaptionName, caption); }

QString InputCaption(const QWidget* input)
{
    // The number caption is checked before the general one. An empty caption counts as none.
    for (const char* property : {NumberCaption, InputCaptionName}) {
        const QVariant marked = input->property(property);
        if (marked.isValid() && !marked.toString().isEmpty())
            return marked.toString();
    }
    if (const QWidget* window = input->window()) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() != input)
                continue;
            // The label text is cleaned: the mnemonic '&' and any trailing full-width or ASCII
            // colons are dropped, and spaces are removed. "成本 价格：" gives "成本价格". The first buddy
            // label with text left over wins.
            QString text = label->text().trimmed();
            text.remove(QLatin1Char('&'));
            while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))   // ： or :
                text.chop(1);
            text.remove(QLatin1Char(' '));
            if (!text.isEmpty())
                return text;
        }
    }
    return input->objectName();
}

bool CheckInputs(QWidget* form)
{
    // Inputs are checked in findChildren order, and the first failure stops the check after the
    // message, the focus and a full selection of its text.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        QString message;
        if (auto* date = qobject_cast<TDateInput*>(edit)) {
            // A required date that is empty gets the empty message. Any other date that is only
            // partly typed is not a valid date.
            if (date->IsRequired() && date->IsEmpty())
                message = QStringLiteral("%1不能为空！").arg(InputCaption(date));
            else if (!date->IsComplete())
                message = QStringLiteral("%1不是有效的日期！").arg(InputCaption(date));
        } else if (auto* time = qobject_cast<TTimeEdit*>(edit)) {
            // A time input is never allowed to be empty.
            if (time->text().trimmed().isEmpty())
                message = QStringLiteral("%1不能为空！").arg(InputCaption(time));
            else if (!time->IsComplete())
                message = QStringLiteral("%1不是有效的时间！").arg(InputCaption(time));
        } else if (edit->property(NumberCaption).isValid()) {
            if (!edit->text().trimmed().isEmpty() && !ParseNumber(edit->text()))
                message = QStringLiteral("%1不是有效的数字！").arg(InputCaption(edit));
        }
        if (!message.isEmpty()) {
            ShowMessage(message);
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            return false;
        }
    }
    return true;
}

QVariant NumberValue(const QLineEdit* edit)
{
    if (const auto number = ParseNumber(edit->text()))
        return *number;
    // An empty or unreadable text gives a null double variant, not 0.
    return QVariant(QMetaType::fromType<double>());
}
}
