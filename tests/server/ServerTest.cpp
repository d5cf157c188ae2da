// The server edition: the PostgreSQL schema against the file's, the set-up commands, values through
// both engines, and several users at once on one server.
#include "ServerFixture.h"
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/SqlDialect.h"
#include "data/SunUnit.h"
#include "app/MainUnit.h"
#include "data/dmUnit.h"
#include "admin/ChangeWorkUnit.h"
#include "customers/CustomerInfoUnit.h"
#include "sales/DueListUnit.h"
#include "sales/DueUnit.h"
#include "sales/OrderUnit.h"
#include "files/Texts.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {
QSqlDatabase OpenFile(const QString& path, const QString& name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

QStringList ColumnOf(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

QStringList FieldNames(const QSqlRecord& record)
{
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toLower();
    return names;
}

// Every row of table as text, in key order; numbers in their shortest form so that 2.5 stored as
// a double on the file and as a numeric on the server read the same, dates and times as the ISO
// texts the file stores.
QStringList Rows(const QSqlDatabase& db, const QString& table, const QStringList& columns)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("select %1 from %2 order by 1").arg(columns.join(','), table)))
        << q.lastError().text().toStdString();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                cells << QStringLiteral("<null>");
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
                     v.typeId() == QMetaType::ULongLong)
                cells << QString::number(v.toDouble(), 'g', 15);
            else
                cells << ui::StoredText(v);
        }
        rows << cells.join('|');
    }
    return rows;
}

// Server-only cases skip on the file engine.

class ServerTest : public TCrmTest {
protected:
    // The set-up commands, the schema's shape and the copy run as the database's owner (they make
    // databases, read the catalogue and write every table), as on the set-up machine.
    void SetUp() override
    {
        TCrmTest::SetUp();
        WorkAsOwner();
    }
    // An empty database on the server, dropped by TearDown.
    QString EmptyDatabase()
    {
        const QString name = serverDatabase + QStringLiteral("_empty");
        QSqlQuery q(dm().SysConn());
        EXPECT_TRUE(q.exec(QStringLiteral("create database ") + name)) << q.lastError().text().toStdString();
        extraDatabases << name;
        return name;
    }
    void TearDown() override
    {
        for (const QString& name : {QStringLiteral("Other"), QStringLiteral("File")})
            if (QSqlDatabase::contains(name)) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
        TCrmTest::TearDown();
        for (const QString& name : extraDatabases)
            testdb::DropDatabase(name);
    }
    QStringList extraDatabases;
};
}

TEST_F(ServerTest, TheServerSchemaHasTheFilesTablesColumnsViewsAndStartingRows)
{
    REQUIRE_SERVER();
    QSqlDatabase file = OpenFile(QStringLiteral(CRM_TEMPLATE_DB), QStringLiteral("File"));
    QSqlDatabase server = dm().SysConn();
    for (const char* type : {"table", "view"}) {
        // The monthly counts aside: each engine keeps them its own way (the growth tests check them).
        QStringList fileNames = ColumnOf(file, QStringLiteral("select lower(name) from pragma_table_list where schema='main' and type='%1' "
                                                            "and name not like 'sqlite%' and name<>'hb_MonthCount' order by 1")
                                                   .arg(type));
        const QString catalogue = QString::fromLatin1(type) == QLatin1String("table")
                                      ? QStringLiteral("information_schema.tables where table_type='BASE TABLE' and")
                                      : QStringLiteral("information_schema.views where");
        QStringList serverNames =
            // The server's own access objects (crm_*: the users' group, the views beyond a scope) aside,
            // and its schema's version, which the file keeps in its header.
            ColumnOf(server, QStringLiteral("select table_name from %1 table_schema=current_schema() "
                                            "and table_name not like 'crm\\_%' and table_name not in ('hb_monthcount', 'hb_schemaversion') order by 1")
                                 .arg(catalogue));
        EXPECT_EQ(serverNames, fileNames) << type;
        ASSERT_FALSE(fileNames.isEmpty());
        for (const QString& name : fileNames) {
            const QStringList columns = FieldNames(file.record(name));
            EXPECT_EQ(FieldNames(server.record(name)), columns) << name.toStdString();
            EXPECT_EQ(Rows(server, name, columns), Rows(file, name, columns)) << name.toStdString();
        }
    }
    // The first new key of a seeded table comes after the starting rows.
    const qlonglong key = dm().InsertRow(QStringLiteral("hb_SysRole"), {QStringLiteral("RoleName")}, {QStringLiteral("新角色")});
    EXPECT_GT(key, Value("select max(ID) from hb_SysRole where ID<>?", {key}).toLongLong() - 1);
    EXPECT_EQ(Value("select count(*) from hb_SysRole where ID=?", {key}).toInt(), 1);
}

