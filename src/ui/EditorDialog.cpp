/*
 * Base of the modal editors: Open runs the subclass's FormShow under RunGuarded and shows the
 * dialog only if that succeeded, adding a history button for existing rows first. SaveByMode
 * validates the inputs and then dispatches to SaveRecord or EditRecord according to EditMode.
 * showEvent fixes the minimum size once, from the layout, on the first showing.
 */
#include "ui/EditorDialog.h"

#include "ui/Dialogs.h"
#include "ui/InputRules.h"
#include "ui/RecordHistory.h"

#include <QGuiApplication>
#include <QGridLayout>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

TEditorDialog::TEditorDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    ui::InstallInputRules();
}

void TEditorDialog::showEvent(QShowEvent* event)
{
    // Only the first showing is sized, and only when a layout is set.
    if (!sized && layout()) {
        sized = true;
        // The layout's hint grown to its minimum, e.g. a hint of 500×300 with a minimum of 400×350
        // gives 500×350.
        QSize minimum = layout()->sizeHint().expandedTo(layout()->minimumSize());
        // Capped at 95% of the screen's available area, e.g. 1920×1040 limits it to 1824×988.
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            minimum = minimum.boundedTo(s->availableGeometry().size() * 0.95);
        setMinimumSize(minimum);
        // Nothing to grow into vertically: a taller window would only show an empty band.
        if (!(layout()->expandingDirections() & Qt::Vertical))
            setMaximumHeight(minimum.height());
        // A window that is already larger keeps its size.
        resize(size().expandedTo(minimum));
    }
    QDialog::showEvent(event);
}

bool TEditorDialog::CheckInputs() { return ui::CheckInputs(this); }

bool TEditorDialog::CheckRequired(std::initializer_list<std::pair<QString, QString>> inputs)
{
    // Checked in the given order; only the first empty input's message is shown.
    for (const auto& [text, message] : inputs)
        if (text.isEmpty()) {
            ui::ShowMessage(message);
            return false;
        }
    return true;
}

void TEditorDialog::SaveByMode()
{
    if (!CheckInputs())
        return;
    // Any other mode, such as "see", stores nothing, but the inputs are still checked first.
    if (EditMode == QLatin1String("add"))
        SaveRecord();
    else if (EditMode == QLatin1String("edit"))
        EditRecord();
}

int TEditorDialog::Open()
{
    bool loaded = false;
    ui::RunGuarded([&] {
        FormShow();
        loaded = true;
    });
    // FormShow threw: RunGuarded has already shown the error, so the dialog is never shown.
    if (!loaded)
        return QDialog::Rejected;
    AddHistoryButton();
    return ui::RunModal(this);
}

void TEditorDialog::AddHistoryButton()
{
    // Skipped when there is no table, in add mode, without a positive id, or when a previous Open
    // already added the button.
    if (HistoryTable.isEmpty() || EditMode == QLatin1String("add") || RecordID <= 0
        || findChild<QPushButton*>(QStringLiteral("HistoryButton")))
        return;
    auto* button = new QPushButton(QStringLiteral("修改记录"), this);
    button->setObjectName(QStringLiteral("HistoryButton"));
    button->setAutoDefault(false);
    // Errors while reading the history show the standard box instead of escaping the click.
    connect(button, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { ui::ShowRecordHistory(this, HistoryTable, RecordID); }); });
    // Under the editor's inputs and buttons, at its left edge.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addWidget(button, 0, Qt::AlignLeft);
    else if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(button, grid->rowCount(), 0, Qt::AlignLeft);
    else
        button->move(8, height() - button->sizeHint().height() - 8);
}
