/*
 * Reads and writes the company's details, which live in two tables: the name in the root
 * department's row of hb_SysDept, the rest in row 1 of hb_Company. Load can hand back the records
 * it read, and Save passes them to UpdateLoaded, so a write is checked against what was loaded.
 * The logo travels as base64 text, and blank texts are stored as NULL.
 */
#include "data/CompanyDetails.h"

#include "data/DbError.h"
#include "data/dmUnit.h"

#include <QSqlQuery>

namespace company {
namespace {
// Same order as the values Save builds; the insert and UpdateLoaded both pair columns with values
// by position.
const QStringList Columns{QStringLiteral("Address"),     QStringLiteral("Phone"),   QStringLiteral("Fax"),
                          QStringLiteral("TaxNumber"),   QStringLiteral("BankAccount"), QStringLiteral("Website"),
                          QStringLiteral("Logo")};
constexpr int CompanyRow = 1;
constexpr int RootDept = 0;

QString TextOf(const QSqlRecord& record, const QString& column) { return record.value(column).toString(); }

// A text as stored: an empty one as NULL.
QVariant Stored(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A null string variant, so a field left blank or holding only spaces stores NULL rather than
    // an empty text.
    return trimmed.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(trimmed);
}
}

TCompanyInfo Load(TCompanyRows* rows)
{
    TCompanyRows read;
    read.dept = dm().LoadRow(QStringLiteral("hb_SysDept"), RootDept);
    QSqlQuery q = dm().Run(QStringLiteral("select * from hb_Company where ID=?"), {CompanyRow});
    // With no row, company stays empty, and Save takes that as the first save.
    if (q.next())
        read.company = q.record();
    TCompanyInfo info;
    info.name = TextOf(read.dept, QStringLiteral("DeptName")).trimmed();
    if (!read.company.isEmpty()) {
        info.address = TextOf(read.company, QStringLiteral("Address"));
        info.phone = TextOf(read.company, QStringLiteral("Phone"));
        info.fax = TextOf(read.company, QStringLiteral("Fax"));
        info.taxNumber = TextOf(read.company, QStringLiteral("TaxNumber"));
        info.bankAccount = TextOf(read.company, QStringLiteral("BankAccount"));
        info.website = TextOf(read.company, QStringLiteral("Website"));
        // A NULL logo reads as an empty text and so gives an empty logo.
        info.logo = QByteArray::fromBase64(read.company.value(QStringLiteral("Logo")).toString().toLatin1());
    }
    if (rows)
        *rows = read;
    return info;
}

void Save(const TCompanyInfo& info, const TCompanyRows& rows)
{
    // Checked before the transaction opens, so an oversized logo writes nothing; the limit of 512
    // * 1024 bytes shows as 512 in the message.
    if (info.logo.size() > LogoMaxBytes)
        throw DbError(QStringLiteral("公司标志图片超过 %1 KB").arg(LogoMaxBytes / 1024));
    const QString name = info.name.trimmed();
    const QVariantList values{Stored(info.address),     Stored(info.phone),   Stored(info.fax), Stored(info.taxNumber),
                              Stored(info.bankAccount), Stored(info.website),
                              info.logo.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                  : QVariant(QString::fromLatin1(info.logo.toBase64()))};
    TTransaction transaction;
    // The company's name is the root department's; the users of that department carry a copy.
    if (name != TextOf(rows.dept, QStringLiteral("DeptName"))) {
        // Both writes run only when the trimmed name differs from the name that was loaded.
        dm().UpdateLoaded(QStringLiteral("hb_SysDept"), {QStringLiteral("DeptName")}, {name}, rows.dept);
        dm().Run(QStringLiteral("update hb_SysUser set DeptName=? where DeptID=?"), {name, RootDept});
    }
    if (rows.company.isEmpty()) {
        // The first save: a row made meanwhile by another administrator refuses this one
        // (the key is taken) rather than being overwritten.
        QStringList marks;
        // One mark per column plus one for ID: 7 columns give 8 marks, which matches CompanyRow
        // placed before the values.
        for (int i = 0; i <= Columns.size(); ++i)
            marks << QStringLiteral("?");
        dm().Run(QStringLiteral("insert into hb_Company(ID,%1) values(%2)").arg(Columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 QVariantList{CompanyRow} + values);
    } else {
        dm().UpdateLoaded(QStringLiteral("hb_Company"), Columns, values, rows.company);
    }
    transaction.commit();
}
}
