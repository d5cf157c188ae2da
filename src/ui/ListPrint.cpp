#include "ui/ListPrint.h"

#include "ui/GridView.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/dmUnit.h"
#include "ui/PrintPreview.h"
#include "ui/Dialogs.h"
#include "files/Texts.h"
#include "ui/XlsExport.h"

#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <limits>
#include <numeric>

namespace print {
namespace {
// A column holding numbers (and nothing else but empty cells) is right-aligned.
struct TNumberCheck {
    bool seen = false, other = false;
    void Add(const QVariant& value)
    {
        if (value.isNull() || value.toString().isEmpty())
            return;
        (ui::IsNumberValue(value) ? seen : other) = true;
    }
    bool Right() const { return seen && !other; }
};
}

int GridRowCount(const QTableView* grid)
{
    const ui::TExportSource source = ui::GridSource(grid);
    if (!source.sql.isEmpty())
        return ui::ExportRowCount(source);
    return grid->model() ? grid->model()->rowCount() : 0;
}

TGridRows ReadGridRows(const QTableView* grid)
{
    TGridRows result;
    QAbstractItemModel* model = grid->model();
    if (!model)
        return result;
    const QList<int> columns = ui::VisibleColumns(grid);
    QList<TNumberCheck> numbers(columns.size());
    for (int logical : columns)
        result.columns << TPrintColumn{model->headerData(logical, Qt::Horizontal).toString(), false, 1};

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
        while (query.next()) {
            QStringList row;
            for (int c = 0; c < source.columns.size(); ++c) {
                const QVariant value = fields[c] < 0 ? QVariant() : query.value(fields[c]);
                row << (source.columns[c].text ? source.columns[c].text(value) : ui::CellText(value));
                if (c < numbers.size())
                    numbers[c].Add(value);
            }
            result.rows << row;
        }
        if (query.lastError().isValid())
            throw DbError(query.lastError());
    } else {
        // Whatever rows the model still has to fetch; one that fetches nothing more ends it.
        while (model->canFetchMore(QModelIndex())) {
            const int before = model->rowCount();
            model->fetchMore(QModelIndex());
            if (model->rowCount() == before)
                break;
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < columns.size(); ++c) {
                const QModelIndex index = model->index(r, columns[c]);
                row << index.data(Qt::DisplayRole).toString();
                numbers[c].Add(index.data(Qt::EditRole));
            }
            result.rows << row;
        }
    }
    for (int c = 0; c < result.columns.size(); ++c)
        result.columns[c].right = numbers[c].Right();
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

    // Each column as wide as its widest text (a long text wraps at 160 points); landscape when they
    // do not fit side by side on a portrait page, and a smaller text when not even on a landscape
    // one (down to 6.5 points; narrower still, the texts wrap).
    QList<double> widths = NaturalWidths(doc, 300, 160);
    const auto sum = [](const QList<double>& w) { return std::accumulate(w.begin(), w.end(), 0.0); };
    if (sum(widths) > BodyWidthPoints(QPageLayout::Portrait))
        doc.orientation = QPageLayout::Landscape;
    const double landscape = BodyWidthPoints(QPageLayout::Landscape) - 2;   // the table's own rules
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
    const int count = GridRowCount(grid);
    if (count >= ListPrintAskFrom &&
        !ui::AskQuestion(QStringLiteral("列表共有%1条记录，打印需要较长时间和较多纸张，是否继续？").arg(count)))
        return;
    const TGridRows rows = ReadGridRows(grid);
    ShowPrintPreview(parent, ListDocument(rows, title, condition, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
}
}
