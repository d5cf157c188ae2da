#include "lists/DetailList.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/ListPrint.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/GridView.h"
#include "ui/InputRules.h"
#include "files/Texts.h"
#include "ui/XlsExport.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {
// The payment state, fetched with each payment row for its colour.
const QString StateField = QStringLiteral("IsDel");

TListConfig listConfig(const TDetailListConfig& detail)
{
    TListConfig config;
    config.table = detail.table;
    config.key = detail.key;
    config.columns = detail.columns;
    if (detail.stateColours)
        config.hiddenFields = {StateField};
    for (const TGridColumn& exported : detail.exportColumns)   // exported, not shown: fetched and hidden
        if (std::none_of(detail.columns.cbegin(), detail.columns.cend(), [&](const TGridColumn& c) { return c.field == exported.field; }))
            config.hiddenFields << exported.field;
    config.orderBy = {TOrderTerm::Desc(detail.key)};   // newest record first
    config.countFormat = QStringLiteral("共有：%1条记录");
    config.gridName = QStringLiteral("DBGridEh1");
    config.countLabelName = QStringLiteral("Label1");
    return config;
}

// The quick range buttons: name, caption, range.
struct TQuickButton {
    const char* name;
    const char* caption;
    TQuickRange range;
};
const TQuickButton QuickButtons[] = {{"RangeToday", "今天", TQuickRange::Today},
                                     {"RangeWeek", "本周", TQuickRange::Week},
                                     {"RangeMonth", "本月", TQuickRange::Month},
                                     {"RangeYear", "本年", TQuickRange::Year},
                                     {"RangeAll", "全部", TQuickRange::All}};

// The rows of table where every condition of pieces holds (all of them for none).
TSelect RowsOf(const QString& table, const QList<TSqlCondition>& pieces)
{
    TSelect rows;
    rows.Column(QStringLiteral("1")).From(table);
    for (const TSqlCondition& piece : pieces)
        rows.Where(piece);
    return rows;
}

qlonglong CountOf(const TStatement& count)
{
    QSqlQuery q = dm().Run(count.sql, count.params);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The rows of select, counted no further than limit.
qlonglong CountUpTo(const TSelect& select, qlonglong limit)
{
    const TStatement rows = select.Whole();
    return CountOf({SqlDialect::CountUpTo(rows.sql, limit), rows.params});
}

// The role's data scope as a piece of its own, none when the role sees every row.
QList<TSqlCondition> ScopePieces()
{
    const TSqlCondition scope = DataScopeCondition(CurrentUser);
    return scope.isEmpty() ? QList<TSqlCondition>{} : QList<TSqlCondition>{scope};
}

// A bound date before every stored one: a search from it also passes over empty texts.
QString Earliest() { return ui::DateText(QDate(1, 1, 1)); }

// The first or last date stored in column of table among the rows the role may see (invalid when
// none holds a date). Two statements, so that each can be answered from the column's index.
QDate StoredEnd(const TDetailListConfig& config, const char* aggregate)
{
    TSelect stored;
    stored.Column(QStringLiteral("%1(%2)").arg(QLatin1String(aggregate), config.dateColumn))
        .From(config.table)
        .Where(config.dateColumn + QStringLiteral(">=?"), {Earliest()});
    for (const TSqlCondition& piece : ScopePieces())
        stored.Where(piece);
    const TStatement statement = stored.Whole();
    QSqlQuery q = dm().Run(statement.sql, statement.params);
    return q.next() ? ui::StoredDate(q.value(0)) : QDate();
}

// True when, among the rows the role may see, fewer than few are dated before the range or from
// the day after it on, and some are dated within: each side is a search of the date index that
// stops at the few-th row.
bool FewBeyond(const QString& table, const TDateRange& range, qlonglong few)
{
    const QList<TSqlCondition> scope = ScopePieces();
    const auto rows = [&](const TSqlCondition& side) { return CountUpTo(RowsOf(table, QList<TSqlCondition>{side} + scope), few); };
    const QString column = range.column;
    return rows({QStringLiteral("%1>=? and %1<?").arg(column), {Earliest(), range.first}}) < few &&
           rows({column + QStringLiteral(">=?"), {range.after}}) < few && rows(range.Condition()) > 0;
}

// A range read backwards by key visits about WalkShare rows per row shown when it holds one in
// WalkShare of the rows and their dates are spread evenly over the keys (fewer when the dates grow
// with the keys, as for rows entered day by day). A range of up to KeyListRows rows, or a narrower
// share, gets the list of its keys from the date index instead.
constexpr qlonglong WalkShare = 100;
constexpr qlonglong KeyListRows = 25600;
// Rows beyond a range that count as few beside all rows: at least this many, or one in WalkShare.
constexpr qlonglong FewRows = 1000;
}

