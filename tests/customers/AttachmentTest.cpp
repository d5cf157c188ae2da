// Documents of customers, orders and visits: stored and read back byte for byte (also after a
// backup and its restore), the limits and refusals, nothing half stored, the block on the
// customer's overview and in the order and visit editors, the list's speed and index, a
// customer's deletion and merge, and on the server who sees them.
#include "CustomersFixture.h"

#include "app/BackupUnit.h"
#include "customers/AttachmentBlock.h"
#include "customers/AttachmentStore.h"
#include "customers/CustomerListUnit.h"
#include "customers/CustomerMerge.h"
#include "customers/SeeCustomerUnit.h"
#include "customers/VisitInfoUnit.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/ServerUnit.h"
#include "data/dmUnit.h"
#include "sales/OrderUnit.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <limits>

namespace {
using attachments::TOwner;

// Catches what the program hands the desktop to open.
class TOpened : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

class AttachmentTest : public CustomersTest {
protected:
    void SetUp() override
    {
        CustomersTest::SetUp();
        ASSERT_TRUE(files.isValid());
        customer = AddCustomer("A1", "合同客户", me);
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        CustomersTest::TearDown();
    }

    // Bytes that no other test's bytes equal: every value, zeros and high bytes among them.
    static QByteArray Bytes(qint64 size, quint32 seed = 7)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator random(seed);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char(random.bounded(256));
        return bytes;
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
        return path;
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    int Documents(const QString& where = "1=1", const QVariantList& params = {})
    {
        return Count("select count(*) from hb_Attachment where " + where, params);
    }
    int AddOrder(int cusId, const QString& number)
    {
        return Sql("insert into hb_OrderInfo(OrderID,CusId,CusName,TumoverDate,htMoney,UserID,Date1) values(?,?,'合同客户','2026-03-01',100,?,'2026-03-01')",
                   {number, cusId, me})
            .lastInsertId()
            .toInt();
    }
    // Drops files on the block's grid as a file manager would, and lets the drop's work run.
    static void Drop(TAttachmentBlock* block, const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QWidget* target = block->Grid()->viewport();
        const QPointF at = target->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the grid takes files";
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QCoreApplication::processEvents();
    }
    static QStringList Row(QTableView* grid, int row)
    {
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                cells << grid->model()->index(row, c).data().toString();
        return cells;
    }
    void Refused(const std::function<void()>& add, const QStringList& parts)
    {
        try {
            add();
            ADD_FAILURE() << "not refused";
        } catch (const DbError& e) {
            for (const QString& part : parts)
                EXPECT_TRUE(e.message().contains(part)) << e.message().toStdString() << " lacks " << part.toStdString();
        }
    }

    // Opens the overview of customerId; the time it took in ms, and its grid's rows. The program
    // has shown its windows before (the list the overview is opened from): one overview of another
    // customer is opened first, so that what Qt does once per program is not counted. The best of
    // three openings, so that another program's work on a busy machine is not counted either.
    qint64 TimedOverview(int customerId, int* rows)
    {
        {
            OnModal([](QDialog* dlg) { dlg->reject(); });
            TSeeCustomerForm warm;
            warm.EditMode = "see";
            warm.RecordID = AddCustomer("W" + QString::number(customerId), "先看的客户", CurrentUser.UserID.toInt());
            warm.Open();
        }
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            *rows = -1;
            OnModal([rows](QDialog* dlg) {
                *rows = Child<QTableView>(dlg, "AttachmentGrid")->model()->rowCount();
                dlg->reject();
            });
            QElapsedTimer timer;
            timer.start();
            {
                TSeeCustomerForm form;
                form.EditMode = "see";
                form.RecordID = customerId;
                form.Open();
            }
            best = std::min(best, timer.elapsed());
        }
        return best;
    }

    QTemporaryDir files;
    int customer = 0;
};

