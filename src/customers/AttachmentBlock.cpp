/*
 * Shows one owner's attachments in a grid backed by a query model, and turns the buttons, double
 * click, Enter and file drops into calls to the attachments store. SetOwner and SetUnavailable set
 * the shared state, owner and available. Reload then reopens the model from attachments::List, and
 * each path ends in EnableButtons, so the buttons follow whether there is an owner and a row.
 * Drops are caught by an event filter on the grid's viewport and passed to AddFiles after the drop
 * ends. Each store failure that AddFiles or DeleteClick catches reloads the grid before its
 * message, so the list shows what is stored.
 */
#include "customers/AttachmentBlock.h"

#include "data/DbError.h"
#include "ui/Dialogs.h"
#include "ui/FormParts.h"
#include "ui/QueryModel.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QDir>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The list's model: sizes shown as 3.4 KB, right-aligned.
class TAttachmentModel : public TQueryModel {
public:
    using TQueryModel::TQueryModel;
    // The byte count column: List selects ID, FileName, FileSize, UserName and AddTime in that
    // order.
    static constexpr int SizeColumn = 2;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.column() == SizeColumn && role == Qt::DisplayRole) {
            // Reads the stored byte count from QSqlQueryModel itself and formats it here. Example:
            // 3481 bytes show as 3.4 KB.
            const QVariant bytes = QSqlQueryModel::data(index, Qt::DisplayRole);
            return bytes.isNull() ? QVariant() : QVariant(attachments::SizeText(bytes.toLongLong()));
        }
        if (index.column() == SizeColumn && role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return TQueryModel::data(index, role);
    }
};

// The local files among what is dragged or dropped.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    // Links that are not local files are left out, so a drag holding only such links is refused.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}
}

