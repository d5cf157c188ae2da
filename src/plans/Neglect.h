#pragma once
// Neglected customers: the customers of the user's data scope whose last contact (their latest
// visit, or their add date when they have none since) lies more than N days back, N set per
// customer type (客户类型) in hb_NeglectRule, NeglectDefaultDays for a type without a rule.
#include <QDate>
#include <QMap>
#include <QString>
#include <QVariantList>

struct TCurrentUser;

namespace plans {

constexpr int NeglectDefaultDays = 30;

// The days of each customer type that has a rule. Raises DbError.
QMap<QString, int> NeglectDays();

// The list (客户名称, 客户类型, 添加日期, 最后拜访, and the customer's key), oldest customers first,
// and its count, for user on today with the rules given.
struct TNeglectStatement {
    QString sql;
    QVariantList params;
    QString countSql;
    QVariantList countParams;
};
TNeglectStatement NeglectStatement(const TCurrentUser& user, const QDate& today, const QMap<QString, int>& days);
}
