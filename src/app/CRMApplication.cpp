#include "app/CRMApplication.h"

#include "data/dmUnit.h"
#include "ui/Dialogs.h"
#include "ui/InputRules.h"
#include "ui/ProgramIcon.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

#include <exception>

TCRMApplication::TCRMApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Q_INIT_RESOURCE(crm);
    setApplicationName(QStringLiteral("CRMProject"));
    // The desktop entry the package installs (pemrox-crm.desktop) and its icon, so that the window
    // is shown under the menu's entry.
    setDesktopFileName(QStringLiteral("pemrox-crm"));
    setWindowIcon(ui::ProgramIcon());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#ifdef Q_OS_WIN
    // Windows' own Chinese fonts, which the printouts take too (the application's font).
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
#else
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
#endif
    font.setPointSize(10);
    setFont(font);
    ui::InstallInputRules();
}

TCRMApplication::~TCRMApplication()
{
    dm().Close();   // before the database driver goes away with the application
}

bool TCRMApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ui::ShowException(e);
    }
    return false;
}
