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
    config.orderBy = detail.key + QStringLiteral(" desc");   // newest record first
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

// The first or last date stored in column of table among the rows the role may see (invalid when
// none holds a date). Two statements, so that each can be answered from the column's index.
QDate StoredEnd(const TDetailListConfig& config, const char* aggregate)
{
    const TSqlCondition scope = DataScopeAnd(CurrentUser);
    QVariantList params{ui::DateText(QDate(1, 1, 1))};   // a bound date: also passes over empty texts
    params += scope.params;
    QSqlQuery q = dm().Run(QStringLiteral("select %1(%2) from %3 where %2>=?%4")
                               .arg(QLatin1String(aggregate), config.dateColumn, config.table, scope.sql),
                           params);
    return q.next() ? ui::StoredDate(q.value(0)) : QDate();
}

qlonglong CountWhere(const QString& table, const QString& where, const QVariantList& params)
{
    QSqlQuery q = dm().Run(TListScreen::CountStatement(table, where), params);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// The rows of table where the condition holds, counted no further than limit.
qlonglong CountWhereUpTo(const QString& table, const QString& where, const QVariantList& params, qlonglong limit)
{
    QSqlQuery q = dm().Run(SqlDialect::CountUpTo(QStringLiteral("select 1 from %1 where %2").arg(table, where), limit), params);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// True when, among the rows the role may see, fewer than few are dated before start or from
// after on, and some are dated within: each side is a search of the date index that stops at
// the few-th row.
bool FewBeyond(const TDetailListConfig& config, const QVariant& start, const QVariant& after, qlonglong few)
{
    const TSqlCondition scope = DataScopeAnd(CurrentUser);
    const auto rows = [&](const QString& side, const QVariantList& bounds) {
        return CountWhereUpTo(config.table, side.arg(config.dateColumn) + scope.sql, bounds + scope.params, few);
    };
    const QVariant earliest = ui::DateText(QDate(1, 1, 1));   // a bound date: passes over empty texts
    return rows(QStringLiteral("%1>=? and %1<?"), {earliest, start}) < few && rows(QStringLiteral("%1>=?"), {after}) < few &&
           rows(QStringLiteral("%1>=? and %1<?"), {start, after}) > 0;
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

    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { bsSkinButton1Click(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, ui::guarded([this] { bsSkinButton2Click(); }));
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

void TDetailConditionForm::bsSkinButton1Click()
{
    // Both dates must be whole dates: an unfinished one is named and nothing is searched.
    if (!ui::CheckInputs(this))
        return;
    // The date range: whole days from the start day to the end day. "Before the day after the
    // end" also holds a value stored with a time of day; a start after the end finds nothing.
    const QString column = config.dateColumn;
    Condition.sql = QStringLiteral("%1>=? and %1<?").arg(column);
    Condition.params = {ui::DateText(startDate->date()), ui::DateText(endDate->date().addDays(1))};

    const TSqlCondition scope = DataScopeAnd(CurrentUser);
    Condition.sql += scope.sql;
    Condition.params += scope.params;

    for (int i = 0; i < config.filters.size(); ++i) {
        const QString text = edits[i]->text();
        if (text.isEmpty())
            continue;
        const SqlDialect::Condition search = SqlDialect::Contains(config.table, {config.filters[i].column}, text);
        Condition.sql += QStringLiteral(" and ") + search.sql;
        Condition.params << search.params;
    }
    accept();
}

void TDetailConditionForm::bsSkinButton2Click() { reject(); }

// --- list screen -----------------------------------------------------------------------------------

TDetailListForm::TDetailListForm(const TDetailListConfig& config, QWidget* parent)
    : TListScreen(listConfig(config), parent), detail(config)
{
    setObjectName(detail.screenName);
    FilterText.clear();   // nothing asked for yet
    FilterParams.clear();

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

    connect(find, &QToolButton::clicked, this, ui::guarded([this] { bsSkinSpeedButton1Click(); }));
    connect(save, &QToolButton::clicked, this, ui::guarded([this] { bsSkinSpeedButton2Click(); }));
    connect(close, &QToolButton::clicked, this, ui::guarded([this] { bsSkinSpeedButton3Click(); }));
    connect(print, &QToolButton::clicked, this, ui::guarded([this] { PrintButtonClick(); }));
    ui::AddGridMenuEntry(Grid(), QStringLiteral("GridExport"), QStringLiteral("导出"), [this] { bsSkinSpeedButton2Click(); });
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

void TDetailListForm::bsSkinSpeedButton1Click() { AskCondition(); }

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
    if (!FilterText.isEmpty())
        RefreshList();
}

void TDetailListForm::ApplyCondition(const TSqlCondition& condition)
{
    const TSqlCondition previous = Condition;
    const QString previousText = FilterText;
    const QVariantList previousParams = FilterParams;
    const QString previousCountText = CountFilterText;
    const QVariantList previousCountParams = CountFilterParams;
    // Newest first within a date range: the keys of the matching rows come from the date index
    // and the rows are then read in key order, so the first rows show at once however wide the
    // range is, without sorting every matching row (the plain form sorts them all first) and
    // without walking the whole table backwards (the other plain form, slow on a narrow range).
    // The server's planner weighs those ways itself for the plain condition; the key list's form
    // also kept it from reading a list sorted by a column from that column's index.
    const std::optional<TSqlCondition> previousOutside = beyondRange;
    Condition = condition;
    FilterText = SqlDialect::IsServer() ? condition.sql
                                        : QStringLiteral("%1 in (select %1 from %2 where %3)").arg(detail.key, detail.table, condition.sql);
    FilterParams = condition.params;
    // The count needs no ordering: the plain condition counts on the date index alone.
    CountFilterText = condition.sql;
    CountFilterParams = condition.params;
    beyondRange.reset();
    // A range that holds many rows (a year of a large company, 全部) would make that list of keys
    // long before the first row shows. Its newest rows are then found by reading the table
    // backwards by key, checking the range row by row (the date column kept out of the index
    // choice), which reaches the first page after a few rows per row shown. A range that holds all
    // but a few of the role's dated rows is counted as all rows of the rest of the condition less
    // those beyond the range; any other is counted once here, where the count chooses the shape.
    const QString range = QStringLiteral("%1>=? and %1<?").arg(detail.dateColumn);
    knownCount.reset();
    if (condition.sql.startsWith(range) && condition.params.size() >= 2) {
        const QString rest = condition.sql.mid(range.size());
        const QString backwards = QStringLiteral("%1>=? and %1<?").arg(SqlDialect::Unindexed(detail.dateColumn)) + rest;
        // The server's planner weighs the shapes itself, and a count there reads every row it
        // counts: no counts are spent on choosing.
        const qlonglong all = SqlDialect::IsServer() ? 0 : CountWhere(detail.table, QStringLiteral("1=1") + rest, condition.params.mid(2));
        if (FewBeyond(detail, condition.params[0], condition.params[1], std::max(FewRows, all / WalkShare))) {
            FilterText = backwards;
            beyondRange = TSqlCondition{rest, condition.params.mid(2)};
        } else if (!SqlDialect::IsServer()) {
            // Counted here to choose the shape, up to the least number of rows that is read
            // backwards (more than KeyListRows, and one in WalkShare of the scope): a range that
            // holds fewer is counted whole and the list shows that count; a wider one is counted
            // beside its first page.
            const qlonglong walkFrom = std::max(KeyListRows + 1, (all + WalkShare - 1) / WalkShare);
            const qlonglong inRange = CountWhereUpTo(detail.table, condition.sql, condition.params, walkFrom);
            if (inRange >= walkFrom)
                FilterText = backwards;
            else
                knownCount = inRange;
        }
    }
    try {
        RefreshList();
    } catch (...) {
        Condition = previous;
        beyondRange = previousOutside;
        knownCount.reset();
        FilterText = previousText;
        FilterParams = previousParams;
        CountFilterText = previousCountText;
        CountFilterParams = previousCountParams;
        // The count runs first, so the grid usually still shows the previous rows; should the
        // grid's own query have failed, it gets them back here.
        if (!FilterText.isEmpty() && Model()->lastError().isValid()) {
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
        return {{}, {}, rows};
    }
    if (!beyondRange || SqlDialect::IsServer())
        return TListScreen::CountRows();
    const TSqlCondition& rest = *beyondRange;
    const QString all = rest.sql.isEmpty() ? QStringLiteral("select count(*) from %1").arg(detail.table)
                                           : QStringLiteral("select count(*) from %1 where 1=1%2").arg(detail.table, rest.sql);
    // Before the range, after it, and without a date: each a search of the column's index.
    QStringList beyond;
    for (const char* side : {"%1<?", "%1>=?", "%1 is null"})
        beyond << QStringLiteral("(select count(*) from %1 where ").arg(detail.table) +
                      QString::fromLatin1(side).arg(detail.dateColumn) + rest.sql + QLatin1Char(')');
    return {QStringLiteral("select (%1) - %2").arg(all, beyond.join(QStringLiteral(" - "))),
            rest.params + QVariantList{Condition.params[0]} + rest.params + QVariantList{Condition.params[1]} + rest.params + rest.params,
            {}};
}

ui::TExportSource TDetailListForm::ExportSource() const
{
    ui::TExportSource source;
    if (!FilterText.isEmpty()) {
        const QSqlQuery query = Model()->query();
        source.sql = query.lastQuery();
        source.params = query.boundValues();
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

void TDetailListForm::bsSkinSpeedButton2Click() { ui::ExportToXls(this, ExportSource(), detail.exportFileName); }

void TDetailListForm::bsSkinSpeedButton3Click() { close(); }

void TDetailListForm::PrintButtonClick() { print::PrintRows(this, Grid(), detail.title, ConditionText()); }

QString TDetailListForm::ConditionText() const
{
    if (!lastInputs || FilterText.isEmpty())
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
