#pragma once
// Shared ground for the tests: a fresh copy of the delivered database per test, a scripted
// responder for message boxes and modal dialogs, and small helpers to drive widgets by name.
#include "data/CurrentUser.h"
#include "ui/Dialogs.h"

#include <QDialog>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantList>
#include <QWidget>

#include <deque>
#include <map>
#include <functional>
#include <gtest/gtest.h>

class QTableView;

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) { *os << "{" << texts.join("\", \"").toStdString() << "}"; }

// A query run by TCrmTest::Sql. On the server an insert returns its row's key (the fixture adds
// "returning ID"), which lastInsertId reads, so fixtures read new keys the same way on both engines.
class TSqlResult : public QSqlQuery {
public:
    using QSqlQuery::QSqlQuery;
    TSqlResult(QSqlQuery&& other) : QSqlQuery(std::move(other)) {}
    QVariant lastInsertId();
};

// The engine the database tests run on: the file (default) or, with CRM_TEST_ENGINE=postgresql, a
// fresh database per test on the server of CRM_TEST_SERVER, copied from a template database that
// the binary makes once with the program's own set-up.
namespace testdb {
bool OnServer();
// The server's connection URI for database name (CRM_TEST_SERVER with its database replaced).
QString ServerUri(const QString& name);
// Made once per binary by the test main; dropped at exit.
void CreateTemplate();
void DropTemplate();
// A new database copied from the template; its name.
QString CreateDatabase();
// The server's URI for database name without a user: a team machine's, where every person logs
// in as himself.
QString UserUri(const QString& name);
// The owner's (the set-up's) connection to database name, shared by the fixture; closed by
// CloseOwner.
QSqlDatabase Owner(const QString& name);
void CloseOwner();
// The password of a login role whose user's password the fixture does not know.
inline const QString LoginPassword = QStringLiteral("crm-test-login");
// The program's connection to database name as the login role of login, made or brought in line
// by the owner as the user editor makes it, with password; the role's name.
QString SignInAs(const QString& name, const QString& login, const QString& password);
void DropDatabase(const QString& name);
}

// How the engine plans one statement with its bound values. On the file it is SQLite's EXPLAIN
// QUERY PLAN. On the server it is EXPLAIN of the statement prepared as the driver prepares it and
// executed with those values, planned with sequential scans switched off: on the tiny test tables
// a scan would otherwise be the cheapest plan and hide a missing index, while with them off the
// planner still scans a table wherever no index serves.
class TQueryPlan {
public:
    // The plan for sql with params on the test's connection (the test fails if it cannot be made).
    static TQueryPlan Of(const QString& sql, const QVariantList& params = {});

    // A table read from end to end without an index ("SCAN t"; a sequential scan).
    bool ReadsAWholeTable() const;
    // Any read from end to end, also one in index order without a condition on the index
    // ("SCAN t USING INDEX i"; an index scan without an index condition).
    bool ScansFromEndToEnd() const;
    // Rows sorted after they were read (a temporary b-tree). On the server, a sort of rows that
    // no index search narrowed (a sort above a read from end to end): a sort of the keys an index
    // search found is how the server orders an "in (select ...)", where SQLite keeps them in a
    // b-tree of its list.
    bool Sorts() const;
    // The index of that name is used (names compared without regard to case: the server folds them).
    bool UsesIndex(const QString& name) const;
    // One index search finds the rows by equality on each of equal and then a range on range (none
    // when range is empty). On the server an index search by the range or by one of the equalities.
    bool Searches(const QStringList& equal, const QString& range) const;

    // The plan, one line a step, for failure messages.
    QString text;

private:
    struct Step {
        QString kind;        // the step as SQLite words it, or the server's node type
        QString table;       // lower case
        QString index;       // lower case
        QString condition;   // the server's index condition
    };
    QList<Step> steps;
    bool server = false;
    bool sortsUnsearchedRows = false;
};

class TCrmTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of this test's database copy (on the file engine).
    QString DatabasePath() const;
    // The name of this test's database on the server (on the server engine).
    QString serverDatabase;
    // A second user's connection to this test's database (another program instance), opened at
    // the first call and closed when the test ends.
    QSqlDatabase Other();

    // The connection of the fixture's own statements (Sql, Value, Values, AddUser, FillForPlans):
    // the program's on the file; on the server the owner's, which the policies do not hold, while
    // the program works as the logged-in user's own login (the administrator's until LoginAs).
    QSqlDatabase Fixture();
    // The program's connection as the owner's instead (the set-up machine's): only for a test
    // that needs what no user may do, saying why.
    void WorkAsOwner();
    // Runs sql on the test database and returns the query (asserts that it ran).
    TSqlResult Sql(const QString& sql, const QVariantList& params = {});
    // The first column of every row of sql, as texts.
    QStringList Values(const QString& sql, const QVariantList& params = {});
    // The first column of the first row of sql (an invalid QVariant when there is no row).
    QVariant Value(const QString& sql, const QVariantList& params = {});

    // A trigger named name that makes the database refuse every event ("insert", "update",
    // "update of Pwd", "delete") on table, where condition (on new.*) holds if one is given, with
    // message; on either engine. DropRefusal removes it again.
    void Refuse(const QString& name, const QString& event, const QString& table, const QString& condition = {},
                const QString& message = QStringLiteral("refused"));
    void DropRefusal(const QString& name, const QString& table);

    // Adds an active user and returns its ID. roleId 0 is the administrator role, 1 the salespeople's.
    int AddUser(const QString& logName, const QString& useName, const QString& password, int roleId = 1,
                int deptId = 1, const QString& state = QStringLiteral("在职"));
    // The stored login form of password: its hash, made once per password and test binary and
    // shared by every user that AddUser gives that password.
    static QString TestPasswordHash(const QString& password);
    // Fills CurrentUser as a login of that user would; on the server the program's connection then
    // logs in as that user's own login role.
    void LoginAs(int userId);
    void LoginAsAdmin() { LoginAs(1); }

    // Answers for the next questions, in order (true = Yes). A question with no answer queued
    // fails the test and is answered No.
    void Answer(std::initializer_list<bool> answers);
    // For the next save-file or open-file dialog.
    void ChooseFile(const QString& path) { nextFiles.push_back(path); }
    // The next modal dialog runs handler instead of waiting for a person; the dialog's result
    // (accepted or rejected) is what the handler leaves behind. A modal with no handler queued
    // fails the test and is rejected.
    void OnModal(std::function<void(QDialog*)> handler) { modalHandlers.push_back(std::move(handler)); }
    // Presses 取消 on the progress bar of that name once it shows (a modal bar runs the event loop
    // as it moves, where this happens); *maximum gets the bar's maximum then, and stays -1 when no
    // such bar showed.
    static void CancelProgressWhenShown(const QString& name, int* maximum);

    // Texts of the information and error boxes shown so far, and of the questions asked.
    QStringList messages;
    QStringList errors;
    QStringList questions;     // "caption|text"
    QStringList fileDialogs;   // the file names the save-file dialogs opened with
    QString LastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

    template <class T = QWidget> static T* Child(QObject* parent, const QString& name)
    {
        T* child = parent->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << "no child named " << name.toStdString();
        return child;
    }
    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // A real double-click on a row, on the given column or its first visible one (a grid fires
    // doubleClicked only after a click has made the cell current).
    static void DoubleClickRow(QTableView* grid, int row, int column = -1);
    // A click on a row (on its first visible column), making it the current row.
    static void SelectRow(QTableView* grid, int row);

    // The text of a named line edit, editable choice box or memo, and setting it.
    static void SetText(QObject* parent, const QString& name, const QString& text);
    static QString TextOf(QObject* parent, const QString& name);
    // The items of a named choice box.
    static QStringList Items(QObject* parent, const QString& name);
    // The texts of one stored field down a grid over a TQueryModel (all rows fetched).
    static QStringList Column(QTableView* grid, const QString& field);
    // The visible header titles of a grid, left to right.
    static QStringList Titles(QTableView* grid);
    // On the server: rows rows more in table, spread over 40 owners (keys from 1000), 5 departments
    // (from 100) and ten years of each of dateColumns, and the table's statistics taken, so that
    // the planner weighs its indexes as on a database in use rather than on a few rows. Nothing on
    // the file, whose planner goes by the indexes alone.
    void FillForPlans(const QString& table, const QStringList& dateColumns, int rows = 20000);
    // Column names as the engine reports those of a statement that spells them so: as written on
    // the file, folded to lower case on the server (which folds every unquoted name).
    static QStringList StoredNames(const QStringList& names);
    // The number the first column of sql's first row holds.
    int Count(const QString& sql, const QVariantList& params = {}) { return Value(sql, params).toInt(); }

private:
    QTemporaryDir dir;
    std::map<QString, QString> loginPasswords;   // AddUser's, which LoginAs gives the user's login role
    std::deque<bool> answers;
    std::deque<QString> nextFiles;
    std::deque<std::function<void(QDialog*)>> modalHandlers;
};
