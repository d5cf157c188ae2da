/*
 * Gives table grids their shared behaviour and keeps layout per user and screen. AttachGridBlock
 * puts one TGridBlock under the grid as a direct child, found again by its object name. The block
 * links the header's sort indicator to the model's sort and the scroll bar's end to fetching every
 * row. It also builds a right-click menu whose first two entries copy a cell or the selected rows,
 * and filters the grid's events for Ctrl+C and cell tool tips. FollowModel lets the block move its
 * model-reset connection whenever the grid gets another model. Splitter states and window sizes go
 * to QSettings under the group that LayoutGroup builds, so nothing is stored while
 * CurrentUser.UserID is empty.
 */
#include "ui/GridView.h"

#include "data/CurrentUser.h"
#include "ui/Dialogs.h"
#include "ui/HostedScreen.h"
#include "ui/QueryModel.h"
#include "files/Texts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace ui {

// A title counts when, once trimmed, it ends with one of the endings. "本月回款额" matches "回款额", while
// a title with "金额" only in its middle does not.
bool IsAmountTitle(const QString& title)
{
    // Every money column of the screens ends in one of these words; 注册资金 and 年营业额 do not.
    static const QStringList endings{QStringLiteral("金额"),   QStringLiteral("单价"),   QStringLiteral("价格"),
                                     QStringLiteral("售价"),   QStringLiteral("成本"),   QStringLiteral("回款额"),
                                     QStringLiteral("合同额"), QStringLiteral("销售额")};
    const QString t = title.trimmed();
    return std::any_of(endings.cbegin(), endings.cend(), [&](const QString& e) { return t.endsWith(e); });
}

// A NULL or invalid cell gives nothing rather than 0, so it is neither summed nor reformatted.
std::optional<double> AmountValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    // A string counts only when its whole trimmed text parses in the C locale. "12345.60" gives
    // 12345.6, but "1,234.00" or a word gives nothing.
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
        return std::nullopt;
    }
    // Any other type, such as a date or a bool, is not an amount.
    default:
        return std::nullopt;
    }
}

QString AmountText(double value)
{
    // The C locale fixes '.' as the decimal point and ',' as the group separator whatever the
    // system locale is. Its default options omit the group separator, so they are reset here:
    // 12345.6 gives "12,345.60".
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);   // with the group separator
    // -0.004 would read "-0.00".
    if (std::abs(value) < 0.005)
        value = 0;
    return locale.toString(value, 'f', 2);
}

