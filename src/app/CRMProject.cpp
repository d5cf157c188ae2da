// The program's main block: the main window, the login window and the data module, then the
// login; the main window opens only after a successful login.
#include "app/BackupUnit.h"
#include "app/CRMApplication.h"
#include "data/DataFolder.h"
#include "app/LoginUnit.h"
#include "app/MainUnit.h"
#include "data/Schema.h"
#include "data/ServerUnit.h"
#include "data/TempFiles.h"
#include "data/dmUnit.h"
#include "ui/Dialogs.h"

int main(int argc, char** argv)
{
    if (IsBackupCommand(argc, argv)) {   // CRMProject --backup FILE: no window, for a scheduler
        QCoreApplication app(argc, argv);
        return RunBackupCommand(app.arguments());
    }
    if (IsServerCommand(argc, argv)) {   // --init-server / --copy-to-server / --upgrade-server URI
        QCoreApplication app(argc, argv);
        return RunServerCommand(app.arguments());
    }
    TCRMApplication app(argc, argv);
    // The database file beside the program (installed: in the user's data folder), or the server of
    // --server URI or server.conf beside the file.
    if (const QString problem = dm().ChooseDatabase(app.arguments()); !problem.isEmpty()) {
        ui::ShowError(problem);
        return 1;
    }
    // Installed, the user's first start makes his database from the delivered one.
    if (!dm().IsServer()) {
        if (const QString problem = MakeUserDatabase(DataPlace()); !problem.isEmpty()) {
            ui::ShowError(problem);
            return 1;
        }
    }
    // A file of an earlier version is brought up to this one (a copy kept in the backup folder); one
    // of a later version is refused untouched.
    if (!dm().IsServer()) {
        if (const QString problem = Schema::UpgradeFile(dm().DatabasePath(), AutoBackupFolder()).problem; !problem.isEmpty()) {
            ui::ShowError(problem);
            return 1;
        }
    }
    // Hidden temporary files of a backup, restore or export that was killed midway; those of a job
    // still running in another instance are locked and stay.
    RemoveStaleTemporaryFiles();
    TMainForm mainForm;
    TLoginForm loginForm;
    dm();
    if (ui::RunModal(&loginForm) != QDialog::Accepted)
        return 0;   // 取消, Esc or the window system's close: no main window without a user
    // The first exit of the day leaves a backup, written while the main window still shows its
    // progress.
    ConnectExitBackup(&mainForm);
    mainForm.showMaximized();
    const int code = app.exec();
    if (!mainForm.ExitConfirmed())
        AutoBackup();   // ended without the window's close (the session ended)
    return code;
}
