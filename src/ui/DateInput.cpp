/*
 * Line edits for dates and times whose validators judge the text on every keystroke as acceptable,
 * still growing (intermediate) or refused. For dates, Unified first maps the separators to "-";
 * validate then works through the digits-only, month-day and year-month-day forms, and DateOf
 * turns a whole text into a QDate. TDateInput reads its date through DateOf and reports changes
 * through DateChanged only when the text becomes a valid date or empty. It rewrites the text into
 * one canonical form when editing ends, and builds its calendar pop-up on first use. The time side
 * works the same way: TimePartPossible checks typed parts, and the recursive TimeDigitsPossible
 * checks digits typed alone.
 */
#include "ui/DateInput.h"

#include "data/Clock.h"
#include "files/Texts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The text with the separators unified to "-" and blanks and a closing 日 dropped.
QString Unified(QString text)
{
    // Example: "2011/3/28" and the same date written with the year, month and day characters both
    // become "2011-3-28".
    text = text.trimmed();
    if (text.endsWith(QChar(0x65E5)))   // 日
        text.chop(1);
    for (const QChar c : {QChar('/'), QChar('.'), QChar(0x5E74), QChar(0x6708)})   // / . 年 月
        text.replace(c, QLatin1Char('-'));
    return text;
}

bool Digits(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

// A month text typed so far: one digit may still grow, two must be 01 to 12.
bool MonthPossible(const QString& m, bool finished)
{
    // Examples: an unfinished "0" or "1" may still grow, but a finished "0" is refused. "13" is
    // always refused. An empty month is refused only when it is finished, that is, when a day
    // follows it.
    if (m.size() > 2 || !Digits(m))
        return false;
    if (m.isEmpty())
        return !finished;
    const int v = m.toInt();
    if (m.size() == 1)
        return finished ? v >= 1 : true;
    return v >= 1 && v <= 12;
}

// A calendar-looking icon drawn once: a small page with a dark top band.
QIcon CalendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(70, 110, 170));
    p.setPen(QColor(120, 120, 120));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pixmap);
}
}

QValidator::State TDateValidator::validate(QString& input, int&) const
{
    const QString text = Unified(input);
    // An empty text is accepted so that the input can be cleared; whether a date must be set is
    // judged by IsComplete, not here.
    if (text.isEmpty())
        return Acceptable;
    if (!text.contains(QLatin1Char('-'))) {
        // Eight digits: yyyyMMdd.
        if (!Digits(text) || text.size() > 8)
            return Invalid;
        if (text.size() >= 5 && !MonthPossible(text.mid(4, 2), false))
            return Invalid;
        // In seven digits, the first day digit may not be above 3, so "2011034" is refused.
        if (text.size() == 7 && text[6] > QLatin1Char('3'))
            return Invalid;
        if (text.size() < 8)
            return Intermediate;
        // Eight digits must also be a real date, so "20110230" is refused.
        return DateOf(text).isValid() ? Acceptable : Invalid;
    }
    const QStringList parts = text.split(QLatin1Char('-'));
    // A first part of four digits, as in "2011-3", goes on to the year-month-day form below.
    if (parts.size() == 2 && (parts[0].size() == 1 || parts[0].size() == 2)) {
        // A month and a day: this year's date ("12-14").
        if (!MonthPossible(parts[0], true))
            return Invalid;
        const QString& day = parts[1];
        if (day.size() > 2 || !Digits(day))
            return Invalid;
        // "12-" and "12-0" may still grow into a day.
        if (day.isEmpty() || day == QLatin1String("0"))
            return Intermediate;
        if (DateOf(text).isValid())
            return Acceptable;
        return day.size() == 1 ? Intermediate : Invalid;
    }
    // More than three parts, or a year other than four ASCII digits, is refused; "11-3-28" is one
    // example.
    if (parts.size() > 3 || parts[0].size() != 4 || !Digits(parts[0]))
        return Invalid;
    // The month counts as finished only when a day part follows it, so "2011-0" may still grow but
    // "2011-0-5" is refused.
    if (!MonthPossible(parts[1], parts.size() == 3))
        return Invalid;
    // "2011-03" still lacks its day.
    if (parts.size() < 3)
        return Intermediate;
    const QString& day = parts[2];
    if (day.size() > 2 || !Digits(day))
        return Invalid;
    if (day.isEmpty() || day == QLatin1String("0"))
        return Intermediate;
    if (DateOf(text).isValid())
        return Acceptable;
    // One digit may still become a valid day ("3" of "30"); two digits that make no date may not.
    return day.size() == 1 ? Intermediate : Invalid;
}