TEST_F(AttachmentTest, DocumentsComeBackByteForByteUnderTheirOwnNames)
{
    struct TCase {
        const char* name;
        qint64 size;
        const char* type;
    };
    // Sizes around the server's pieces: one byte, one short of a piece, one over, several pieces.
    const TCase cases[] = {
        {"合同 2026 最终版.pdf", 1, "application/pdf"},
        {"营业执照", attachments::PieceSize - 1, ""},
        {"拜访照片 (1).jpg", attachments::PieceSize + 1, "image/jpeg"},
        {".隐藏 的 文件", 3 * attachments::PieceSize + 12345, ""},
        {"报价单.tar.gz", 100, "application/x-compressed-tar"},
    };
    QList<qlonglong> ids;
    QList<QByteArray> contents;
    quint32 seed = 1;
    for (const TCase& c : cases) {
        const QByteArray bytes = Bytes(c.size, seed++);
        ids << attachments::AddFile({customer}, Write(QString::fromUtf8(c.name), bytes));
        contents << bytes;
    }
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(attachments::FileName(ids[i]), QString::fromUtf8(cases[i].name));
        const QByteArray back = attachments::Read(ids[i]);
        EXPECT_EQ(back.size(), contents[i].size());
        EXPECT_TRUE(back == contents[i]) << "bytes differ";
        const QString saved = files.filePath(QStringLiteral("out-%1").arg(i));
        attachments::SaveToFile(ids[i], saved);
        EXPECT_TRUE(ReadFile(saved) == contents[i]);
        EXPECT_EQ(Value("select FileSize from hb_Attachment where ID=?", {ids[i]}).toLongLong(), cases[i].size);
        if (*cases[i].type) {
            EXPECT_EQ(Value("select FileType from hb_Attachment where ID=?", {ids[i]}).toString(), cases[i].type);
        }
    }
    // Who added them and when.
    EXPECT_EQ(Values("select distinct UserName || '|' || " + QString(testdb::OnServer() ? "to_char(AddTime,'YYYY-MM-DD HH24:MI:SS')" : "AddTime") +
                     " from hb_Attachment"),
              QStringList{"张三|2026-03-15 10:20:30"});
    EXPECT_EQ(Values("select distinct UserID from hb_Attachment"), QStringList{QString::number(me)});

    // On the server a document is read a piece at a time.
    if (testdb::OnServer()) {
        QList<qint64> pieces;
        attachments::Read(ids[3], [&](qint64 done, qint64) { pieces << done; });
        EXPECT_EQ(pieces.size(), 4);
        EXPECT_EQ(pieces.first(), attachments::PieceSize);
    }

    // Saving over an existing file replaces it whole; a file in a folder that is not there is
    // refused with a sentence and nothing is written.
    const QString existing = Write("existing.bin", "old content that is longer than one byte");
    attachments::SaveToFile(ids[0], existing);
    EXPECT_TRUE(ReadFile(existing) == contents[0]);
    Refused([&] { attachments::SaveToFile(ids[1], files.filePath("missing/folder/x.bin")); }, {});
}

TEST_F(AttachmentTest, TooLargeEmptyAndUnreadableFilesAreRefusedAndNothingIsStored)
{
    const QString limit = Write("恰好20MB.bin", Bytes(attachments::MaxSize, 3));
    const QString over = Write("大文件.zip", Bytes(attachments::MaxSize + 1, 4));
    const QString empty = Write("空.txt", {});
    QDir(files.path()).mkdir("文件夹");
    struct TCase {
        QString path;
        QStringList parts;   // what the sentence says
    };
    const TCase cases[] = {
        {over, {"大文件.zip", "过大", "20 MB"}},
        {empty, {"空.txt", "空"}},
        {files.filePath("不存在.doc"), {"不存在.doc", "不存在"}},
        {files.filePath("文件夹"), {"文件夹", "不能作为附件"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Refused([&] { attachments::AddFile({customer}, c.path); }, c.parts);
    }
    EXPECT_EQ(Documents(), 0);
    // The limit itself is kept.
    const qlonglong id = attachments::AddFile({customer}, limit);
    EXPECT_EQ(attachments::Read(id).size(), attachments::MaxSize);
    EXPECT_TRUE(attachments::Read(id) == ReadFile(limit));
    // Bytes handed over directly are held to the same limit.
    Refused([&] { attachments::AddBytes({customer}, "x.bin", QByteArray(attachments::MaxSize + 1, 'x')); }, {"过大", "20 MB"});
}

TEST_F(AttachmentTest, AFailedOrFullStoreLeavesNothingHalfStored)
{
    const QString path = Write("合同.pdf", Bytes(2 * attachments::PieceSize, 5));
    // The database refuses the row.
    Refuse("no_attachments", "insert", "hb_Attachment");
    Refused([&] { attachments::AddFile({customer}, path); }, {});
    DropRefusal("no_attachments", "hb_Attachment");
    EXPECT_EQ(Documents(), 0);
    // A customer deleted meanwhile takes no document.
    Refused([&] { attachments::AddFile({customer + 1000}, path); }, {"已被其他用户删除"});
    EXPECT_EQ(Documents(), 0);
    if (!testdb::OnServer()) {
        // A full disk: the file may grow by no more pages than it has.
        const int pages = Count("PRAGMA page_count");
        Sql(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + 8));
        try {
            attachments::AddFile({customer}, path);
            ADD_FAILURE() << "stored on a full disk";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::DiskFull) << e.message().toStdString();
        }
        Sql(QStringLiteral("PRAGMA max_page_count=1073741823"));
        EXPECT_EQ(Documents(), 0);
    }
    // And then it goes in.
    attachments::AddFile({customer}, path);
    EXPECT_EQ(Documents(), 1);
}

