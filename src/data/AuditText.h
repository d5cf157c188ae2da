#pragma once
// The operations log in words: what kind of record a logged table holds, the captions of its
// columns (the field catalogue's for customers), and a log row's record and change as the log
// screen, its export and the editors' history show them.
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace AuditText {

// The tables the log is kept for, as their triggers name them (hb_CustomerInfo, ...).
const QStringList& LoggedTables();
// The logged table of name, as LoggedTables() spells it (the server's names are lower case);
// empty for any other name.
QString TableOf(const QString& name);
// 客户, 联系人, 订单, ...; the table's own name for one that is not logged.
QString KindName(const QString& table);
// The caption of a column of a logged table (客户名称); the column's own name when it has none.
QString Caption(const QString& table, const QString& column);
// 客户“华联公司”.
QString ObjectText(const QString& table, const QString& rowName);
// A stored value in words: 空 for nothing, dates without the server's "T".
QString ValueText(const QJsonValue& value);
// The change in words: "电话：空 → 010-1234；手机：139 → 138" for a 修改, the values given for a
// 新增 or 删除 ("客户名称：华联公司；电话：010-1234"). Keys and owners' ids are left out.
QString ContentText(const QString& table, const QString& action, const QJsonObject& before, const QJsonObject& after);
// The JSON text of a log column as an object (an empty one for NULL or anything else).
QJsonObject Values(const QString& json);

// The log's grid reads a row's record and change as one text each, made by the statement
// (see AuditText::ObjectColumn, ContentColumn): these turn them into words.
QString ObjectCell(const QString& packed);
QString ContentCell(const QString& packed);
// The statement's expressions of those two texts (the same on both engines).
QString ObjectColumn();
QString ContentColumn();
}
