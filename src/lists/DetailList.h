#pragma once
// The detail lists: read-only lists of one business table each, filtered by a condition dialog
// (a date range, the role's data scope, substring filters) and exported to an .xls file. One
// screen and one dialog serve all of them; DetailListTable.cpp describes each list.
#include "data/SunUnit.h"
#include "ui/ListScreen.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TDateEdit;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace ui {
struct TExportSource;
}

// A text filter of a condition dialog: its label, the name of its edit, the column it searches.
struct TDetailFilter {
    QString label;
    QString edit;
    QString column;
};

// Everything that differs between two detail lists.
struct TDetailListConfig {
    QString screenName;        // the screen's objectName, e.g. "LCustomerForm"
    QString dialogName;        // its condition dialog's, e.g. "LCustomerCForm"
    QString table;
    QString key = QStringLiteral("ID");
    QString dateColumn;        // the column the date range applies to
    QString dateLabel;         // e.g. "添加日期："
    QString startDateName = QStringLiteral("startDate");
    QString endDateName = QStringLiteral("endDate");
    QList<TDetailFilter> filters;
    QList<TGridColumn> columns;
    QList<TGridColumn> exportColumns;   // what 导出 writes when not the grid's columns
    QString dialogCaption = QStringLiteral("条件");
    QString confirmCaption = QStringLiteral("保存");
    QString exportFileName;    // the save dialog's default file name
    QString title;             // the list's name, as its printout is headed ("客户明细")
    bool stateColours = false; // rows coloured by the payment state IsDel
};

// The eight lists.
enum class TDetailKind { Customer, CusPerson, Visit, Order, Due, DayWork, WeekWork, MonthWork };
const TDetailListConfig& DetailListConfig(TDetailKind kind);

// The dates of a condition: whole days from the first on, before the day after the last, so that
// a value stored with a time of day counts for its day (a first day after the last finds nothing).
struct TDateRange {
    QString column;   // the date column, as the table names it
    QString first;    // the first day, yyyy-MM-dd
    QString after;    // the day after the last one
    // "column>=? and column<?" with the two days; on the column written otherwise (kept out of
    // the index choice, SqlDialect::Unindexed) when given.
    TSqlCondition Condition(const QString& written = {}) const;
};

// A confirmed condition of a detail list in its pieces: the date range, then the role's data
// scope and each filled text filter, each a condition of its own with its values bound.
struct TDetailCondition {
    std::optional<TDateRange> range;
    QList<TSqlCondition> pieces;
    bool isEmpty() const { return !range && pieces.isEmpty(); }
    // The whole condition as one text, the range first: "Date1>=? and Date1<? and DeptID=? and ...".
    TSqlCondition Text() const;
};

// What a condition dialog held when it was confirmed: the range and the texts of its filters,
// in the order of the list's filters. A list opens its next dialog with them.
struct TDetailConditionInputs {
    QDate start;
    QDate end;
    QStringList texts;
};

// The quick ranges offered beside the dates.
enum class TQuickRange { Today, Week, Month, Year, All };

// The condition dialog: a date range (starting and ending today unless the list gives the inputs
// it last confirmed) with the quick ranges 今天, 本周, 本月, 本年, 全部, and the list's text
// filters. Confirming checks the dates and builds the condition; 关闭 leaves it unset.
class TDetailConditionForm : public QDialog {
    Q_OBJECT
public:
    TDetailConditionForm(const TDetailListConfig& config, QWidget* parent = nullptr);

    TDetailConditionInputs Inputs() const;
    void SetInputs(const TDetailConditionInputs& inputs);
    // Sets both dates to range: today; Monday to Sunday of this week; this month; this year; or
    // from the earliest date stored in the list's date column (among the rows the role may see)
    // to the latest or today, whichever is later; with no dated row, today.
    void ChooseRange(TQuickRange range);

    // The condition confirmed: the date range (start and end day inclusive), the role's data
    // scope, then each filled text filter, every value bound.
    TDetailCondition Condition;

    // bsSkinButton1: checks the dates, builds the condition and closes the dialog confirmed.
    void ConfirmCondition();
    // bsSkinButton2 (关闭): closes it without a condition.
    void CloseWithoutCondition();

protected:
    const TDetailListConfig& config;
    TDateEdit* startDate;
    TDateEdit* endDate;
    QList<QLineEdit*> edits;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
};

// The shared list screen. Showing it and 查找 open a fresh condition dialog; a confirmed
// condition is run at once, a cancelled dialog reruns the last confirmed one. Before a first
// condition is confirmed nothing is queried and nothing is shown.
class TDetailListForm : public TListScreen {
    Q_OBJECT
public:
    TDetailListForm(const TDetailListConfig& config, QWidget* parent = nullptr);

    // 导出 (bsSkinSpeedButton2): every row of the list into an .xls file.
    void ExportRows();
    // 关闭 (bsSkinSpeedButton3).
    void CloseScreen();
    // 打印 (PrintButton, and the grid's menu): the list's rows in the print preview, headed by
    // the list's name and its condition.
    void PrintList() override;

    // The last confirmed condition in words, as a printout states it: the date range, the text
    // filters filled, and which rows the role sees; empty before the first.
    QString ConditionText() const;

    // The last confirmed condition, as the dialog built it; empty before the first.
    TDetailCondition Condition;

    // Runs condition as the list's condition. When its query fails the list keeps its previous
    // condition, rows and count, and the error goes on as DbError.
    void ApplyCondition(const TDetailCondition& condition);

    // The list's rows where its condition holds, newest record first, in the shape chosen for the
    // condition when it was applied (see ApplyCondition).
    TSelect Statement() const override;

    // What 导出 writes: the statement the grid shows, run again for all its rows, and the grid's
    // columns; before a first condition the title row only.
    ui::TExportSource ExportSource() const;

    const TDetailListConfig& Config() const { return detail; }

protected:
    void FormShow() override;
    void showEvent(QShowEvent* event) override;
    TRowCount CountRows() override;
    // A fresh condition dialog of this list, owned by it.
    virtual TDetailConditionForm* NewConditionDialog();
    // Shows the condition dialog, with the inputs this list last confirmed, and runs what it
    // leaves: the showing of the screen and 查找 (bsSkinSpeedButton1).
    void AskCondition();

private:
    // How the rows of a condition are read, newest first (see ApplyCondition).
    enum class TShape {
        Plain,       // the condition as it is: the server's planner weighs the ways itself
        KeyList,     // the keys of the matching rows from the date index, the rows then in key order
        Backwards,   // the table read backwards by key, the range checked row by row
    };
    // The list's rows where the condition holds, in shape.
    TSelect Rows(TShape shape) const;

    const TDetailListConfig& detail;
    TShape shape = TShape::Plain;
    // Set when the condition's range holds all but a few of the dates stored for the role: the
    // rows are then counted as all rows of the other pieces less the few beyond the range.
    bool countBeyondRange = false;
    std::optional<qlonglong> knownCount;   // the count of the condition just applied, for its first showing
    std::optional<TDetailConditionInputs> lastInputs;   // for this run of the program
};
