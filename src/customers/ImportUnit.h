#pragma once
// The 导入 command of the customer and contact lists: the file dialog, the preview dialog
// (caption "导入客户" / "导入联系人") with the state of every row and a target per column, and the
// import itself with a progress bar that can cancel.
#include "customers/CustomerImport.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TImportModel;
class TColumnChoices;

class TImportForm : public QDialog {
    Q_OBJECT
public:
    // The rows are checked at once; progress hears how far (see TImportPlan::Check), and when it
    // cancels the dialog is Cancelled() and should not be shown.
    TImportForm(const TImportKind& kind, ui::TSheet sheet, const QString& fileName, QWidget* parent = nullptr,
                const TImportPlan::Progress& progress = {});
    ~TImportForm() override;

    void btnImportClick();
    void btnCloseClick();
    // A column's target changed in its choice box (column counts the file's columns from 0).
    void ColumnTargetChange(int column, int field);

    const TImportPlan& Plan() const { return *plan; }
    bool Cancelled() const { return cancelled; }
    TImportSummary Summary() const { return summary; }

private:
    void ShowStates();
    bool CheckWithProgress();

    std::unique_ptr<TImportPlan> plan;
    const QString fileName;
    TImportSummary summary;
    bool cancelled = false;
    TImportModel* model;
    QLabel* FileLabel;
    QLabel* MappingNote;
    QComboBox* DuplicateMode;
    TColumnChoices* choices;
    QTableView* ImportGrid;
    QLabel* SummaryLabel;
    QPushButton* btnImport;
    QPushButton* btnClose;
};

// The whole command: asks for a CSV or .xlsx file, reads and checks it, and shows the preview.
// True when rows were imported (the list should reload).
bool ImportFromFile(QWidget* parent, const TImportKind& kind);

// The 撤销导入 command: asks, then takes back the user's last import of the target and says what
// it did. True when rows changed (the list should reload).
bool UndoImport(TImportTarget target);

// Workbooks whose sheet unpacks to this many megabytes on show a progress bar while they are read.
constexpr int ReadProgressFrom = 16;

// Files of this many rows on show a progress bar while their rows are checked.
constexpr int CheckProgressFrom = 20000;

// Imports of this many rows on show the progress bar.
constexpr int ImportProgressFrom = 1000;
