#pragma once
#include "data/Select.h"
#include "ui/HostedScreen.h"
#include "ui/QueryModel.h"

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class QLabel;
class QTableView;
class TBackgroundCount;

// One grid column of a list: the stored field and its header title.
struct TGridColumn {
    QString field;
    QString title;
};

// What a list screen shows: which table, which columns, in which order, and how it counts.
struct TListConfig {
    QString table;                       // e.g. "hb_CustomerInfo"
    QString key = QStringLiteral("ID");  // the row key, fetched first and hidden
    QList<TGridColumn> columns;
    QStringList hiddenFields;            // fetched with each row (for colours, keys) but not shown
    QList<TOrderTerm> orderBy;           // e.g. {TOrderTerm::Desc("Date1"), TOrderTerm::Desc("ID")}
    QString countFormat;                 // e.g. "共：%1 条记录 " (%1 = the row count)
    QString gridName = QStringLiteral("bsSkinDBGrid1");
    QString countLabelName = QStringLiteral("Label1");
};

// The shared list screen: keeps the where-condition of its query in FilterText (with its bound
// values in FilterParams) and reruns it with RefreshList, writing the row count into the count
// label. Subclasses add their tool row and search box above the grid.
class TListScreen : public THostedScreen {
    Q_OBJECT
public:
    explicit TListScreen(const TListConfig& config, QWidget* parent = nullptr);
    ~TListScreen() override;

    QString FilterText;
    QVariantList FilterParams;
    // Optional: a plainer condition that selects the same rows as FilterText, for the count alone
    // (a grid's condition shaped for its ordering can be a slow way to count).
    QString CountFilterText;
    QVariantList CountFilterParams;

    void RefreshList();

    QTableView* Grid() const { return grid; }
    QLabel* CountLabel() const { return countLabel; }
    TQueryModel* Model() const { return model; }
    // The rows the list holds: its count once that is there, until then the rows fetched so far
    // (more than 0 whenever the list has rows).
    int RowCount() const { return rows; }
    // True while the count of the rows is still being made (the label then shows "…").
    bool Counting() const { return counting != nullptr; }

    // The statement of the list's rows: the key, the columns and the hidden fields of the table
    // where FilterText holds, in the list's order, paged by the key. A screen may read its rows
    // another way.
    virtual TSelect Statement() const;

    // The key of the grid's current row, 0 when the list is empty or nothing is current.
    int SelectedID() const;
    QVariant SelectedValue(const QString& field) const;

    // A condition that limits rows to the logged-in user's own ("UserID=?").
    void SetOwnRowsFilter();

    // 打印 of the grid's menu: every row of the list in the print preview, titled as the main
    // window names the screen. A screen with a condition of its own prints that too.
    virtual void PrintList();

protected:
    // Where a screen puts its tool buttons and search box: a row above the grid, a panel left
    // of it, or a bar along the bottom edge (under the count label).
    void SetToolRow(QWidget* row);
    void SetSidePanel(QWidget* panel);
    void SetBottomBar(QWidget* bar);
    // Double-click on a row; nothing happens on an empty list.
    virtual void RowDoubleClicked() {}
    // How the rows the list holds are counted: a statement that returns the number, run on a
    // connection of its own while the first page is read (see BackgroundCount), or the number
    // itself when it is known already. The default counts the rows of the list's statement, over
    // CountFilterText when it is set. A screen may count another way.
    struct TRowCount {
        TStatement number;
        std::optional<qlonglong> known;
    };
    virtual TRowCount CountRows();
    // The list's columns of its table in its order, without a condition.
    TSelect ListStatement() const;
    // The grid's menu gets 打印 at the first showing, after the entries the screen added.
    void showEvent(QShowEvent* event) override;

    TListConfig config;

private:
    class QHBoxLayout* outer;
    class QVBoxLayout* center;
    QTableView* grid;
    QLabel* countLabel;
    TQueryModel* model;
    int rows = 0;
    bool printEntry = false;
    std::shared_ptr<TBackgroundCount> counting;   // the count still awaited
    void ShowCount(qlonglong count);
    void ShowCountFailed(const QString& detail);
    void StopCounting();
};
