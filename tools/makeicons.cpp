// Writes the program's icon as PNG files in the layout of a hicolor icon theme:
//   crm-makeicons FOLDER  ->  FOLDER/16x16/apps/pemrox-crm.png ... FOLDER/256x256/apps/pemrox-crm.png
#include "ui/ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: crm-makeicons FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int size : ui::ProgramIconSizes()) {
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString file = QDir(folder).filePath(QStringLiteral("pemrox-crm.png"));
        if (!QDir().mkpath(folder) || !ui::ProgramIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