namespace {

// A cell of copied text as a spreadsheet reads it.
QString SheetCell(const QString& text)
{
    // Text without a tab, line break or quote mark goes out unchanged. Otherwise the whole text is
    // wrapped in quote marks and each inner quote is doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
        !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The text of a cell as copied for a spreadsheet: as shown, an amount as a plain number.
QString CopiedText(const QAbstractItemModel* model, int row, int column)
{
    const QModelIndex index = model->index(row, column);
    // For an amount column of a TQueryModel, the raw value from the base QSqlQueryModel is used,
    // skipping the model's display formatting. It is printed with two decimals and no separators,
    // so 12345.6 gives "12345.60". A cell whose raw value is not a number falls back to the shown
    // text.
    if (const auto* query = qobject_cast<const TQueryModel*>(model); query && query->IsAmountColumn(column))
        if (const auto amount = AmountValue(query->QSqlQueryModel::data(index, Qt::DisplayRole)))
            return QString::number(*amount, 'f', 2);
    return index.data(Qt::DisplayRole).toString();
}

// The block's state on one grid: its menu entries and what it watches.
class TGridBlock : public QObject {
public:
    // The block is a child of the grid, so it is destroyed with it. The object name set below is
    // how BlockOf finds it, so the two must match.
    explicit TGridBlock(QTableView* grid) : QObject(grid), grid(grid)
    {
        setObjectName(QStringLiteral("GridBlock"));
        grid->setSelectionMode(QAbstractItemView::ExtendedSelection);

        // Sorting: the header flips its indicator on a click (ascending first, then descending);
        // the model sorts in the database.
        QHeaderView* header = grid->horizontalHeader();
        header->setSectionsClickable(true);
        header->setSortIndicatorShown(true);
        // Section -1 shows no indicator until the user clicks or the model reports an order.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        // ShowSortState moves the indicator itself, which emits this same signal. The syncing flag
        // keeps that from starting another sort in the database.
        connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
            if (!syncing)
                Sort(section, order);
        });
        // The header's section count changes when the grid gets a model or its columns change, so
        // the model binding is checked again.
        connect(header, &QHeaderView::sectionCountChanged, this, [this] { Attach(); });

        // The scroll bar dragged to its end, or sent there from its menu, reads every row left.
        QScrollBar* bar = grid->verticalScrollBar();
        // This fires only while the user holds the slider at its maximum. Reaching the end by
        // wheel or keys does not read the remaining rows.
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            if (value == bar->maximum() && bar->isSliderDown())
                ReadToEnd();
        });
        connect(bar, &QScrollBar::actionTriggered, this, [this](int action) {
            if (action == QAbstractSlider::SliderToMaximum)
                ReadToEnd();
        });

        auto* copyCell = new QAction(QStringLiteral("复制"), this);
        copyCell->setObjectName(QStringLiteral("GridCopyCell"));
        connect(copyCell, &QAction::triggered, this,
                [this] { QGuiApplication::clipboard()->setText(CurrentCellText(this->grid)); });
        auto* copyRows = new QAction(QStringLiteral("复制整行"), this);
        copyRows->setObjectName(QStringLiteral("GridCopyRows"));
        copyRows->setShortcut(QKeySequence::Copy);   // shown in the menu; the grid's key filter does it
        connect(copyRows, &QAction::triggered, this, [this] { CopyRows(); });
        // ShowMenu relies on this order: index 0 copies the cell, index 1 copies the rows, and the
        // entries added later follow them.
        entries << copyCell << copyRows;

        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { ShowMenu(pos); });
        grid->installEventFilter(this);
        // Key presses arrive at the grid, but tool tip events arrive at its viewport, so both are
        // filtered.
        grid->viewport()->installEventFilter(this);
        Attach();
    }

    QList<QAction*> entries;

    void CopyRows() { QGuiApplication::clipboard()->setText(SelectedRowsText(grid)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true keeps QTableView's own Copy handling from also running, so Ctrl+C always
        // copies whole rows.
        if (watched == grid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            CopyRows();
            return true;
        }
        // The event's type first: while the grid is destroyed its viewport still sends events here,
        // and grid is then no scroll area any more.
        if (event->type() == QEvent::ToolTip && watched == grid->viewport())
            return ShowToolTip(static_cast<QHelpEvent*>(event));
        return false;
    }

private:
    // FollowModel acts only when the grid's model differs from the one last seen. Calling this
    // often, as Sort and the header signal do, costs only a comparison. On a new model it connects
    // modelReset and shows that model's order at once.
    void Attach()
    {
        FollowModel(this, grid, model, [this](QAbstractItemModel* m) {
            connect(m, &QAbstractItemModel::modelReset, this, [this] { ShowSortState(); });
            ShowSortState();
        });
    }

    // The header's indicator shows the order the rows have: none after a reload.
    void ShowSortState()
    {
        // Only a TQueryModel reports its order. For any other model the indicator stays where the
        // header put it.
        auto* query = qobject_cast<TQueryModel*>(grid->model());
        if (!query)
            return;
        syncing = true;
        grid->horizontalHeader()->setSortIndicator(query->SortColumn(), query->SortOrder());
        syncing = false;
    }

    // The binding is checked first, so a model swapped in since the last check is followed before
    // it is sorted.
    void Sort(int column, Qt::SortOrder order)
    {
        Attach();
        QAbstractItemModel* m = grid->model();
        if (!m || column < 0)
            return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        RunGuarded([m, column, order] { m->sort(column, order); });
        QGuiApplication::restoreOverrideCursor();
        // The indicator is set again from what the model reports after the sort, so it shows the
        // model's real order and not only the clicked one.
        ShowSortState();
        grid->scrollToTop();
        // After a sort the view starts at the top with the first row selected, when there is one.
        if (m->rowCount() > 0)
            grid->selectRow(0);
    }

    // FetchAllRows and scrollToBottom move the scroll bar, which can emit valueChanged again while
    // the slider is still held. The reading flag stops that from reading the rows a second time.
    void ReadToEnd()
    {
        if (reading)
            return;
        reading = true;
        if (FetchAllRows(grid))
            grid->scrollToBottom();
        reading = false;
    }

    void ShowMenu(const QPoint& pos)
    {
        const QModelIndex index = grid->indexAt(pos);
        // A right-click on a row that is already selected only moves the current cell, with
        // NoUpdate. A multi-row selection therefore survives for 复制整行.
        if (index.isValid() && !grid->selectionModel()->isRowSelected(index.row(), QModelIndex()))
            grid->setCurrentIndex(index);   // a click outside the selection selects that row
        else if (index.isValid())
            grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // 复制 needs a current cell and 复制整行 a selection, and both need at least one row. The added
        // entries stay enabled as their owners left them.
        const bool rows = grid->model() && grid->model()->rowCount() > 0;
        entries[0]->setEnabled(rows && grid->currentIndex().isValid());
        entries[1]->setEnabled(rows && grid->selectionModel()->hasSelection());
        QMenu menu(grid);
        menu.setObjectName(QStringLiteral("GridMenu"));
        menu.addActions(entries.mid(0, 2));
        if (entries.size() > 2) {
            menu.addSeparator();
            menu.addActions(entries.mid(2));
        }
        // exec blocks until the menu closes; the menu lives on the stack, and the actions stay
        // owned by the block.
        menu.exec(grid->viewport()->mapToGlobal(pos));
    }

    // A cell whose text is cut off or runs over several lines shows it whole in a tool tip.
    bool ShowToolTip(QHelpEvent* help)
    {
        // Text counts as cut off when its width plus 8 pixels of cell margin exceeds the cell. For
        // example, 120 pixels of text in a 125-pixel cell gives 128 > 125, so it shows.
        const QModelIndex index = grid->indexAt(help->pos());
        const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
        const QRect cell = grid->visualRect(index);
        const bool cut = grid->fontMetrics().horizontalAdvance(text) + 8 > cell.width();
        // Returning true even when hiding keeps the grid's default item tool tip from appearing.
        if (text.isEmpty() || (!cut && !text.contains(QLatin1Char('\n')))) {
            QToolTip::hideText();
            return true;
        }
        // Rich text wraps a long line; the line breaks of the text stay.
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped()), grid->viewport(),
                           cell);
        return true;
    }

    QTableView* grid;
    // The model last seen by FollowModel; a QPointer, so a deleted model reads as null and the
    // next check rebinds.
    QPointer<QAbstractItemModel> model;
    bool syncing = false;
    bool reading = false;
};

}

