/*
 * Every message box, question, file dialog and modal dialog runs here, and each one first checks
 * whether a test has installed a responder or modal hook that answers in place of the real widget.
 * ShowFailure, Stored, ShowException and RunGuarded all feed into ShowMessage and ShowError: a
 * database conflict is shown as plain information, and any other error is shown as an error box
 * with detail. TJobProgress creates its progress dialog lazily, only when a job is large enough,
 * and keeps it until Close is called.
 */
#include "ui/Dialogs.h"

#include "data/DbError.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QStandardPaths>

#include <exception>

namespace {
// Shared by every prompt function below; while it is empty the real Qt boxes are shown.
ui::Responder responder;
ui::ModalHook modalHook;

QWidget* boxParent() { return ui::BoxParent(); }
}

namespace ui {
QWidget* BoxParent()
{
    // The window that raised the box: the open modal dialog, else the window holding the focus,
    // else the active one, else the program's visible main window.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::focusWidget()) {
        QWidget* window = w->window();
        // A pop-up (a calendar, a list) belongs to the window that opened it.
        while (window->windowType() == Qt::Popup && window->parentWidget())
            window = window->parentWidget()->window();
        return window;
    }
    if (QWidget* w = QApplication::activeWindow())
        return w;
    // No window is active: pick the visible top-level window with the largest area, skipping
    // pop-ups and tooltips; if nothing is visible the result is null and boxes have no parent.
    QWidget* widest = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip &&
            (!widest || w->width() * w->height() > widest->width() * widest->height()))
            widest = w;
    return widest;
}

void ShowMessage(const QString& text)
{
    // The responder's return value is ignored for information boxes.
    if (responder) {
        responder({Prompt::Information, QString(), text}, nullptr);
        return;
    }
    QMessageBox::information(boxParent(), QStringLiteral("提示"), text, QMessageBox::Ok);
}

bool AskQuestion(const QString& text, const QString& caption)
{
    if (responder)
        return responder({Prompt::Question, caption, text}, nullptr);
    // No is the default button, so pressing Enter declines.
    return QMessageBox::question(boxParent(), caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void ShowError(const QString& text, const QString& detail)
{
    if (responder) {
        responder({Prompt::Error, QString(), text, detail}, nullptr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, boxParent());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

void ShowFailure(const QString& action, const DbError& error)
{
    // A conflict shows only its own sentence as information, without the action prefix.
    if (error.IsConflict()) {
        ShowMessage(error.Sentence());
        return;
    }
    // For example, an action of 无法保存记录 gives the text "无法保存记录：" followed by the sentence, with the
    // error's detail in the expandable section.
    ShowError(action + QStringLiteral("：") + error.Sentence(), error.Detail());
}

int RunModal(QDialog* dialog)
{
    // The hook fully replaces exec(), so the dialog is never shown on screen.
    if (modalHook)
        return modalHook(dialog);
    return dialog->exec();
}

QString SaveFileName(QWidget* parent, const QString& caption, const QString& fileName, const QString& filter,
                     const QString& folderKey)
{
    QString folder;
    // Without a folderKey the folder stays empty and the dialog starts at the bare file name.
    if (!folderKey.isEmpty()) {
        folder = QSettings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM")).value(folderKey).toString();
        // Fallback order: the folder stored under the key, then the documents folder, then the
        // home folder, each used only if it exists.
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QDir(folder).exists())
            folder = QDir::homePath();
    }
    QString path;
    // The responder gets the file name as text and the folder as detail; if it leaves path unset,
    // the result is treated as a cancel.
    if (responder)
        responder({Prompt::SaveFile, caption, fileName, folder}, &path);
    else
        path = QFileDialog::getSaveFileName(parent, caption, folder.isEmpty() ? fileName : QDir(folder).filePath(fileName), filter);
    // The folder is only remembered when a path was actually chosen, so cancelling keeps the
    // earlier setting.
    if (!path.isEmpty() && !folderKey.isEmpty())
        QSettings(QStringLiteral("Pemrox"), QStringLiteral("PemroxCRM")).setValue(folderKey, QFileInfo(path).absolutePath());
    return path;
}

QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // The responder gets the start folder as text; the filter is not passed to it.
    if (responder) {
        QString path;
        responder({Prompt::OpenFile, caption, folder}, &path);
        return path;
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool Stored(const std::function<void()>& store, const QString& done, const QString& failed)
{
    // Only DbError is caught here; any other exception propagates to the caller, such as
    // RunGuarded. The done message appears only after store returns normally.
    try {
        store();
    } catch (const DbError& e) {
        ShowFailure(failed, e);
        return false;
    }
    ShowMessage(done);
    return true;
}

void ShowException(const std::exception& error)
{
    // Same split as ShowFailure, but without an action prefix, because no caller named one.
    if (const auto* e = dynamic_cast<const DbError*>(&error)) {
        if (e->IsConflict())
            ShowMessage(e->Sentence());
        else
            ShowError(e->Sentence(), e->Detail());
        return;
    }
    // what() is decoded as UTF-8.
    ShowError(QString::fromUtf8(error.what()));
}

void SetResponder(Responder r) { responder = std::move(r); }
void SetModalHook(ModalHook hook) { modalHook = std::move(hook); }

void RunGuarded(const std::function<void()>& handler)
{
    // Only std::exception and its subclasses are caught; anything else thrown passes through.
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

std::function<void()> guarded(std::function<void()> handler)
{
    // The returned callable owns the handler and runs it under RunGuarded on every call.
    return [handler = std::move(handler)] { RunGuarded(handler); };
}

TJobProgress::TJobProgress(QWidget* parent, const QString& name, const QString& title, const QString& label, int from)
    : parent(parent), name(name), title(title), label(label), from(from)
{
}

TJobProgress::~TJobProgress() = default;

bool TJobProgress::Report(int done, int total)
{
    // No bar exists until a report arrives with total ≥ from. For example, with from = 100,
    // reports with total 40 return true and show nothing; the first report with total 500 creates
    // the bar.
    if (!bar) {
        if (total < from)
            return true;
        // The range is fixed to this first total; later totals do not change the maximum.
        bar = std::make_unique<QProgressDialog>(label, QStringLiteral("取消"), 0, total, parent);
        bar->setObjectName(name);
        bar->setWindowTitle(title);
        bar->setWindowModality(Qt::ApplicationModal);
        bar->setMinimumDuration(0);
        // With auto-close and auto-reset off, reaching the maximum neither hides nor resets the
        // bar, so it stays until Close.
        bar->setAutoClose(false);
        bar->setAutoReset(false);
    }
    bar->setValue(done);   // a modal bar lets the cancel button be pressed here
    return !bar->wasCanceled();
}

// Destroys the dialog; a later Report with a large enough total would create a new one.
void TJobProgress::Close() { bar.reset(); }
}