TEST_F(ServerTest, BoundValuesDatesAndLikeWithEscapesRoundTripOnEitherEngine)
{
    const QString name = QStringLiteral("O'Brien 客户");
    const qlonglong id = dm().InsertRow(QStringLiteral("hb_CustomerInfo"), {"CusCode", "Customer", "Date1"},
                                        {"C1", name, QDate(2026, 12, 12).toString(Qt::ISODate)});
    dm().InsertRow(QStringLiteral("hb_CustomerInfo"), {"CusCode", "Customer", "Date1"}, {"C2", "100%_x\\y", "2026-01-05"});
    EXPECT_EQ(Value("select Customer from hb_CustomerInfo where ID=?", {id}).toString(), name);
    EXPECT_EQ(Value("select Date1 from hb_CustomerInfo where ID=?", {id}).toString(), "2026-12-12");
    struct Case {
        QString typed;
        QStringList found;
    };
    const Case cases[] = {{"o'brien", {name}}, {"客户", {name}}, {"%", {"100%_x\\y"}}, {"_x\\", {"100%_x\\y"}}, {"'", {name}}};
    for (const Case& c : cases) {
        QStringList found;
        QSqlQuery q = Sql("select Customer from hb_CustomerInfo where " + SqlDialect::Like("Customer") + " order by ID",
                          {SqlDialect::LikeContains(c.typed)});
        while (q.next())
            found << q.value(0).toString();
        EXPECT_EQ(found, c.found) << c.typed.toStdString();
    }
    EXPECT_EQ(Value("select " + SqlDialect::Year("Date1") + "*100+" + SqlDialect::Month("Date1") +
                        " from hb_CustomerInfo where ID=?",
                    {id})
                  .toInt(),
              202612);
    // A login name matches without regard to case.
    AddUser("Wang", "王", "1");
    EXPECT_EQ(Value("select count(*) from hb_SysUser where " + SqlDialect::SameName("LogName"), {"wANG"}).toInt(), 1);
}

TEST_F(ServerTest, DatesTimesAndDateTimesReadBackAsTheSameTextsOnEitherEngine)
{
    Sql("insert into hb_VisitInfo(ID,CusName,VisDate,VisTime,NextDate,NextTime) values(?,?,?,?,?,?)",
        {51, "甲", "2026-03-01", "09:05:07", QVariant(QMetaType::fromType<QString>()), "23:59:59"});
    Sql("insert into hb_OrderInfo(ID,OrderID,Date1,TumoverDate) values(?,?,?,?)", {52, "D1", "2026-03-31 23:59:59", "2026-03-31"});
    QSqlQuery q = Sql("select VisDate,VisTime,NextDate,NextTime," + SqlDialect::Concat({"VisDate", "' '", "VisTime"}) +
                      " from hb_VisitInfo where ID=?",
                      {51});
    ASSERT_TRUE(q.next());
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << ui::StoredText(q.value(i)) + "/" + ui::CellText(q.value(i));
    EXPECT_EQ(texts, (QStringList{"2026-03-01/2026-03-01", "09:05:07/09:05:07", "/", "23:59:59/23:59:59",
                                  "2026-03-01 09:05:07/2026-03-01 09:05:07"}));
    EXPECT_EQ(ui::StoredDate(q.value(0)), QDate(2026, 3, 1));
    EXPECT_EQ(ui::StoredTime(q.value(1)), QTime(9, 5, 7));

    q = Sql("select Date1," + SqlDialect::Year("Date1") + "," + SqlDialect::Month("Date1") + "," +
                SqlDialect::Year("TumoverDate") + " from hb_OrderInfo where ID=?",
            {52});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(ui::CellText(q.value(0)), "2026-03-31 23:59:59");
    EXPECT_EQ(ui::StoredDate(q.value(0)), QDate(2026, 3, 31));
    EXPECT_EQ(q.value(1).toLongLong() * 100 + q.value(2).toLongLong(), 202603);
    EXPECT_EQ(q.value(3).toLongLong(), 2026);
    // A date-time column within a range of bound date texts (the day after as the open end), and a
    // date column up to a bound moment of its last day, as the lists and rankings ask.
    EXPECT_EQ(Value("select count(*) from hb_OrderInfo where Date1>=? and Date1<?", {"2026-03-31", "2026-04-01"}).toInt(), 1);
    EXPECT_EQ(Value("select count(*) from hb_OrderInfo where Date1>=? and Date1<?", {"2026-03-01", "2026-03-31"}).toInt(), 0);
    EXPECT_EQ(Value("select count(*) from hb_OrderInfo where TumoverDate>=? and TumoverDate<=?",
                    {"2026-03-31", "2026-03-31 00:00:01"})
                  .toInt(),
              1);
    // No date is NULL, which every range leaves out.
    EXPECT_EQ(Value("select count(*) from hb_VisitInfo where ID=? and NextDate is null", {51}).toInt(), 1);
}

