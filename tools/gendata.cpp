// Fills a copy of a CRM database with a sales team's ten years of made-up data, for measuring the
// program on a large database.
//   crm-gendata [--scale F] [--today yyyy-MM-dd] [--seed N] SOURCE OUT
// SOURCE is a database made by crm-makedb (the delivered file or the template); OUT must not exist.
// At scale 1: 12 users in 4 departments, 100,000 customers, 200,000 contacts, 300,000 visits,
// 200,000 orders with 1,000,000 lines, 200,000 payments (some reversed), 100,000 schedule items and
// 20,000 week and 20,000 month plans, dated over the ten years up to today. One customer in a
// hundred has an earlier one's name and one in 250 an earlier one's telephone number (the
// duplicates the customer list's 可能重复 finds); every customer's keys for it are stored. Every
// user's password is the administrator's, whatever form the source stores it in; their role sees
// every screen but only their own records.
// The rows are written in one transaction into a temporary file that is renamed at the end.
#include "customers/CustomerKeys.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Owns one SQLite connection, opened by the constructor and closed by the destructor, so a
// Database's scope bounds the connection's life.
struct Database {
    sqlite3* db = nullptr;
    explicit Database(const fs::path& path)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.string());
    }
    ~Database() { sqlite3_close(db); }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string text = error ? error : "error";
            sqlite3_free(error);
            throw std::runtime_error(text + " in: " + sql);
        }
    }
};

