#pragma once
// The program's icon, drawn rather than stored, so that every size is sharp: the window icon, and
// the PNG files of the desktop entry (tools/makeicons.cpp writes them for the package).
#include <QIcon>
#include <QImage>

namespace ui {
// The icon at size x size pixels: a blue rounded square with a person and three rising bars.
QImage ProgramIconImage(int size);
// The icon in the sizes desktops show (16 to 256 pixels).
QIcon ProgramIcon();
// The sizes of ProgramIcon(), smallest first.
const QList<int>& ProgramIconSizes();
}