// --- conditions ----------------------------------------------------------------------------------

TSqlCondition TDateRange::Condition(const QString& written) const
{
    const QString on = written.isEmpty() ? column : written;
    return {QStringLiteral("%1>=? and %1<?").arg(on), {first, after}};
}

TSqlCondition TDetailCondition::Text() const
{
    TSqlCondition text;
    if (range)
        text = range->Condition();
    for (const TSqlCondition& piece : pieces) {
        text.sql += (text.sql.isEmpty() ? QString() : QStringLiteral(" and ")) + piece.sql;
        text.params += piece.params;
    }
    return text;
}

// --- condition dialog ------------------------------------------------------------------------------

TDetailConditionForm::TDetailConditionForm(const TDetailListConfig& cfg, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), config(cfg)
{
    setObjectName(config.dialogName);
    setWindowTitle(config.dialogCaption);
    setModal(true);

    auto* grid = new QGridLayout;
    grid->addWidget(ui::Caption(this, config.dateLabel), 0, 0);
    startDate = new TDateEdit(this, config.startDateName);
    endDate = new TDateEdit(this, config.endDateName);
    ui::SetCaption(startDate, QStringLiteral("起始日期"));
    ui::SetCaption(endDate, QStringLiteral("截止日期"));
    grid->addWidget(startDate, 0, 1);
    grid->addWidget(ui::Caption(this, QStringLiteral("至")), 0, 2, Qt::AlignCenter);
    grid->addWidget(endDate, 0, 3);

    // The quick ranges, right under the dates they set.
    auto* quick = new QHBoxLayout;
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(4);
    for (const TQuickButton& b : QuickButtons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setFocusPolicy(Qt::NoFocus);   // Tab goes from the dates to the filters
        button->setAutoRaise(false);
        quick->addWidget(button);
        const TQuickRange range = b.range;
        connect(button, &QToolButton::clicked, this, ui::guarded([this, range] { ChooseRange(range); }));
    }
    quick->addStretch(1);
    grid->addLayout(quick, 1, 1, 1, 3);

    for (int i = 0; i < config.filters.size(); ++i) {
        const TDetailFilter& filter = config.filters[i];
        QLineEdit* edit = ui::Text(this, filter.edit);
        edits << edit;
        grid->addWidget(ui::Caption(this, filter.label), i + 2, 0);
        grid->addWidget(edit, i + 2, 1, 1, 3);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    bsSkinButton1 = ui::Button(this, QStringLiteral("bsSkinButton1"), config.confirmCaption);
    bsSkinButton2 = ui::Button(this, QStringLiteral("bsSkinButton2"), QStringLiteral("关闭"));
    bsSkinButton1->setDefault(true);   // Enter in any input confirms
    auto* buttons = ui::ButtonRow({bsSkinButton1, bsSkinButton2});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    startDate->setMinimumWidth(130);
    endDate->setMinimumWidth(130);

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { ConfirmCondition(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, ui::guarded([this] { CloseWithoutCondition(); }));
}

TDetailConditionInputs TDetailConditionForm::Inputs() const
{
    TDetailConditionInputs inputs{startDate->date(), endDate->date(), {}};
    for (const QLineEdit* edit : edits)
        inputs.texts << edit->text();
    return inputs;
}

void TDetailConditionForm::SetInputs(const TDetailConditionInputs& inputs)
{
    startDate->setDate(inputs.start);
    endDate->setDate(inputs.end);
    for (int i = 0; i < edits.size() && i < inputs.texts.size(); ++i)
        edits[i]->setText(inputs.texts[i]);
}

void TDetailConditionForm::ChooseRange(TQuickRange range)
{
    const QDate today = Clock::today();
    QDate start = today, end = today;
    switch (range) {
    case TQuickRange::Today:
        break;
    case TQuickRange::Week:   // Monday to Sunday
        start = today.addDays(1 - today.dayOfWeek());
        end = start.addDays(6);
        break;
    case TQuickRange::Month:
        start = QDate(today.year(), today.month(), 1);
        end = start.addMonths(1).addDays(-1);
        break;
    case TQuickRange::Year:
        start = QDate(today.year(), 1, 1);
        end = QDate(today.year(), 12, 31);
        break;
    case TQuickRange::All: {
        const QDate first = StoredEnd(config, "min");
        if (first.isValid()) {
            start = std::min(first, today);
            end = std::max(StoredEnd(config, "max"), today);
        }
        break;
    }
    }
    startDate->setDate(start);
    endDate->setDate(end);
}

void TDetailConditionForm::ConfirmCondition()
{
    // Both dates must be whole dates: an unfinished one is named and nothing is searched.
    if (!ui::CheckInputs(this))
        return;
    Condition.range = TDateRange{config.dateColumn, ui::DateText(startDate->date()), ui::DateText(endDate->date().addDays(1))};
    Condition.pieces = ScopePieces();
    for (int i = 0; i < config.filters.size(); ++i) {
        const QString text = edits[i]->text();
        if (text.isEmpty())
            continue;
        const SqlDialect::Condition search = SqlDialect::Contains(config.table, {config.filters[i].column}, text);
        Condition.pieces.append({search.sql, search.params});
    }
    accept();
}

void TDetailConditionForm::CloseWithoutCondition() { reject(); }

// --- list screen -----------------------------------------------------------------------------------

TDetailListForm::TDetailListForm(const TDetailListConfig& config, QWidget* parent)
    : TListScreen(listConfig(config), parent), detail(config)
{
    setObjectName(detail.screenName);   // nothing is asked for before a first condition

    QWidget* bar = ui::ToolBar(this);
    QToolButton* find = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("查找"),
                                          QStyle::SP_FileDialogContentsView);
    QToolButton* save = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("导出"),
                                          QStyle::SP_DialogSaveButton);
    QToolButton* print = ui::AddToolButton(bar, QStringLiteral("PrintButton"), QStringLiteral("打印"),
                                           QStyle::SP_FileDialogDetailedView);
    QToolButton* close = ui::AddToolButton(bar, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("关闭"),
                                           QStyle::SP_DialogCloseButton);
    ui::EndToolBar(bar);
    SetBottomBar(bar);

    if (detail.stateColours) {
        // Every cell of a row in the colour of its state: reversal rows red, reversed payments navy.
        Model()->RowForeground = [](const QSqlRecord& row) -> QVariant {
            const QString state = row.value(StateField).toString();
            if (state == QLatin1String("-1"))
                return QColor(0xff, 0x00, 0x00);
            if (state == QLatin1String("1"))
                return QColor(0x00, 0x00, 0x80);
            return QColor(Qt::black);
        };
    }

    connect(find, &QToolButton::clicked, this, ui::guarded([this] { AskCondition(); }));
    connect(save, &QToolButton::clicked, this, ui::guarded([this] { ExportRows(); }));
    connect(close, &QToolButton::clicked, this, ui::guarded([this] { CloseScreen(); }));
    connect(print, &QToolButton::clicked, this, ui::guarded([this] { PrintList(); }));
    ui::AddGridMenuEntry(Grid(), QStringLiteral("GridExport"), QStringLiteral("导出"), [this] { ExportRows(); });
}