// One prepared insert, bound column by column and run once per row.
class Insert {
public:
    // The statement is prepared once here and reused for every row, which is what keeps bulk
    // inserting cheap.
    Insert(Database& d, const std::string& sql) : db(d.db)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    }
    ~Insert() { sqlite3_finalize(stmt); }
    // Each << binds the next parameter. col starts at 0 and is pre-incremented because SQLite
    // numbers parameters from 1, so the order of << must match the order of ? in the SQL.
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may die before run().
    Insert& operator<<(const std::string& v)
    {
        sqlite3_bind_text(stmt, ++col, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Gives string literals their own overload, so they bind as text instead of being ambiguous
    // among the numeric overloads.
    Insert& operator<<(const char* v) { return *this << std::string(v); }
    Insert& operator<<(long long v)
    {
        sqlite3_bind_int64(stmt, ++col, v);
        return *this;
    }
    // Widens int to long long, so literals such as 0 and -1 and int expressions go through
    // sqlite3_bind_int64.
    Insert& operator<<(int v) { return *this << static_cast<long long>(v); }
    Insert& operator<<(double v)
    {
        sqlite3_bind_double(stmt, ++col, v);
        return *this;
    }
    Insert& operator<<(std::nullptr_t)
    {
        sqlite3_bind_null(stmt, ++col);
        return *this;
    }
    // Steps once and throws on anything but SQLITE_DONE. Resetting, clearing the bindings and
    // setting col back to 0 ready the statement for the next row. The returned rowid is the row
    // just inserted; callers that run an update ignore it.
    long long run()
    {
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        col = 0;
        return sqlite3_last_insert_rowid(db);
    }

private:
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    int col = 0;
};

// Days since 1970-01-01 and back, for a proleptic Gregorian calendar.
long long DaysFromCivil(int y, unsigned m, unsigned d)
{
    // Moves January and February to the end of the previous year, so each counted year starts in
    // March and any leap day falls last.
    y -= m <= 2;
    // Floors the division for negative years, so an era is always a whole block of 400 years
    // (146097 days).
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1: March gives 0 and January gives (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. Trace for 1970-01-01: y becomes 1969,
    // era 4, yoe 369, doy 306, doe 134774+306 = 135080, and 4*146097+135080-719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::string DateText(long long days)
{
    // Inverse of DaysFromCivil: moves the epoch back to 0000-03-01, then splits off whole eras.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Removes the leap days inside the era before dividing by 365. For day 0: doe 135080 gives yoe
    // (135080-92+3)/365 = 369, doy 306, mp 10, d 1, m 1, and year 1969+1, so the text is
    // 1970-01-01.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
    return text;
}

// A generated salesperson: id is the hb_SysUser rowid, and the department fields are copied into
// every record the user owns.
struct User {
    long long id;
    std::string name;
    long long deptId;
    std::string deptName;
};

// today is a day number in the form DaysFromCivil returns. A fixed default seed makes runs with
// the same options draw the same sequence from a given standard library.
struct Options {
    double scale = 1.0;
    long long today = 0;
    unsigned seed = 20261212;
    fs::path source, out;
};

// Generates every table's rows through one random engine and keeps the keys later tables need:
// users, customers with their owners, orders and products.
class Generator {
public:
    Generator(Database& d, const Options& o) : db(d), opt(o), rng(o.seed) {}

    // The order matters. Dictionary and products come first because everything picks from them;
    // users before customers because Owner indexes users; customers before contacts, visits and
    // orders; orders before payments, which pick orders and update their yfMoney.
    void Run()
    {
        LoadDictionary();
        MakeUsers();
        MakeCustomers();
        MakeContacts();
        MakeVisits();
        MakeOrders();
        MakePayments();
        MakeDayWork();
        MakePlans("hb_WeekWork", "周计划", 7);
        MakePlans("hb_MonthWork", "月计划", 30);
    }

private:
    Database& db;
    Options opt;
    std::mt19937_64 rng;
    std::vector<User> users;
    std::vector<std::vector<std::string>> dict;  // by category index below
    std::vector<std::string> provinces;
    std::vector<std::pair<long long, std::string>> customers;  // key, name
    std::vector<long long> customerOwner;                       // index into users
    // received accumulates only the payments that were not reversed; owner indexes users, like
    // customerOwner.
    struct Order { long long id; std::string number; long long cusId; std::string cusName; double amount; double received; size_t owner; };
    std::vector<Order> orders;
    std::vector<std::pair<std::string, double>> products;  // name, price

    // The enumerators index dict, so their order must match the codes array in LoadDictionary;
    // CatCount sizes that array.
    enum Cat { VisState, OrderSource, OrderState, VisType, CusBuyType, CusBind, CusSource, CusType, YearMoney, SumPerson, Business, PayType, SumMoney, Urgency, CatCount };

    // Scales a base count and rounds it, never below 1. Scale 0.001 gives 100 customers; scale
    // 0.000001 rounds 0.1 to 0 and so gives 1.
    long long Count(double base) const { return std::max<long long>(1, std::llround(base * opt.scale)); }
    // Both ends are inclusive: Uniform(0, 11) yields any of the twelve user indexes.
    long long Uniform(long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(rng); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    // Real draws from [0, 1), so Chance(1) is always true and Chance(0) never.
    bool Chance(double p) { return Real(0, 1) < p; }
    // Every list passed here holds at least one entry, because Entries and LoadDictionary fill any
    // empty source list.
    template <class T> const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(Uniform(0, static_cast<long long>(v.size()) - 1))]; }
    // A day within the ten years up to today, more of them recent, as a growing business has.
    long long PastDay() { return opt.today - std::llround(3650.0 * (1.0 - std::sqrt(Real(0, 1)))); }
    // Hours 08 to 18, with minutes and seconds, in HH:MM:SS form.
    std::string Time() { char t[16]; std::snprintf(t, sizeof t, "%02lld:%02lld:%02lld", Uniform(8, 18), Uniform(0, 59), Uniform(0, 59)); return t; }
    // The number is zero-padded to eight digits: Num("C", 42) gives C00000042.
    std::string Num(const char* prefix, long long n) { char t[32]; std::snprintf(t, sizeof t, "%s%08lld", prefix, n); return t; }

    // Returns the child entries of one code from hb_SysCodeChild in xh order. The "----"
    // placeholder keeps Pick from ever seeing an empty list.
    std::vector<std::string> Entries(const char* code)
    {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.db, "select Datum from hb_SysCodeChild where CodeNum=? order by xh", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, code, -1, SQLITE_TRANSIENT);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        if (out.empty())
            out.emplace_back("----");
        return out;
    }

    void LoadDictionary()
    {
        // One code per Cat, in enum order, so dict[CusType] holds A010's entries.
        const char* codes[CatCount] = {"A001", "A004", "A005", "A006", "A007", "A008", "A009", "A010", "A011", "A012", "A013", "A014", "A015", "A016"};
        for (const char* c : codes)
            dict.push_back(Entries(c));
        sqlite3_stmt* s = nullptr;
        // Top-level areas (TopID=0) serve as provinces; four are supplied when the source has
        // none.
        sqlite3_prepare_v2(db.db, "select AreaName from hb_SysArea where TopID=0", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            provinces.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        if (provinces.empty())
            provinces = {"北京市", "上海市", "广东省", "浙江省"};
        // A product without a sale price is priced at 100.
        sqlite3_prepare_v2(db.db, "select ProductName, coalesce(SalePrice, 100) from hb_ProductInfo", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            products.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_double(s, 1));
        sqlite3_finalize(s);
        // With no products in the source, ten are inserted so that visits and order lines have
        // something to name.
        if (products.empty()) {
            Insert p(db, "insert into hb_ProductInfo (ProductCode, ProductName, Type1, Colors, cpxh, BuyPrice, SalePrice, Units) values (?,?,?,?,?,?,?,?)");
            const char* names[] = {"服务器", "工作站", "交换机", "路由器", "打印机", "办公软件", "财务软件", "维保服务", "硒鼓", "墨盒"};
            for (int i = 0; i < 10; ++i) {
                // Prices step by 50 and repeat a 1–3 multiplier: i=0 gives 50, i=4 gives 50*5*2 =
                // 500. The buying price is 70% of that.
                const double price = 50.0 * (i + 1) * (i % 3 + 1);
                p << Num("P", i + 1) << names[i] << "硬件" << "黑色" << ("型号" + std::to_string(i + 1)) << price * 0.7 << price << "台";
                p.run();
                products.emplace_back(names[i], price);
            }
        }
    }

    // Adds a 客服部 top-level department, then reads every top-level department in xh order, so depts
    // is never empty here.
    void MakeUsers()
    {
        db.exec("insert into hb_SysDept (DeptName, TopID, Date1, xh) values ('客服部', 0, '2016-01-01', 4)");
        std::vector<std::pair<long long, std::string>> depts;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.db, "select ID, DeptName from hb_SysDept where TopID=0 order by xh", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            depts.emplace_back(sqlite3_column_int64(s, 0), reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
        const char* family = "王李张刘陈杨黄赵吴周徐孙";
        const char* given[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "勇", "艳", "杰", "军"};
        // The salespeople see their own records only, on every screen of the program.
        db.exec("insert into hb_SysRole (RoleName, FindRole, Vis) values ('销售代表', '2', 1)");
        // The role's key comes from the last insert on this connection, the role just added.
        const long long role = sqlite3_last_insert_rowid(db.db);
        // Grants the new role every menu code in hb_SysMenu.
        db.exec("insert into hb_SysPower (RoleName, MenuName) select '销售代表', MenuCode from hb_SysMenu");
        // The password is copied in SQL from user ID 1, so it matches the administrator's whatever
        // form it is stored in.
        Insert u(db, "insert into hb_SysUser (LogName, UseName, Pwd, DeptID, DeptName, RoleID, RoleName, State) "
                     "values (?, ?, (select Pwd from hb_SysUser where ID=1), ?, ?, ?, '销售代表', '在职')");
        for (int i = 0; i < 12; ++i) {
            // Users go to departments round-robin: with four departments, users 0, 4 and 8 share
            // the first.
            const auto& dept = depts[static_cast<size_t>(i) % depts.size()];
            // Each surname in family is three UTF-8 bytes, so user i takes bytes 3*i to 3*i+2 and
            // the given name at i.
            const std::string name = std::string(family + 3 * i, 3) + given[i];
            const std::string login = "sales" + std::to_string(i + 1);
            u << login << name << dept.first << dept.second << role;
            // The rowid that run() returns becomes the user's id for every Owner call.
            users.push_back({u.run(), name, dept.first, dept.second});
        }
    }

    // Binds UserID, UserName, DeptID and DeptName in that order; every SQL that calls it lists
    // those four columns together at that point.
    void Owner(Insert& ins, size_t u) { ins << users[u].id << users[u].name << users[u].deptId << users[u].deptName; }

    // Customer i is stored at customers[i-1], with its owner at the same index of customerOwner.
    void MakeCustomers()
    {
        const char* kinds[] = {"科技", "贸易", "实业", "电子", "信息", "机械", "商贸", "网络"};
        const char* towns[] = {"华东", "华南", "华北", "西南", "东北", "西北", "华中", "滨海"};
        Insert c(db, "insert into hb_CustomerInfo (CusCode, Customer, CusName, CusDept, CusPerson, CusType, CusSource, CusBind, "
                     "CusBuyType, CusSumPerson, CusSumMoney, CusBusiness, CusYearMoney, CusCountry, CusArea, CusChildArea, CusZip, "
                     "CusPhone, CusMovePhone, CusMail, CusAddress, VisState, LastVisDate, UserID, UserName, DeptID, DeptName, Date1) "
                     "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(100000);
        for (long long i = 1; i <= n; ++i) {
            // Twelve users always exist, so 0..11 covers them all.
            const size_t owner = static_cast<size_t>(Uniform(0, 11));
            // The name includes i, so it is unique unless replaced below.
            std::string name = std::string(towns[Uniform(0, 7)]) + kinds[i % 8] + std::to_string(i) + "有限公司";
            const std::string shortName = kinds[i % 8] + std::to_string(i);
            // One customer in a hundred entered again under an earlier one's name (by whoever
            // happened to meet the company), and one in 250 with an earlier one's telephone number
            // written with spaces: the duplicates the customer list's filter 可能重复 finds.
            if (i % 100 == 0 && i > 37)
                name = customers[static_cast<size_t>(i - 38)].second;
            // Every other phone is 60000000+i. Customer 250 gets "010 60000239", customer 239's
            // number with a space instead of the hyphen.
            const std::string phone = i % 250 == 0 && i > 11 ? "010 " + std::to_string(60000000 + i - 11)
                                                             : "010-" + std::to_string(60000000 + i);
            // Binds in column order: the province goes into CusCountry, CusArea and CusChildArea
            // are left empty, and the first date is LastVisDate.
            c << Num("C", i) << name << shortName << "采购部" << ("联系人" + std::to_string(i)) << Pick(dict[CusType])
              << Pick(dict[CusSource]) << Pick(dict[CusBind]) << Pick(dict[CusBuyType]) << Pick(dict[SumPerson])
              << Pick(dict[SumMoney]) << Pick(dict[Business]) << Pick(dict[YearMoney]) << Pick(provinces) << "" << ""
              << "100000" << phone << ("139" + std::to_string(10000000 + i))
              << ("c" + std::to_string(i) + "@example.com") << ("路" + std::to_string(i) + "号") << Pick(dict[VisState])
              << DateText(PastDay());
            Owner(c, owner);
            // Date1 is a separate draw, independent of LastVisDate.
            c << DateText(PastDay());
            // Stores the final name, possibly the copied one, so later tables repeat exactly what
            // the customer row holds.
            customers.emplace_back(c.run(), name);
            customerOwner.push_back(static_cast<long long>(owner));
        }
    }

    // Uniform over all customers; the list is never empty because Count returns at least 1.
    size_t AnyCustomer() { return static_cast<size_t>(Uniform(0, static_cast<long long>(customers.size()) - 1)); }

    // Each contact belongs to a random customer and takes that customer's owner and department.
    void MakeContacts()
    {
        Insert p(db, "insert into hb_CustomerPerson (CusID, CusName, PersonName, CusDept, Birthday, Sex, ZW, MovePhone, Phone, eMail, "
                     "UserID, UserName, DeptID, DeptName, Date1) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(200000);
        for (long long i = 1; i <= n; ++i) {
            const size_t c = AnyCustomer();
            p << customers[c].first << customers[c].second << ("联系人" + std::to_string(i)) << "采购部";
            // 90% of contacts get a birthday: January 1 of a year from 1955 to 2000, plus 0–364
            // days. 1980 plus 59 days gives 1980-02-29. The rest get null.
            if (Chance(0.9))
                p << DateText(DaysFromCivil(static_cast<int>(Uniform(1955, 2000)), 1, 1) + Uniform(0, 364));
            else
                p << nullptr;
            p << (Chance(0.5) ? "男" : "女") << "经理" << ("138" + std::to_string(10000000 + i)) << ("021-" + std::to_string(50000000 + i))
              << ("p" + std::to_string(i) + "@example.com");
            Owner(p, static_cast<size_t>(customerOwner[c]));
            p << DateText(PastDay());
            p.run();
        }
    }

    void MakeVisits()
    {
        Insert v(db, "insert into hb_VisitInfo (VisCode, CusID, CusName, VisPerson, VisType, VisState, VisDate, VisTime, NextDate, NextTime, "
                     "GTMB, GTNR, Product, UserID, UserName, DeptID, DeptName, Date1) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(300000);
        for (long long i = 1; i <= n; ++i) {
            const size_t c = AnyCustomer();
            // PastDay spans today-3650 to today, weighted toward today. A draw of 0.81 gives sqrt
            // 0.9, which is 365 days back, so about 19% of days fall in the last year rather than
            // 10%.
            const long long day = PastDay();
            // The next visit is set a week after this one. Contact names cycle every 1000, and
            // products are taken round-robin by i.
            v << Num("V", i) << customers[c].first << customers[c].second << ("联系人" + std::to_string(i % 1000)) << Pick(dict[VisType])
              << Pick(dict[VisState]) << DateText(day) << Time() << DateText(day + 7) << Time() << "了解需求" << "介绍产品与报价"
              << products[static_cast<size_t>(i) % products.size()].first;
            Owner(v, static_cast<size_t>(customerOwner[c]));
            v << DateText(day);
            v.run();
        }
    }

    // Lines are written before their order, so the order's htMoney can be their exact total. Lines
    // link to the order by its number text, not by rowid. yfMoney and MoneyState start at 0.
    void MakeOrders()
    {
        Insert o(db, "insert into hb_OrderInfo (OrderID, CusId, CusName, OrderType, PayType, OrderState, TumoverDate, htMoney, yfMoney, "
                     "MoneyState, UserID, UserName, DeptID, DeptName, Date1) values (?,?,?,?,?,?,?,?,0,0,?,?,?,?,?)");
        Insert l(db, "insert into hb_OrderDetail (OrderID, ProductName, Colors, cpxh, Price, Qty, Units, SumMoney, WarnDate, Memo1) "
                     "values (?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(200000);
        const long long lines = Count(1000000);
        long long written = 0;
        for (long long i = 1; i <= n; ++i) {
            const size_t c = AnyCustomer();
            const long long day = PastDay();
            const std::string number = Num("D", i);
            // Spread the lines so that their total is exactly the asked number.
            const long long count = (lines * i) / n - written;
            written += count;
            double total = 0;
            for (long long k = 0; k < count; ++k) {
                const auto& product = products[static_cast<size_t>(Uniform(0, static_cast<long long>(products.size()) - 1))];
                const double qty = static_cast<double>(Uniform(1, 20));
                const double sum = product.second * qty;
                total += sum;
                l << number << product.first << "黑色" << "标准型" << product.second << qty << "台" << sum;
                // 2% of lines get a warning date within 30 days of today; of the rest, 30% get one
                // a year after the order, about 29.4% overall; the others get null.
                if (Chance(0.02))
                    l << DateText(opt.today + Uniform(-30, 30));  // reminders around today
                else if (Chance(0.3))
                    l << DateText(day + 365);
                else
                    l << nullptr;
                l << "";
                l.run();
            }
            const size_t owner = static_cast<size_t>(customerOwner[c]);
            o << number << customers[c].first << customers[c].second << Pick(dict[OrderSource]) << Pick(dict[PayType])
              << Pick(dict[OrderState]) << DateText(day + 3) << total;
            Owner(o, owner);
            o << (DateText(day) + " " + Time());
            const long long id = o.run();
            // Keeps the rowid for the yfMoney update, and the total and owner for payments.
            orders.push_back({id, number, customers[c].first, customers[c].second, total, 0.0, owner});
        }
    }

    // Payments go to random orders, so one order may receive several or none. Each amount is
    // 20–100% of the order total, rounded to a whole number.
    void MakePayments()
    {
        Insert d(db, "insert into hb_Due (DueNum, OrderID, CusID, CusName, Amount, DueDate, DueUser, MethordName, Remarks, UserID, UserName, "
                     "DeptID, DeptName, Date1, IsDel) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(200000);
        long long made = 0, number = 0;
        while (made < n) {
            Order& order = orders[static_cast<size_t>(Uniform(0, static_cast<long long>(orders.size()) - 1))];
            const long long day = PastDay();
            const double amount = std::round(order.amount * Real(0.2, 1.0));
            // A reversal adds a second row, so it is allowed only when two rows still fit; this
            // makes the payment total exactly n.
            const bool reversed = Chance(0.03) && made + 2 <= n;
            const User& u = users[order.owner];
            d << Num("H", ++number) << order.number << order.cusId << order.cusName << amount << DateText(day) << u.name
              << Pick(dict[PayType]) << "" ;
            Owner(d, order.owner);
            // IsDel is 1 on a reversed payment and -1 on its reversing row. Neither amount reaches
            // received.
            d << DateText(day) << (reversed ? 1 : 0);
            d.run();
            ++made;
            if (reversed) {
                // The reversing row carries the negated amount, is dated the next day, and is
                // remarked 冲销.
                d << Num("H", ++number) << order.number << order.cusId << order.cusName << -amount << DateText(day + 1) << u.name
                  << Pick(dict[PayType]) << "冲销";
                Owner(d, order.owner);
                d << DateText(day + 1) << -1;
                d.run();
                ++made;
            } else {
                order.received += amount;
            }
        }
        // By key: the order number's index is made only at the end.
        Insert up(db, "update hb_OrderInfo set yfMoney=? where ID=?");
        for (const Order& o : orders) {
            // Orders without payments keep the yfMoney of 0 set at insert.
            if (o.received != 0) {
                up << o.received << o.id;
                up.run();
            }
        }
    }

    void MakeDayWork()
    {
        Insert w(db, "insert into hb_DayWork (Title, Memo1, PlantDate, PlantTime, State, UserID, UserName, DeptID, DeptName, Date1) "
                     "values (?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(100000);
        for (long long i = 1; i <= n; ++i) {
            // 1% of items fall on today itself; the owner is any user, independent of customers.
            const long long day = Chance(0.01) ? opt.today : PastDay();
            w << ("日程" + std::to_string(i)) << "拜访客户，跟进订单" << DateText(day) << Time() << Pick(dict[Urgency]);
            Owner(w, static_cast<size_t>(Uniform(0, 11)));
            w << DateText(day);
            w.run();
        }
    }

    // table is only ever one of the two literal plan tables. An item ends days-1 days after its
    // start: a week plan starting on day d ends on d+6, a month plan on d+29. PlanCode restarts at
    // 1 in each table.
    void MakePlans(const char* table, const char* title, long long days)
    {
        Insert p(db, std::string("insert into ") + table + " (PlanCode, PlanTitle, PlanMemo, PlanFlag, PlanReason, PlanJY, StartDate, EndDate, "
                     "UserID, UserName, DeptID, DeptName, Date1) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
        const long long n = Count(20000);
        for (long long i = 1; i <= n; ++i) {
            const long long day = PastDay();
            p << std::to_string(i) << (std::string(title) + std::to_string(i)) << "完成销售目标" << (Chance(0.7) ? "是" : "否") << ""
              << "" << DateText(day) << DateText(day + days - 1);
            Owner(p, static_cast<size_t>(Uniform(0, 11)));
            p << DateText(day);
            p.run();
        }
    }
};

// Today's local calendar date, taken with POSIX localtime_r, as a day number.
long long Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday));
}

// Exit status 2 marks a usage error, which is distinct from the 1 for run failures.
int Usage()
{
    std::fprintf(stderr, "usage: crm-gendata [--scale F] [--today yyyy-MM-dd] [--seed N] SOURCE OUT\n");
    return 2;
}

}  // namespace

// The indexes and triggers of the database, dropped while the rows go in and made again at the
// end: an index made over the rows already there is one sort, where rows inserted under it each
// find their place in every index of their table (at scale 10 most of the generator's time), and
// the search indexes (FTS5 tables kept by triggers) are filled in one pass instead of row by row.
class DeferredIndexes {
public:
    // Records and then drops the indexes and triggers. Rows with null sql (indexes SQLite makes
    // for UNIQUE and PRIMARY KEY) are skipped, since those cannot be dropped or recreated from
    // text.
    explicit DeferredIndexes(Database& d) : db(d)
    {
        sqlite3_stmt* st = nullptr;
        // The monthly counts stay kept as the rows go in (their triggers need their own index).
        if (sqlite3_prepare_v2(db.db, "select type, name, sql from sqlite_master where type in ('index','trigger') and sql is not null "
                                      "and name not like '%MonthCount%'",
                               -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db.db));
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            (type == "index" ? indexes : triggers).push_back({name, sql});
        }
        sqlite3_finalize(st);
        // Virtual tables are taken as the search tables to rebuild. If this query cannot be
        // prepared, none are rebuilt.
        if (sqlite3_prepare_v2(db.db, "select name from pragma_table_list where schema='main' and type='virtual'", -1, &st, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                searches.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        // Triggers are dropped first, so no inserted row updates a search table on its own.
        for (const auto& [name, sql] : triggers)
            db.exec("DROP TRIGGER \"" + name + "\"");
        for (const auto& [name, sql] : indexes)
            db.exec("DROP INDEX \"" + name + "\"");
    }
    // Makes them again over the rows now in the tables.
    void Restore()
    {
        // Indexes are rebuilt from their saved SQL, then each FTS5 table is refilled by its
        // 'rebuild' command, and the triggers come back last so that neither step fires them.
        for (const auto& [name, sql] : indexes)
            db.exec(sql);
        for (const std::string& search : searches)
            db.exec("INSERT INTO \"" + search + "\"(\"" + search + "\") VALUES ('rebuild')");
        for (const auto& [name, sql] : triggers)
            db.exec(sql);
    }

private:
    Database& db;
    std::vector<std::pair<std::string, std::string>> indexes, triggers;
    std::vector<std::string> searches;
};

// Every customer's keys for the filter 可能重复 (hb_CustomerKey, made by the program's own
// function) and how many customers hold each; nothing left queued.
void StoreCustomerKeys(Database& db)
{
    // Reads every customer; the keys are inserted while this statement steps over hb_CustomerInfo,
    // which is a different table from hb_CustomerKey.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.db, "select ID, Customer, CusPhone, CusMovePhone, CusMail, UserID, DeptID from hb_CustomerInfo", -1, &st,
                           nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    Insert key(db, "insert into hb_CustomerKey (CusID, KeyHash, UserID, DeptID) values (?,?,?,?)");
    // Turns a null column into an empty QString, so CustomerKeyHashes always receives four
    // strings.
    const auto text = [&](int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return value ? QString::fromUtf8(value) : QString();
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        const long long id = sqlite3_column_int64(st, 0);
        // One hb_CustomerKey row per hash returned, each carrying the customer's owner and
        // department.
        for (const qint64 h : CustomerKeyHashes(text(1), text(2), text(3), text(4)))
            (key << id << static_cast<long long>(h) << static_cast<long long>(sqlite3_column_int64(st, 5))
                 << static_cast<long long>(sqlite3_column_int64(st, 6)))
                .run();
    }
    sqlite3_finalize(st);
    // Replaces the counts wholesale: Tally is the number of key rows with each hash, so two
    // customers sharing a phone key give that key 2. The queue is cleared because every key is
    // already stored.
    db.exec("DELETE FROM hb_CustomerKeyCount; DELETE FROM hb_CustomerKeyQueue; "
            "INSERT INTO hb_CustomerKeyCount (KeyHash, Tally) SELECT KeyHash, count(*) FROM hb_CustomerKey GROUP BY KeyHash");
}

// A consistent copy of the database at source, written by SQLite itself: a database in use runs in
// WAL mode, where committed rows may still sit in its -wal file beside it.
static void CopyDatabase(const fs::path& source, const fs::path& target)
{
    // The steps are chained with &&, so the first failure skips the rest, and its message is read
    // before the connection is closed.
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
    // A null handle after opening means SQLite could not even allocate one.
    const std::string error = db ? sqlite3_errmsg(db) : "out of memory";
    // Finalizing a never-prepared (null) statement does nothing, so cleanup is the same on every
    // path.
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (!ok)
        throw std::runtime_error("cannot copy " + source.string() + ": " + error);
}

// Builds OUT from a copy of SOURCE in OUT.part and renames it only after the commit, so OUT never
// exists half-filled.
int main(int argc, char** argv)
{
    Options opt;
    opt.today = Today();
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option needs a following value. A trailing option falls into rest, where the count
        // check then rejects it.
        if ((a == "--scale" || a == "--today" || a == "--seed") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--scale")
                opt.scale = std::atof(v.c_str());
            else if (a == "--seed")
                opt.seed = static_cast<unsigned>(std::strtoul(v.c_str(), nullptr, 10));
            else {
                int y = 0;
                unsigned m = 0, d = 0;
                // Exactly three numbers are required; the values are not range-checked.
                if (std::sscanf(v.c_str(), "%d-%u-%u", &y, &m, &d) != 3)
                    return Usage();
                opt.today = DaysFromCivil(y, m, d);
            }
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != 2 || !(opt.scale > 0))
        return Usage();
    opt.source = rest[0];
    opt.out = rest[1];
    if (fs::exists(opt.out)) {
        std::fprintf(stderr, "crm-gendata: %s exists\n", opt.out.c_str());
        return 1;
    }
    const fs::path temp = opt.out.string() + ".part";
    const auto started = std::chrono::steady_clock::now();
    try {
        // Removes any leftover .part file so VACUUM INTO can create it afresh.
        fs::remove(temp);
        if (opt.out.has_parent_path())
            fs::create_directories(opt.out.parent_path());
        CopyDatabase(opt.source, temp);
        // Makes the copy readable and writable by its owner, since the source may have been
        // read-only.
        fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write);
        {
            Database db(temp);
            // A generous cache (1 GiB) for the index builds at the end.
            db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1048576; BEGIN");
            // Created after BEGIN, so the drops, the rows and the rebuilds all commit together.
            DeferredIndexes deferred(db);
            Generator(db, opt).Run();
            // Keys are stored before Restore, so the deferred indexes are built over them too.
            StoreCustomerKeys(db);
            deferred.Restore();
            db.exec("COMMIT");
        }
        fs::rename(temp, opt.out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "crm-gendata: %s\n", e.what());
        // Any failure discards the partial file and leaves OUT absent.
        fs::remove(temp);
        return 1;
    }
    // Uses the steady clock, so the elapsed time is unaffected by changes to the system clock.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("crm-gendata: %s at scale %g in %.1f s\n", opt.out.c_str(), opt.scale, seconds);
    return 0;
}