TAttachmentBlock::TAttachmentBlock(QWidget* parent, const QString& caption)
    : QWidget(parent), model(new TAttachmentModel(this)), grid(new QTableView(this)),
      add(ui::Button(this, QStringLiteral("AddAttachmentButton"), QStringLiteral("添加"))),
      open(ui::Button(this, QStringLiteral("OpenAttachmentButton"), QStringLiteral("打开"))),
      save(ui::Button(this, QStringLiteral("SaveAttachmentButton"), QStringLiteral("另存为"))),
      remove(ui::Button(this, QStringLiteral("DeleteAttachmentButton"), QStringLiteral("删除"))), hint(new QLabel(this))
{
    setObjectName(QStringLiteral("AttachmentBlock"));
    grid->setObjectName(QStringLiteral("AttachmentGrid"));
    ui::SetupGrid(grid);
    grid->setModel(model);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setToolTip(QStringLiteral("可将文件拖放到此处添加为附件"));
    // Files dropped on the grid are added as 添加 adds them.
    grid->setAcceptDrops(true);
    // Drops reach the table's viewport rather than the table, so the viewport must accept them
    // too, and its events pass through this block's eventFilter.
    grid->viewport()->setAcceptDrops(true);
    grid->viewport()->installEventFilter(this);
    hint->setObjectName(QStringLiteral("AttachmentHint"));

    auto* buttons = new QHBoxLayout;
    // The hint takes the spare width, which pushes the buttons to the right.
    buttons->addWidget(hint, 1);
    for (QPushButton* button : {add, open, save, remove})
        buttons->addWidget(button);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* layout = outer;
    // Without a caption, the grid and buttons go straight into the outer layout, with no frame and
    // no height limit.
    if (!caption.isEmpty()) {
        // Among an editor's inputs: framed under its caption, a few rows high, so that the
        // editor's own inputs keep their room.
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(QStringLiteral("AttachmentFrame"));
        outer->addWidget(frame);
        layout = new QVBoxLayout(frame);
        grid->setMinimumHeight(80);
        grid->setMaximumHeight(EditorGridHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, ui::guarded([this] { AddClick(); }));
    connect(open, &QPushButton::clicked, this, ui::guarded([this] { OpenClick(); }));
    connect(save, &QPushButton::clicked, this, ui::guarded([this] { SaveClick(); }));
    connect(remove, &QPushButton::clicked, this, ui::guarded([this] { DeleteClick(); }));
    connect(grid, &QTableView::doubleClicked, this, ui::guarded([this] { OpenClick(); }));
    ui::OnEnter(grid, [this] { OpenClick(); });
    // The block starts with no owner: an empty grid, buttons off and no hint, until SetOwner is
    // called.
    SetUnavailable(QString());
}

void TAttachmentBlock::SetOwner(const attachments::TOwner& newOwner)
{
    owner = newOwner;
    // An owner counts as available only with a customer key above 0; AddBytes refuses any document
    // without one.
    available = owner.customer > 0;
    hint->clear();
    Reload();
}

void TAttachmentBlock::SetUnavailable(const QString& text)
{
    owner = {};
    available = false;
    hint->setText(text);
    model->clear();
    EnableButtons();
}

void TAttachmentBlock::Reload()
{
    if (!available) {
        model->clear();
        EnableButtons();
        return;
    }
    // Column 0 is the key and is hidden below. The first row is selected so that 打开, 另存为 and 删除
    // act on it without a click.
    model->SetTitles(attachments::ListTitles(), 1);
    model->Open(attachments::List(owner));
    grid->setColumnHidden(0, true);
    ui::FitColumns(grid);
    if (model->rowCount() > 0)
        grid->selectRow(0);
    EnableButtons();
}

void TAttachmentBlock::TabAfter(QWidget* previous)
{
    // Each call puts its second widget right after its first, so the chain goes in as a whole.
    QWidget* before = previous;
    for (QWidget* next : {static_cast<QWidget*>(grid), static_cast<QWidget*>(add), static_cast<QWidget*>(open),
                          static_cast<QWidget*>(save), static_cast<QWidget*>(remove)}) {
        QWidget::setTabOrder(before, next);
        before = next;
    }
}

void TAttachmentBlock::EnableButtons()
{
    // 添加 needs only an owner; the other three also need a row to act on.
    const bool rows = available && model->rowCount() > 0;
    add->setEnabled(available);
    open->setEnabled(rows);
    save->setEnabled(rows);
    remove->setEnabled(rows);
}

qlonglong TAttachmentBlock::CurrentID() const
{
    const QModelIndex current = grid->currentIndex();
    // Each button's work returns at once on 0.
    if (!available || !current.isValid())
        return 0;
    return model->FieldValue(current.row(), QStringLiteral("ID")).toLongLong();
}

QString TAttachmentBlock::CurrentName() const
{
    const QModelIndex current = grid->currentIndex();
    // After SetUnavailable the model is cleared, so no index is valid and the name is empty.
    return current.isValid() ? model->FieldValue(current.row(), QStringLiteral("FileName")).toString() : QString();
}

void TAttachmentBlock::AddClick()
{
    if (!available)
        return;
    // Not the platform's own dialog: several files at once, and the program's modal handling.
    // It opens in the folder files were last added from, else in the user's documents or home.
    QSettings settings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM"));
    QString folder = settings.value(QStringLiteral("Attachments/AddFolder")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("添加附件"), folder, QStringLiteral("所有文件 (*)"));
    dialog.setObjectName(QStringLiteral("AttachmentFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (ui::RunModal(&dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        settings.setValue(QStringLiteral("Attachments/AddFolder"), QFileInfo(chosen.first()).absolutePath());
    AddFiles(chosen);
}

void TAttachmentBlock::AddFiles(const QStringList& paths)
{
    if (!available || paths.isEmpty())
        return;
    // Every file is checked and read before any is stored. A refused file does not stop the
    // others, and all the reasons are gathered for one box.
    QStringList refused;
    QList<QPair<QString, QByteArray>> accepted;
    for (const QString& path : paths) {
        QByteArray bytes;
        const QString problem = attachments::CheckFile(path, &bytes);
        if (problem.isEmpty())
            accepted.append({QFileInfo(path).fileName(), bytes});
        else
            refused << problem;
    }
    int stored = 0;
    // Each AddBytes commits on its own, so a failure keeps the files stored before it. stored
    // counts them for the message; if the third file fails, it says 2 were added.
    try {
        for (const auto& [name, bytes] : accepted) {
            attachments::AddBytes(owner, name, bytes);
            ++stored;
        }
    } catch (const DbError& e) {
        Reload();
        ui::ShowFailure(stored > 0 ? QStringLiteral("已添加 %1 个附件，其余的无法保存").arg(stored) : QStringLiteral("无法保存附件"), e);
        return;
    }
    // Reload runs before the refusals box, so the grid already shows the stored files behind it.
    Reload();
    if (!refused.isEmpty())
        ui::ShowError(refused.join(QLatin1Char('\n')));
}

void TAttachmentBlock::OpenClick()
{
    const qlonglong id = CurrentID();
    if (id == 0)
        return;
    // WriteTemporaryCopy raises DbError when the row is gone or the copy cannot be written.
    const QString path = attachments::WriteTemporaryCopy(id);
    // openUrl returns false when the desktop has no program for the file; the message then offers
    // 另存为.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ui::ShowError(QStringLiteral("无法打开附件“%1”：系统中没有能打开此类文件的程序，请用“另存为”保存后再打开。").arg(CurrentName()));
}

void TAttachmentBlock::SaveClick()
{
    const qlonglong id = CurrentID();
    if (id == 0)
        return;
    // The suggested name is read again from the row, so a document deleted meanwhile raises
    // DbError before the dialog shows.
    const QString path = ui::SaveFileName(this, QStringLiteral("另存为"), attachments::FileName(id), QStringLiteral("所有文件 (*)"),
                                          QStringLiteral("Attachments/Folder"));
    // An empty path means nothing is saved.
    if (path.isEmpty())
        return;
    attachments::SaveToFile(id, path);
}

void TAttachmentBlock::DeleteClick()
{
    const qlonglong id = CurrentID();
    if (id == 0)
        return;
    if (!ui::AskQuestion(QStringLiteral("是否删除附件“%1”？").arg(CurrentName())))
        return;
    // Both outcomes reload, so after a failure the grid shows what is really stored, for example
    // without a row another user deleted.
    try {
        attachments::Remove(id);
    } catch (const DbError& e) {
        Reload();
        ui::ShowFailure(QStringLiteral("无法删除附件"), e);
        return;
    }
    Reload();
}

bool TAttachmentBlock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid->viewport()) {
        switch (event->type()) {
        // Enter and move are answered the same way. Returning true keeps QTableView's own drag
        // handling from seeing them.
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent and QDragMoveEvent both derive from QDropEvent, so this cast serves
            // both.
            auto* drag = static_cast<QDropEvent*>(event);
            if (available && !LocalFiles(drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = LocalFiles(drop->mimeData());
            // A drop is refused when the block has no owner or nothing dropped is a local file.
            if (!available || paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // After the drop has ended: its source waits for it, and the adding may show a box.
            QMetaObject::invokeMethod(this, [this, paths] { ui::RunGuarded([this, paths] { AddFiles(paths); }); }, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    // Other watched objects and other viewport events, such as clicks and paints, go on to the
    // normal handling.
    return QWidget::eventFilter(watched, event);
}
