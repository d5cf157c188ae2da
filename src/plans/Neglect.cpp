#include "plans/Neglect.h"

#include "data/CurrentUser.h"
#include "data/SunUnit.h"
#include "data/dmUnit.h"
#include "files/Texts.h"

#include <QSqlQuery>
#include <QStringList>

namespace plans {

QMap<QString, int> NeglectDays()
{
    QMap<QString, int> days;
    QSqlQuery q = dm().Run(QStringLiteral("select CusType,Days from hb_NeglectRule"));
    while (q.next())
        days.insert(q.value(0).toString(), q.value(1).toInt());
    return days;
}

TNeglectStatement NeglectStatement(const TCurrentUser& user, const QDate& today, const QMap<QString, int>& days)
{
    // One condition per number of days: the customers of the types with that number (or of every
    // other type, for the default) added before the day that many days back and not visited on
    // or after it. Each compares the columns with bound dates, so the server reads them as dates.
    QMap<int, QStringList> typesOf;   // days -> the types with that rule
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        if (it.value() != NeglectDefaultDays && it.value() > 0)
            typesOf[it.value()] << it.key();
    QStringList ruled;
    for (const QStringList& types : std::as_const(typesOf))
        ruled += types;

    QStringList branches;
    QVariantList params;
    const auto branch = [&](const QString& typeCondition, const QVariantList& typeParams, int n) {
        const QString cutoff = ui::DateText(today.addDays(-n));
        branches << QStringLiteral("(%1 and c.Date1<? and not exists (select 1 from hb_VisitInfo v where v.CusID=c.ID and v.VisDate>=?))")
                        .arg(typeCondition);
        params += typeParams;
        params << cutoff << cutoff;
    };
    for (auto it = typesOf.cbegin(); it != typesOf.cend(); ++it) {
        QVariantList types;
        for (const QString& type : it.value())
            types << type;
        branch(QStringLiteral("c.CusType in (%1)").arg(QStringList(types.size(), QStringLiteral("?")).join(QLatin1Char(','))), types,
               it.key());
    }
    if (ruled.isEmpty()) {
        branch(QStringLiteral("1=1"), {}, NeglectDefaultDays);
    } else {
        QVariantList types;
        for (const QString& type : ruled)
            types << type;
        branch(QStringLiteral("(c.CusType is null or c.CusType not in (%1))").arg(QStringList(types.size(), QStringLiteral("?")).join(QLatin1Char(','))),
               types, NeglectDefaultDays);
    }

    const TSqlCondition scope = DataScopeAnd(user, QStringLiteral("c."));
    // A customer of the pool (no owner) is nobody's to follow up.
    const QString where =
        QStringLiteral(" from hb_CustomerInfo c where (%1) and c.UserID is not null%2").arg(branches.join(QStringLiteral(" or ")), scope.sql);
    TNeglectStatement s;
    s.sql = QStringLiteral("select c.Customer,c.CusType,c.Date1,(select max(v.VisDate) from hb_VisitInfo v where v.CusID=c.ID) as LastVisit,c.ID") +
            where + QStringLiteral(" order by c.Date1,c.ID");
    s.params = params + scope.params;
    s.countSql = QStringLiteral("select count(*)") + where;
    s.countParams = s.params;
    return s;
}
}
