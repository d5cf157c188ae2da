#pragma once
#include <QDate>
#include <QDateEdit>
#include <QTimeEdit>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>

class QAction;
class QCalendarWidget;
class QFrame;

// What a date input accepts while the user types: digits with "-", "/" or "." between year, month
// and day (2011-3-28, 2011-03-28, 2011/3/28) or eight digits (20110328). A text that can still
// become such a date is intermediate; anything else is refused, keystroke by keystroke.
class TDateValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // The date a whole text stands for (invalid for an empty or unfinished text).
    static QDate DateOf(const QString& text);
};

// The one input for a date that may stay empty (a birthday, a reminder date). It is a line edit:
// Tab and Shift+Tab move on as from any text box, only a date can be typed, the small "x" at its
// right clears it and the arrow beside it (or Alt+Down, F4) opens a calendar, in which a typed
// year turns the calendar to that year. While empty, the calendar opens at EmptyPage().
class TDateInput : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateInput(QWidget* parent = nullptr, const QString& name = QString());

    // The date shown; invalid while the input is empty or its text is not yet a whole date.
    QDate Date() const;
    // Shows date; an invalid date empties the input.
    void SetDate(const QDate& date);
    void Clear() { SetDate(QDate()); }
    bool IsEmpty() const { return text().trimmed().isEmpty(); }
    // Empty, or a whole valid date: what can be stored.
    bool IsComplete() const { return IsEmpty() || Date().isValid(); }
    // The value to store: the date as yyyy-MM-dd text, or a null text while empty.
    QVariant StoredValue() const;

    // The month the calendar opens at while no date is set: today, or YearsBack years before it
    // (a birthday calendar opens decades back, not at this month).
    void SetYearsBack(int years) { yearsBack = years; }
    QDate EmptyPage() const;

    // The calendar pop-up (made on first use) and its opening.
    QCalendarWidget* Calendar();
    void ShowCalendar();
    bool CalendarVisible() const;
    QAction* ClearAction() const { return clearAction; }
    QAction* CalendarAction() const { return calendarAction; }

signals:
    // The date changed by typing, the calendar or the clear button (invalid = empty).
    void DateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Normalise();
    void UpdateActions();
    void Choose(const QDate& date);

    QAction* clearAction;
    QAction* calendarAction;
    QFrame* popup = nullptr;
    QCalendarWidget* calendar = nullptr;
    int yearsBack = 0;
    QDate last;   // the date last reported by DateChanged
};

// A date picker for a date that must be set (visit date, conclusion date): a QDateEdit whose Tab
// leaves the input at once instead of walking through year, month and day first.
class TDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr, const QString& name = QString());

protected:
    bool focusNextPrevChild(bool next) override;
};

// The same for a time (HH:mm:ss): Tab leaves it at once.
class TTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent = nullptr, const QString& name = QString());

protected:
    bool focusNextPrevChild(bool next) override;
};
