/*
 * Builds one SQL statement that unions a customer's events from seven kinds of rows, then reads
 * the result into TTimelineEvent rows whose content text is composed for each kind. Every branch
 * gives its time as text, the kind, two texts, an amount and a sequence number. Each branch
 * carries its own parameter list, and the lists are joined in branch order so they match the
 * placeholders. TTimelineTab shows the events in a read-only grid, with a note when their count
 * reaches TimelineLimit.
 */
#include "customers/CustomerTimeline.h"

#include "data/CurrentUser.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "files/Texts.h"
#include "ui/GridView.h"
#include "ui/QueryModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// One kind of event: its rows of the customer with, in this order, the time as text, the kind, two
// texts and an amount (NULL where the kind has none).
struct TBranch {
    QString sql;
    QVariantList params;
};

// Every column a branch gives as text passes through SqlDialect::Concat with that single column,
// the same function that joins date and time parts below.
QString Text(const QString& column) { return SqlDialect::Concat({column}); }

// The user's scope on a table with owner and department (as the lists apply it), checked on the
// rows the customer's index found: the owner's index would read all of the user's rows.
QString Scoped(const QString& sql, QVariantList& params, const TCurrentUser& user, const QString& prefix)
{
    const TSqlCondition scope = DataScopeCondition(user, prefix);
    // Without a scope condition the branch stays as given and no params are added.
    if (scope.isEmpty())
        return sql;
    params += scope.params;
    // Only the text before the first '=' of the scope condition is kept, wrapped by
    // SqlDialect::Unindexed, and '=?' is written again. The scope's params follow the customer's
    // ID, as their placeholder follows the ID's: a scope c.UserID=? gives " and " plus the
    // unindexed c.UserID plus "=?".
    return sql + QStringLiteral(" and ") + SqlDialect::Unindexed(scope.sql.section(QLatin1Char('='), 0, 0)) + QStringLiteral("=?");
}

QString Amount(const QVariant& value)
{
    // A NULL amount, for kinds without one, gives an empty text rather than a formatted zero.
    return value.isNull() ? QString() : ui::AmountText(value.toDouble());
}

QString Joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    // Each part is trimmed and blank parts are left out, so no separator doubles: Joined({"a ",
    // "", " b"}, "，") gives "a，b".
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    return kept.join(separator);
}
}