void TDetailListForm::showEvent(QShowEvent* event)
{
    // A window coming back from the task bar is no new showing of the screen: no dialog then.
    if (event->spontaneous()) {
        QWidget::showEvent(event);
        return;
    }
    TListScreen::showEvent(event);
}

void TDetailListForm::FormShow() { AskCondition(); }

TDetailConditionForm* TDetailListForm::NewConditionDialog() { return new TDetailConditionForm(detail, this); }

void TDetailListForm::AskCondition()
{
    const std::unique_ptr<TDetailConditionForm> dialog(NewConditionDialog());
    if (lastInputs)
        dialog->SetInputs(*lastInputs);
    if (ui::RunModal(dialog.get()) == QDialog::Accepted) {
        lastInputs = dialog->Inputs();
        ApplyCondition(dialog->Condition);
        return;
    }
    // Cancelled: the last confirmed condition, if any, is run again for fresh rows.
    if (!Condition.isEmpty())
        RefreshList();
}

TSelect TDetailListForm::Rows(TShape rowsShape) const
{
    TSelect rows = ListStatement();
    if (rowsShape == TShape::KeyList) {
        const TStatement keys = TSelect().Column(detail.key).From(detail.table).Where(Condition.Text()).Whole();
        return rows.Where(QStringLiteral("%1 in (%2)").arg(detail.key, keys.sql), keys.params);
    }
    if (Condition.range) {
        const TDateRange& range = *Condition.range;
        rows.Where(rowsShape == TShape::Backwards ? range.Condition(SqlDialect::Unindexed(range.column)) : range.Condition());
    }
    for (const TSqlCondition& piece : Condition.pieces)
        rows.Where(piece);
    return rows;
}

