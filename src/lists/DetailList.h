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
    TSqlCondition Condition;

    void bsSkinButton1Click();   // confirm
    void bsSkinButton2Click();   // 关闭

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

    void bsSkinSpeedButton1Click();   // 查找
    void bsSkinSpeedButton2Click();   // 导出
    void bsSkinSpeedButton3Click();   // 关闭
    void PrintButtonClick();          // 打印: the list's rows in the print preview
    void PrintList() override { PrintButtonClick(); }

    // The last confirmed condition in words, as a printout states it: the date range, the text
    // filters filled, and which rows the role sees; empty before the first.
    QString ConditionText() const;

    // The last confirmed condition, as the dialog built it; empty before the first.
    TSqlCondition Condition;

    // Runs condition as the list's condition. When its query fails the list keeps its previous
    // condition, rows and count, and the error goes on as DbError.
    void ApplyCondition(const TSqlCondition& condition);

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
    // Shows the condition dialog, with the inputs this list last confirmed, and runs what it leaves.
    void AskCondition();

private:
    const TDetailListConfig& detail;
    // Set when the condition's range holds every date stored for the role: the condition without
    // its range (scope and filters, " and ..."), whose rows beyond the range are few.
    std::optional<TSqlCondition> beyondRange;
    std::optional<qlonglong> knownCount;   // the count of the condition just applied, for its first showing
    std::optional<TDetailConditionInputs> lastInputs;   // for this run of the program
};