TEST_F(AttachmentTest, ABackupAndItsRestoreCarryEveryDocument)
{
    if (testdb::OnServer())
        GTEST_SKIP() << "backups are of the database file";
    const QByteArray contract = Bytes(attachments::PieceSize * 2 + 77, 11);
    const QByteArray photo = Bytes(4096, 12);
    const qlonglong a = attachments::AddFile({customer}, Write("签约合同.pdf", contract));
    const int visit = AddVisit(customer, "合同客户", "V1", me, "2026-03-01", "09:00:00");
    const qlonglong b = attachments::AddFile({customer, 0, visit}, Write("现场 照片", photo));
    const QString backup = files.filePath("backup.mdb");
    BackupDatabase(backup);
    EXPECT_EQ(CheckBackupFile(backup), "");
    // Changed after the backup: the restore gives back the backup's state.
    attachments::Remove(a);
    attachments::AddFile({customer}, Write("后来的.txt", "later"));

    RestoreDatabase(backup);
    EXPECT_EQ(Values("select FileName from hb_Attachment order by ID"), (QStringList{"签约合同.pdf", "现场 照片"}));
    EXPECT_TRUE(attachments::Read(a) == contract);
    EXPECT_TRUE(attachments::Read(b) == photo);
    EXPECT_EQ(Value("select VisitKey from hb_Attachment where ID=?", {b}).toInt(), visit);
    // New documents take new keys after the restore.
    const qlonglong c = attachments::AddFile({customer}, Write("新.txt", "new"));
    EXPECT_GT(c, b);
    // The backup file itself holds them as they were.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "backupProbe");
        db.setDatabaseName(backup);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("select Data from hb_Attachment where ID=%1").arg(a)));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).toByteArray() == contract);
    }
    QSqlDatabase::removeDatabase("backupProbe");
}

TEST_F(AttachmentTest, CopyToServerCarriesTheFilesDocuments)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "the copy reads a database file into a server";
    // A file database with a document, copied into a new empty server database.
    const QString file = files.filePath("copy.mdb");
    {
        QProcess build;
        build.start(QString::fromUtf8(CRM_MAKEDB), QStringList{file} + QString::fromUtf8(CRM_DB_SCRIPTS).split('|'));
        ASSERT_TRUE(build.waitForFinished(60000));
        ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
    }
    const QByteArray contract = Bytes(attachments::PieceSize + 5, 21);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copySource");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("insert into hb_CustomerInfo(ID,CusCode,Customer,UserID,Date1) values(500,'C9','复制客户',1,'2026-01-01')"));
        ASSERT_TRUE(q.prepare("insert into hb_Attachment(CusID,FileName,FileSize,AddTime,Data) values(500,'合同.pdf',?,'2026-03-01 08:00:00',?)"));
        q.addBindValue(contract.size());
        q.addBindValue(contract);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("copySource");
    const QString target = serverDatabase + QStringLiteral("_docs");
    Sql(QStringLiteral("create database ") + target);
    {
        QSqlDatabase db = Tdm::OpenServer(testdb::ServerUri(target), QStringLiteral("CopyTarget"));
        server::CopyToServer(file, db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("select FileName, FileSize, Data from hb_Attachment where CusID=500"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "合同.pdf");
        EXPECT_EQ(q.value(1).toLongLong(), contract.size());
        EXPECT_TRUE(q.value(2).toByteArray() == contract);
        EXPECT_FALSE(q.next());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("CopyTarget"));
    testdb::DropDatabase(target);
    Sql(QStringLiteral("drop role if exists pemrox_%1").arg(target));
}

