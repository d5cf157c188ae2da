// Test main: a real application object on the offscreen platform, then every test.
#include "app/CRMApplication.h"

#include "TestSupport.h"
#include "data/BackgroundCount.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's settings (remembered layouts and folders, the wait limit) go to a folder of this run, never
    // to the user's own ~/.config/Pemrox.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    TCRMApplication app(argc, argv);
    // The tests read a list's count right after its refresh: there the count is awaited however long
    // it takes (a loaded machine, the counting connection's login to the server). The counts that
    // follow the first rows have their own tests, with the program's wait.
    TBackgroundCount::ScreenWait = 30000;
    testing::InitGoogleTest(&argc, argv);
    if (!testdb::OnServer())
        return RUN_ALL_TESTS();
    // The PostgreSQL run: skipped (CTest's SKIP_RETURN_CODE) when no server is given.
    if (qEnvironmentVariableIsEmpty("CRM_TEST_SERVER")) {
        std::fprintf(stderr, "CRM_TEST_ENGINE=postgresql without CRM_TEST_SERVER: skipped\n");
        return 77;
    }
    try {
        testdb::CreateTemplate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot make the template database: %s\n", e.what());
        return 1;
    }
    const int code = RUN_ALL_TESTS();
    testdb::DropTemplate();
    return code;
}
