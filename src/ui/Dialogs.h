#pragma once
// Every message, question and modal dialog of the program goes through here, so that all screens
// word them alike and tests can answer them without a person.
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class DbError;
class QDialog;
class QProgressDialog;
class QWidget;

namespace ui {
void ShowMessage(const QString& text);                        // information box, OK only
bool AskQuestion(const QString& text, const QString& caption = QStringLiteral("提示"));  // Yes / No
// The standard error box: one sentence, and the engine's or system's own text as its detail.
void ShowError(const QString& text, const QString& detail = {});
// A failed action, e.g. ShowFailure("无法保存记录", e): a record another user deleted or changed
// meanwhile is named as such; anything else gets the error box with what failed, why and what to
// do ("无法保存记录：数据库正忙，请稍后再试。") and the engine's text as detail.
void ShowFailure(const QString& action, const DbError& error);
// Runs a save; when it went through shows done ("记录保存成功！") and returns true, else shows the
// failure through ShowFailure(failed, ...) and returns false (the screen keeps what was typed).
bool Stored(const std::function<void()>& store, const QString& done, const QString& failed);
// The box for an error no screen handled: a DbError's sentence with its detail, any other
// exception's text.
void ShowException(const std::exception& error);
// The window a message box is centred on: the one that raised it.
QWidget* BoxParent();
// Shows a modal dialog and returns its result (QDialog::Accepted / Rejected).
int RunModal(QDialog* dialog);
// The file-save dialog: the chosen path, or empty when cancelled. With a folderKey the dialog
// starts in the folder last chosen under that key (QSettings "Pemrox", "PemroxCRM"), else in the
// user's documents folder, and remembers the folder of the path chosen; a test's responder sees
// the file name as the prompt's text and that folder as its detail.
QString SaveFileName(QWidget* parent, const QString& caption, const QString& fileName, const QString& filter,
                     const QString& folderKey = {});
// The file-open dialog: the chosen path of an existing file, or empty when cancelled.
QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

// What a test sees of each box, and how it answers.
struct Prompt {
    enum Kind { Information, Question, Error, SaveFile, OpenFile };
    Kind kind;
    QString caption;
    QString text;
    QString detail = {};   // of an error: the engine's or system's own text
};
// Returns the answer to a question (true = Yes); for SaveFile and OpenFile the path goes into *path.
using Responder = std::function<bool(const Prompt& prompt, QString* path)>;
void SetResponder(Responder responder);   // nullptr restores the real boxes
// Called instead of QDialog::exec(); returns the dialog's result.
using ModalHook = std::function<int(QDialog* dialog)>;
void SetModalHook(ModalHook hook);

// Wraps an event handler: a DbError or other exception it raises shows the standard error box
// and leaves the screen as it was.
std::function<void()> guarded(std::function<void()> handler);
void RunGuarded(const std::function<void()>& handler);

// A modal progress bar with 取消 for a long job, shown only once the job counts from steps or more
// (a shorter one is done before anyone could read it). Report is the job's progress callback: it
// moves the bar and returns false once 取消 has been pressed. Close takes the bar away, before the
// job's outcome is shown.
class TJobProgress {
public:
    TJobProgress(QWidget* parent, const QString& name, const QString& title, const QString& label, int from);
    ~TJobProgress();
    bool Report(int done, int total);
    void Close();

private:
    QWidget* parent;
    QString name, title, label;
    int from;
    std::unique_ptr<QProgressDialog> bar;
};
}