// The overview's tab 附件 with its grid and buttons: files added by the dialog (several at once)
// and by dropping, opened through the desktop, saved under their own name, deleted after a Yes.
TEST_F(AttachmentTest, TheOverviewsTabAddsOpensSavesAndDeletesDocuments)
{
    const QByteArray contract = Bytes(300000, 31);
    const QByteArray licence = Bytes(1500, 32);
    const QByteArray photo = Bytes(10, 33);
    const QString contractPath = Write("销售合同.pdf", contract);
    const QString licencePath = Write("营业执照 副本.png", licence);
    const QString photoPath = Write("门店", photo);
    const QString tooLarge = Write("录像.mp4", Bytes(attachments::MaxSize + 1, 34));
    TOpened opened;
    QDesktopServices::setUrlHandler("file", &opened, "Open");
    const QString savedAs = files.filePath("另存的合同.pdf");

    OnModal([&](QDialog* dlg) {
        auto* tabs = Child<QTabWidget>(dlg, "bsSkinPageControl1");
        QStringList captions;
        for (int i = 0; i < tabs->count(); ++i)
            captions << tabs->tabText(i);
        EXPECT_TRUE(captions.contains("附件")) << captions.join(",").toStdString();
        tabs->setCurrentWidget(Child<QWidget>(dlg, "AttachmentSheet"));
        auto* grid = Child<QTableView>(dlg, "AttachmentGrid");
        EXPECT_EQ(Titles(grid, 1), (QStringList{"文件名", "大小", "上传人", "上传时间"}));
        EXPECT_EQ(grid->model()->rowCount(), 0);
        auto* block = Child<TAttachmentBlock>(dlg, "AttachmentBlock");
        EXPECT_FALSE(Child<QPushButton>(dlg, "OpenAttachmentButton")->isEnabled()) << "nothing to open yet";

        // 添加: two files chosen at once.
        OnModal([&](QDialog* chooser) {
            auto* files = qobject_cast<QFileDialog*>(chooser);
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFiles);
            // Two names typed as the dialog lists them, in the folder that holds them.
            files->setDirectory(QFileInfo(contractPath).absolutePath());
            if (auto* shown = files->findChild<QAbstractItemView*>("listView"))
                shown->clearSelection();
            Child<QLineEdit>(files, "fileNameEdit")
                ->setText(QStringLiteral("\"%1\" \"%2\"").arg(QFileInfo(contractPath).fileName(), QFileInfo(licencePath).fileName()));
            chooser->done(QDialog::Accepted);
        });
        Click(Child<QPushButton>(dlg, "AddAttachmentButton"));
        EXPECT_EQ(Column(grid, "FileName"), (QStringList{"营业执照 副本.png", "销售合同.pdf"}));
        EXPECT_EQ(Row(grid, 0), (QStringList{"营业执照 副本.png", "1.5 KB", "张三", "2026-03-15 10:20:30"}));
        EXPECT_EQ(Row(grid, 1).mid(0, 2), (QStringList{"销售合同.pdf", "293.0 KB"}));

        // Dropped: the too large one is named, the other is stored.
        Drop(block, {photoPath, tooLarge});
        EXPECT_EQ(Column(grid, "FileName"), (QStringList{"门店", "营业执照 副本.png", "销售合同.pdf"}));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains("录像.mp4") && errors.first().contains("过大") && errors.first().contains("20 MB"))
            << errors.first().toStdString();
        errors.clear();

        // 打开: a private copy under the document's own name, handed to the desktop.
        SelectRow(grid, 2);
        Click(Child<QPushButton>(dlg, "OpenAttachmentButton"));
        ASSERT_EQ(opened.urls.size(), 1);
        const QString copy = opened.urls.first().toLocalFile();
        EXPECT_EQ(QFileInfo(copy).fileName(), "销售合同.pdf");
        EXPECT_TRUE(ReadFile(copy) == contract);
        EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions());
        EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).dir().path().isEmpty(), false);

        // 另存为: the save dialog offers the document's own name.
        fileDialogs.clear();
        ChooseFile(savedAs);
        Click(Child<QPushButton>(dlg, "SaveAttachmentButton"));
        EXPECT_EQ(fileDialogs, QStringList{"销售合同.pdf"});
        EXPECT_TRUE(ReadFile(savedAs) == contract);

        // 删除: asked first; No keeps it, Yes deletes it.
        SelectRow(grid, 0);
        Answer({false});
        Click(Child<QPushButton>(dlg, "DeleteAttachmentButton"));
        EXPECT_EQ(questions.last(), "提示|是否删除附件“门店”？");
        EXPECT_EQ(grid->model()->rowCount(), 3);
        Answer({true});
        Click(Child<QPushButton>(dlg, "DeleteAttachmentButton"));
        EXPECT_EQ(Column(grid, "FileName"), (QStringList{"营业执照 副本.png", "销售合同.pdf"}));
        dlg->reject();
    });
    TSeeCustomerForm form;
    form.EditMode = "see";
    form.RecordID = customer;
    form.Open();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(Values("select FileName from hb_Attachment order by ID"), (QStringList{"销售合同.pdf", "营业执照 副本.png"}));
    EXPECT_TRUE(attachments::Read(Value("select ID from hb_Attachment where FileName='营业执照 副本.png'").toLongLong()) == licence);
}