// Only one comparison decides whether anything changes. On a change, every connection from the old
// model to owner is dropped, whatever its signal. When the grid has no model, seen becomes null
// and attach does not run.
void FollowModel(QObject* owner, const QTableView* grid, QPointer<QAbstractItemModel>& seen,
                 const std::function<void(QAbstractItemModel*)>& attach)
{
    QAbstractItemModel* current = grid->model();
    if (current == seen)
        return;
    if (seen)
        QObject::disconnect(seen, nullptr, owner, nullptr);
    seen = current;
    if (current)
        attach(current);
}

namespace {
TGridBlock* BlockOf(const QTableView* grid)
{
    // Only direct children are searched, so the block of a grid nested inside another grid is not
    // mistaken for this one.
    return grid ? grid->findChild<TGridBlock*>(QStringLiteral("GridBlock"), Qt::FindDirectChildrenOnly) : nullptr;
}
}

void AttachGridBlock(QTableView* grid)
{
    if (!BlockOf(grid))
        new TGridBlock(grid);
}

// The action belongs to the block, so it lives as long as the grid. The callable is moved into the
// connection and each trigger runs it through RunGuarded. Appending it puts it after the separator
// in ShowMenu.
QAction* AddGridMenuEntry(QTableView* grid, const QString& name, const QString& text, std::function<void()> run)
{
    AttachGridBlock(grid);
    TGridBlock* block = BlockOf(grid);
    auto* entry = new QAction(text, block);
    entry->setObjectName(name);
    QObject::connect(entry, &QAction::triggered, block, [run = std::move(run)] { RunGuarded(run); });
    block->entries << entry;
    return entry;
}

QList<QAction*> GridMenuEntries(const QTableView* grid)
{
    const TGridBlock* block = BlockOf(grid);
    return block ? block->entries : QList<QAction*>{};
}

