// What the operations log costs an import: 90,000 new customers (and their main contacts) from a
// CSV file of 100,000 rows, imported once without the log's triggers and once with them, from the
// same database. A measurement, not part of the regular run:
//   --gtest_also_run_disabled_tests --gtest_filter='*AuditImportSpeed*'
#include "ImportFixture.h"

#include "data/dmUnit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>

#include <sqlite3.h>

#include <iostream>

namespace {
class AuditImportSpeedTest : public ImportTest {
protected:
    // The log's triggers off or on again (on the file dropped and made again from the schema's
    // script, on the server disabled by the owner).
    void LogTriggers(bool on)
    {
        if (testdb::OnServer()) {
            for (const char* table : {"hb_customerinfo", "hb_customerperson"})
                Sql(QStringLiteral("alter table %1 %2 trigger crm_audit").arg(QLatin1String(table), on ? "enable" : "disable"));
            return;
        }
        if (!on) {
            for (const QString& name : Values("select name from sqlite_master where type='trigger' and name like '%\\_Audit\\_%' escape '\\'"))
                Sql("drop trigger " + name);
            return;
        }
        QFile script(QStringLiteral(":/db/08_audit_triggers.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        const QVariant handle = dm().SysConn().driver()->handle();
        sqlite3* native = *static_cast<sqlite3* const*>(handle.data());
        ASSERT_EQ(sqlite3_exec(native, script.readAll().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(native);
    }

    qint64 TimedImport()
    {
        ui::TSheet sheet = ui::ReadSheetFile(Path("big.csv"));
        auto dialog = std::make_unique<TImportForm>(CustomerImport(), std::move(sheet), Path("big.csv"));
        dialog->show();
        QTest::qWait(0);
        QElapsedTimer clock;
        clock.start();
        dialog->btnImportClick();
        const qint64 elapsed = clock.elapsed();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
        EXPECT_EQ(LastMessage(), QStringLiteral("导入%1条，更新0条，跳过%2条，错误0条").arg(90000).arg(10000));
        return elapsed;
    }
};

TEST_F(AuditImportSpeedTest, DISABLED_TheLogCostsAnImportAtMostHalfItsTime)
{
    Sql("with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
        "insert into hb_CustomerInfo(CusCode,Customer,UserID,Date1) select 'OLD'||i, '老客户'||i, 1, '2020-01-01' from n");
    QStringList lines{"客户编号,客户名称,客户简称,主联系人,客户类型,电话,手机,邮箱,地址,客户描述"};
    for (int i = 1; i <= 100000; ++i)
        lines << QStringLiteral("%1,新客户名称%2,简称%2,联系人%2,企业客户,010-%2,139%2,c%2@x.cn,北京市海淀区某路%2号,描述文字描述文字%2")
                     .arg(i % 10 == 0 ? QStringLiteral("OLD%1").arg(i / 10) : QStringLiteral("NEW%1").arg(i))
                     .arg(i);
    WriteCsv("big.csv", lines);
    const auto removeImported = [this] {
        Sql("delete from hb_CustomerPerson where CusID in (select ID from hb_CustomerInfo where CusCode like 'NEW%')");
        Sql("delete from hb_CustomerInfo where CusCode like 'NEW%'");
        Sql("delete from hb_AuditLog");
    };

    LogTriggers(false);
    const qint64 without = TimedImport();
    removeImported();
    LogTriggers(true);
    const qint64 logged = Value("select count(*) from hb_AuditLog").toLongLong();
    const qint64 with = TimedImport();
    EXPECT_GE(Value("select count(*) from hb_AuditLog").toLongLong() - logged, 180000) << "every customer and contact logged";
    std::cout << "import of 90,000 customers with their contacts: " << without << " ms without the log, " << with
              << " ms with it (" << double(with) / double(without) << " times)\n";
    EXPECT_LE(with, without * 3 / 2);
}
}