// A customer with 200 documents (of 64 KB each) opens its overview at once: the list reads no
// document's bytes and finds its rows by the customer's index.
TEST_F(AttachmentTest, ACustomerWithTwoHundredDocumentsOpensItsOverviewAtOnce)
{
    const QByteArray bytes = Bytes(64 * 1024, 41);
    {
        TTransaction transaction;
        for (int i = 0; i < 200; ++i)
            Sql("insert into hb_Attachment(CusID,FileName,FileSize,UserID,UserName,AddTime,Data) values(?,?,?,?,'张三','2026-03-01 08:00:00',?)",
                {customer, QStringLiteral("文档%1.pdf").arg(i), bytes.size(), me, bytes});
        transaction.commit();
    }
    // Another customer's documents around them.
    const int neighbour = AddCustomer("A2", "邻居", me);
    attachments::AddBytes({neighbour}, "别人的.pdf", "x");
    if (testdb::OnServer()) {
        // Numbers for the planner, as of a database in use: documents of a hundred other customers.
        Sql("insert into hb_Attachment(CusID,FileName,FileSize,UserID,DeptID,Data) select 10000 + i % 100, 'f', 1, "
            "1000 + i % 40, 100 + i % 5, '\\x00'::bytea from generate_series(1, 5000) i");
        Sql("analyze hb_Attachment");
    }

    const TSelect list = attachments::List({customer});
    const TStatement page = list.Page(0, 256);
    const TQueryPlan plan = TQueryPlan::Of(page.sql, page.params);
    EXPECT_TRUE(plan.UsesIndex("ix_Attachment_CusID")) << plan.text.toStdString();
    EXPECT_FALSE(plan.ReadsAWholeTable()) << plan.text.toStdString();
    EXPECT_FALSE(plan.Sorts()) << plan.text.toStdString();

    int rows = 0;
    const qint64 elapsed = TimedOverview(customer, &rows);
    EXPECT_EQ(rows, 200);
    EXPECT_LT(elapsed, 100) << "ms to open the overview";
}

