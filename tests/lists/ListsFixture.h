#pragma once
// Shared ground of the detail-list tests: rows inserted directly, the screens made through the
// screen catalogue, and drivers of the condition dialog.
#include "XlsBytes.h"

#include "data/Clock.h"
#include "app/ScreenCatalog.h"
#include "lists/DetailList.h"
#include "ui/DateInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <vector>

class ListsTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        ASSERT_TRUE(out.isValid());
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 30, 0)));
        LoginAsAdmin();
    }
    void TearDown() override
    {
        screens.clear();
        TCrmTest::TearDown();
    }

    // Inserts a row of columns and values into table; returns its key.
    qlonglong Insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        return Sql(QStringLiteral("insert into %1(%2) values(%3)").arg(table, columns.join(QLatin1Char(',')), marks), values)
            .lastInsertId()
            .toLongLong();
    }
    // A row of a list's table on a day, owned by a user of a department.
    qlonglong AddRow(const TDetailListConfig& list, const QDate& day, int userId = 1, int deptId = 0,
                     const QStringList& moreColumns = {}, const QVariantList& moreValues = {})
    {
        return Insert(list.table, QStringList{list.dateColumn, "UserID", "DeptID"} + moreColumns,
                      QVariantList{day.toString("yyyy-MM-dd"), userId, deptId} + moreValues);
    }

    // The screen registered under className, as the main window makes it.
    TDetailListForm* Make(const QString& className)
    {
        THostedScreen* screen = ScreenCatalog().CreateHosted(className, nullptr);
        EXPECT_NE(screen, nullptr) << "not registered: " << className.toStdString();
        auto* list = qobject_cast<TDetailListForm*>(screen);
        EXPECT_NE(list, nullptr) << className.toStdString() << " is no detail list";
        screens.emplace_back(screen);
        if (list)
            list->resize(1100, 600);
        return list;
    }

    // Drivers of the condition dialog.
    static void SetRange(QDialog* dialog, const TDetailListConfig& list, const QDate& start, const QDate& end)
    {
        Child<TDateEdit>(dialog, list.startDateName)->setDate(start);
        Child<TDateEdit>(dialog, list.endDateName)->setDate(end);
    }
    static void Confirm(QDialog* dialog) { Click(Child<QPushButton>(dialog, "bsSkinButton1")); }
    static void Cancel(QDialog* dialog) { Click(Child<QPushButton>(dialog, "bsSkinButton2")); }
    // Queues a dialog that confirms the range (and texts: edit name -> text).
    void ConfirmNext(const TDetailListConfig& list, const QDate& start, const QDate& end,
                     const QList<QPair<QString, QString>>& texts = {})
    {
        OnModal([=](QDialog* dialog) {
            SetRange(dialog, list, start, end);
            for (const auto& [edit, text] : texts)
                Child<QLineEdit>(dialog, edit)->setText(text);
            Confirm(dialog);
        });
    }
    void CancelNext() { OnModal([](QDialog* dialog) { Cancel(dialog); }); }

    void Show(TDetailListForm* list)
    {
        list->show();
        QTest::qWait(0);
    }
    void Find(TDetailListForm* list) { Click(Child<QToolButton>(list, "bsSkinSpeedButton1")); }

    // The keys of every row the grid's query gives, in grid order (all fetched).
    static QList<qlonglong> Keys(TDetailListForm* list)
    {
        TQueryModel* model = list->Model();
        while (model->canFetchMore())
            model->fetchMore();
        QList<qlonglong> keys;
        for (int row = 0; row < model->rowCount(); ++row)
            keys << model->FieldValue(row, list->Config().key).toLongLong();
        return keys;
    }
    static QString CountText(TDetailListForm* list) { return Child<QLabel>(list, "Label1")->text(); }
    static QTableView* Grid(TDetailListForm* list) { return Child<QTableView>(list, "DBGridEh1"); }
    static QStringList VisibleTitles(TDetailListForm* list)
    {
        QStringList titles;
        QTableView* grid = Grid(list);
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        return titles;
    }

    // Exports the list to a file of the test folder and reads its cells back.
    QList<QVariantList> Export(TDetailListForm* list, const QString& name = QStringLiteral("out.xls"))
    {
        ChooseFile(out.filePath(name));
        Click(Child<QToolButton>(list, "bsSkinSpeedButton2"));
        bool ok = false;
        const QList<QVariantList> cells = xls::Cells(xls::ReadFile(out.filePath(name)), &ok);
        EXPECT_TRUE(ok) << "not a complete record stream";
        return cells;
    }

    QTemporaryDir out;
    std::vector<std::unique_ptr<QWidget>> screens;
};