TTimelineStatement TimelineStatement(qlonglong customerId, const TCurrentUser& user, int limit)
{
    QString customerName, shortName;
    {
        QSqlQuery q = dm().Run(QStringLiteral("select Customer,CusName from hb_CustomerInfo where ID=?"), {customerId});
        // When no customer has this ID the names stay empty, so no schedule branch is added, while
        // the other branches simply find no rows.
        if (q.next()) {
            customerName = q.value(0).toString().trimmed();
            shortName = q.value(1).toString().trimmed();
        }
    }
    const QString noAmount = QStringLiteral("cast(null as numeric)");
    QList<TBranch> branches;
    TBranch b;
    // Seq, 0 to 6 by kind, only breaks ties between equal time texts in the final order. The
    // union's column names come from this first branch.
    b.sql = QStringLiteral("select %1 as EventTime,'创建' as Kind,%2 as Text1,%3 as Text2,%4 as Amount,0 as Seq from hb_CustomerInfo c where c.ID=?")
                .arg(Text("c.Date1"), Text("c.UserName"), Text("c.CusCode"), noAmount);
    b.params = {customerId};
    b.sql = Scoped(b.sql, b.params, user, QStringLiteral("c."));
    branches << b;

    // b is reset before each branch so that no params of the previous branch carry over.
    b = {};
    b.sql = QStringLiteral("select %1,'联系人',%2,%3,%4,1 from hb_CustomerPerson p where p.CusID=?")
                .arg(Text("p.Date1"), Text("p.PersonName"), Text("p.ZW"), noAmount);
    b.params = {customerId};
    b.sql = Scoped(b.sql, b.params, user, QStringLiteral("p."));
    branches << b;

    b = {};
    b.sql = QStringLiteral("select %1,'拜访',%2,%3,%4,2 from hb_VisitInfo v where v.CusID=?")
                .arg(SqlDialect::Concat({"v.VisDate", "' '", "v.VisTime"}), SqlDialect::Concat({"v.VisType", "'|'", "v.VisPerson"}),
                     SqlDialect::Concat({"v.GTMB", "'|'", "v.GTNR"}), noAmount);
    b.params = {customerId};
    b.sql = Scoped(b.sql, b.params, user, QStringLiteral("v."));
    branches << b;

    b = {};
    b.sql = QStringLiteral("select %1,'订单',%2,%3,o.htMoney,3 from hb_OrderInfo o where o.CusId=?")
                .arg(Text("o.TumoverDate"), Text("o.OrderID"), Text("o.OrderType"));
    b.params = {customerId};
    b.sql = Scoped(b.sql, b.params, user, QStringLiteral("o."));
    branches << b;

    b = {};
    b.sql = QStringLiteral("select %1,'回款',%2,%3,d.Amount,4 from hb_Due d where d.CusID=?")
                .arg(Text("d.DueDate"), Text("d.DueNum"), Text("d.MethordName"));
    b.params = {customerId};
    b.sql = Scoped(b.sql, b.params, user, QStringLiteral("d."));
    branches << b;

    // Mails to any of the customer's contacts: a mail names its recipients, not the customer. The
    // mail record has an owner only: the whole company's for a role that sees everything, else the
    // user's own (as on the server).
    b = {};
    // p.eMail<>'' keeps an empty address out, since it would make the pattern '%%' and match every
    // mail. The match is a case-folded substring of the recipients text.
    b.sql = QStringLiteral("select %1,'邮件',%2,%3,%4,5 from hb_MailBody m where exists (select 1 from hb_CustomerPerson p "
                           "where p.CusID=? and p.eMail<>'' and lower(m.ReadMail) like '%' || lower(p.eMail) || '%')")
                .arg(SqlDialect::Concat({"m.Date1", "' '", "m.SendTime"}), Text("m.MailTitle"), Text("m.ReadMail"), noAmount);
    b.params = {customerId};
    // Roles 1 and 2 are limited to the user's own mails. The UserID param follows the customer ID,
    // as the placeholders do.
    if (user.FindRole == QLatin1String("1") || user.FindRole == QLatin1String("2")) {
        b.sql += QStringLiteral(" and m.UserID=?");
        b.params << user.UserID.toLongLong();
    }
    branches << b;

    // Schedule items whose title names the customer: by its names of three characters or more,
    // which the titles' trigram index finds (a shorter name would match too much to name it, and
    // only a scan could find it); a name inside another is enough alone.
    QStringList names;
    // The short name comes first, then the full name; names under three characters and a repeated
    // name are skipped.
    for (const QString& name : {shortName, customerName})
        if (name.size() >= 3 && !names.contains(name))
            names << name;
    // When the full name contains the short one, the short one's search already finds it: with ABC
    // and ABC Ltd only ABC is searched.
    if (names.size() == 2 && names[1].contains(names[0]))
        names.removeLast();
    for (qsizetype i = 0; i < names.size(); ++i) {
        b = {};
        const SqlDialect::Condition c = SqlDialect::Contains(QStringLiteral("hb_DayWork"), {QStringLiteral("Title")}, names[i]);
        b.params = c.params;
        b.sql = QStringLiteral("select %1,'日程',%2,%3,%4,6 from hb_DayWork where %5")
                    .arg(SqlDialect::Concat({"PlantDate", "' '", "PlantTime"}), Text("Title"), Text("Memo1"), noAmount, c.sql);
        if (i > 0) {   // an item that names both is shown once
            // The second name's branch leaves out titles that also contain the first name, which
            // the first branch already returns. The like value follows the Contains params,
            // matching the placeholder order.
            b.sql += QStringLiteral(" and not ") + SqlDialect::Like(QStringLiteral("Title"));
            b.params << SqlDialect::LikeContains(names[0]);
        }
        // The scope text is appended as it stands after the condition, with its params last.
        const TSqlCondition scope = DataScopeAnd(user);
        b.sql += scope.sql;
        b.params += scope.params;
        branches << b;
    }

    QStringList parts;
    QVariantList params;
    // Params are joined in branch order, the order in which their placeholders appear in the
    // union.
    for (const TBranch& branch : branches) {
        parts << branch.sql;
        params += branch.params;
    }
    // union all keeps every row. Time texts sort descending, and among equal times a higher Seq
    // comes first, so a schedule item precedes a creation. Seq is not returned, and Limit bounds
    // the result to limit rows.
    return {QStringLiteral("select EventTime,Kind,Text1,Text2,Amount from (") + parts.join(QStringLiteral(" union all ")) +
                QStringLiteral(") t order by EventTime desc,Seq desc") + SqlDialect::Limit(limit),
            params};
}