TSelect TDetailListForm::Statement() const { return Rows(shape); }

void TDetailListForm::ApplyCondition(const TDetailCondition& condition)
{
    const TDetailCondition previous = Condition;
    const TShape previousShape = shape;
    const bool previousBeyond = countBeyondRange;
    // Newest first within a date range: the keys of the matching rows come from the date index
    // and the rows are then read in key order, so the first rows show at once however wide the
    // range is, without sorting every matching row (the plain form sorts them all first) and
    // without walking the whole table backwards (the other plain form, slow on a narrow range).
    // The server's planner weighs those ways itself for the plain condition; the key list's form
    // also kept it from reading a list sorted by a column from that column's index.
    Condition = condition;
    shape = SqlDialect::IsServer() ? TShape::Plain : TShape::KeyList;
    countBeyondRange = false;
    knownCount.reset();
    // A range that holds many rows (a year of a large company, 全部) would make that list of keys
    // long before the first row shows. Its newest rows are then found by reading the table
    // backwards by key, checking the range row by row (the date column kept out of the index
    // choice), which reaches the first page after a few rows per row shown. A range that holds all
    // but a few of the role's dated rows is counted as all rows of the rest of the condition less
    // those beyond the range; any other is counted once here, where the count chooses the shape.
    if (condition.range) {
        const TDateRange& range = *condition.range;
        // The server's planner weighs the shapes itself, and a count there reads every row it
        // counts: no counts are spent on choosing.
        const qlonglong all = SqlDialect::IsServer() ? 0 : CountOf(RowsOf(detail.table, condition.pieces).Count());
        if (FewBeyond(detail.table, range, std::max(FewRows, all / WalkShare))) {
            shape = TShape::Backwards;
            countBeyondRange = true;
        } else if (!SqlDialect::IsServer()) {
            // Counted here to choose the shape, up to the least number of rows that is read
            // backwards (more than KeyListRows, and one in WalkShare of the scope): a range that
            // holds fewer is counted whole and the list shows that count; a wider one is counted
            // beside its first page.
            const qlonglong walkFrom = std::max(KeyListRows + 1, (all + WalkShare - 1) / WalkShare);
            const qlonglong inRange = CountUpTo(RowsOf(detail.table, QList<TSqlCondition>{range.Condition()} + condition.pieces), walkFrom);
            if (inRange >= walkFrom)
                shape = TShape::Backwards;
            else
                knownCount = inRange;
        }
    }
    try {
        RefreshList();
    } catch (...) {
        const bool shown = !previous.isEmpty();
        Condition = previous;
        shape = previousShape;
        countBeyondRange = previousBeyond;
        knownCount.reset();
        // The count runs first, so the grid usually still shows the previous rows; should the
        // grid's own query have failed, it gets them back here.
        if (shown && Model()->lastError().isValid()) {
            try {
                RefreshList();
            } catch (...) {
            }
        }
        throw;
    }
}

