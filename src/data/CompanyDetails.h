#pragma once
// The selling company's own details (公司信息): the root department's name as the company's name,
// and the row of hb_Company, ID 1 (address, numbers, bank account, website, the logo's PNG in
// base64). Read by every user
// for the documents he prints, written by the administrator in 公司信息.
#include <QByteArray>
#include <QSqlRecord>
#include <QString>

namespace company {

// The largest logo stored, as PNG bytes.
constexpr int LogoMaxBytes = 512 * 1024;

struct TCompanyInfo {
    QString name;          // 公司名称: the root department's name (hb_SysDept ID 0)
    QString address, phone, fax;
    QString taxNumber;     // 纳税人识别号
    QString bankAccount;   // 开户行及账号
    QString website;
    QByteArray logo;       // a PNG image, empty when none

    bool operator==(const TCompanyInfo&) const = default;
};

// The rows the details were read from, so that a save writes them back only while nobody changed
// them meanwhile. company is empty while hb_Company has no row yet.
struct TCompanyRows {
    QSqlRecord dept, company;
};

// The stored details; rows (when given) gets what they were read from. Raises DbError.
TCompanyInfo Load(TCompanyRows* rows = nullptr);

// Stores info in one transaction: the root department's name (and its copy in the users of that
// department), and the company's row. A row changed or deleted since rows were read raises
// DbError (Changed or Gone) and nothing is written.
void Save(const TCompanyInfo& info, const TCompanyRows& rows);
}
