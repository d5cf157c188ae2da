// Measures the program's screens on a large database through the same code the program runs.
//   crm-bench [--runs N] [--user LOGIN]... [--password PWD] [--no-exports] [--only TEXT]... [DATABASE] [--server URI]
// For each user (default: the administrator "admin" and the salesperson "sales1" of crm-gendata):
// the login with the desk, each list screen until its first rows and its count are there, two
// searches on each (one character and three), each detail list confirmed with a one-year range
// and with all dates, each statistics screen, and the export of the customer detail list over all
// customers (left out with --no-exports). Each figure is the median of N runs, printed with
// the engine's own time for the same statements (replayed bare through SQLite on a second
// connection, stepping as many rows as the screen's grid fetched at first) and their ratio.
// With --server the same steps run on that PostgreSQL server too (filled first from DATABASE when
// it is empty) and the report gives both screen times side by side; the engine's own time is
// replayed through SQLite and so is given for the database file alone. On the server every user
// logs in with his own login role (the password given), so the figures are those of the users'
// scopes under the server's policies, never the owner's.
// The database is only read, but for the login's rewrite of an old-style password.
#include "app/CRMApplication.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"
#include "app/ReminderUnit.h"
#include "app/WarnUnit.h"
#include "customers/CustomerTimeline.h"
#include "data/CurrentUser.h"
#include "data/SunUnit.h"
#include "app/ScreenCatalog.h"
#include "data/DbError.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"
#include "customers/CustomerMerge.h"
#include "data/SearchKeys.h"
#include "ui/DateInput.h"
#include "ui/Dialogs.h"
#include "ui/HostedScreen.h"

#include <sqlite3.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Statements the program's connection prepared while a step ran, with their values filled in.
QStringList traced;

int TraceStatement(unsigned, void*, void* stmt, void*)
{
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
        traced << QString::fromUtf8(sql);
        sqlite3_free(sql);
    }
    return 0;
}

void TraceConnection()
{
    if (dm().IsServer())
        return;   // only the file's statements are traced (and before the login there is no connection)
    const QVariant handle = dm().SysConn().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* db = *static_cast<sqlite3* const*>(handle.data()))
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, nullptr);
}

