/*
 * Runs an import from file to finished summary. The file is read with a cancellable progress bar,
 * then the dialog builds a plan, maps its columns by title and checks every row before it is
 * shown. The grid model reads the plan's sheet, states and row ticks through a reference, so
 * nothing is copied. The strip of choice boxes mirrors the plan's mapping, and every change of a
 * box rechecks the plan and redraws the states. The import and the undo of the last import both go
 * to the data layer with a progress bar that can cancel them, and both report back in a message.
 */
#include "customers/ImportUnit.h"

#include "data/DbError.h"
#include "ui/Dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {
// Starting width of the state column; under 更新 it may grow to three times this (900) to show the
// changes.
constexpr int StateColumnWidth = 300;

// Puts up the wait cursor for a scope and takes it down when the scope ends, also when an
// exception leaves it.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}

// --- the grid ----------------------------------------------------------------------------------------

// The rows of the file with their state first; nothing is copied, cells are read as they are shown.
class TImportModel : public QAbstractTableModel {
public:
    TImportModel(TImportPlan& plan, QObject* parent) : QAbstractTableModel(parent), plan(plan) {}

    // A flat table: any valid parent has no children, as table views expect.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(plan.sheet.rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // Column 0 is the state, and file column c is shown at c + 1; for example, three titles
        // give four grid columns.
        return parent.isValid() ? 0 : int(plan.sheet.titles.size()) + 1;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;   // the tick that leaves a row out
        return flags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row();
        // Whether a row is ticked lives only in the plan, so the grid and the counts never
        // disagree.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return plan.Included(row) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return index.column() == 0 ? plan.StateText(row) : plan.sheet.rows.Cell(row, index.column() - 1);
        if (role == Qt::ForegroundRole) {
            // Being left out outranks every state: a row with an error that is left out shows
            // grey, not red.
            if (!plan.Included(row))
                return QBrush(QColor(0x90, 0x90, 0x90));   // left out
            // Error and duplicate rows colour every cell and return here, so the grey of an
            // unimported column below only shows on New rows.
            switch (plan.State(row)) {
            case TRowState::Error:
                return QBrush(QColor(0xC0, 0x00, 0x00));
            case TRowState::Duplicate:
                return QBrush(QColor(0xB0, 0x60, 0x00));
            case TRowState::New:
                // Only the state cell of such a row turns blue; its other cells go on to the
                // column test.
                if (index.column() == 0 && plan.HasNote(row))
                    return QBrush(QColor(0x00, 0x50, 0xA0));   // imported, with a value to look at
                break;
            }
            // QList::value gives 0 for a column past the end, which is not below 0, so such a
            // column is not greyed.
            if (index.column() > 0 && plan.mapping.value(index.column() - 1) < 0)
                return QBrush(QColor(0x90, 0x90, 0x90));   // a column that is not imported
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Headers give text only; other roles fall back to the view's defaults.
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)   // the row's number in the file, as the states count
            return section >= 0 && section < plan.sheet.rows.size() ? QVariant(plan.sheet.rows.Line(section)) : QVariant();
        // The state column's title first; value() gives an empty title for a section past the
        // titles.
        return section == 0 ? QStringLiteral("状态") : plan.sheet.titles.value(section - 1);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Only the tick in the state column can be changed; any other edit is refused.
        if (role != Qt::CheckStateRole || index.column() != 0)
            return false;
        plan.SetIncluded(index.row(), value.toInt() == Qt::Checked);
        // The whole row is announced, because leaving a row out changes the colour of every cell
        // in it.
        emit dataChanged(index.siblingAtColumn(0), this->index(index.row(), columnCount() - 1));
        // Lets the dialog recount its summary without the model knowing the dialog.
        if (ticked)
            ticked();
        return true;
    }
    std::function<void()> ticked;   // after a row's tick changed
    // The states and colours after a new check; the grid keeps its scroll position and widths.
    void Refresh()
    {
        // With no rows, index(-1, …) would be invalid, so nothing is emitted.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    TImportPlan& plan;
};