TListScreen::TRowCount TDetailListForm::CountRows()
{
    // On the file a table's count without a condition comes from its pages alone, so all rows of
    // the scope less the few beyond the range is the quick count of a range that holds them all.
    // The server counts every row either way: there the plain condition is counted.
    if (knownCount) {   // counted when the condition was applied
        const qlonglong rows = *knownCount;
        knownCount.reset();
        return {{}, rows};
    }
    if (!countBeyondRange || !Condition.range || SqlDialect::IsServer())
        return {Rows(TShape::Plain).Count(), {}};
    const TDateRange& range = *Condition.range;
    // Before the range, after it, and without a date: each a search of the column's index.
    const TSqlCondition beyond[] = {{range.column + QStringLiteral("<?"), {range.first}},
                                    {range.column + QStringLiteral(">=?"), {range.after}},
                                    {range.column + QStringLiteral(" is null"), {}}};
    TStatement count = RowsOf(detail.table, Condition.pieces).Count();
    count.sql = QStringLiteral("select (%1)").arg(count.sql);
    for (const TSqlCondition& side : beyond) {
        const TStatement rows = RowsOf(detail.table, QList<TSqlCondition>{side} + Condition.pieces).Count();
        count.sql += QStringLiteral(" - (%1)").arg(rows.sql);
        count.params += rows.params;
    }
    return {count, {}};
}

ui::TExportSource TDetailListForm::ExportSource() const
{
    ui::TExportSource source;
    if (!Condition.isEmpty()) {
        const TStatement shown = Model()->Statement().Whole();
        source.sql = shown.sql;
        source.params = shown.params;
        source.select = Model()->Statement();
    }
    for (const TGridColumn& column : detail.exportColumns.isEmpty() ? detail.columns : detail.exportColumns) {
        ui::TExportColumn exported;
        exported.field = column.field;
        exported.title = column.title;
        exported.text = [](const QVariant& value) { return ui::CellText(value); };
        source.columns << exported;
    }
    return source;
}

void TDetailListForm::ExportRows() { ui::ExportToXls(this, ExportSource(), detail.exportFileName); }

void TDetailListForm::CloseScreen() { close(); }

void TDetailListForm::PrintList() { print::PrintRows(this, Grid(), detail.title, ConditionText()); }

QString TDetailListForm::ConditionText() const
{
    if (!lastInputs || Condition.isEmpty())
        return {};
    auto plain = [](QString label) {
        label.remove(u' ');
        if (label.endsWith(u'：'))
            label.chop(1);
        return label;
    };
    QStringList parts{QStringLiteral("%1 %2 至 %3")
                          .arg(plain(detail.dateLabel), ui::DateText(lastInputs->start), ui::DateText(lastInputs->end))};
    for (int i = 0; i < detail.filters.size() && i < lastInputs->texts.size(); ++i)
        if (!lastInputs->texts[i].isEmpty())
            parts << QStringLiteral("%1包含“%2”").arg(plain(detail.filters[i].label), lastInputs->texts[i]);
    if (CurrentUser.FindRole == QLatin1String("1"))
        parts << QStringLiteral("本部门的记录");
    else if (CurrentUser.FindRole == QLatin1String("2"))
        parts << QStringLiteral("本人的记录");
    return parts.join(QStringLiteral("，"));
}
