#include "app/WarnUnit.h"

#include "app/ReminderUnit.h"
#include "customers/SeeCustomerUnit.h"
#include "plans/Neglect.h"
#include "plans/Reminders.h"
#include "ui/GridView.h"

#include "data/BackgroundCount.h"
#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/QueryModel.h"
#include "files/Texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// 日程提醒's rows that were marked done: struck through and grey (the state is the hidden column
// after the key).
class TDoneRowDelegate : public QStyledItemDelegate {
public:
    TDoneRowDelegate(int doneColumn, QObject* parent) : QStyledItemDelegate(parent), doneColumn(doneColumn) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!index.sibling(index.row(), doneColumn).data(Qt::EditRole).isNull()) {
            option->font.setStrikeOut(true);
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
        }
    }

private:
    int doneColumn;
};
constexpr int DayDoneColumn = 5;
}

TWarnForm::TWarnForm(QWidget* parent) : THostedScreen(parent)
{
    setObjectName("WarnForm");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);

    left->addWidget(AddPanel(Money, "最新回款", "MoneyGrid", "MoneyQuery", {"客户名称", "回款金额", "回款日期"}, 0));
    left->addWidget(AddPanel(sale, "本月销售精英排行榜(前10名)", "saleGrid", "saleQuery", {"业务员", "合同金额", "签单数量"}, 0));
    right->addWidget(AddPanel(Day, "日程提醒", "DayGrid", "DayQuery", {"主题", "内容", "日期时间", "时间"}, 1));
    right->addWidget(AddPanel(BirthDay, "客户生日提醒", "BirthDayGrid", "BirthDayQuery", {"客户名称", "联系人", "性别", "生日"}, 0));
    right->addWidget(AddPanel(Goods, "产品到期提醒", "GoodsGrid", "GoodsQuery", {"客户名称", "产品名称", "数量", "到期日期"}, 1));
    left->addWidget(AddPanel(Neglect, "久未跟进客户", "NeglectGrid", "NeglectQuery", {"客户名称", "客户类型", "添加日期", "最后拜访"}, 0));
    qApp->installEventFilter(this);

    Day.grid->setItemDelegate(new TDoneRowDelegate(DayDoneColumn, Day.grid));
    ui::AddGridMenuEntry(Day.grid, QStringLiteral("DayOpen"), QStringLiteral("打开"), ui::guarded([this] { OpenDayItem(); }));
    ui::AddGridMenuEntry(Day.grid, QStringLiteral("DayDone"), QStringLiteral("完成"), ui::guarded([this] { DoneDayItem(); }));
    connect(Day.grid, &QTableView::doubleClicked, this, ui::guarded([this] { OpenDayItem(); }));
    ui::OnEnter(Day.grid, [this] { ui::RunGuarded([this] { OpenDayItem(); }); });
    connect(Neglect.grid, &QTableView::doubleClicked, this, ui::guarded([this] { OpenNeglected(); }));
    ui::OnEnter(Neglect.grid, [this] { ui::RunGuarded([this] { OpenNeglected(); }); });
}

TWarnForm::~TWarnForm()
{
    for (TDeskPanel* panel : {&Money, &sale, &Day, &BirthDay, &Goods, &Neglect})
        if (panel->counting)
            panel->counting->Drop();
}

bool TWarnForm::eventFilter(QObject* watched, QEvent* event)
{
    // The day schedule editor closes (its 新增日程 stays open for the next item, so its close is
    // the moment every item it saved is there).
    if (event->type() == QEvent::Hide && watched->inherits("TDayWorkForm") && isVisible() && !CurrentUser.UserID.isEmpty())
        ui::RunGuarded([this] { LoadDayWork(); });
    return THostedScreen::eventFilter(watched, event);
}

QWidget* TWarnForm::AddPanel(TDeskPanel& panel, const QString& caption, const QString& gridName,
                             const QString& queryName, const QStringList& titles, int wideColumn)
{
    auto* box = new QGroupBox(caption, this);
    panel.box = box;
    panel.caption = caption;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    panel.grid = new QTableView(box);
    panel.grid->setObjectName(gridName);
    panel.query = new TQueryModel(this);
    panel.query->setObjectName(queryName);
    panel.titles = titles;
    ui::SetupGrid(panel.grid);
    panel.grid->setModel(panel.query);
    panel.grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    panel.grid->horizontalHeader()->setMinimumSectionSize(60);
    panel.wideColumn = wideColumn;
    panel.grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    boxLayout->addWidget(panel.grid);
    return box;
}

void TWarnForm::FormShow()
{
    if (CurrentUser.UserID.isEmpty())
        return;   // nobody has logged in yet
    // The long panels' counts start after every panel shows its rows and are awaited from the
    // start of the whole desk.
    loading.start();
    uncounted.clear();
    LoadDues();
    LoadDayWork();
    LoadExpiringGoods();
    LoadBirthdays();
    LoadSaleTop();
    LoadNeglected();
    CountPanels(uncounted, loading);
    uncounted.clear();
    loading.invalidate();
}