// A row of choice boxes over the grid's columns, one per column of the file, following the
// grid's column widths and horizontal scrolling.
class TColumnChoices : public QWidget {
public:
    // Resizing a column, a change in the header's geometry and horizontal scrolling each move the
    // boxes again.
    TColumnChoices(QTableView* grid, QWidget* parent) : QWidget(parent), grid(grid), caption(new QLabel(this))
    {
        caption->setText(QStringLiteral("导入到："));
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QHeaderView* header = grid->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this] { Place(); });
        connect(header, &QHeaderView::geometriesChanged, this, [this] { Place(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Place(); });
    }
    // The strip owns the box from here on and takes the height of a box.
    void Add(QComboBox* box)
    {
        box->setParent(this);
        boxes << box;
        setFixedHeight(box->sizeHint().height());
    }
    void Place()
    {
        const QHeaderView* header = grid->horizontalHeader();
        // The header's left edge inside this strip, which lies flush over the grid.
        const int left = grid->frameWidth() + (grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0);
        // The caption over the state column, the boxes over the file's columns.
        caption->setGeometry(left + header->sectionViewportPosition(0), 0, header->sectionSize(0) - 4, height());
        // The caption hides once the state column has scrolled off to the left, where its position
        // is negative.
        caption->setVisible(header->sectionViewportPosition(0) >= 0);
        for (int i = 0; i < boxes.size(); ++i) {
            // Box i sits over grid section i + 1, past the state column.
            const int section = i + 1;
            const int x = left + header->sectionViewportPosition(section);
            const int width = header->sectionSize(section);
            boxes[i]->setGeometry(x, 0, width, height());
            // A box whose left edge is off either side of the strip is hidden; one cut off on the
            // right stays shown.
            boxes[i]->setVisible(x >= left && x < this->width());
        }
    }
    const QList<QComboBox*>& Boxes() const { return boxes; }

protected:
    // The header's sizes are final only once the widget is laid out or shown, so both events place
    // the boxes again.
    void resizeEvent(QResizeEvent*) override { Place(); }
    void showEvent(QShowEvent*) override { Place(); }

private:
    QTableView* grid;
    QLabel* caption;
    QList<QComboBox*> boxes;
};

// --- the dialog --------------------------------------------------------------------------------------