QList<TTimelineEvent> CustomerTimeline(qlonglong customerId, const TCurrentUser& user, int limit)
{
    const TTimelineStatement statement = TimelineStatement(customerId, user, limit);
    QList<TTimelineEvent> events;
    QSqlQuery q = dm().Run(statement.sql, statement.params);
    while (q.next()) {
        TTimelineEvent e;
        // The time is trimmed because a date joined with ' ' and an empty time would leave a
        // trailing blank.
        e.time = q.value(0).toString().trimmed();
        e.kind = q.value(1).toString();
        const QString a = q.value(2).toString(), t = q.value(3).toString();
        const QVariant amount = q.value(4);
        // Text1 and Text2 hold different columns for each kind, so content is composed by kind.
        // For a creation, the 编号 and 录入人 parts appear only when their texts are not empty. Visit
        // texts were joined with '|' in the statement, so splitting and rejoining drops an empty
        // half: a visit without a person shows only its type. A negative payment is labelled 冲账.
        // The last case covers schedule items, giving title：memo.
        if (e.kind == QStringLiteral("创建"))
            e.content = Joined({QStringLiteral("客户建档"), t.isEmpty() ? QString() : QStringLiteral("编号 ") + t,
                                a.isEmpty() ? QString() : QStringLiteral("录入人 ") + a},
                               QStringLiteral("，"));
        else if (e.kind == QStringLiteral("联系人"))
            e.content = QStringLiteral("新增联系人 ") + Joined({a, t}, QStringLiteral("，"));
        else if (e.kind == QStringLiteral("拜访"))
            e.content = Joined({Joined(a.split(QLatin1Char('|')), QStringLiteral("，")), Joined(t.split(QLatin1Char('|')), QStringLiteral("；"))},
                               QStringLiteral("："));
        else if (e.kind == QStringLiteral("订单"))
            e.content = Joined({QStringLiteral("订单 ") + a, t, QStringLiteral("合同额 ") + Amount(amount)}, QStringLiteral("，"));
        else if (e.kind == QStringLiteral("回款"))
            e.content = Joined({(amount.toDouble() < 0 ? QStringLiteral("冲账 ") : QStringLiteral("回款 ")) + a, t,
                                QStringLiteral("金额 ") + Amount(amount)},
                               QStringLiteral("，"));
        else if (e.kind == QStringLiteral("邮件"))
            e.content = Joined({QStringLiteral("发送邮件 ") + a, QStringLiteral("收件人 ") + t}, QStringLiteral("，"));
        else
            e.content = Joined({a, t}, QStringLiteral("："));
        events << e;
    }
    return events;
}

TTimelineTab::TTimelineTab(QTabWidget* tabs)
    : QWidget(tabs), TimelineGrid(new QTableView(this)), model(new QStandardItemModel(this)), note(new QLabel(this))
{
    setObjectName(QStringLiteral("TimelineSheet"));
    TimelineGrid->setObjectName(QStringLiteral("TimelineGrid"));
    model->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("类别"), QStringLiteral("内容")});
    TimelineGrid->setModel(model);
    ui::SetupGrid(TimelineGrid);
    // The grid is read-only because its rows are rebuilt on each Load.
    TimelineGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TimelineGrid->horizontalHeader()->setStretchLastSection(true);
    note->setObjectName(QStringLiteral("TimelineNote"));
    // The note stays hidden until Load reaches the limit.
    note->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TimelineGrid, 1);
    layout->addWidget(note);
    // The tab adds itself to tabs, which is also its parent.
    tabs->addTab(this, QStringLiteral("时间线"));
}

void TTimelineTab::Load(qlonglong customerId)
{
    // Rows are cleared first, so loading another customer replaces the list.
    model->removeRows(0, model->rowCount());
    const QList<TTimelineEvent> events = CustomerTimeline(customerId, CurrentUser);
    for (const TTimelineEvent& e : events)
        model->appendRow({new QStandardItem(e.time), new QStandardItem(e.kind), new QStandardItem(e.content)});
    note->setText(QStringLiteral("只显示最近的 %1 条。").arg(TimelineLimit));
    // The statement returns at most TimelineLimit rows, so reaching that count is taken as cut;
    // exactly 500 events also show the note.
    note->setVisible(events.size() >= TimelineLimit);
    ui::FitColumns(TimelineGrid);
}
