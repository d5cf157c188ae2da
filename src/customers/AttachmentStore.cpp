/*
 * Keeps attachments as rows of hb_Attachment. Each row holds the file's bytes in Data beside its
 * name, size, type, owner keys, uploader and time. Adding goes through CheckFile, which reads and
 * vets a file, and then AddBytes, which inserts the row in a transaction that first holds its
 * owners. Reading starts with Head, which checks the row still exists and gives the size to
 * expect. It then makes one whole read on the file or a loop of pieces on the server, and
 * SaveToFile or WriteTemporaryCopy writes the result out. Failures a caller shows are raised as
 * DbError with a sentence for the user.
 */
#include "customers/AttachmentStore.h"

#include "data/Clock.h"
#include "data/CurrentUser.h"
#include "data/DbError.h"
#include "data/SqlDialect.h"
#include "data/dmUnit.h"
#include "files/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

namespace attachments {

namespace {
QString Quoted(const QString& name) { return QStringLiteral("“%1”").arg(name); }

// Integer division: the limit is shown in whole megabytes.
QString LimitText() { return QStringLiteral("%1 MB").arg(MaxSize / (1024 * 1024)); }

QString TooLarge(const QString& name, qint64 size)
{
    return QStringLiteral("文件%1过大（%2），附件最大为 %3。").arg(Quoted(name), SizeText(size), LimitText());
}

// The one column that names the owner's documents, and its value.
std::pair<QString, qlonglong> OwnerColumn(const TOwner& owner)
{
    // The order is tested before the visit and the customer. A document of an order also carries
    // its customer's key but is listed under its order. Example: customer 7 with order 12 gives
    // OrderKey=12.
    if (owner.order > 0)
        return {QStringLiteral("OrderKey"), owner.order};
    if (owner.visit > 0)
        return {QStringLiteral("VisitKey"), owner.visit};
    return {QStringLiteral("CusID"), owner.customer};
}

// The document's size and name, or DbError Gone.
std::pair<qint64, QString> Head(qlonglong id)
{
    // Data is not selected here, so finding a name or size never carries the document's bytes.
    QSqlQuery q = dm().Run(QStringLiteral("select FileSize, FileName from hb_Attachment where ID=?"), {id});
    if (!q.next())
        throw DbError(DbError::Kind::Gone, QStringLiteral("此附件已被其他用户删除！"), QStringLiteral("hb_Attachment ID=%1").arg(id));
    return {q.value(0).toLongLong(), q.value(1).toString()};
}

QByteArray ReadWhole(qlonglong id)
{
    QSqlQuery q = dm().Run(QStringLiteral("select Data from hb_Attachment where ID=?"), {id});
    if (!q.next())
        throw DbError(DbError::Kind::Gone, QStringLiteral("此附件已被其他用户删除！"), QStringLiteral("hb_Attachment ID=%1").arg(id));
    return q.value(0).toByteArray();
}

// A name the file system takes for the document's temporary copy: its own name, without what
// would make it a path.
QString LocalName(const QString& name)
{
    QString local = name;
    // / is replaced so the name cannot reach another folder, and \0 because no path may hold it.
    // ".", ".." and an empty name would name a folder itself or nothing, so they give way to a
    // fixed name.
    local.replace(QLatin1Char('/'), QLatin1Char('_'));
    local.replace(QLatin1Char('\0'), QLatin1Char('_'));
    if (local.isEmpty() || local == QLatin1String(".") || local == QLatin1String(".."))
        local = QStringLiteral("附件");
    return local;
}

QTemporaryDir& TemporaryFolder()
{
    // Made at the first opening and removed with its files when the program ends.
    static std::unique_ptr<QTemporaryDir> folder;
    // The folder is made again if it was never made or became invalid. QTemporaryDir replaces
    // XXXXXX with characters that make the folder's name unique.
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("pemrox-attachments-XXXXXX")));
    if (!folder->isValid())
        throw DbError(QStringLiteral("无法建立临时文件夹：%1").arg(folder->errorString()));
    return *folder;
}
}