void TWarnForm::Load(TDeskPanel& panel, const QString& sql, const QVariantList& params)
{
    try {
        panel.box->setTitle(panel.caption);
        panel.query->SetTitles(panel.titles);
        // Read whole: a reminder panel is short, and its title tells how many rows it has.
        panel.query->OpenWhole(sql, params);
        panel.box->setTitle(QStringLiteral("%1（%2）").arg(panel.caption).arg(panel.query->rowCount()));
        // The other columns fit their content; the wide one (a name, the content) takes the rest.
        panel.grid->resizeColumnsToContents();
        panel.grid->horizontalHeader()->setSectionResizeMode(panel.wideColumn, QHeaderView::Stretch);
    } catch (const std::exception& e) {
        // This panel stays empty rather than showing rows of an earlier showing as current.
        panel.query->clear();
        ui::ShowException(e);
    }
}

void TWarnForm::LoadPaged(TDeskPanel& panel, const QString& sql, const QVariantList& params, const QString& countSql,
                          const QVariantList& countParams)
{
    if (panel.counting)
        panel.counting->Drop();
    panel.counting.reset();
    try {
        panel.box->setTitle(panel.caption);
        panel.query->SetTitles(panel.titles);
        panel.query->Open(sql, params);
        panel.grid->setColumnHidden(int(panel.titles.size()), true);
        panel.grid->resizeColumnsToContents();
        panel.grid->horizontalHeader()->setSectionResizeMode(panel.wideColumn, QHeaderView::Stretch);
    } catch (const std::exception& e) {
        panel.query->clear();
        ui::ShowException(e);
        return;
    }
    panel.countSql = countSql;
    panel.countParams = countParams;
    // While the whole desk loads, its counts start once every panel shows its rows: they would
    // take the machine's time from the other panels' first pages.
    if (loading.isValid()) {
        uncounted << &panel;
        return;
    }
    QElapsedTimer started;
    started.start();
    CountPanels({&panel}, started);
}

void TWarnForm::CountPanels(const QList<TDeskPanel*>& panels, const QElapsedTimer& started)
{
    QList<std::shared_ptr<TBackgroundCount>> counts;
    for (TDeskPanel* panel : panels)
        counts << TBackgroundCount::Start(panel->countSql, panel->countParams, this, [this, panel](const TBackgroundCount& arrived) {
            if (panel->counting.get() == &arrived) {
                panel->counting.reset();
                ShowCount(*panel, arrived);
            }
        });
    for (qsizetype i = 0; i < panels.size(); ++i) {
        if (counts[i]->ArrivedWithin(started)) {
            ShowCount(*panels[i], *counts[i]);
        } else {
            panels[i]->counting = counts[i];
            panels[i]->box->setTitle(QStringLiteral("%1（…）").arg(panels[i]->caption));
        }
    }
}

void TWarnForm::ShowCount(TDeskPanel& panel, const TBackgroundCount& count)
{
    // A count that failed leaves the rows without their number; the box's tip says why.
    panel.box->setTitle(count.Error().isEmpty() ? QStringLiteral("%1（%2）").arg(panel.caption).arg(count.Rows())
                                                : QStringLiteral("%1（?）").arg(panel.caption));
    panel.box->setToolTip(count.Error().isEmpty() ? QString() : QStringLiteral("无法统计提醒的条数：") + count.Error());
}

void TWarnForm::LoadDues()
{
    // Matched by the collecting user's name, as the payments record it.
    Load(Money,
         "select CusName,Amount,DueDate from " + SqlDialect::Everyone("hb_Due") + " where DueUser=? order by DueDate desc,id desc" +
             SqlDialect::Limit(10),
         {CurrentUser.UserName});
}

void TWarnForm::LoadDayWork()
{
    // Hundreds of items a day are read a page at a time, as the other long panels.
    const QVariantList params{CurrentUser.UserID.toLongLong(), ui::DateText(Clock::today())};
    // With the state of each item's reminder (the user's own: his items only).
    LoadPaged(Day,
              "select d.Title,d.Memo1,d.PlantDate,d.PlantTime,d.ID,s.DoneTime from hb_DayWork d left join hb_ReminderState s "
              "on s.UserID=d.UserID and s.ItemKind='" + plans::DayWorkKind + "' and s.ItemID=d.ID "
              "where d.UserID=? and d.PlantDate=? order by d.PlantTime,d.ID",
              params, "select count(*) from hb_DayWork where UserID=? and PlantDate=?", params);
    Day.grid->setColumnHidden(DayDoneColumn, true);
}

qlonglong TWarnForm::SelectedKey(const TDeskPanel& panel)
{
    const QModelIndex current = panel.grid->currentIndex();
    if (!current.isValid())
        return 0;
    return panel.query->index(current.row(), int(panel.titles.size())).data(Qt::EditRole).toLongLong();
}

void TWarnForm::OpenDayItem()
{
    if (const qlonglong id = SelectedKey(Day))
        OpenReminderRecord(plans::DayWorkKind, id, this);   // its closing reloads the panel (eventFilter)
}

