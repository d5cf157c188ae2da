/*
 * A base dialog for pickers. The constructor builds a search strip over a grid bound to its own
 * query model, and wires 查询, Enter in the text box, a double-click and Enter on a row to the
 * subclass hooks. A subclass runs its search in SearchClick, fills xxQuery and then calls
 * ShowResult, which hides the key columns and marks that a result exists. ChooseSelected passes a
 * row to Choose only after that, then accepts. The event filter moves focus from the search box
 * into a non-empty result, and keyPressEvent swallows Enter so the dialog never closes on it.
 */
#include "ui/PickerDialog.h"

#include "ui/Dialogs.h"
#include "ui/QueryModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TPickerDialog::TPickerDialog(QWidget* parent, const QString& name, int width)
    : TEditorDialog(parent), CusName(new QLineEdit(this)), bsSkinButton1(new QPushButton(QStringLiteral("查询"), this)),
      bsSkinButton2(new QPushButton(QStringLiteral("关闭"), this)), bsSkinDBGrid1(new QTableView(this)),
      xxQuery(new TQueryModel(this))
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("条件"));
    // With CustomizeWindowHint and only WindowTitleHint, the title bar shows no close, minimize or
    // maximize buttons, so the picker is left through 关闭, Esc or a choice.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(width, 420);

    CusName->setObjectName(QStringLiteral("CusName"));
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton2->setObjectName(QStringLiteral("bsSkinButton2"));
    // Neither button is auto-default, so Enter in the dialog clicks neither 查询 nor 关闭; Enter is
    // handled by returnPressed, OnEnter and keyPressEvent instead.
    bsSkinButton1->setAutoDefault(false);
    bsSkinButton2->setAutoDefault(false);
    bsSkinDBGrid1->setObjectName(QStringLiteral("bsSkinDBGrid1"));
    ui::SetupGrid(bsSkinDBGrid1);
    bsSkinDBGrid1->setModel(xxQuery);
    bsSkinDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    bsSkinDBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("客户名称："), this));
    strip->addWidget(CusName, 1);
    strip->addWidget(bsSkinButton1);
    strip->addWidget(bsSkinButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(bsSkinDBGrid1, 1);

    // 查询 and Enter in the search box both end in the subclass's SearchClick.
    connect(bsSkinButton1, &QPushButton::clicked, this, ui::guarded([this] { SearchClick(); }));
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bsSkinDBGrid1, &QTableView::doubleClicked, this, ui::guarded([this] { ChooseSelected(); }));
    connect(CusName, &QLineEdit::returnPressed, this, ui::guarded([this] { SearchClick(); }));
    // By keyboard alone: Enter in the search box searches, Down moves into the result, Enter on a
    // row chooses it as a double-click does, Esc closes.
    CusName->installEventFilter(this);
    ui::OnEnter(bsSkinDBGrid1, [this] { ChooseSelected(); });
    CusName->setFocus();
}

bool TPickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CusName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // This applies only when the result has rows; otherwise the key reaches the text box as
        // usual. Returning true consumes the key, so the text cursor does not move.
        if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && xxQuery->rowCount() > 0) {
            bsSkinDBGrid1->setFocus(Qt::TabFocusReason);
            // A row is selected only when none is current, so coming back to the grid keeps the
            // row picked earlier.
            if (ui::CurrentRow(bsSkinDBGrid1) < 0)
                bsSkinDBGrid1->selectRow(0);
            return true;
        }
    }
    return TEditorDialog::eventFilter(watched, event);
}

void TPickerDialog::ShowResult(int hiddenColumns)
{
    // Column indexes start at 0, so a hiddenColumns of 1 hides only the first column.
    for (int column = 0; column < hiddenColumns; ++column)
        bsSkinDBGrid1->setColumnHidden(column, true);
    // From here on ChooseSelected accepts a row; before the first search there is nothing to
    // choose.
    searched = true;
    ui::FitColumns(bsSkinDBGrid1);
    if (xxQuery->rowCount() > 0)
        bsSkinDBGrid1->selectRow(0);
}

void TPickerDialog::ChooseSelected()
{
    const int row = ui::CurrentRow(bsSkinDBGrid1);
    // Before any search, or when no row is current, nothing happens and the dialog stays open.
    if (!searched || row < 0)
        return;
    Choose(row);
    accept();
}

void TPickerDialog::keyPressEvent(QKeyEvent* event)
{
    // Both the main Return key and the keypad Enter are swallowed, so QDialog's own handling never
    // treats them as a default-button press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;   // Enter searches from the text box; it never closes the picker
    TEditorDialog::keyPressEvent(event);   // Esc leaves without choosing
}
