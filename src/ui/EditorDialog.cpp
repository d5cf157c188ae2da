#include "ui/EditorDialog.h"

#include "ui/Dialogs.h"
#include "ui/InputRules.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

TEditorDialog::TEditorDialog(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    ui::InstallInputRules();
}

void TEditorDialog::showEvent(QShowEvent* event)
{
    if (!sized && layout()) {
        sized = true;
        QSize minimum = layout()->sizeHint().expandedTo(layout()->minimumSize());
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            minimum = minimum.boundedTo(s->availableGeometry().size() * 0.95);
        setMinimumSize(minimum);
        // Nothing to grow into vertically: a taller window would only show an empty band.
        if (!(layout()->expandingDirections() & Qt::Vertical))
            setMaximumHeight(minimum.height());
        resize(size().expandedTo(minimum));
    }
    QDialog::showEvent(event);
}

bool TEditorDialog::CheckInputs() { return ui::CheckInputs(this); }

bool TEditorDialog::CheckRequired(std::initializer_list<std::pair<QString, QString>> inputs)
{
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
    if (!loaded)
        return QDialog::Rejected;
    return ui::RunModal(this);
}