TSelect List(const TOwner& owner)
{
    const auto [column, value] = OwnerColumn(owner);
    // Rows come newest first by key.
    TSelect select;
    select.Columns({QStringLiteral("ID"), QStringLiteral("FileName"), QStringLiteral("FileSize"), QStringLiteral("UserName"),
                    QStringLiteral("AddTime")})
        .From(QStringLiteral("hb_Attachment"))
        .Where(column + QStringLiteral("=?"), {value})
        .OrderBy({TOrderTerm::Desc(QStringLiteral("ID"))})
        .Key(QStringLiteral("ID"));
    return select;
}

QStringList ListTitles() { return {QStringLiteral("文件名"), QStringLiteral("大小"), QStringLiteral("上传人"), QStringLiteral("上传时间")}; }

QString CheckFile(const QString& path, QByteArray* bytes)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists())
        return QStringLiteral("文件%1不存在。").arg(Quoted(name));
    if (info.isDir())
        return QStringLiteral("%1是文件夹，不能作为附件。").arg(Quoted(name));
    // The measured size is tested before reading, so a file far over the limit is never read into
    // memory.
    if (info.size() > MaxSize)
        return TooLarge(name, info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件%1：%2").arg(Quoted(name), file.errorString());
    // At most one byte beyond the limit: a file that grew since it was measured is refused too.
    QByteArray read = file.read(MaxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("无法读取文件%1：%2").arg(Quoted(name), file.errorString());
    if (read.size() > MaxSize)
        return TooLarge(name, read.size());
    // An empty file is refused. bytes is filled only when the returned text is empty.
    if (read.isEmpty())
        return QStringLiteral("文件%1是空的，不能作为附件。").arg(Quoted(name));
    if (bytes)
        *bytes = std::move(read);
    return {};
}

qlonglong AddFile(const TOwner& owner, const QString& path)
{
    QByteArray bytes;
    // The refusal text becomes the DbError's message.
    if (const QString problem = CheckFile(path, &bytes); !problem.isEmpty())
        throw DbError(problem);
    return AddBytes(owner, QFileInfo(path).fileName(), bytes);
}

qlonglong AddBytes(const TOwner& owner, const QString& fileName, const QByteArray& bytes)
{
    // The limits are checked again, because bytes may come from a caller that did not use
    // CheckFile.
    if (bytes.size() > MaxSize)
        throw DbError(TooLarge(fileName, bytes.size()));
    if (bytes.isEmpty())
        throw DbError(QStringLiteral("文件%1是空的，不能作为附件。").arg(Quoted(fileName)));
    if (owner.customer <= 0)
        throw DbError(QStringLiteral("附件必须属于一个客户。"));
    // The type comes from the name's extension and the bytes' content together.
    const QString type = QMimeDatabase().mimeTypeForFileNameAndData(fileName, bytes).name();
    // A DbError raised before the commit ends the transaction uncommitted, so the holds and the
    // insert are rolled back.
    TTransaction transaction;
    // The owners held until the commit: a document never belongs to a record deleted meanwhile.
    dm().HoldRows(QStringLiteral("hb_CustomerInfo"), QStringLiteral("ID"), owner.customer,
                  QStringLiteral("此客户已被其他用户删除，附件没有保存！"));
    if (owner.order > 0)
        dm().HoldRows(QStringLiteral("hb_OrderInfo"), QStringLiteral("ID"), owner.order, QStringLiteral("此订单已被其他用户删除，附件没有保存！"));
    if (owner.visit > 0)
        dm().HoldRows(QStringLiteral("hb_VisitInfo"), QStringLiteral("ID"), owner.visit, QStringLiteral("此拜访记录已被其他用户删除，附件没有保存！"));
    // A missing order, visit, user or department key is stored as a null typed as a 64-bit
    // integer. AddTime is stored as text in the yyyy-MM-dd HH:mm:ss form.
    const qlonglong id = dm().InsertRow(
        QStringLiteral("hb_Attachment"),
        {QStringLiteral("CusID"), QStringLiteral("OrderKey"), QStringLiteral("VisitKey"), QStringLiteral("FileName"),
         QStringLiteral("FileSize"), QStringLiteral("FileType"), QStringLiteral("UserID"), QStringLiteral("UserName"),
         QStringLiteral("DeptID"), QStringLiteral("DeptName"), QStringLiteral("AddTime"), QStringLiteral("Data")},
        {owner.customer, owner.order > 0 ? QVariant(owner.order) : QVariant(QMetaType(QMetaType::LongLong)),
         owner.visit > 0 ? QVariant(owner.visit) : QVariant(QMetaType(QMetaType::LongLong)), fileName, qlonglong(bytes.size()), type,
         CurrentUser.UserID.isEmpty() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(CurrentUser.UserID.toLongLong()),
         CurrentUser.UserName,
         CurrentUser.DeptID.isEmpty() ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(CurrentUser.DeptID.toLongLong()),
         CurrentUser.DeptName, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), bytes});
    transaction.commit();
    return id;
}

