#pragma once
// What every grid made by ui::SetupGrid offers besides its rows: sorting by a click on a column
// title (in the database, see TQueryModel::sort), several selected rows copied with Ctrl+C as
// tab-separated text with the titles, a right-click menu (复制, 复制整行 and the entries a screen
// adds, such as 导出), the scroll bar dragged to its end reaching the real last row, tool tips with
// the whole text of a cell that does not fit, amounts shown as amounts, and column widths the user
// dragged remembered per screen and user. Window sizes and splitter positions are remembered the
// same way.
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QAction;
class QMenu;
class QSplitter;
class QTableView;
class QWidget;

namespace ui {

// --- amounts ---------------------------------------------------------------------------------------
// The one rule for which grid columns hold amounts of money: by the column's title, as the screens
// give them (合同金额, 已付金额, 回款金额, 单价, 销售价格, 本月回款额 ...). Titles of texts that only
// sound like money (注册资金, 年营业额: ranges chosen from the dictionary) are not amounts.
bool IsAmountTitle(const QString& title);
// The number an amount cell holds (a number, or the text of one as the server's numeric type may
// give it); nothing for NULL and for any other text.
std::optional<double> AmountValue(const QVariant& value);
// An amount as a grid shows it: thousands separators and two decimals ("12,345.60", "-80.00").
QString AmountText(double value);

// --- the grid block ----------------------------------------------------------------------------------
// Gives grid the behaviour above; ui::SetupGrid calls it. Calling it again does nothing.
void AttachGridBlock(QTableView* grid);

// For a helper object (owner) of a grid that listens to its model: when the grid's model is no
// longer the one last seen, owner's connections to that one are dropped and attach runs for the new
// one. The grids get their models after ui::SetupGrid, and a screen may give another.
void FollowModel(QObject* owner, const QTableView* grid, QPointer<QAbstractItemModel>& seen,
                 const std::function<void(QAbstractItemModel*)>& attach);

// Adds an entry to the grid's right-click menu after 复制 and 复制整行; run goes through
// ui::RunGuarded. Returns the entry (its object name is name).
QAction* AddGridMenuEntry(QTableView* grid, const QString& name, const QString& text, std::function<void()> run);
// The entries of the grid's right-click menu in their order (复制 "GridCopyCell", 复制整行
// "GridCopyRows", then the added ones).
QList<QAction*> GridMenuEntries(const QTableView* grid);

// The text 复制整行 and Ctrl+C put on the clipboard: a line of the visible columns' titles in
// the grid's order, then one line per selected row from top to bottom, cells separated by tabs.
// A cell holding a tab, a line break or a quote mark is quoted as spreadsheets read it; amounts
// are plain numbers with two decimals, so that a spreadsheet reads them as numbers.
QString SelectedRowsText(const QTableView* grid);
// The visible columns of a grid in the order it shows them (their logical indexes).
QList<int> VisibleColumns(const QTableView* grid);
// The text of the current cell as the grid shows it (复制).
QString CurrentCellText(const QTableView* grid);

// --- remembered layout --------------------------------------------------------------------------------
// Where a widget's remembered layout is kept in QSettings("Pemrox", "PemroxCRM"): a group per
// logged-in user and per screen ("Layout/<user ID>/<screen>"), the screen being the widget's
// hosted screen or window (by object name). Empty before a login, or for a widget outside any named
// screen: then nothing is remembered.
QString LayoutGroup(const QWidget* widget);
// A splitter keeps the positions the user dragged: RestoreSplitter puts back what was remembered
// (false when nothing was), and every later move is remembered.
void RememberSplitter(QSplitter* splitter);
bool RestoreSplitter(QSplitter* splitter);
// Every dialog and main window of the program, once this ran, opens in the size it had when it was
// last closed by the same user (from its second showing on; the first keeps its own size).
void RememberWindowSizes();
}
