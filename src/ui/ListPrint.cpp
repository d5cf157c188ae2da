/*
 * Turns a grid's rows into a printable list with column totals and opens it in the print preview.
 * Rows come from the selected rows, from the grid's export statement read in full, or from the
 * model after it has fetched everything. Each visible column's values pass through a
 * TColumnReader, which formats amounts and gathers sums and alignment. Finish then turns the
 * readers into alignment and a total row. ListDocument sizes the columns and picks the orientation
 * and font size. PrintRows picks the source, asks before large prints and shows progress.
 */
#include "ui/ListPrint.h"

#include "ui/GridView.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "ui/PrintPreview.h"
#include "ui/Dialogs.h"
#include "files/Texts.h"
#include "ui/XlsExport.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <cmath>
#include <limits>
#include <numeric>

namespace print {
namespace {
// A column holding numbers (and nothing else but empty cells) is right-aligned.
struct TNumberCheck {
    // Empty cells are ignored, and one text that is not a number sets other for good. "12", "" and
    // "7" align right, while "12" and "n/a" do not.
    bool seen = false, other = false;
    void Add(const QVariant& value)
    {
        if (value.isNull() || value.toString().isEmpty())
            return;
        (ui::IsNumberValue(value) ? seen : other) = true;
    }
    bool Right() const { return seen && !other; }
};

// What each column shows and sums.
struct TColumnReader {
    bool amount = false, summed = false;
    TNumberCheck number;
    // Summing whole cents avoids floating drift: 0.10 and 0.20 add as 10 + 20 = 30 cents and print
    // "0.30".
    qint64 cents = 0;      // an amount's sum, exact to the cent
    double sum = 0;        // a quantity's sum
    // Set once any value of a summed column was a number. It also right-aligns an amount column.
    bool any = false;