QString FileName(qlonglong id) { return Head(id).second; }

QByteArray Read(qlonglong id, const std::function<void(qint64 done, qint64 total)>& piece)
{
    // The expected size is read from the row before its bytes, and a missing row raises Gone here.
    const auto [size, name] = Head(id);
    Q_UNUSED(name);
    QByteArray bytes;
    if (!SqlDialect::IsServer()) {
        // The file reads the row's pages where they lie; a piece would read them all again.
        bytes = ReadWhole(id);
    } else {
        // On the server a piece is a statement of its own: the server never builds the whole
        // document as one value, and the connection carries a megabyte at a time.
        bytes.reserve(size);
        while (bytes.size() < size) {
            // substr counts from 1. The first piece starts at 1; once n bytes are held, the next
            // starts at n+1 and is at most PieceSize bytes long.
            QSqlQuery q = dm().Run(QStringLiteral("select substr(Data, ?, ?) from hb_Attachment where ID=?"),
                                   {qlonglong(bytes.size()) + 1, PieceSize, id});
            if (!q.next())
                throw DbError(DbError::Kind::Gone, QStringLiteral("此附件已被其他用户删除！"), QStringLiteral("hb_Attachment ID=%1").arg(id));
            const QByteArray part = q.value(0).toByteArray();
            // An empty piece ends the loop early, for example when the row's data became shorter
            // meanwhile; the size test below then refuses the result.
            if (part.isEmpty())
                break;
            bytes += part;
            if (piece)
                piece(bytes.size(), size);
        }
    }
    // A document shorter or longer than its FileSize is refused.
    if (bytes.size() != size)
        throw DbError(QStringLiteral("附件的内容不完整（应为 %1 字节，读到 %2 字节）。").arg(size).arg(bytes.size()));
    return bytes;
}

void SaveToFile(qlonglong id, const QString& path)
{
    const QByteArray bytes = Read(id);
    // QSaveFile writes beside the target and replaces it only at commit, so an existing file at
    // path stays as it was when writing fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DbError(DbError::Kind::Other, ui::WriteFailureSentence(path, file.errorString()), file.errorString());
}

QString WriteTemporaryCopy(qlonglong id)
{
    const QString name = LocalName(FileName(id));
    const QByteArray bytes = Read(id);
    QDir folder(TemporaryFolder().path());
    // A folder per document: two documents of one name are two files.
    const QString sub = QString::number(id);
    // mkpath also succeeds when the folder already exists, so opening the same document again
    // writes over its earlier copy.
    if (!folder.mkpath(sub))
        throw DbError(QStringLiteral("无法建立临时文件夹 %1。").arg(QDir::toNativeSeparators(folder.filePath(sub))));
    const QString path = QDir(folder.filePath(sub)).filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DbError(DbError::Kind::Other, ui::WriteFailureSentence(path, file.errorString()), file.errorString());
    // Only the user may read or write the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void Remove(qlonglong id) { dm().DeleteRow(QStringLiteral("hb_Attachment"), id); }

int CountForCustomer(qlonglong customer)
{
    // Counts by CusID, which AddBytes sets on every row, so documents of the customer's orders and
    // visits are counted too.
    QSqlQuery q = dm().Run(QStringLiteral("select count(*) from hb_Attachment where CusID=?"), {customer});
    return q.next() ? q.value(0).toInt() : 0;
}

QString SizeText(qint64 bytes)
{
    // Example: 1023 shows as 1023 字节, 1536 as 1.5 KB and 3145728 as 3.0 MB.
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(QString::number(double(bytes) / 1024, 'f', 1));
    return QStringLiteral("%1 MB").arg(QString::number(double(bytes) / (1024 * 1024), 'f', 1));
}
}