TEST_F(ServerTest, CopyToServerMovesEveryRowAndKeyAndRefusesAFilledDatabase)
{
    REQUIRE_SERVER();
    // A database file with rows of its own in every table, beyond the starting rows.
    const QString path = DatabasePath();
    ASSERT_TRUE(QFile::copy(QStringLiteral(CRM_TEMPLATE_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QStringList tables;
    QSet<QString> withText;   // the tables given a quoted Chinese text (the pool's rules hold numbers and a date only)
    {
        QSqlDatabase file = OpenFile(path, QStringLiteral("File"));
        // Every table the copy takes: the counts and the customers' keys are made anew from the copied rows.
        tables = ColumnOf(file, "select name from pragma_table_list where schema='main' and type='table' and name not like 'sqlite%' "
                                "order by 1");
        tables.removeIf([](const QString& table) { return server::TablesMadeAnew().contains(table); });
        ASSERT_TRUE(tables.contains("hb_CustomerInfo"));
        int n = 0;
        for (const QString& table : tables) {
            const QSqlRecord record = file.record(table);
            QStringList columns;
            QVariantList values;
            for (int i = 0; i < record.count(); ++i) {
                const QString column = record.fieldName(i);
                columns << column;
                const QString type = ColumnOf(file, QStringLiteral("select type from pragma_table_info('%1') where name='%2'")
                                                      .arg(table, column))
                                         .value(0);
                const QMetaType::Type onServer =
                    QMetaType::Type(dm().SysConn().record(table.toLower()).field(column.toLower()).metaType().id());
                if (column.compare("ID", Qt::CaseInsensitive) == 0)
                    values << 1000 + (++n);
                else if (onServer == QMetaType::QDate)
                    values << QDate(2026, 2, 1).addDays(n).toString("yyyy-MM-dd");
                else if (onServer == QMetaType::QTime)
                    values << QTime(9, 5).addSecs(n).toString("HH:mm:ss");
                else if (onServer == QMetaType::QDateTime)
                    values << QDateTime(QDate(2025, 12, 31), QTime(23, 59)).addSecs(n).toString("yyyy-MM-dd HH:mm:ss");
                else if (type == "INTEGER")
                    values << 7;
                else if (type == "REAL")
                    values << 2.5;
                else if (type == "BLOB")
                    values << QStringLiteral("O'Brien 客户 %1").arg(column).toUtf8();
                else
                    values << QStringLiteral("O'Brien 客户 %1").arg(column);
                if (values.last().toString().startsWith(QStringLiteral("O'Brien")))
                    withText << table;
            }
            QSqlQuery q(file);
            ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1(%2) values(%3)")
                                      .arg(table, columns.join(','), QStringList(columns.size(), "?").join(','))));
            for (const QVariant& v : values)
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        file.close();
    }
    QSqlDatabase::removeDatabase("File");

    const QString target = EmptyDatabase();
    {
        QSqlDatabase server = Tdm::OpenServer(testdb::ServerUri(target), QStringLiteral("Other"));
        const QStringList report = server::CopyToServer(path, server);
        EXPECT_EQ(report.size(), tables.size() + 1) << "a line per table, then the login roles made";
        QSqlDatabase file = OpenFile(path, QStringLiteral("File"));
        for (const QString& table : tables) {
            const QStringList columns = FieldNames(file.record(table));
            const QStringList fileRows = Rows(file, table, columns);
            EXPECT_EQ(Rows(server, table, columns), fileRows) << table.toStdString();
            if (withText.contains(table)) {
                EXPECT_TRUE(fileRows.join('\n').contains("O'Brien 客户")) << table.toStdString();
            }
        }
        // Every copied customer waits for its keys.
        EXPECT_EQ(ColumnOf(server, "select count(*) from hb_CustomerKeyQueue"), ColumnOf(server, "select count(*) from hb_CustomerInfo"));
        EXPECT_NE(ColumnOf(server, "select count(*) from hb_CustomerInfo"), QStringList{"0"});
        // New keys continue after the copied ones.
        QSqlQuery q(server);
        ASSERT_TRUE(q.exec("insert into hb_SysArea(AreaName) values('新') returning ID"));
        ASSERT_TRUE(q.next());
        EXPECT_GT(q.value(0).toLongLong(), 1000);
        q.finish();

        // A second copy, and an init, find the schema and change nothing.
        const QString before = ColumnOf(server, "select count(*) from hb_SysArea").value(0);
        EXPECT_THROW(server::CopyToServer(path, server), DbError);
        EXPECT_THROW(server::InitServer(server), DbError);
        EXPECT_EQ(ColumnOf(server, "select count(*) from hb_SysArea").value(0), before);
    }
    // The command itself: a clear message and a non-zero exit.
    QProcess command;
    command.start(QStringLiteral(CRM_EXECUTABLE), {"--init-server", testdb::ServerUri(target)});
    ASSERT_TRUE(command.waitForFinished(60000));
    EXPECT_NE(command.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(command.readAllStandardError()).contains("已经有客户关系管理的数据表"));
}

TEST_F(ServerTest, CopyToServerTurnsEmptyDatesIntoNullAndRefusesATextThatIsNoDate)
{
    REQUIRE_SERVER();
    const QString path = DatabasePath();
    ASSERT_TRUE(QFile::copy(QStringLiteral(CRM_TEMPLATE_DB), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto onFile = [&](const QString& sql) {
        {
            QSqlDatabase file = OpenFile(path, QStringLiteral("File"));
            QSqlQuery q(file);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            q.finish();
            file.close();
        }
        QSqlDatabase::removeDatabase("File");
    };
    onFile("insert into hb_VisitInfo(ID,CusName,VisDate,VisTime,NextDate,NextTime) "
           "values(41,'甲','2026-03-01','09:30:00','','')");
    onFile("insert into hb_OrderInfo(ID,OrderID,Date1,TumoverDate) values(42,'D1','2026-03-01 18:05:09','2026-02-28')");
    onFile("insert into hb_CustomerPerson(ID,PersonName,Birthday) values(43,'乙',' ')");
    onFile("insert into hb_CustomerPerson(ID,PersonName,Birthday) values(44,'丙','1980-05-01 00:00:00')");

    const QString target = EmptyDatabase();
    QSqlDatabase server = Tdm::OpenServer(testdb::ServerUri(target), QStringLiteral("Other"));
    struct Case {
        const char* breaking;   // a statement on the file that stores a text no date column may take
        const char* restoring;
        QStringList named;      // what the message must name
    };
    const Case cases[] = {
        {"update hb_VisitInfo set VisDate='2026-02-30' where ID=41", "update hb_VisitInfo set VisDate='2026-03-01' where ID=41",
         {"hb_VisitInfo", "VisDate", "41", "2026-02-30"}},
        {"update hb_VisitInfo set VisTime='9:30' where ID=41", "update hb_VisitInfo set VisTime='09:30:00' where ID=41",
         {"hb_VisitInfo", "VisTime", "41", "9:30"}},
        {"update hb_OrderInfo set Date1='2026-03-01' where ID=42", "update hb_OrderInfo set Date1='2026-03-01 18:05:09' where ID=42",
         {"hb_OrderInfo", "Date1", "42", "2026-03-01"}},
        {"update hb_CustomerPerson set Birthday='1980-5-1' where ID=43", "update hb_CustomerPerson set Birthday=' ' where ID=43",
         {"hb_CustomerPerson", "Birthday", "43", "1980-5-1"}},
        {"update hb_OrderInfo set TumoverDate='昨天' where ID=42", "update hb_OrderInfo set TumoverDate='2026-02-28' where ID=42",
         {"hb_OrderInfo", "TumoverDate", "42", "昨天"}},
        {"update hb_CustomerPerson set Birthday='1980-05-01 08:00:00' where ID=43",
         "update hb_CustomerPerson set Birthday=' ' where ID=43", {"hb_CustomerPerson", "Birthday", "43", "1980-05-01 08:00:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breaking);
        onFile(QString::fromUtf8(c.breaking));
        QString message;
        try {
            server::CopyToServer(path, server);
        } catch (const DbError& e) {
            message = e.message();
        }
        for (const QString& name : c.named)
            EXPECT_TRUE(message.contains(name)) << message.toStdString() << " lacks " << name.toStdString();
        // The copy runs in one transaction: nothing of it stays, so the database is still empty.
        EXPECT_FALSE(server::HoldsSchema(server));
        onFile(QString::fromUtf8(c.restoring));
    }

    server::CopyToServer(path, server);
    const QStringList visit = Rows(server, "hb_VisitInfo where ID=41", {"VisDate", "VisTime", "NextDate", "NextTime"});
    EXPECT_EQ(visit, QStringList{"2026-03-01|09:30:00|<null>|<null>"});
    EXPECT_EQ(Rows(server, "hb_OrderInfo where ID=42", {"Date1", "TumoverDate"}), QStringList{"2026-03-01 18:05:09|2026-02-28"});
    // A date-time at midnight in a date column is that date.
    EXPECT_EQ(Rows(server, "hb_CustomerPerson where ID>=43", {"ID", "Birthday"}), (QStringList{"43|<null>", "44|1980-05-01"}));
    // The values are the server's own types, not texts.
    QSqlQuery q(server);
    ASSERT_TRUE(q.exec("select VisDate,VisTime,NextDate from hb_VisitInfo where ID=41") && q.next());
    EXPECT_EQ(q.value(0).typeId(), QMetaType::QDate);
    EXPECT_EQ(q.value(1).typeId(), QMetaType::QTime);
    EXPECT_TRUE(q.value(2).isNull());
}

TEST_F(ServerTest, InitServerBuildsAnEmptyDatabaseThatTheProgramCanUse)
{
    REQUIRE_SERVER();
    const QString target = EmptyDatabase();
    QProcess command;
    command.start(QStringLiteral(CRM_EXECUTABLE), {"--init-server", testdb::ServerUri(target)});
    ASSERT_TRUE(command.waitForFinished(60000));
    EXPECT_EQ(command.exitCode(), 0) << command.readAllStandardError().toStdString();
    QSqlDatabase server = Tdm::OpenServer(testdb::ServerUri(target), QStringLiteral("Other"));
    EXPECT_EQ(ColumnOf(server, "select LogName from hb_SysUser").value(0), "admin");
    EXPECT_EQ(ColumnOf(server, "select count(*) from information_schema.views where table_schema=current_schema() "
                               "and table_name not like 'crm\\_%'")
                  .value(0),
              "3");
}

TEST_F(ServerTest, AServerThatCannotBeReachedFailsWithinTheConnectTime)
{
    REQUIRE_SERVER();
    // A port with nothing listening on it.
    dm().SetServer(QStringLiteral("postgresql://crm@127.0.0.1:1/pemrox"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(dm().Run("select 1"), DbError);
    EXPECT_LT(timer.elapsed(), (Tdm::ConnectTimeout + 2) * 1000);
    EXPECT_TRUE(dm().DatabaseLabel().contains("postgresql://crm@127.0.0.1:1/pemrox"));
    // Back on the test's own database, the next statement works.
    dm().SetServer(testdb::ServerUri(serverDatabase));
    EXPECT_EQ(dm().Run("select count(*) from hb_SysUser").next(), true);
}

// Several users at once: a second user works on its own connection in a thread of its own.
class ConcurrencyTest : public ServerTest {
protected:
    static constexpr int Rounds = 40;
    // Runs work in a second thread with its own data module on the same database while the
    // calling thread runs mine, both started together; returns when both are done.
    template <class Theirs, class Mine> void AtOnce(Theirs theirs, Mine mine)
    {
        std::atomic<bool> go{false};
        std::thread other([&] {
            dm().SetServer(testdb::ServerUri(serverDatabase));
            dm().SysConn();
            while (!go) {
            }
            theirs();
            dm().Close();
        });
        dm().SysConn();
        go = true;
        mine();
        other.join();
    }
};

TEST_F(ConcurrencyTest, TwoPaymentsAtTheSameMomentBothRaiseTheOrder)
{
    REQUIRE_SERVER();
    LoginAsAdmin();
    dm().InsertRow("hb_OrderInfo", {"OrderID", "htMoney", "yfMoney"}, {"D1", 100000, 0});
    for (int round = 0; round < Rounds; ++round) {
        auto pay = [round](const QString& who) {
            TDueForm::StorePayment({who + QString::number(round), "D1", QVariant(), "", "现金", 10.5, who, "", "2026-12-12"},
                                   "D1", 10.5);
        };
        AtOnce([&] { pay("B"); }, [&] { pay("A"); });
    }
    EXPECT_EQ(Value("select yfMoney from hb_OrderInfo where OrderID='D1'").toDouble(), Rounds * 2 * 10.5);
    EXPECT_EQ(Value("select count(*) from hb_Due").toInt(), Rounds * 2);
}

// Two users pay the whole open amount of one order at the same moment, each declining to pay more
// than is open: one payment is stored, the other user is asked with nothing left open.
TEST_F(ConcurrencyTest, TwoUsersPayingTheWholeOpenAmountAtOnceStoreItOnce)
{
    REQUIRE_SERVER();
    LoginAsAdmin();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QString order = QStringLiteral("W%1").arg(round);
        // Stored by the owner: a user's new order starts unpaid, its payments raise the paid amount.
        Sql("insert into hb_OrderInfo(OrderID,htMoney,yfMoney) values(?,?,?)", {order, 18800, 300});
        std::atomic<int> stored{0}, asked{0}, failed{0};
        std::atomic<bool> askedWithSomethingOpen{false};
        auto pay = [&](const QString& who) {
            try {
                if (TDueForm::StorePayment({who + order, order, QVariant(), "", "现金", 18500, who, "", "2026-12-12"}, order, 18500,
                                           [&](double, double open) {
                                               ++asked;
                                               askedWithSomethingOpen = askedWithSomethingOpen || open != 0;
                                               return false;
                                           }))
                    ++stored;
            } catch (const DbError&) {
                ++failed;
            }
        };
        AtOnce([&] { pay("B"); }, [&] { pay("A"); });
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(askedWithSomethingOpen) << "the second user is asked with the first one's payment counted";
        EXPECT_EQ(Value("select yfMoney from hb_OrderInfo where OrderID=?", {order}).toDouble(), 18800.0);
        EXPECT_EQ(Value("select count(*) from hb_Due where OrderID=?", {order}).toInt(), 1);
    }
}

TEST_F(ConcurrencyTest, TheSameCustomerCodeOrOrderNumberSavedTwiceAtOnceIsStoredOnce)
{
    REQUIRE_SERVER();
    // What the customer editor stores for a customer of who with code, its main contact included.
    auto customer = [](const QString& code, const QString& who) {
        QVariantList values;
        for (const QString& column : TCustomerInfoForm::StoredColumns()) {
            if (column == "CusCode")
                values << code;
            else if (column == "Customer")
                values << "客户" + who;
            else if (column == "CusPerson")
                values << "联系人" + who;
            else if (column == "UserID" || column == "DeptID")
                values << 1;
            else if (column == "Date1")
                values << "2026-12-12";
            else
                values << "";
        }
        return values;
    };
    // What the order editor stores for an order of who with number, with two lines of his.
    auto order = [](const QString& number, const QString& who) {
        const QVariantList header{number, QVariant(), "客户" + who, "", "", "", "2026-12-12", 30, 0, 1, "系统管理员", 1, "", "2026-12-12 09:00:00"};
        QList<QVariantList> lines;
        for (int i = 1; i <= 2; ++i)
            lines.append({QStringLiteral("产品%1%2").arg(who).arg(i), "", "", 10, i, "个", 10 * i, QVariant(QMetaType::fromType<QString>()), ""});
        return std::pair{header, lines};
    };
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const QString code = QStringLiteral("K%1").arg(round);
        {
            std::atomic<int> saved{0}, refused{0};
            auto save = [&](const QString& who) {
                try {
                    switch (TCustomerInfoForm::StoreNewCustomer(customer(code, who), true)) {
                    case TCustomerInfoForm::StoreOutcome::Saved: ++saved; break;
                    case TCustomerInfoForm::StoreOutcome::CodeExists: ++refused; break;
                    }
                } catch (const DbError&) {
                }
            };
            AtOnce([&] { save("乙"); }, [&] { save("甲"); });
            EXPECT_EQ(saved, 1);
            EXPECT_EQ(refused, 1);
            // The customer stored has its own contact, and nothing of the other one's is left.
            QSqlQuery q = Sql("select a.Customer,b.PersonName from hb_CustomerInfo a left join hb_CustomerPerson b "
                              "on b.CusID=a.ID where a.CusCode=?",
                              {code});
            ASSERT_TRUE(q.next());
            const QString who = q.value(0).toString().mid(2);
            EXPECT_EQ(q.value(1).toString(), "联系人" + who);
            EXPECT_FALSE(q.next());
        }
        {
            std::atomic<int> saved{0}, refused{0};
            auto save = [&](const QString& who) {
                const auto [header, lines] = order(code, who);
                try {
                    switch (TOrderForm::StoreNewOrder(header, lines)) {
                    case TOrderForm::StoreOutcome::Saved: ++saved; break;
                    case TOrderForm::StoreOutcome::NumberExists: ++refused; break;
                    }
                } catch (const DbError&) {
                }
            };
            AtOnce([&] { save("乙"); }, [&] { save("甲"); });
            EXPECT_EQ(saved, 1);
            EXPECT_EQ(refused, 1);
            // Only the stored order's own two lines are there.
            const QString who = Value("select CusName from hb_OrderInfo where OrderID=?", {code}).toString().mid(2);
            QStringList products;
            QSqlQuery q = Sql("select ProductName from hb_OrderDetail where OrderID=? order by ProductName", {code});
            while (q.next())
                products << q.value(0).toString();
            EXPECT_EQ(products, (QStringList{"产品" + who + "1", "产品" + who + "2"}));
        }
    }
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo"), Rounds);
    EXPECT_EQ(Count("select count(*) from hb_CustomerPerson"), Rounds);
    EXPECT_EQ(Count("select count(*) from hb_OrderInfo"), Rounds);
    EXPECT_EQ(Count("select count(*) from hb_OrderDetail"), Rounds * 2);
}

TEST_F(ConcurrencyTest, APaymentReversedFromTwoMachinesAtOnceIsReversedOnce)
{
    REQUIRE_SERVER();
    LoginAsAdmin();
    dm().InsertRow("hb_OrderInfo", {"OrderID", "htMoney", "yfMoney"}, {"R1", 100000, 0});
    for (int round = 0; round < Rounds; ++round) {
        TDueForm::StorePayment({QStringLiteral("P%1").arg(round), "R1", QVariant(), "", "现金", 5, "A", "", "2026-12-12"}, "R1", 5);
        const qlonglong id = Value("select id from hb_Due where DueNum=?", {QStringLiteral("P%1").arg(round)}).toLongLong();
        std::atomic<int> reversed{0};
        auto reverse = [&] {
            if (TDueListForm::ReversePayment(int(id)))
                ++reversed;
        };
        AtOnce(reverse, reverse);
        EXPECT_EQ(reversed, 1) << round;
    }
    EXPECT_EQ(Value("select count(*) from hb_Due where IsDel=-1").toInt(), Rounds);
    EXPECT_EQ(Value("select yfMoney from hb_OrderInfo where OrderID='R1'").toDouble(), 0.0);
}

TEST_F(ConcurrencyTest, AWorkTransferIsWholeWhileOthersKeepWorking)
{
    REQUIRE_SERVER();
    const int from = AddUser("from", "甲", "1");
    const int to = AddUser("to", "乙", "1");
    for (int i = 0; i < 200; ++i) {
        const qlonglong id =
            dm().InsertRow("hb_CustomerInfo", {"CusCode", "Customer", "UserID"}, {QStringLiteral("T%1").arg(i), "客户", from});
        dm().InsertRow("hb_CustomerPerson", {"CusID", "PersonName", "UserID"}, {id, QStringLiteral("T%1").arg(i), from});
    }
    LoginAsAdmin();
    TChangeWorkForm form;
    form.show();
    auto choose = [&](const char* box, const QString& name) {
        auto* combo = Child<QComboBox>(&form, box);
        combo->setCurrentIndex(combo->findText(name));
        ASSERT_EQ(combo->currentText(), name);
    };
    // The transfer screen hands every customer and contact over, one way and back, while another
    // user keeps reading and adding: he sees all of them with one owner or all with the other,
    // never a mix.
    for (int round = 0; round < Rounds / 4; ++round) {
        SCOPED_TRACE(round);
        choose("OldPerson", round % 2 ? "乙" : "甲");
        choose("NewPerson", round % 2 ? "甲" : "乙");
        std::atomic<int> mixed{0};
        Answer({true});   // 全部移交 asks first
        AtOnce(
            [&] {
                for (int i = 0; i < 20; ++i) {
                    QSqlQuery q = dm().Run("select count(distinct UserID) from (select UserID from hb_CustomerInfo where "
                                           "CusCode like 'T%' union all select UserID from hb_CustomerPerson where "
                                           "PersonName like 'T%') a");
                    if (q.next() && q.value(0).toInt() != 1)
                        ++mixed;
                }
                dm().InsertRow("hb_CustomerInfo", {"CusCode", "Customer", "UserID"}, {QStringLiteral("N%1").arg(round), "新", to});
            },
            [&] { form.TransferAll(); });
        EXPECT_EQ(mixed, 0);
        EXPECT_EQ(LastMessage(), "工作已移交完毕！");
        const int owner = round % 2 ? from : to;
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode like 'T%' and UserID=?", {owner}), 200);
        EXPECT_EQ(Count("select count(*) from hb_CustomerPerson where PersonName like 'T%' and UserID=?", {owner}), 200);
    }
    EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where CusCode like 'N%'"), Rounds / 4);
}

TEST_F(ServerTest, TheStatusBarSaysWhichDatabaseIsInUse)
{
    LoginAsAdmin();
    {
        TMainForm form;
        form.show();
        auto* panel = Child<QLabel>(&form, "DatabasePanel");
        ASSERT_NE(panel, nullptr);
        if (testdb::OnServer()) {
            EXPECT_TRUE(panel->text().startsWith("服务器数据库：postgresql://")) << panel->text().toStdString();
            EXPECT_TRUE(panel->text().contains(serverDatabase));
            QTest::qWait(50);
            form.grab().save(QDir::temp().filePath("pemrox-server-statusbar.png"));
        } else {
            EXPECT_EQ(panel->text(), "数据库文件：" + QDir::toNativeSeparators(DatabasePath()));
        }
    }
    // A password written into the address is not shown.
    dm().SetServer("postgresql://crm:secret@dbhost/pemrox");
    EXPECT_FALSE(dm().DatabaseLabel().contains("secret"));
}

TEST_F(ServerTest, ALostConnectionIsReopenedForAReadAndNamedForAWrite)
{
    REQUIRE_SERVER();
    // The connection ends as when the server restarts or the network drops.
    auto dropConnection = [this] {
        QString pid;
        {
            QSqlQuery own = dm().Run("select pg_backend_pid()");   // the program's connection, done with before it drops
            pid = own.next() ? own.value(0).toString() : QString();
        }
        {
            QSqlDatabase admin = Tdm::OpenServer(testdb::ServerUri("postgres"), "Other");
            QSqlQuery q(admin);
            EXPECT_TRUE(q.exec("select pg_terminate_backend(" + pid + ", 5000)"));   // and gone
        }
        QSqlDatabase::removeDatabase("Other");
        return pid;
    };
    // A read runs again on a new connection, without a word.
    const QString pid = dropConnection();
    QSqlQuery again = dm().Run("select count(*) from hb_SysUser");
    ASSERT_TRUE(again.next());
    EXPECT_GE(again.value(0).toInt(), 1);
    QSqlQuery now = dm().Run("select pg_backend_pid()");
    EXPECT_TRUE(now.next());
    EXPECT_NE(now.value(0).toString(), pid);
    dropConnection();
    EXPECT_NE(GetSqlValue("select UseName from hb_SysUser where ID=1"), "未取得值");
    // A write on a connection that the server has ended meanwhile (a restart) connects again
    // first: the first save after the restart is stored.
    dropConnection();
    EXPECT_NO_THROW(dm().Run("insert into hb_SysCode(CodeNum,CodeName) values('Z1','重启后')"));
    EXPECT_EQ(Count("select count(*) from hb_SysCode where CodeNum='Z1'"), 1);
    // A write is never repeated blindly: one whose connection drops under it fails with the
    // sentence, and the next one connects again.
    {
        QSqlQuery own = dm().Run("select pg_backend_pid()");
        ASSERT_TRUE(own.next());
        const QString pid = own.value(0).toString();
        try {
            dm().Run("insert into hb_SysCode(CodeNum,CodeName) select 'Z3','断开' from pg_sleep(0) "
                     "where pg_terminate_backend(" + pid + ")");
            ADD_FAILURE() << "the write went through a dropped connection";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.message().toStdString();
            EXPECT_EQ(e.Sentence(), "与数据库服务器的连接已断开，请检查网络后再试一次。");
        }
    }
    EXPECT_EQ(Count("select count(*) from hb_SysCode where CodeNum='Z3'"), 0);
    dm().Run("insert into hb_SysCode(CodeNum,CodeName) values('Z2','重连')");
    EXPECT_EQ(Count("select count(*) from hb_SysCode where CodeNum='Z2'"), 1);
    // The server knows the program's connections by name.
    EXPECT_EQ(Value("select application_name from pg_stat_activity where pid=pg_backend_pid()").toString(), "PemroxCRM");
}

TEST_F(ServerTest, ChoosingTheDatabaseByOptionOrServerConf)
{
    // Writes server.conf beside the test binary: once, in the file run, so that the two runs of this
    // suite may go in parallel.
    if (testdb::OnServer())
        GTEST_SKIP() << "runs in the file run only";
    const QString conf = Tdm::ServerConfPath();
    ASSERT_FALSE(QFile::exists(conf)) << "a server.conf beside the test binary would change every run";
    Tdm module;
    EXPECT_EQ(module.ChooseDatabase({"CRMProject"}), "");
    EXPECT_FALSE(module.IsServer());
    EXPECT_EQ(module.ChooseDatabase({"CRMProject", "--server", "postgresql://crm@dbhost/pemrox"}), "");
    EXPECT_EQ(module.ServerUri(), "postgresql://crm@dbhost/pemrox");
    EXPECT_NE(module.ChooseDatabase({"CRMProject", "--server"}), "");
    QDir().mkpath(QFileInfo(conf).path());
    {
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# the team's server\n\n  postgresql://crm@dbhost/pemrox?sslmode=require  \n");
    }
    EXPECT_EQ(module.ChooseDatabase({"CRMProject"}), "");
    EXPECT_EQ(module.ServerUri(), "postgresql://crm@dbhost/pemrox?sslmode=require");
    {
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# nothing here\n");
    }
    EXPECT_NE(module.ChooseDatabase({"CRMProject"}), "");
    QFile::remove(conf);
}
