#pragma once
#include <QDate>
#include <QTime>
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

// The one input for a date, the whole program's: a date that may stay empty (a birthday, a reminder
// date) is a TDateInput, one that must be set a TDateEdit (below). It is a line edit:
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
    // A whole valid date, or empty where the date may stay empty: what can be stored.
    bool IsComplete() const { return Date().isValid() || (IsEmpty() && !required); }
    // A date that must be set offers no clear button, and an empty text is not complete.
    void SetRequired(bool on);
    bool IsRequired() const { return required; }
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
    bool required = false;
    QDate last;   // the date last reported by DateChanged
};

// A date that must be set (a visit date, a conclusion date, the ends of a search range): the same
// input without the clear button. It starts at today; an emptied or unfinished text is named by
// ui::CheckInputs before anything is saved or searched ("拜访日期不能为空！"). date() and setDate()
// read and write it as a date picker would be.
class TDateEdit : public TDateInput {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr, const QString& name = QString());

    QDate date() const { return Date(); }
    void setDate(const QDate& date) { SetDate(date); }
};

// What a time input accepts while the user types: hours, minutes and seconds with ":" between
// them (14:30, 9:05, 14:30:15) or the digits alone (1430, 930, 143015); a lone hour (9, 14) is the
// whole hour. Anything that can no longer become a time is refused, keystroke by keystroke.
class TTimeValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The one input for a time of day (HH:mm:ss), a time that must be set. A line edit like the date
// inputs: Tab and Shift+Tab move on at once, the whole text is read when it is committed and shown
// again as HH:mm:ss (seconds 00 unless typed). time() and setTime() read and write it.
class TTimeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent = nullptr, const QString& name = QString());

    // The time shown, to the second; invalid while the text is empty or not yet a whole time.
    QTime time() const;
    void setTime(const QTime& time);
    bool IsComplete() const { return time().isValid(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Normalise();
};