    // The text of a value as the grid shows it; text is the grid's own text when it has one.
    QString Text(const QVariant& value, const QString& text)
    {
        number.Add(value);
        const std::optional<double> figure = ui::AmountValue(value);
        // Only a value that AmountValue reads as a number is added. For example, 19.99 in an
        // amount column adds 1999 cents.
        if (summed && figure) {
            any = true;
            if (amount)
                cents += std::llround(*figure * 100);
            else
                sum += *figure;
        }
        // An amount column's cells are rewritten in the grid's amount format, while other columns
        // keep the text they were given.
        return amount && figure ? ui::AmountText(*figure) : text;
    }
    QString Total() const
    {
        // A column that is not summed gives an empty cell in the total row.
        if (!summed)
            return {};
        return amount ? ui::AmountText(double(cents) / 100) : ui::NumberText(sum);
    }
};

// There is one reader per visible column, in the same order, and the header title decides whether
// each is an amount and whether it is summed. Alignment and width are placeholders until Finish
// and ListDocument set them.
TGridRows Prepare(const QTableView* grid, const QList<int>& columns, QList<TColumnReader>& readers)
{
    TGridRows result;
    QAbstractItemModel* model = grid->model();
    for (int logical : columns) {
        const QString title = model->headerData(logical, Qt::Horizontal).toString();
        result.columns << TPrintColumn{title, false, 1};
        TColumnReader reader;
        reader.amount = ui::IsAmountTitle(title);
        reader.summed = IsSummedTitle(title);
        readers << reader;
    }
    return result;
}

void Finish(TGridRows& result, const QList<TColumnReader>& readers)
{
    bool anySum = false;
    QStringList total;
    for (int c = 0; c < readers.size(); ++c) {
        // Besides number-only columns, an amount column with at least one number aligns right,
        // even if some cells were other text.
        result.columns[c].right = readers[c].number.Right() || (readers[c].amount && readers[c].any);
        total << readers[c].Total();
        anySum = anySum || readers[c].summed;
    }
    // A total row appears only when some column is summed and there is at least one row.
    if (!anySum || result.rows.isEmpty())
        return;
    // "合计" in the first column that is not summed (else the first).
    int label = 0;
    // For columns [客户, 合同金额] the label goes in column 0; for [合同金额, 客户, 数量] it goes in column 1.
    // When every column is summed, the label replaces the first total.
    while (label < readers.size() && readers[label].summed)
        ++label;
    if (label == readers.size())
        label = 0;
    total[label] = QStringLiteral("合计");
    result.totalRow = total;
}
}

bool IsSummedTitle(const QString& title) { return ui::IsAmountTitle(title) || title.endsWith(QStringLiteral("数量")); }

// With an export statement the count comes from the database and covers every row, not only the
// ones the model has fetched so far.
int GridRowCount(const QTableView* grid)
{
    const ui::TExportSource source = ui::GridSource(grid);
    if (!source.sql.isEmpty())
        return ui::ExportRowCount(source);
    return grid->model() ? grid->model()->rowCount() : 0;
}

TGridRows ReadGridRows(const QTableView* grid, const std::function<bool(int rows)>& progress)
{
    QAbstractItemModel* model = grid->model();
    if (!model)
        return {};
    const QList<int> columns = ui::VisibleColumns(grid);
    QList<TColumnReader> readers;
    TGridRows result = Prepare(grid, columns, readers);

    const ui::TExportSource source = ui::GridSource(grid);
    if (!source.sql.isEmpty()) {
        // Every row of the statement, read a page at a time as an export reads them.
        ui::TExportOutcome outcome;
        QSqlQuery query(dm().SysConn());
        ui::StartExport(source, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), outcome, query);
        const QSqlRecord record = query.record();
        QList<int> fields;
        for (const ui::TExportColumn& column : source.columns)
            fields << (column.field.isEmpty() ? -1 : record.indexOf(column.field));
        QStringList row;
        while (query.next()) {
            row.clear();
            for (int c = 0; c < source.columns.size(); ++c) {
                const QVariant value = fields[c] < 0 ? QVariant() : query.value(fields[c]);
                const QString text = source.columns[c].text ? source.columns[c].text(value) : ui::CellText(value);
                // Columns beyond the readers keep their text as given.
                row << (c < readers.size() ? readers[c].Text(value, text) : text);
            }
            result.rows << row;
            // Progress is reported every 500 rows. A false answer returns the rows read so far,
            // marked cancelled and without alignment or totals.
            if (progress && result.rows.size() % 500 == 0 && !progress(int(result.rows.size()))) {
                result.cancelled = true;
                return result;
            }
        }
        // A database error is raised after the loop as DbError, so no partial list is printed.
        if (query.lastError().isValid())
            throw DbError(query.lastError());
    } else {
        // Whatever rows the model still has to fetch; one that fetches nothing more ends it.
        while (model->canFetchMore(QModelIndex())) {
            const int before = model->rowCount();
            model->fetchMore(QModelIndex());
            // This stops a model that claims more rows but adds none from looping forever.
            if (model->rowCount() == before)
                break;
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < columns.size(); ++c) {
                const QModelIndex index = model->index(r, columns[c]);
                // The reader gets the raw edit value for sums and alignment, and the shown text
                // for columns that are not amounts.
                row << readers[c].Text(index.data(Qt::EditRole), index.data(Qt::DisplayRole).toString());
            }
            result.rows << row;
        }
    }
    Finish(result, readers);
    return result;
}

TGridRows SelectedGridRows(const QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model || !grid->selectionModel())
        return {};
    QList<int> selected;
    // Only rows the model has loaded can be selected, and sorting prints them from top to bottom.
    // Totals cover the selection only.
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        selected << index.row();
    std::sort(selected.begin(), selected.end());
    const QList<int> columns = ui::VisibleColumns(grid);
    QList<TColumnReader> readers;
    TGridRows result = Prepare(grid, columns, readers);
    for (int r : selected) {
        QStringList row;
        for (int c = 0; c < columns.size(); ++c) {
            const QModelIndex index = model->index(r, columns[c]);
            row << readers[c].Text(index.data(Qt::EditRole), index.data(Qt::DisplayRole).toString());
        }
        result.rows << row;
    }
    Finish(result, readers);
    return result;
}