// The engine's own time for statements: each prepared on a second connection and stepped up to
// rowLimit rows (the rows a grid fetches at first) or to the end.
double BareMilliseconds(const QString& path, const QStringList& statements, int rowLimit)
{
    if (path.isEmpty())
        return 0;   // a server: not measured
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (const QString& sql : statements) {
        if (!sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            continue;   // writes (a password rewrite) are not part of a screen's reading
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            continue;
        int rows = 0;
        while ((rowLimit < 0 || rows < rowLimit) && sqlite3_step(stmt) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(stmt);
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long ResidentKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Step {
    QString name;
    // Runs the step once and returns its time in ms; negative when the screen is not there (the
    // step is skipped).
    std::function<double(TMainForm&)> run;
    int bareRows = 256;   // QSqlQueryModel fetches 256 rows at first; -1 for all rows
};

// The condition dialog of the detail lists: the first two date pickers get the range, then the
// dialog's confirming button is clicked; a dialog without one is cancelled.
QDate rangeFrom, rangeTo;
QString exportPath;

bool ConfirmConditionDialog(QDialog* dialog)
{
    const auto dates = dialog->findChildren<TDateEdit*>();
    if (dates.size() >= 2) {
        dates[0]->setDate(rangeFrom);
        dates[1]->setDate(rangeTo);
    }
    // The confirming button (captioned 确定 or 保存, as each list has it).
    if (auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("bsSkinButton1"))) {
        confirm->click();
        return true;
    }
    dialog->reject();
    return false;
}

QString ScreenState(TMainForm& main)
{
    THostedScreen* screen = main.CurrentScreen();
    if (!screen)
        return {};
    QStringList counts;
    for (QLabel* label : screen->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("记录")))
            counts << label->text().trimmed();
    int rows = 0;
    for (QTableView* grid : screen->findChildren<QTableView*>())
        if (grid->model())
            rows += grid->model()->rowCount();
    return QStringLiteral("%1 rows fetched %2").arg(rows).arg(counts.join(QLatin1Char(' ')));
}

// A count that follows the first rows (a list's "…", a desk panel's "（…）"): waits for it and
// returns the ms waited, 0 when every count was there with the rows.
double WaitForCounts(TMainForm& main)
{
    const auto awaited = [&main] {
        THostedScreen* screen = main.CurrentScreen();
        if (!screen)
            return false;
        for (QLabel* label : screen->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("…")))
                return true;
        for (QGroupBox* box : screen->findChildren<QGroupBox*>())
            if (box->title().contains(QStringLiteral("（…）")))
                return true;
        return false;
    };
    QElapsedTimer t;
    t.start();
    if (!awaited())
        return 0;
    while (awaited() && t.elapsed() < 60000)
        QTest::qWait(1);
    return t.nsecsElapsed() / 1e6;
}

// The screen class a menu command hosts.
QString ScreenClass(const QString& action)
{
    static const QHash<QString, QString> classes = {
        {"CustomerLMenu", "TCustomerListForm"}, {"CusPersonLMenu", "TCusPersonListForm"}, {"VisitLMenu", "TVisitListForm"},
        {"OrderLMenu", "TOrderListForm"},       {"DueLMenu", "TDueListForm"},             {"DayLMenu", "TDayWorkListForm"},
        {"WeekLMenu", "TWeekWorkListForm"},     {"MonthLMenu", "TMonthWorkListForm"},     {"CustomerRMenu", "TLCustomerForm"},
        {"CusPersonRMenu", "TLCusPersonForm"},  {"VisitRMenu", "TLVisitForm"},            {"OrderRMenu", "TLOrderForm"},
        {"DueRMenu", "TLDueForm"},              {"DayRMenu", "TLDayWorkForm"},            {"WeekRMenu", "TLWeekWorkForm"},
        {"MonthRMenu", "TLMonthWorkForm"},      {"CustomerTMenu", "TRCustomerRatioForm"}, {"VisitTMenu", "TRCustomerRatioForm"},
        {"VisitFMenu", "TRVisitForm"},          {"CurReDueMenu", "TRDueForm"},            {"CurSaleMenu", "TROrderInfoForm"},
        {"CurSaleCountMenu", "TROrderInfoForm"}};
    return classes.value(action);
}

// Shows the screen of a menu command (hosting it again reloads it); the time from the command
// to the screen with its rows and count.
double Trigger(TMainForm& main, const QString& action)
{
    QAction* a = main.MenuAction(action);
    if (!a || !a->isVisible() || !ScreenCatalog().Has(ScreenClass(action)))
        return -1;
    traced.clear();
    QElapsedTimer t;
    t.start();
    a->trigger();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    return main.CurrentScreen() ? ms : -1;
}

// A list shown by its command and sorted by a click on the title of one of its columns (in the
// database, over all its rows); clicks - 1 clicks first, untimed (2: the descending order). The
// time of the last click until the sorted first rows are there.
double SortByTitle(TMainForm& main, const QString& action, const QString& title, int clicks)
{
    if (Trigger(main, action) < 0)
        return -1;
    auto* grid = main.CurrentScreen()->findChild<QTableView*>();
    if (!grid || !grid->model())
        return -1;
    QHeaderView* header = grid->horizontalHeader();
    int column = -1;
    for (int c = 0; c < header->count() && column < 0; ++c)
        if (!grid->isColumnHidden(c) && grid->model()->headerData(c, Qt::Horizontal).toString() == title)
            column = c;
    if (column < 0)
        return -1;
    const auto click = [&] {
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        QCoreApplication::processEvents();
    };
    for (int i = 1; i < clicks; ++i)
        click();
    traced.clear();
    QElapsedTimer t;
    t.start();
    click();
    return t.nsecsElapsed() / 1e6;
}

// A search typed into the list's search box and confirmed with Enter.
double Search(TMainForm& main, const QString& action, const QString& text)
{
    if (Trigger(main, action) < 0)
        return -1;
    QLineEdit* box = main.CurrentScreen()->findChild<QLineEdit*>(QStringLiteral("TypeText"));
    if (!box)
        return -1;
    box->setText(text);
    traced.clear();
    QElapsedTimer t;
    t.start();
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

// A search with the search box's condition set to type first (电话, 订单编号, ...).
double SearchAs(TMainForm& main, const QString& action, const QString& type, const QString& text)
{
    if (Trigger(main, action) < 0)
        return -1;
    auto* condition = main.CurrentScreen()->findChild<QComboBox*>(QStringLiteral("TypeName"));
    if (!condition || condition->findText(type) < 0)
        return -1;
    condition->setCurrentIndex(condition->findText(type));
    const double ms = Search(main, action, text);
    condition->setCurrentIndex(0);
    return ms;
}

struct Result {
    std::vector<double> screen, bare, counted;
    QString state;
};

// One line of the report: the medians of a step (screen < 0: the step is not there).
struct Row {
    QString user, step;
    double screen, bare;
    QString state;
};

// Fills an empty server database with the file's rows (the program's own copy command), so that
// both engines are measured on the same data. A server that holds the schema is used as it is.
bool FillServer(const QString& uri, const QString& file)
{
    try {
        QSqlDatabase db = Tdm::OpenServer(uri, QStringLiteral("BenchFill"));
        if (!server::HoldsSchema(db)) {
            std::fprintf(stderr, "copying %s to the server ...\n", qPrintable(file));
            QElapsedTimer t;
            t.start();
            server::CopyToServer(file, db);
            std::fprintf(stderr, "copied in %.1f s\n", t.elapsed() / 1000.0);
        }
        db.close();
    } catch (const DbError& e) {
        std::fprintf(stderr, "the server cannot be filled: %s\n", e.what());
        return false;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("BenchFill"));
    return true;
}

}  // namespace

// The offscreen platform's remarks about window hints say nothing about the program.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !text.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TCRMApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    QStringList users;
    QString password = QStringLiteral("admin");
    QString database, server;
    bool exports = true;
    QStringList only;   // --only TEXT: just the steps whose names hold one of these texts (and the login)
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--user") && i + 1 < args.size())
            users << args[++i];
        else if (args[i] == QLatin1String("--server") && i + 1 < args.size())
            server = args[++i];
        else if (args[i] == QLatin1String("--no-exports"))
            exports = false;
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only << args[++i];
        else if (args[i] == QLatin1String("--password") && i + 1 < args.size())
            password = args[++i];
        else
            database = args[i];
    }
    if ((database.isEmpty() && server.isEmpty()) || (!database.isEmpty() && !QFile::exists(database))) {
        std::fprintf(stderr, "usage: crm-bench [--runs N] [--user LOGIN]... [--password PWD] [--no-exports] [--only TEXT]... [DATABASE] [--server URI]\n");
        return 2;
    }
    if (users.isEmpty())
        users = {QStringLiteral("admin"), QStringLiteral("sales1")};
    QTemporaryDir scratch;
    rangeTo = QDate::currentDate();
    rangeFrom = rangeTo.addYears(-1);

    bool failed = false;
    ui::SetResponder([&](const ui::Prompt& prompt, QString* path) {
        if (prompt.kind == ui::Prompt::SaveFile) {
            QFile::remove(exportPath);
            *path = exportPath;
            return true;
        }
        if (prompt.kind == ui::Prompt::Error) {
            std::fprintf(stderr, "error box: %s\n  after: %s\n", qPrintable(prompt.text),
                         qPrintable(traced.isEmpty() ? QString() : traced.last()));
            failed = true;
        }
        return prompt.kind != ui::Prompt::Question;   // questions: No
    });
    std::function<bool(QDialog*)> onModal = ConfirmConditionDialog;
    ui::SetModalHook([&](QDialog* dialog) {
        dialog->setResult(QDialog::Rejected);
        dialog->show();
        QCoreApplication::processEvents();
        onModal(dialog);
        dialog->hide();
        return dialog->result();
    });

    const auto measure = [&](const QString& path) -> QList<Row> {
        QList<Row> rows;
        for (const QString& user : users) {
            std::unique_ptr<TMainForm> main;
            const auto login = [&]() {
                main = std::make_unique<TMainForm>();
                TLoginForm form;
                form.findChild<QLineEdit*>(QStringLiteral("txtName"))->setText(user);
                form.findChild<QLineEdit*>(QStringLiteral("txtPwd"))->setText(password);
                form.show();
                QCoreApplication::processEvents();
                traced.clear();
                QElapsedTimer t;
                t.start();
                form.findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"))->click();
                if (form.result() != QDialog::Accepted)
                    return -1.0;
                form.hide();
                main->show();
                QCoreApplication::processEvents();
                return t.nsecsElapsed() / 1e6;
            };

            // The login with the desk, run afresh each time.
            Result loginResult;
            for (int r = 0; r < runs; ++r) {
                main.reset();
                dm().Close();
                TraceConnection();
                const double ms = login();
                if (ms < 0) {
                    std::fprintf(stderr, "login of %s failed\n", qPrintable(user));
                    failed = true;
                    return {};
                }
                TraceConnection();
                loginResult.screen.push_back(ms);
                loginResult.bare.push_back(BareMilliseconds(path, traced, 256));
                if (const double later = WaitForCounts(*main); later > 0)
                    loginResult.counted.push_back(ms + later);
            }
            loginResult.state = ScreenState(*main);
            if (!loginResult.counted.empty())
                loginResult.state += QStringLiteral(" (count shown after %1 ms)").arg(Median(loginResult.counted), 0, 'f', 0);
            TraceConnection();

            const QList<QPair<QString, QString>> lists = {
                {"CustomerLMenu", "客户管理"}, {"CusPersonLMenu", "联系人管理"}, {"VisitLMenu", "拜访记录管理"},
                {"OrderLMenu", "订单管理"},     {"DueLMenu", "回款管理"},         {"DayLMenu", "日程管理"},
                {"WeekLMenu", "周计划管理"},    {"MonthLMenu", "月计划管理"}};
            const QList<QPair<QString, QString>> details = {
                {"CustomerRMenu", "客户明细"}, {"CusPersonRMenu", "联系人明细"}, {"VisitRMenu", "拜访记录明细"},
                {"OrderRMenu", "订单明细"},     {"DueRMenu", "回款明细"},         {"DayRMenu", "日程明细"},
                {"WeekRMenu", "周计划明细"},    {"MonthRMenu", "月计划明细"}};
            const QList<QPair<QString, QString>> stats = {
                {"CustomerTMenu", "客户增长统计"}, {"VisitTMenu", "拜访情况统计(订单)"}, {"VisitFMenu", "拜访情况分析"},
                {"CurReDueMenu", "本月回款排行榜"}, {"CurSaleMenu", "销售排行榜(按合同额)"},
                {"CurSaleCountMenu", "销售排行榜(按订单数)"}};

            QList<Step> steps;
            // The desk shown again (返回桌面): its five panels reloaded.
            steps.append({QStringLiteral("桌面 (返回桌面)"), [](TMainForm& m) {
                              auto* desk = m.findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"));
                              if (!desk || !ScreenCatalog().Has(QStringLiteral("TWarnForm")))
                                  return -1.0;
                              traced.clear();
                              QElapsedTimer t;
                              t.start();
                              desk->click();
                              QCoreApplication::processEvents();
                              return t.nsecsElapsed() / 1e6;
                          }});
            // The desk's 久未跟进客户 alone (its first page; the count follows), the reminders' check
            // that runs every 30 seconds, and the 时间线 of the scope's newest customer.
            steps.append({QStringLiteral("桌面 久未跟进客户"), [](TMainForm& m) {
                              auto* desk = qobject_cast<TWarnForm*>(m.HostedScreen(QStringLiteral("TWarnForm")));
                              if (!desk)
                                  return -1.0;
                              traced.clear();
                              QElapsedTimer t;
                              t.start();
                              desk->LoadNeglected();
                              return t.nsecsElapsed() / 1e6;
                          }});
            // At login the check reads what fell due within the look-back week.
            steps.append({QStringLiteral("提醒检查 (登录时)"), [](TMainForm& m) {
                              auto* service = m.findChild<TReminderService*>(QStringLiteral("ReminderService"));
                              if (!service)
                                  return -1.0;
                              traced.clear();
                              QElapsedTimer t;
                              t.start();
                              service->Start();
                              return t.nsecsElapsed() / 1e6;
                          },
                          -1});
            steps.append({QStringLiteral("提醒检查 (每 30 秒)"), [](TMainForm& m) {
                              auto* service = m.findChild<TReminderService*>(QStringLiteral("ReminderService"));
                              if (!service)
                                  return -1.0;
                              traced.clear();
                              QElapsedTimer t;
                              t.start();
                              service->Check();
                              return t.nsecsElapsed() / 1e6;
                          },
                          -1});
            steps.append({QStringLiteral("客户时间线"), [](TMainForm&) {
                              const TSqlCondition scope = DataScopeCondition(CurrentUser);
                              QSqlQuery newest = dm().Run(QStringLiteral("select max(ID) from hb_CustomerInfo") +
                                                              (scope.isEmpty() ? QString() : QStringLiteral(" where ") + scope.sql),
                                                          scope.params);
                              if (!newest.next() || newest.value(0).isNull())
                                  return -1.0;
                              const qlonglong id = newest.value(0).toLongLong();
                              traced.clear();
                              QElapsedTimer t;
                              t.start();
                              CustomerTimeline(id, CurrentUser);
                              return t.nsecsElapsed() / 1e6;
                          },
                          -1});
            for (const auto& [action, title] : lists)
                steps.append({title, [action](TMainForm& m) { return Trigger(m, action); }});
            for (const auto& [action, title] : lists)
                steps.append({title + QStringLiteral(" 查找"), [action](TMainForm& m) { return Search(m, action, QStringLiteral("1")); }});
            // A search of three characters, which the trigram indexes serve (one character is
            // matched row by row): a part of a company name, as people type it.
            for (const auto& [action, title] : lists)
                steps.append({title + QStringLiteral(" 查找 科技1"),
                              [action](TMainForm& m) { return Search(m, action, QStringLiteral("科技1")); }});
            // Searches as Chinese users type them (the names' search keys): pinyin initials, full
            // pinyin, traditional characters with a blank, a telephone's last digits, the numbers.
            for (const auto& [action, title] : lists)
                for (const char* typed : {"hzkj", "huazhongkeji1", "華中 科技"})
                    steps.append({title + QStringLiteral(" 查找 ") + QString::fromUtf8(typed),
                                  [action, typed](TMainForm& m) { return Search(m, action, QString::fromUtf8(typed)); }});
            const QList<std::tuple<QString, QString, QString, QString>> typedSearches = {
                {"CustomerLMenu", "客户管理", "电话", "5678"},   {"CustomerLMenu", "客户管理", "电话", "１２３４５６７"},
                {"CustomerLMenu", "客户管理", "邮箱", "mail"},   {"CusPersonLMenu", "联系人管理", "电话", "5678"},
                {"OrderLMenu", "订单管理", "订单编号", "123"},    {"DueLMenu", "回款管理", "编号", "123"},
                {"DueLMenu", "回款管理", "编号", "1"}};
            for (const auto& [action, title, type, typed] : typedSearches)
                steps.append({title + QStringLiteral(" 查找 %1 %2").arg(type, typed),
                              [action, type, typed](TMainForm& m) { return SearchAs(m, action, type, typed); }});
            for (const auto& [action, title] : details)
                steps.append({title + QStringLiteral(" (一年)"), [action](TMainForm& m) { return Trigger(m, action); }});
            // Every row the role may see: the widest range, whose count is the largest.
            for (const auto& [action, title] : details)
                steps.append({title + QStringLiteral(" (全部)"), [action](TMainForm& m) {
                                  const QDate saved = rangeFrom;
                                  rangeFrom = QDate(1900, 1, 1);
                                  const double ms = Trigger(m, action);
                                  rangeFrom = saved;
                                  return ms;
                              }});
            for (const auto& [action, title] : stats)
                steps.append({title, [action](TMainForm& m) { return Trigger(m, action); }});
            // The customer list and the customer detail list sorted by 客户名称, ascending and then
            // descending: a sort in the database over every row the list counts.
            for (const auto& [action, title] : {QPair<QString, QString>{"CustomerLMenu", "客户管理"},
                                                QPair<QString, QString>{"CustomerRMenu", "客户明细 (一年)"}}) {
                steps.append({title + QStringLiteral(" 按客户名称排序"),
                              [action](TMainForm& m) { return SortByTitle(m, action, QStringLiteral("客户名称"), 1); }});
                steps.append({title + QStringLiteral(" 按客户名称倒序"),
                              [action](TMainForm& m) { return SortByTitle(m, action, QStringLiteral("客户名称"), 2); }});
            }
            // Exports of the customer detail list: all customers (more rows than an .xls holds, so as
            // .xlsx), and one year's customers as .xls.
            const auto exportStep = [&](const QString& name, const QDate& from, const QString& file) {
                steps.append({name,
                              [&, from, file](TMainForm& m) {
                                  const QDate saved = rangeFrom;
                                  rangeFrom = from;
                                  const bool shown = Trigger(m, QStringLiteral("CustomerRMenu")) >= 0;
                                  rangeFrom = saved;
                                  auto* exportButton = shown ? m.CurrentScreen()->findChild<QAbstractButton*>(
                                                                   QStringLiteral("bsSkinSpeedButton2"))
                                                             : nullptr;
                                  if (!exportButton)
                                      return -1.0;
                                  exportPath = scratch.filePath(file);
                                  traced.clear();
                                  QElapsedTimer t;
                                  t.start();
                                  exportButton->click();
                                  QCoreApplication::processEvents();
                                  const double ms = t.nsecsElapsed() / 1e6;
                                  return QFile::exists(exportPath) ? ms : -1.0;
                              },
                              -1});
            };
            if (exports) {
                exportStep(QStringLiteral("客户明细 导出全部 .xlsx"), QDate(1900, 1, 1), QStringLiteral("all.xlsx"));
                exportStep(QStringLiteral("客户明细 导出一年 .xls"), rangeFrom, QStringLiteral("year.xls"));
            }
            // The customer list's filter 可能重复 ticked: the user's customers that share a name, a
            // telephone or a mail with another customer of the scope.
            steps.append({QStringLiteral("客户管理 可能重复"), [](TMainForm& m) {
                              if (Trigger(m, QStringLiteral("CustomerLMenu")) < 0)
                                  return -1.0;
                              auto* box = m.CurrentScreen()->findChild<QAbstractButton*>(QStringLiteral("DuplicateCheck"));
                              auto* text = m.CurrentScreen()->findChild<QLineEdit*>(QStringLiteral("TypeText"));
                              if (!box || !text)
                                  return -1.0;
                              text->clear();   // the filter alone, not with the search step's text
                              traced.clear();
                              QElapsedTimer t;
                              t.start();
                              box->click();
                              QCoreApplication::processEvents();
                              return t.nsecsElapsed() / 1e6;
                          },
                          -1});   // the scope's customers are read to the end

            for (const Step& step : steps) {
                if (!only.isEmpty() && std::none_of(only.cbegin(), only.cend(), [&](const QString& t) { return step.name.contains(t); }))
                    continue;
                Result result;
                bool skipped = false;
                for (int r = 0; r < runs && !skipped; ++r) {
                    const double ms = step.run(*main);
                    if (ms < 0) {
                        skipped = true;
                        break;
                    }
                    result.screen.push_back(ms);
                    result.bare.push_back(BareMilliseconds(path, traced, step.bareRows));
                    // A count that follows the rows: the time from the step's start until it shows.
                    if (const double later = WaitForCounts(*main); later > 0)
                        result.counted.push_back(ms + later);
                }
                if (skipped) {
                    rows.append({user, step.name, -1, 0, {}});
                    continue;
                }
                result.state = ScreenState(*main);
                if (!result.counted.empty())
                    result.state += QStringLiteral(" (count shown after %1 ms)").arg(Median(result.counted), 0, 'f', 0);
                rows.append({user, step.name, Median(result.screen), Median(result.bare), result.state});
                std::fprintf(stderr, ".");
            }
            rows.append({user, QStringLiteral("登录并显示桌面"), Median(loginResult.screen), Median(loginResult.bare), loginResult.state});
            rows.append({user, QStringLiteral("memory (VmHWM KiB)"), double(ResidentKiB("VmHWM:")), 0, {}});
            main.reset();
        }
        dm().Close();
        std::fprintf(stderr, "\n");
        return rows;
    };

    // The database file first, then the server (filled from the file when it is empty).
    QList<Row> onFile, onServer;
    if (!database.isEmpty()) {
        dm().SetDatabasePath(database);
        // The names' search keys that the generator left queued are made once before the measuring
        // (the lists would make them at their first refresh).
        try {
            QElapsedTimer keys;
            keys.start();
            if (const qlonglong made = SearchKeys::CatchUp(); made > 0)
                std::fprintf(stderr, "search keys of %lld rows made in %.1f s\n", made, keys.elapsed() / 1000.0);
            // The generator writes its rows without the triggers that queue them: every row's keys.
            if (dm().Run(QStringLiteral("select ID from hb_CustomerInfo where SortName is null limit 1")).next()) {
                keys.restart();
                QSqlDatabase db = dm().SysConn();
                TTransaction transaction;
                SearchKeys::FillAll(db);
                transaction.commit();
                std::fprintf(stderr, "search keys of every row made in %.1f s\n", keys.elapsed() / 1000.0);
            }
        } catch (const DbError& e) {
            std::fprintf(stderr, "the search keys cannot be made: %s\n", e.what());
            return 1;
        }
        onFile = measure(database);
        if (onFile.isEmpty())
            return 1;
    }
    if (!server.isEmpty()) {
        if (!database.isEmpty() && !FillServer(server, database))
            return 1;
        dm().SetServer(server);
        // The customers' keys that a copy leaves queued are made once, as the owner, before the
        // measuring (a user's first look for possible duplicates would make his own).
        try {
            QElapsedTimer keys;
            keys.start();
            if (QueuedCustomerKeys() > 0) {
                CatchUpCustomerKeys({});
                std::fprintf(stderr, "customers' keys made in %.1f s\n", keys.elapsed() / 1000.0);
            }
        } catch (const DbError& e) {
            std::fprintf(stderr, "the customers' keys cannot be made: %s\n", e.what());
            return 1;
        }
        // Each user logs in as himself, as on a team's machine: the policies of his scope hold
        // every statement the screens run. His login role gets the password first (a copy makes
        // the roles without one), then the program connects without the owner's name.
        try {
            {
                QSqlDatabase owner = Tdm::OpenServer(server, QStringLiteral("BenchOwner"));
                for (const QString& user : users)
                    server::SyncUserRole(owner, user, user, password);
                owner.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("BenchOwner"));
        } catch (const DbError& e) {
            std::fprintf(stderr, "the users' login roles cannot be set: %s\n", e.what());
            return 1;
        }
        QString ownLogins = server;
        ownLogins.replace(QRegularExpression(QStringLiteral("://[^@/]*@")), QStringLiteral("://"));
        dm().SetServer(ownLogins);
        std::fprintf(stderr, "the server is measured with each user's own login (%s)\n", qPrintable(ownLogins));
        onServer = measure(QString());
        if (onServer.isEmpty())
            return 1;
    }
    const bool both = !onFile.isEmpty() && !onServer.isEmpty();
    const QList<Row>& first = onFile.isEmpty() ? onServer : onFile;
    if (both)
        std::printf("%-10s %-34s %10s %10s %7s %10s  %s\n", "user", "step", "file ms", "engine ms", "ratio", "server ms",
                    "what the screen showed");
    else
        std::printf("%-10s %-34s %10s %10s %7s  %s\n", "user", "step", "screen ms", "engine ms", "ratio", "what the screen showed");
    for (int i = 0; i < first.size(); ++i) {
        const Row& r = first[i];
        const bool memory = r.step.startsWith(QLatin1String("memory"));
        QString line = QString::asprintf("%-10s %-34s ", qPrintable(r.user), qPrintable(r.step));
        if (r.screen < 0)
            line += QString::asprintf("%10s %10s %7s", "n/a", "", "");
        else if (memory)
            line += QString::asprintf("%10.0f %10s %7s", r.screen, "", "");
        else
            line += QString::asprintf("%10.1f %10.1f %7.2f", r.screen, r.bare, r.bare > 0 ? r.screen / r.bare : 0.0);
        QString shown = r.state;
        if (both && i < onServer.size()) {
            const Row& other = onServer[i];
            line += other.screen < 0 ? QString::asprintf(" %10s", "n/a") : QString::asprintf(memory ? " %10.0f" : " %10.1f", other.screen);
            if (other.state != r.state)
                shown += QStringLiteral(" | server: ") + other.state;
        }
        std::printf("%s  %s\n", qPrintable(line), qPrintable(shown));
    }
    dm().Close();
    return failed ? 1 : 0;
}