void TWarnForm::DoneDayItem()
{
    const qlonglong id = SelectedKey(Day);
    if (!id)
        return;
    plans::TReminder item;
    item.kind = plans::DayWorkKind;
    item.id = id;
    try {
        plans::MarkReminderDone(item, Clock::now());
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法保存提醒的状态"), e);
        return;
    }
    const int row = Day.grid->currentIndex().row();
    LoadDayWork();
    if (row < Day.query->rowCount())
        Day.grid->setCurrentIndex(Day.query->index(row, 0));
}

void TWarnForm::LoadNeglected()
{
    // Read a page at a time, oldest customers first, and counted beside: an administrator's scope
    // is the whole company.
    QMap<QString, int> days;
    try {
        days = plans::NeglectDays();
    } catch (const std::exception& e) {
        Neglect.query->clear();
        ui::ShowException(e);
        return;
    }
    const plans::TNeglectStatement s = plans::NeglectStatement(CurrentUser, Clock::today(), days);
    LoadPaged(Neglect, s.sql, s.params, s.countSql, s.countParams);
}

void TWarnForm::OpenNeglected()
{
    const qlonglong id = SelectedKey(Neglect);
    if (!id)
        return;
    TSeeCustomerForm overview(this);
    overview.RecordID = int(id);
    overview.Open();
}

void TWarnForm::LoadExpiringGoods()
{
    const QDate today = Clock::today();
    const QVariantList params{CurrentUser.UserID.toLongLong(), ui::DateText(today.addDays(-7)), ui::DateText(today.addDays(7))};
    // A salesperson of a large company has thousands of lines in the fortnight: they are read a
    // page at a time, by date, and counted beside. For a user with many orders the fortnight's
    // lines come first (by their date index, which holds the order number) and then their orders;
    // for one with few orders (an administrator) his orders come first and then their lines, as
    // the lines of a fortnight that are not his could be most of them. The server's planner
    // weighs the two ways itself.
    if (SqlDialect::IsServer()) {
        // On the server the policies would check each line of the fortnight against the orders'
        // policy: the owner's function reads the user's own lines as the owner does.
        const QString goods = QStringLiteral(" from crm_expiring_goods(?,cast(? as date),cast(? as date))");
        LoadPaged(Goods, "select CusName,ProductName,Qty,WarnDate,ID" + goods + " order by WarnDate,ID", params,
                  "select count(*)" + goods, params);
        return;
    }
    const QString from = FewOrders() ? QStringLiteral("hb_OrderInfo a cross join hb_OrderDetail b")
                                                                  : QStringLiteral("hb_OrderDetail b cross join hb_OrderInfo a");
    const QString where = QStringLiteral(" where a.OrderID=b.OrderID and a.UserID=? and b.WarnDate>=? and b.WarnDate<=?");
    LoadPaged(Goods, "select a.CusName,b.ProductName,b.Qty,b.WarnDate,b.ID from " + from + where + " order by b.WarnDate,b.ID", params,
              "select count(*) from " + from + where, params);
}

bool TWarnForm::FewOrders() const
{
    QSqlQuery few = dm().Run(SqlDialect::CountUpTo("select 1 from hb_OrderInfo where UserID=?", FewOrderRows),
                             {CurrentUser.UserID.toLongLong()});
    return few.next() && few.value(0).toInt() < FewOrderRows;
}

void TWarnForm::LoadBirthdays()
{
    // The nine days from yesterday to a week ahead as month and day (month * 100 + day), in that
    // order, so that the window runs across the year end. In a common year a birthday on
    // 29 February counts as the 28th. The contacts are found by the index on the owner and the
    // birthday's month and day (the view reads the contacts' table as it is, so the index on the
    // table serves it), one lookup per day, never by reading all of the user's contacts.
    QVariantList days;
    QList<int> ranks;
    const QDate today = Clock::today();
    for (int offset = -1; offset <= 7; ++offset) {
        const QDate day = today.addDays(offset);
        days << day.month() * 100 + day.day();
        ranks << offset;
        if (day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year())) {
            days << 229;
            ranks << offset;
        }
    }
    // A salesperson of a large company has thousands of contacts with a birthday in those days:
    // they are read a page at a time and counted beside.
    const QString monthDay = SqlDialect::MonthDay(QStringLiteral("Birthday"));
    QVariantList params{CurrentUser.UserID.toLongLong()};
    const QString where = " from ViewCusBirthday where UserID=? and " + monthDay + " in (" + QStringList(days.size(), "?").join(',') + ")";
    params += days;
    const QVariantList countParams = params;
    QString sql = "select CusName,PersonName,Sex,Birthday" + where + " order by case " + monthDay;
    for (int i = 0; i < days.size(); ++i) {
        sql += " when ? then " + QString::number(ranks[i]);
        params << days[i];
    }
    sql += " end,CusName,PersonName";
    LoadPaged(BirthDay, sql, params, "select count(*)" + where, countParams);
}

void TWarnForm::LoadSaleTop()
{
    // From the first of this month to this moment, over all users; two salespeople who share a
    // name stay apart.
    const QDateTime now = Clock::now();
    const QDate first(now.date().year(), now.date().month(), 1);
    Load(sale, SqlDialect::SalesTopTen(), {ui::DateText(first), ui::DateTimeText(now)});
}