TPrintDocument ListDocument(const TGridRows& rows, const QString& title, const QString& condition, const QString& printed)
{
    TPrintDocument doc;
    doc.title = title;
    doc.fileName = title;
    if (!condition.isEmpty())
        doc.info << QStringList{QStringLiteral("条件：") + condition};
    doc.info << QStringList{QStringLiteral("打印日期：") + printed,
                            QStringLiteral("共有：%1条记录").arg(rows.rows.size())};
    doc.columns = rows.columns;
    doc.rows = rows.rows;
    doc.totalRow = rows.totalRow;

    // Each column as wide as its widest text (a long text wraps at 160 points); landscape when they
    // do not fit side by side on a portrait page, and a smaller text when not even on a landscape
    // one (down to 6.5 points; narrower still, the texts wrap).
    QList<double> widths = NaturalWidths(doc, 300, 160);
    const auto sum = [](const QList<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); };
    if (sum(widths) > BodyWidthPoints(QPageLayout::Portrait))
        doc.orientation = QPageLayout::Landscape;
    const double landscape = BodyWidthPoints(QPageLayout::Landscape) - 2;   // the table's own rules
    // Each pass lowers the text by a quarter point and measures again, stopping once the columns
    // fit or the size reaches 6.5.
    while (sum(widths) > landscape && doc.tablePoints > 6.5) {
        doc.tablePoints -= 0.25;
        widths = NaturalWidths(doc, 300, 160);
    }
    for (int c = 0; c < doc.columns.size(); ++c)
        doc.columns[c].width = widths[c];
    return doc;
}

void PrintRows(QWidget* parent, const QTableView* grid, const QString& title, const QString& condition)
{
    // The print time is taken once at the start, so a long read does not change it.
    const QString printed = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Several rows selected: those rows only.
    if (grid->selectionModel() && grid->selectionModel()->selectedRows().size() > 1) {
        const TGridRows rows = SelectedGridRows(grid);
        ShowPrintPreview(parent, ListDocument(rows, QStringLiteral("%1（选中的%2条记录）").arg(title).arg(rows.rows.size()),
                                              condition, printed));
        return;
    }
    const int count = GridRowCount(grid);
    if (count >= ListPrintAskFrom &&
        !ui::AskQuestion(QStringLiteral("列表共有%1条记录，打印需要较长时间和较多纸张，是否继续？").arg(count)))
        return;
    TGridRows rows;
    // The progress bar needs a widget application. Its maximum is the counted rows, and values are
    // clamped to it.
    if (count >= ListPrintProgressFrom && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QProgressDialog bar(QStringLiteral("正在读取要打印的记录..."), QStringLiteral("取消"), 0, count, parent);
        bar.setObjectName(QStringLiteral("ListPrintProgress"));
        bar.setWindowTitle(title);
        bar.setWindowModality(Qt::ApplicationModal);
        bar.setMinimumDuration(0);
        bar.setAutoClose(false);
        bar.setAutoReset(false);
        bar.show();
        rows = ReadGridRows(grid, [&bar](int read) {
            bar.setValue(std::min(read, bar.maximum()));
            // Processing events lets a click on 取消 arrive while rows are read.
            QCoreApplication::processEvents();
            return !bar.wasCanceled();
        });
        // On cancelling, nothing is shown, even if every row had already been read.
        if (rows.cancelled || bar.wasCanceled())
            return;
    } else {
        rows = ReadGridRows(grid);
    }
    ShowPrintPreview(parent, ListDocument(rows, title, condition, printed));
}
}