// The order editor shows a stored order's documents; a visit's editor those of the visit; new
// ones have none yet and say when they can.
TEST_F(AttachmentTest, OrderAndVisitEditorsKeepTheirOwnDocuments)
{
    const int order = AddOrder(customer, "D-100");
    const int visit = AddVisit(customer, "合同客户", "V1", me, "2026-03-01", "09:00:00");
    attachments::AddBytes({customer}, "客户的.pdf", "c");
    attachments::AddBytes({customer, order}, "订单合同.pdf", "o");
    attachments::AddBytes({customer, 0, visit}, "拜访照片.jpg", "v");
    const QString more = Write("补充协议.docx", Bytes(2000, 51));

    OnModal([&](QDialog* dlg) {
        auto* grid = Child<QTableView>(dlg, "AttachmentGrid");
        EXPECT_EQ(Column(grid, "FileName"), QStringList{"订单合同.pdf"});
        Drop(Child<TAttachmentBlock>(dlg, "AttachmentBlock"), {more});
        EXPECT_EQ(Column(grid, "FileName"), (QStringList{"补充协议.docx", "订单合同.pdf"}));
        dlg->reject();
    });
    {
        TOrderForm form;
        form.EditMode = "see";
        form.RecordID = order;
        form.Open();
    }
    EXPECT_EQ(Value("select OrderKey from hb_Attachment where FileName='补充协议.docx'").toInt(), order);
    EXPECT_EQ(Value("select CusID from hb_Attachment where FileName='补充协议.docx'").toInt(), customer);

    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(Column(Child<QTableView>(dlg, "AttachmentGrid"), "FileName"), QStringList{"拜访照片.jpg"});
        dlg->reject();
    });
    {
        TVisitInfoForm form;
        form.EditMode = "edit";
        form.RecordID = visit;
        form.Open();
    }
    // New records: nothing to show, nothing to add, and the hint.
    for (const bool isOrder : {true, false}) {
        OnModal([&](QDialog* dlg) {
            EXPECT_EQ(Child<QTableView>(dlg, "AttachmentGrid")->model()->rowCount(), 0);
            EXPECT_FALSE(Child<QPushButton>(dlg, "AddAttachmentButton")->isEnabled());
            EXPECT_TRUE(Child<QLabel>(dlg, "AttachmentHint")->text().contains("保存")) << Child<QLabel>(dlg, "AttachmentHint")->text().toStdString();
            dlg->reject();
        });
        if (isOrder) {
            TOrderForm form;
            form.EditMode = "add";
            form.Open();
        } else {
            TVisitInfoForm form;
            form.EditMode = "add";
            form.Open();
        }
    }
    // The customer's overview lists all of them.
    OnModal([&](QDialog* dlg) {
        EXPECT_EQ(Column(Child<QTableView>(dlg, "AttachmentGrid"), "FileName"),
                  (QStringList{"补充协议.docx", "拜访照片.jpg", "订单合同.pdf", "客户的.pdf"}));
        dlg->reject();
    });
    TSeeCustomerForm form;
    form.EditMode = "see";
    form.RecordID = customer;
    form.Open();
}

// A customer is deleted only once its documents are, as with contacts; a merge takes the
// duplicate's documents along, and a visit or order given to another customer takes its own.
TEST_F(AttachmentTest, DeleteWaitsForTheDocumentsMergeAndMovesTakeThemAlong)
{
    const qlonglong doc = attachments::AddBytes({customer}, "合同.pdf", "contract");
    {
        TCustomerListForm list;
        list.show();
        Click(Child<QToolButton>(&list, "bsSkinSpeedButton4"));
        EXPECT_EQ(messages, QStringList{"请先删除此客户的附件，再删除此客户！"});
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where ID=?", {customer}), 1);
        attachments::Remove(doc);
        Answer({true});
        Click(Child<QToolButton>(&list, "bsSkinSpeedButton4"));
        EXPECT_EQ(Count("select count(*) from hb_CustomerInfo where ID=?", {customer}), 0);
    }

    const int kept = AddCustomer("K1", "保留", me);
    const int dup = AddCustomer("K2", "重复", me);
    const int order = AddOrder(dup, "D-9");
    const int visit = AddVisit(dup, "重复", "V9", me, "2026-03-02", "10:00:00");
    attachments::AddBytes({dup}, "重复的.pdf", "1");
    attachments::AddBytes({dup, order}, "订单的.pdf", "2");
    attachments::AddBytes({dup, 0, visit}, "拜访的.jpg", "3");
    TCustomerMerge merge(CurrentUser, kept, dup);
    ASSERT_EQ(merge.Refusal(), "");
    merge.Run();
    EXPECT_EQ(Values("select FileName from hb_Attachment where CusID=? order by ID", {kept}),
              (QStringList{"重复的.pdf", "订单的.pdf", "拜访的.jpg"}));
    EXPECT_EQ(Documents("CusID=?", {dup}), 0);

    // The visit given to a third customer takes its photo along.
    const int third = AddCustomer("K3", "第三", me);
    Sql("update hb_VisitInfo set CusID=? where ID=?", {third, visit});
    EXPECT_EQ(Values("select FileName from hb_Attachment where CusID=?", {third}), QStringList{"拜访的.jpg"});
    Sql("update hb_OrderInfo set CusId=? where ID=?", {third, order});
    EXPECT_EQ(Documents("CusID=?", {third}), 2);
}