TImportForm::TImportForm(const TImportKind& kind, ui::TSheet sheet, const QString& fileName, QWidget* parent,
                         const TImportPlan::Progress& progress)
    : QDialog(parent), plan(std::make_unique<TImportPlan>(kind, std::move(sheet))), fileName(fileName)
{
    setObjectName(QStringLiteral("ImportForm"));
    setWindowTitle(kind.caption);
    // The check depends on the mapping, so the mapping comes first; a cancelled check is kept so
    // the caller can drop the dialog before it is shown.
    plan->MapByTitles();
    cancelled = !plan->Check(progress);

    FileLabel = new QLabel(QStringLiteral("文件：%1").arg(QDir::toNativeSeparators(fileName)), this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    DuplicateMode = new QComboBox(this);
    DuplicateMode->setObjectName(QStringLiteral("DuplicateMode"));
    // The item order must match TDuplicateMode, because the box index is cast to that type here
    // and in btnImportClick.
    DuplicateMode->addItems({QStringLiteral("跳过"), QStringLiteral("更新"), QStringLiteral("仍然导入")});
    // Under 更新 the states say what each duplicate would change.
    connect(DuplicateMode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        plan->SetPreviewMode(static_cast<TDuplicateMode>(mode));
        model->Refresh();
        // The changes 更新 would make are long: the state column widens to show those on screen.
        QHeaderView* header = ImportGrid->horizontalHeader();
        const int before = header->sectionSize(0);
        ImportGrid->resizeColumnToContents(0);   // measures the rows on screen
        // The column never narrows and grows to at most 900; for example, contents of 1200 give
        // 900, and contents of 200 with 300 before keep 300.
        header->resizeSection(0, std::clamp(header->sectionSize(0), before, 3 * StateColumnWidth));
    });
    auto* modeLabel = new QLabel(QStringLiteral("重复的行："), this);
    modeLabel->setBuddy(DuplicateMode);
    auto* top = new QHBoxLayout;
    top->addWidget(FileLabel, 1);
    top->addWidget(modeLabel);
    top->addWidget(DuplicateMode);

    // Columns left out that look like the owner or the record date: whose and which day instead.
    MappingNote = new QLabel(this);
    MappingNote->setObjectName(QStringLiteral("MappingNote"));
    MappingNote->setWordWrap(true);
    MappingNote->setStyleSheet(QStringLiteral("color: #B06000;"));

    ImportGrid = new QTableView(this);
    ImportGrid->setObjectName(QStringLiteral("ImportGrid"));
    ImportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImportGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ImportGrid->setWordWrap(false);
    ImportGrid->verticalHeader()->setDefaultSectionSize(ImportGrid->verticalHeader()->minimumSectionSize() + 4);
    model = new TImportModel(*plan, this);
    // A changed tick changes the counts and can change the notes, so everything shown is
    // refreshed.
    model->ticked = [this] { ShowStates(); };
    ImportGrid->setModel(model);

    // One choice box per column of the file: its target field or 不导入 (each item holds its
    // field's index). Owner and record date are offered only to users who see every record.
    choices = new TColumnChoices(ImportGrid, this);
    for (int c = 0; c < plan->sheet.titles.size(); ++c) {
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("ColumnTarget%1").arg(c + 1));
        // Data -1 stands for 不导入; it matches a mapping of -1 through findData.
        box->addItem(QStringLiteral("不导入"), -1);
        for (int f = 0; f < kind.fields.size(); ++f)
            if (plan->Offered(f))
                box->addItem(kind.fields[f].titles.first(), f);
        box->setCurrentIndex(box->findData(plan->mapping[c]));
        // The whole list opens without scrolling.
        box->setMaxVisibleItems(box->count());
        choices->Add(box);
        // activated fires only on a user's choice, not on setCurrentIndex, so the resets made in
        // ColumnTargetChange do not call back here.
        connect(box, &QComboBox::activated, this, ui::guarded([this, c, box] { ColumnTargetChange(c, box->currentData().toInt()); }));
    }
    QHeaderView* header = ImportGrid->horizontalHeader();
    header->resizeSection(0, StateColumnWidth);
    for (int c = 0; c < plan->sheet.titles.size(); ++c)
        header->resizeSection(c + 1, std::max(110, choices->Boxes()[c]->sizeHint().width()));

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    btnImport = new QPushButton(QStringLiteral("导入"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SummaryLabel, 1);
    bottom->addWidget(btnImport);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(MappingNote);
    auto* gridBox = new QVBoxLayout;
    // No gap between the strip and the grid, as Place assumes when it lines the boxes up with the
    // header.
    gridBox->setSpacing(0);
    gridBox->addWidget(choices);
    gridBox->addWidget(ImportGrid, 1);
    layout->addLayout(gridBox, 1);
    layout->addLayout(bottom);
    resize(1000, 600);

    connect(btnImport, &QPushButton::clicked, this, ui::guarded([this] { btnImportClick(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // Fills the summary and the notes for the first check.
    ShowStates();
}

TImportForm::~TImportForm() = default;

void TImportForm::ShowStates()
{
    model->Refresh();
    QString text = QStringLiteral("共%1行：新增%2行，重复%3行，错误%4行")
                       .arg(plan->sheet.rows.size())
                       .arg(plan->Count(TRowState::New))
                       .arg(plan->Count(TRowState::Duplicate))
                       .arg(plan->Count(TRowState::Error));
    // The left-out count appears only when some row is unticked.
    if (plan->LeftOut() > 0)
        text += QStringLiteral("，不导入%1行").arg(plan->LeftOut());
    SummaryLabel->setText(text);
    // The notes depend on which fields are mapped, so they are rebuilt on every refresh.
    const QStringList notes = plan->UnmappedNotes();
    MappingNote->setText(notes.join(u'\n'));
    MappingNote->setVisible(!notes.isEmpty());
}

void TImportForm::ColumnTargetChange(int column, int field)
{
    // The mapping as it was, kept in case the recheck is cancelled.
    const QList<int> before = plan->mapping;
    plan->mapping[column] = field;
    // A field is filled from one column: another column that had it is no longer imported.
    for (int c = 0; c < plan->mapping.size(); ++c) {
        if (c != column && field >= 0 && plan->mapping[c] == field) {
            plan->mapping[c] = -1;
            choices->Boxes()[c]->setCurrentIndex(0);   // 不导入
        }
    }
    // Every row is checked again under the new mapping.
    if (!CheckWithProgress()) {
        // Cancelled: the states are those of the mapping before, which the boxes show again.
        plan->mapping = before;
        // Each box shows the mapping restored from before.
        for (int c = 0; c < plan->mapping.size(); ++c)
            choices->Boxes()[c]->setCurrentIndex(choices->Boxes()[c]->findData(plan->mapping[c]));
    }
    // Shown both after a finished check and after a cancelled one.
    ShowStates();
}

bool TImportForm::CheckWithProgress()
{
    TWaitCursor wait;
    ui::TJobProgress bar(this, QStringLiteral("CheckProgress"), windowTitle(), QStringLiteral("正在检查数据……"), CheckProgressFrom);
    // The bar's answer is passed back to the check; false stops it.
    return plan->Check([&](int done, int total) { return bar.Report(done, total); });
}

void TImportForm::btnImportClick()
{
    // Error rows alone give nothing to import, so the dialog stays open.
    if (plan->Count(TRowState::New) + plan->Count(TRowState::Duplicate) == 0) {
        ui::ShowMessage(QStringLiteral("没有可以导入的行！"));
        return;
    }
    const auto mode = static_cast<TDuplicateMode>(DuplicateMode->currentIndex());
    ui::TJobProgress bar(this, QStringLiteral("ImportProgress"), QStringLiteral("导入"), QStringLiteral("正在导入……"),
                         ImportProgressFrom);
    const ImportProgress progress = [&](int done, int total) { return bar.Report(done, total); };
    try {
        // The import is recorded under the file's name without its folder.
        summary = RunImport(*plan, mode, progress, QFileInfo(fileName).fileName());
    } catch (const DbError& e) {
        // The bar is closed before the message, so the message is not left behind it.
        bar.Close();
        ui::ShowError(QStringLiteral("导入失败，没有写入任何数据：") + e.Sentence(), e.Detail());
        return;
    }
    bar.Close();
    if (summary.cancelled) {
        ui::ShowMessage(QStringLiteral("导入已取消，没有写入任何数据。"));
        return;
    }
    ui::ShowMessage(summary.Text());
    // Closes the dialog as accepted, so ImportFromFile returns true.
    accept();
}

void TImportForm::btnCloseClick() { reject(); }

bool ImportFromFile(QWidget* parent, const TImportKind& kind)
{
    const QString path = ui::OpenFileName(parent, kind.caption, QString(), QStringLiteral("表格文件 (*.csv *.xlsx);;CSV 文件 (*.csv);;Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return false;
    ui::TSheet sheet;
    {
        // A large workbook shows how far it is read, in megabytes, and can be cancelled.
        TWaitCursor wait;
        ui::TJobProgress bar(parent, QStringLiteral("ReadProgress"), kind.caption, QStringLiteral("正在读取文件……"),
                             ReadProgressFrom);
        // Byte counts are shifted by 20 to megabytes so they fit the bar's int; for example,
        // 52,428,800 bytes shows as 50.
        sheet = ui::ReadSheetFile(path, [&](qint64 done, qint64 total) { return bar.Report(int(done >> 20), int(total >> 20)); });
        bar.Close();
    }
    // A read the user cancelled ends without a message.
    if (sheet.cancelled)
        return false;
    if (!sheet.ok()) {
        ui::ShowMessage(QStringLiteral("无法读取文件“%1”：%2").arg(QFileInfo(path).fileName(), sheet.error));
        return false;
    }
    if (sheet.rows.isEmpty()) {
        ui::ShowMessage(QStringLiteral("文件“%1”中没有数据行！").arg(QFileInfo(path).fileName()));
        return false;
    }
    std::unique_ptr<TImportForm> dialog;
    {
        // A large file shows how far its rows are checked, and can be cancelled.
        TWaitCursor wait;
        ui::TJobProgress bar(parent, QStringLiteral("CheckProgress"), kind.caption, QStringLiteral("正在检查数据……"),
                             CheckProgressFrom);
        // Built inside the bar's scope because the constructor runs the first check, and that
        // check reports to this bar.
        dialog = std::make_unique<TImportForm>(kind, std::move(sheet), path, parent,
                                               [&](int done, int total) { return bar.Report(done, total); });
        bar.Close();
    }
    if (dialog->Cancelled())
        return false;
    // True only when the import ran; closing the dialog or cancelling gives false.
    return ui::RunModal(dialog.get()) == QDialog::Accepted;
}

bool UndoImport(TImportTarget target)
{
    // Asks first, then calls the data-level UndoImport with the record, which takes back the
    // import in batches inside one transaction.
    TImportRecord import;
    try {
        import = LastImport(target);
    } catch (const DbError& e) {
        ui::ShowFailure(QStringLiteral("无法撤销导入"), e);
        return false;
    }
    // An id of 0 means no import of this user is left to take back.
    if (import.id == 0) {
        ui::ShowMessage(QStringLiteral("没有可以撤销的导入。"));
        return false;
    }
    if (!ui::AskQuestion(QStringLiteral("是否撤销最近一次导入%1？\n导入后被修改或使用过的记录将予以保留。").arg(import.Text()),
                         QStringLiteral("提示")))
        return false;
    TUndoSummary summary;
    {
        // The import's own bar: a large import is taken back in batches, and can be cancelled.
        TWaitCursor wait;
        ui::TJobProgress bar(ui::BoxParent(), QStringLiteral("UndoProgress"), QStringLiteral("撤销导入"),
                             QStringLiteral("正在撤销导入……"), ImportProgressFrom);
        try {
            // The row counts are cast to int for the bar.
            summary = UndoImport(import, [&](qlonglong done, qlonglong total) { return bar.Report(int(done), int(total)); });
        } catch (const DbError& e) {
            bar.Close();
            ui::ShowFailure(QStringLiteral("无法撤销导入"), e);
            return false;
        }
        bar.Close();
    }
    if (summary.cancelled) {
        ui::ShowMessage(QStringLiteral("撤销导入已取消，没有改动任何数据。"));
        return false;
    }
    // Another window took back the same import while this one waited on it.
    if (!summary.found) {
        ui::ShowMessage(QStringLiteral("这次导入已被撤销。"));
        return false;
    }
    ui::ShowMessage(summary.Text());
    return true;
}
