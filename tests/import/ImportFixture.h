#pragma once
// Shared ground of the import tests: a fixed clock, a salesperson logged in, files written into a
// folder of the test's own, and helpers that drive the 导入 command and its preview dialog.
#include "TestSupport.h"

#include "data/Clock.h"
#include "files/Gbk.h"
#include "customers/ImportUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

class ImportTest : public TCrmTest {
protected:
    void SetUp() override
    {
        TCrmTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        Clock::setFixed(QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)));
        me = AddUser("zhang", "张三", "1", 1, 1);
        other = AddUser("li", "李四", "1", 1, 2);
        LoginAs(me);
    }

    QString Path(const QString& name) const { return folder.filePath(name); }
    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // A UTF-8 CSV file of the lines given, joined by CRLF.
    QString WriteCsv(const QString& name, const QStringList& lines) const
    {
        return WriteFile(name, lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }

    int AddCustomer(const QString& code, const QString& customer, int userId, const QString& person = {})
    {
        return Sql("insert into hb_CustomerInfo(CusCode,Customer,CusPerson,CusPhone,UserID,UserName,Date1) "
                   "values(?,?,?,?,?,?,?)",
                   {code, customer, person, "010-1", userId, "u" + QString::number(userId), "2026-01-01"})
            .lastInsertId()
            .toInt();
    }
    int AddContact(int cusId, const QString& cusName, const QString& person, int userId)
    {
        return Sql("insert into hb_CustomerPerson(CusID,CusName,PersonName,UserID,Date1) values(?,?,?,?,?)",
                   {cusId, cusName, person, userId, "2026-01-01"})
            .lastInsertId()
            .toInt();
    }
    int Customers() { return Count("select count(*) from hb_CustomerInfo"); }
    int Contacts() { return Count("select count(*) from hb_CustomerPerson"); }

    // The 状态 column of the preview, top to bottom.
    static QStringList States(QDialog* dialog)
    {
        auto* grid = Child<QTableView>(dialog, "ImportGrid");
        QStringList states;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            states << grid->model()->index(r, 0).data().toString();
        return states;
    }
    // The texts of the choice boxes over the file's columns, left to right.
    static QStringList Targets(QDialog* dialog)
    {
        QStringList targets;
        for (int c = 1; auto* box = dialog->findChild<QComboBox*>(QStringLiteral("ColumnTarget%1").arg(c)); ++c)
            targets << box->currentText();
        return targets;
    }
    static void SetMode(QDialog* dialog, const QString& mode)
    {
        auto* box = Child<QComboBox>(dialog, "DuplicateMode");
        const int index = box->findText(mode);
        ASSERT_GE(index, 0) << mode.toStdString();
        box->setCurrentIndex(index);
    }
    static void ClickImport(QDialog* dialog) { Click(Child<QPushButton>(dialog, "btnImport")); }

    // Presses 导入 on a list screen, chooses the file and lets handler drive the preview dialog.
    void ImportThrough(QWidget* list, const QString& path, std::function<void(QDialog*)> handler)
    {
        ChooseFile(path);
        OnModal([handler](QDialog* dialog) {
            EXPECT_EQ(dialog->objectName(), "ImportForm");
            handler(dialog);
        });
        Click(Child<QToolButton>(list, "ImportButton"));
    }
    // Imports the file with a duplicate mode, without a list: returns the summary message.
    QString ImportFile(const TImportKind& kind, const QString& path, const QString& mode = QStringLiteral("跳过"))
    {
        ChooseFile(path);
        OnModal([mode](QDialog* dialog) {
            SetMode(dialog, mode);
            ClickImport(dialog);
        });
        messages.clear();
        ImportFromFile(nullptr, kind);
        return LastMessage();
    }

    // Presses 取消 on the progress bar of that name as soon as it shows (the bar is modal: as it
    // updates it runs the event loop, where this "click" happens); seen tells whether it showed.
    static void CancelProgress(const QString& name, bool& seen)
    {
        QTimer::singleShot(0, [name, &seen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* bar = qobject_cast<QProgressDialog*>(w); bar && bar->objectName() == name && bar->isVisible()) {
                    seen = true;
                    bar->cancel();
                }
        });
    }

    QTemporaryDir folder;
    int me = 0;
    int other = 0;
};