QDate TDateValidator::DateOf(const QString& input)
{
    const QString text = Unified(input);
    // A month and a day typed alone are a date of this year (the program's clock).
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})-(\\d{1,2})$"));
    if (const QRegularExpressionMatch m = monthDay.match(text); m.hasMatch()) {
        // A day that the month lacks, such as "2-30", gives an invalid date.
        const QDate date(Clock::today().year(), m.captured(1).toInt(), m.captured(2).toInt());
        return date.isValid() ? date : QDate();
    }
    // Every other form goes to ui::ParseUserDate; no result means an invalid date.
    return ui::ParseUserDate(text).value_or(QDate());
}

TDateInput::TDateInput(QWidget* parent, const QString& name) : QLineEdit(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
    // The validator is a child of the edit and is deleted with it.
    setValidator(new TDateValidator(this));
    setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    calendarAction = addAction(CalendarIcon(), QLineEdit::TrailingPosition);
    calendarAction->setObjectName(QStringLiteral("CalendarAction"));
    calendarAction->setToolTip(QStringLiteral("选择日期 (Alt+↓)"));
    clearAction = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    clearAction->setObjectName(QStringLiteral("ClearAction"));
    clearAction->setToolTip(QStringLiteral("清除日期"));
    connect(calendarAction, &QAction::triggered, this, [this] { ShowCalendar(); });
    connect(clearAction, &QAction::triggered, this, [this] {
        // Clearing sets empty text, which reports an invalid date through DateChanged; focus then
        // returns to the text, so typing can go on.
        Clear();
        setFocus(Qt::OtherFocusReason);
    });
    connect(this, &QLineEdit::textChanged, this, [this] {
        UpdateActions();
        const QDate now = Date();
        // An unfinished text reports nothing. Example: deleting from "2011-03-28" down to
        // "2011-03" emits nothing, and emptying the field afterwards emits one invalid date. last
        // keeps a date from being reported twice.
        if (now != last && (now.isValid() || IsEmpty())) {
            last = now;
            emit DateChanged(now);
        }
    });
    connect(this, &QLineEdit::editingFinished, this, [this] { Normalise(); });
    UpdateActions();
    // Wide enough for a date and both buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 64);
}

QDate TDateInput::Date() const { return TDateValidator::DateOf(text()); }

// Setting the text goes through textChanged, so a new date is also reported by DateChanged.
void TDateInput::SetDate(const QDate& date) { setText(date.isValid() ? ui::DateText(date) : QString()); }

QVariant TDateInput::StoredValue() const
{
    const QDate date = Date();
    // While empty, the value is a null variant of type QString rather than an empty string.
    return date.isValid() ? QVariant(ui::DateText(date)) : QVariant(QMetaType::fromType<QString>());
}

QDate TDateInput::EmptyPage() const
{
    const QDate today = Clock::today();
    // Zero or a negative count opens the calendar at today.
    return yearsBack > 0 ? today.addYears(-yearsBack) : today;
}

void TDateInput::Normalise()
{
    const QDate date = Date();
    // The text is rewritten only when it differs from the canonical form, such as typed
    // "20110328", so no textChanged is raised needlessly. Both editingFinished and focus-out call
    // this; a second call changes nothing.
    if (date.isValid() && text() != ui::DateText(date))
        setText(ui::DateText(date));
}

void TDateInput::SetRequired(bool on)
{
    required = on;
    UpdateActions();
}

void TDateInput::UpdateActions()
{
    // Both buttons hide on a read-only or disabled input; the clear button also hides on a
    // required or empty one.
    const bool editable = !isReadOnly() && isEnabled();
    calendarAction->setVisible(editable);
    clearAction->setVisible(editable && !required && !text().isEmpty());
}

bool TDateInput::event(QEvent* e)
{
    // The base class handles the event first, so the read-only and enabled state checked next is
    // already the new one.
    const bool done = QLineEdit::event(e);
    if (e->type() == QEvent::ReadOnlyChange || e->type() == QEvent::EnabledChange)
        UpdateActions();
    return done;
}

void TDateInput::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    Normalise();
}

