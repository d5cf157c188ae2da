#pragma once
#include <QDialog>
#include <QSqlRecord>

#include <initializer_list>
#include <utility>

// A modal editor: a fresh instance for every showing, with its mode set by the opener.
// In "edit" and "see" mode RecordID names the row the opener's list had selected.
class TEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TEditorDialog(QWidget* parent = nullptr);

    QString EditMode = QStringLiteral("add");   // "add", "edit" or "see"
    int RecordID = 0;
    // The row as it was read for editing (Tdm::LoadRow): an edit is written back only while the
    // row still holds these values (Tdm::UpdateLoaded).
    QSqlRecord Loaded;

    // Shows the dialog modally (through ui::RunModal) after the mode is set.
    int Open();

    // The table of the row the editor edits: in "edit" and "see" mode a 修改记录 button
    // (HistoryButton) shows that row's history from the operations log.
    QString HistoryTable;

protected:
    // Runs once before the dialog is shown, with EditMode and RecordID set.
    virtual void FormShow() {}

    // The mandatory inputs as (text, message naming it): shows the message of the first empty one.
    bool CheckRequired(std::initializer_list<std::pair<QString, QString>> inputs);
    // Every number and date input must hold a number or a whole date (ui::CheckInputs): the first
    // that does not is named in a message. SaveByMode checks this before it stores anything.
    bool CheckInputs();
    // Stores a new row in "add" mode and writes the changes back in "edit" mode, once the
    // inputs have passed CheckInputs.
    void SaveByMode();
    virtual void SaveRecord() {}
    virtual void EditRecord() {}

    // On the first showing the dialog gets a minimum size that keeps every input and button at its
    // natural size, and it grows only where something can use the room (a grid, a memo).
    void showEvent(QShowEvent* event) override;

private:
    bool sized = false;
    void AddHistoryButton();
};