// On the server a salesperson who sees his own rows sees the documents of his customers, whoever
// added them, and those he added himself, and no other.
TEST_F(AttachmentTest, OnTheServerDocumentsFollowTheirCustomersScope)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "the server's policies";
    SeeEveryOwner();   // 张三 adds a document to 李's customer below
    const QString login = QStringLiteral("li_docs_%1").arg(QCoreApplication::applicationPid());
    const int li = AddUser(login, "李文档", "x", 1, 2);
    server::SyncUserRole(Fixture(), login, login, "li-secret");   // the owner sets his password
    const int his = AddCustomer("L1", "李的客户", li);
    const int order = AddOrder(customer, "D-7");
    attachments::AddBytes({his}, "他客户的.pdf", "1");      // added by 张三
    attachments::AddBytes({customer}, "别人的.pdf", "2");
    QString userUri = testdb::ServerUri(serverDatabase);
    userUri.replace(QRegularExpression(QStringLiteral("://[^@/]*@")), QStringLiteral("://"));
    {
        QSqlDatabase db = Tdm::OpenServer(userUri, QStringLiteral("AsLi"), server::RoleName(login), QStringLiteral("li-secret"));
        const auto files = [&db] {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("select FileName from hb_Attachment order by FileName")) << q.lastError().text().toStdString();
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            return names;
        };
        EXPECT_EQ(files(), QStringList{"他客户的.pdf"});
        // His own document on an order of a customer he does not see: stored, and his to see.
        QSqlQuery add(db);
        ASSERT_TRUE(add.prepare("insert into hb_Attachment(CusID,OrderKey,FileName,FileSize,UserID,DeptID,Data) values(?,?,?,1,?,2,?)"));
        for (const QVariant& v : QVariantList{customer, order, "他的订单附件.pdf", li, QByteArray("3")})
            add.addBindValue(v);
        EXPECT_TRUE(add.exec()) << add.lastError().text().toStdString();
        EXPECT_EQ(files(), (QStringList{"他客户的.pdf", "他的订单附件.pdf"}));
        // Another user's name on it is refused.
        QSqlQuery forged(db);
        ASSERT_TRUE(forged.prepare("insert into hb_Attachment(CusID,FileName,FileSize,UserID,DeptID,Data) values(?,'假.pdf',1,?,1,?)"));
        for (const QVariant& v : QVariantList{customer, me, QByteArray("4")})
            forged.addBindValue(v);
        EXPECT_FALSE(forged.exec());
        // A piece of his customer's document, as the program reads it.
        QSqlQuery piece(db);
        ASSERT_TRUE(piece.exec("select substr(Data, 1, 1048576) from hb_Attachment where FileName='他客户的.pdf'"));
        ASSERT_TRUE(piece.next());
        EXPECT_EQ(piece.value(0).toByteArray(), QByteArray("1"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("AsLi"));

    // The program logged in as him: his customer with 200 documents opens at once, the list
    // found through the customer's index under the policy.
    const QByteArray bytes = Bytes(64 * 1024, 61);
    for (int i = 0; i < 199; ++i)
        Sql("insert into hb_Attachment(CusID,FileName,FileSize,UserID,UserName,AddTime,Data) values(?,?,?,?,'张三','2026-03-01 08:00:00',?)",
            {his, QStringLiteral("文档%1.pdf").arg(i), bytes.size(), me, bytes});
    Sql("insert into hb_Attachment(CusID,FileName,FileSize,UserID,DeptID,Data) select 10000 + i % 100, 'f', 1, "
        "1000 + i % 40, 100 + i % 5, '\\x00'::bytea from generate_series(1, 5000) i");
    Sql("analyze hb_Attachment");
    const QString ownerUri = testdb::ServerUri(serverDatabase);
    dm().SetServer(userUri);
    dm().SignIn(server::RoleName(login), QStringLiteral("li-secret"));
    LoginAs(li);
    const TStatement page = attachments::List({his}).Page(0, 256);
    const TQueryPlan plan = TQueryPlan::Of(page.sql, page.params);
    EXPECT_TRUE(plan.UsesIndex("ix_Attachment_CusID")) << plan.text.toStdString();
    EXPECT_FALSE(plan.ScansFromEndToEnd()) << plan.text.toStdString();
    {   // on the program's connection (the fixture's statements are the owner's)
        QSqlQuery active = dm().Run(QStringLiteral("select row_security_active('hb_attachment')"));
        EXPECT_TRUE(active.next() && active.value(0).toBool()) << "planned under the policy";
    }
    int rows = 0;
    const qint64 elapsed = TimedOverview(his, &rows);
    EXPECT_EQ(rows, 200);
    EXPECT_LT(elapsed, 100) << "ms to open the overview as a salesperson";
    dm().SetServer(ownerUri);
    Sql("delete from hb_Attachment where CusID>=10000 or FileName like '文档%'");
    // His login role goes with the binary's other roles when the template is dropped (it holds
    // this database's right to connect until then).
    EXPECT_EQ(Documents(), 3) << "the forged one is not stored";
}