void TDateInput::keyPressEvent(QKeyEvent* e)
{
    // F4 and Alt+Down open the calendar unless the input is read-only, and the key is not passed
    // on to the line edit.
    const bool open = e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier));
    if (open && !isReadOnly()) {
        ShowCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

QCalendarWidget* TDateInput::Calendar()
{
    // The pop-up frame and its calendar are built once, on first use. popup exists only from here
    // on, and ShowCalendar and Choose both depend on it.
    if (!calendar) {
        popup = new QFrame(this, Qt::Popup);
        popup->setObjectName(QStringLiteral("CalendarPopup"));
        popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar = new QCalendarWidget(popup);
        calendar->setObjectName(QStringLiteral("Calendar"));
        calendar->setDateRange(QDate(1900, 1, 1), QDate(2199, 12, 31));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(calendar);
        // A click on a day or Enter chooses it; Esc closes the pop-up and keeps the input.
        connect(calendar, &QCalendarWidget::clicked, this, [this](const QDate& date) { Choose(date); });
        connect(calendar, &QCalendarWidget::activated, this, [this](const QDate& date) { Choose(date); });
    }
    return calendar;
}

void TDateInput::ShowCalendar()
{
    QCalendarWidget* cal = Calendar();
    const QDate date = Date();
    // With no whole date typed, the calendar opens at EmptyPage().
    const QDate page = date.isValid() ? date : EmptyPage();
    cal->setSelectedDate(page);
    cal->setCurrentPage(page.year(), page.month());
    popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The pop-up opens below the input. If it would pass the bottom of the screen's free area,
        // it opens above; its left edge is kept within the screen.
        if (at.y() + popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        at.setX(std::max(area.left(), std::min(at.x(), area.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    cal->setFocus(Qt::PopupFocusReason);
}

bool TDateInput::CalendarVisible() const { return popup && popup->isVisible(); }

void TDateInput::Choose(const QDate& date)
{
    // The pop-up is hidden before the date is set, and SetDate reports the choice through
    // DateChanged.
    popup->hide();
    SetDate(date);
    setFocus(Qt::PopupFocusReason);
}

TDateEdit::TDateEdit(QWidget* parent, const QString& name) : TDateInput(parent, name)
{
    // A required input never shows the clear button, and it starts with today's date.
    SetRequired(true);
    SetDate(Clock::today());
}

// --- times ------------------------------------------------------------------------------------------

namespace {
// A part of a time typed so far (hours, minutes or seconds) that can still become one: at most two
// digits, not above top; a first digit above top's first digit is refused unless the part may end
// with it (a lone hour digit).
bool TimePartPossible(const QString& part, int top, bool lonePossible)
{
    // Examples: the hour "9" passes as a lone hour, while "24" is refused. A lone minute digit
    // above 5 is refused, since no second digit could keep it at 59 or below. An empty part may
    // still grow.
    if (part.size() > 2 || !Digits(part))
        return false;
    if (part.size() == 2)
        return part.toInt() <= top;
    if (part.size() == 1)
        return lonePossible || part.toInt() <= top / 10;
    return true;
}

// Digits alone that are a time or can still become one by more digits (at most six).
bool TimeDigitsPossible(const QString& digits)
{
    if (digits.size() > 6)
        return false;
    // Digits that already parse as a time are accepted. Otherwise the function tries every next
    // digit, recursing at most six deep and stopping at the first success.
    if (ui::ParseUserTime(digits))
        return true;
    if (digits.size() == 6)
        return false;
    for (char d = '0'; d <= '9'; ++d)
        if (TimeDigitsPossible(digits + QLatin1Char(d)))
            return true;
    return false;
}
}

QValidator::State TTimeValidator::validate(QString& input, int&) const
{
    QString text = input.trimmed();
    text.replace(QChar(0xFF1A), QLatin1Char(':'));   // ：
    // An empty time is only intermediate: the text may be emptied while typing, but it is never
    // accepted.
    if (text.isEmpty())
        return Intermediate;
    if (!text.contains(QLatin1Char(':'))) {
        if (!Digits(text) || !TimeDigitsPossible(text))
            return Invalid;
        return ui::ParseUserTime(text) ? Acceptable : Intermediate;
    }
    const QStringList parts = text.split(QLatin1Char(':'));
    // The hour part must not be empty, so a text starting with ":" is refused.
    if (parts.size() > 3 || parts[0].isEmpty() || !TimePartPossible(parts[0], 23, true))
        return Invalid;
    for (int i = 1; i < parts.size(); ++i)
        if (!TimePartPossible(parts[i], 59, false))
            return Invalid;
    return ui::ParseUserTime(text) ? Acceptable : Intermediate;
}

TTimeEdit::TTimeEdit(QWidget* parent, const QString& name) : QLineEdit(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
    setValidator(new TTimeValidator(this));
    connect(this, &QLineEdit::editingFinished, this, [this] { Normalise(); });
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 24);
    // A new input starts at midnight.
    setTime(QTime(0, 0, 0));
}

QTime TTimeEdit::time() const
{
    QString typed = text();
    // The full-width colon is read as ":", as in validate.
    typed.replace(QChar(0xFF1A), QLatin1Char(':'));
    return ui::ParseUserTime(typed).value_or(QTime());
}

void TTimeEdit::setTime(const QTime& time)
{
    // To the second, as stored.
    setText(time.isValid() ? ui::TimeText(QTime(time.hour(), time.minute(), time.second())) : QString());
}

void TTimeEdit::Normalise()
{
    const QTime t = time();
    // Only a whole time is rewritten, and only when its text differs from the canonical one.
    if (t.isValid() && text() != ui::TimeText(t))
        setText(ui::TimeText(t));
}

void TTimeEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    Normalise();
}