// selectedRows lists only rows whose every column is selected. A selection of single cells
// therefore gives no rows and an empty text. The rows are sorted because the selection keeps the
// order in which rows were clicked. For two rows and columns A and B the result is
// "A\tB\nx\ty\nz\tw\n".
QString SelectedRowsText(const QTableView* grid)
{
    const QAbstractItemModel* model = grid->model();
    if (!model || !grid->selectionModel())
        return {};
    QList<int> rows;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return {};
    std::sort(rows.begin(), rows.end());
    // Hidden columns are left out, and moved columns follow the order on screen.
    const QList<int> columns = VisibleColumns(grid);
    QStringList lines;
    QStringList titles;
    for (const int column : columns)
        titles << SheetCell(model->headerData(column, Qt::Horizontal).toString());
    lines << titles.join(QLatin1Char('\t'));
    for (const int row : rows) {
        QStringList cells;
        for (const int column : columns)
            cells << SheetCell(CopiedText(model, row, column));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString CurrentCellText(const QTableView* grid)
{
    const QModelIndex index = grid->currentIndex();
    // This is the shown text, amount formatting included, unlike the plain numbers of
    // SelectedRowsText.
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

// --- remembered layout --------------------------------------------------------------------------------

namespace {
// Each call opens the store under the same organization and application names, so every reader and
// writer shares one set of values.
QSettings Settings() { return QSettings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM")); }

// The screen a widget belongs to: its hosted screen, else its window.
const QWidget* ScreenOf(const QWidget* widget)
{
    // The nearest THostedScreen wins over the top-level window, and the widget itself counts when
    // it is one.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const THostedScreen*>(w) || w->isWindow())
            return w;
    return nullptr;
}
}

QString LayoutGroup(const QWidget* widget)
{
    const QWidget* screen = ScreenOf(widget);
    // For user ID "42" and a screen named "CustomerList", the group is "Layout/42/CustomerList".
    // Without a login or a screen name, the empty result stops every read and write.
    if (CurrentUser.UserID.isEmpty() || !screen || screen->objectName().isEmpty())
        return {};
    return QStringLiteral("Layout/%1/%2").arg(CurrentUser.UserID, screen->objectName());
}

bool RestoreSplitter(QSplitter* splitter)
{
    const QString group = LayoutGroup(splitter);
    if (group.isEmpty() || splitter->objectName().isEmpty())
        return false;
    // The key is the group plus the splitter's object name. Nothing stored reads as an empty
    // array, and restoreState rejects malformed data by returning false.
    const QByteArray state = Settings().value(group + QStringLiteral("/") + splitter->objectName()).toByteArray();
    return !state.isEmpty() && splitter->restoreState(state);
}

void RememberSplitter(QSplitter* splitter)
{
    // The group is worked out again on each move, so moves are stored under whoever is logged in
    // at that moment. The splitter is the connection's context, so the connection ends with it.
    // Each call adds another connection.
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter] {
        const QString group = LayoutGroup(splitter);
        if (!group.isEmpty() && !splitter->objectName().isEmpty())
            Settings().setValue(group + QStringLiteral("/") + splitter->objectName(), splitter->saveState());
    });
}

namespace {
// Dialogs and main windows: the size of the last showing back on the next.
class TWindowSizes : public QObject {
protected:
    // As an application-wide filter it sees every Show and Hide but never consumes one; it always
    // returns false.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !Remembered(window))
            return false;
        const QString group = LayoutGroup(window);
        if (group.isEmpty())
            return false;
        QSettings settings = Settings();
        const QString key = group + QStringLiteral("/WindowSize");
        if (event->type() == QEvent::Show) {
            const QSize size = settings.value(key).toSize();
            if (size.isValid())
                window->resize(size);
            // A main window is un-maximized only when a flag was stored and is false. With no flag
            // it keeps the state it was shown with.
            if (qobject_cast<QMainWindow*>(window) && settings.contains(group + QStringLiteral("/Maximized")) &&
                !settings.value(group + QStringLiteral("/Maximized")).toBool())
                window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
        } else {
            // When maximized, the normal geometry's size is stored, so the next showing gets the
            // unmaximized size and not the screen size.
            const bool maximized = window->isMaximized();
            settings.setValue(key, maximized ? window->normalGeometry().size() : window->size());
            if (qobject_cast<QMainWindow*>(window))
                settings.setValue(group + QStringLiteral("/Maximized"), maximized);
        }
        return false;
    }

private:
    // The program's own dialogs and main windows; message boxes, file and progress dialogs keep
    // their own sizes, and a window of fixed size has nothing to remember.
    static bool Remembered(const QWidget* window)
    {
        if (!qobject_cast<const QDialog*>(window) && !qobject_cast<const QMainWindow*>(window))
            return false;
        // The checks go by class name through inherits, so subclasses of these dialogs are
        // excluded too.
        if (window->inherits("QMessageBox") || window->inherits("QFileDialog") || window->inherits("QProgressDialog") ||
            window->inherits("QInputDialog"))
            return false;
        return window->minimumSize() != window->maximumSize();
    }
};
}

void RememberWindowSizes()
{
    // A QPointer, so the filter is installed again if it was ever deleted. Without an application
    // object nothing is installed.
    static QPointer<TWindowSizes> installed;
    if (installed || !qApp)
        return;
    installed = new TWindowSizes;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

QList<int> VisibleColumns(const QTableView* grid)
{
    QList<int> columns;
    const QHeaderView* header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // logicalIndex maps each place on screen back to the model column, so a dragged column is
        // listed where it appears.
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !grid->isColumnHidden(logical))
            columns << logical;
    }
    return columns;
}
}