// A server of the version before documents is brought up to the same table, indexes, triggers,
// rights and policy as a new one.
TEST_F(AttachmentTest, AServerWithoutDocumentsIsUpgradedToWhatANewOneHas)
{
    if (!testdb::OnServer())
        GTEST_SKIP() << "the server's upgrade";
    const QString shape =
        "select string_agg(x, ' | ' order by x) from ("
        " select 'column ' || column_name || ' ' || data_type || ' ' || is_nullable as x from information_schema.columns"
        "  where table_schema=current_schema() and table_name='hb_attachment'"
        " union all select 'index ' || indexdef from pg_indexes where schemaname=current_schema() and tablename='hb_attachment'"
        " union all select 'policy ' || policyname || ' ' || qual || ' ' || with_check from pg_policies"
        "  where schemaname=current_schema() and tablename='hb_attachment'"
        " union all select 'right ' || grantee || ' ' || privilege_type from information_schema.role_table_grants"
        "  where table_schema=current_schema() and table_name='hb_attachment'"
        " union all select 'trigger ' || tgrelid::regclass::text || ' ' || tgname from pg_trigger where not tgisinternal and tgname like '%attachment%'"
        " union all select 'storage ' || attstorage::text from pg_attribute where attrelid='hb_attachment'::regclass and attname='data'"
        " union all select 'rls ' || relrowsecurity::text from pg_class where oid='hb_attachment'::regclass) s";
    const QString fresh = Value(shape).toString();
    ASSERT_TRUE(fresh.contains("policy crm_scope") && fresh.contains("trigger hb_visitinfo") && fresh.contains("SELECT"))
        << fresh.toStdString();
    Sql("drop table hb_Attachment");
    Sql("drop function crm_attachment_customer() cascade");
    Sql("update hb_SchemaVersion set Version=2");
    QSqlDatabase owner = Fixture();   // the upgrade is the owner's work
    Schema::UpgradeServer(owner);
    EXPECT_EQ(Schema::ServerVersion(owner), Schema::Current());
    EXPECT_EQ(Value(shape).toString(), fresh);
    // And it works: a document stored and read back.
    const qlonglong id = attachments::AddBytes({customer}, "升级后.pdf", Bytes(attachments::PieceSize + 1, 71));
    EXPECT_TRUE(attachments::Read(id) == Bytes(attachments::PieceSize + 1, 71));
}
}

#include "AttachmentTest.moc"
