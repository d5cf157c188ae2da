/*
 * Paints the program's icon into a transparent image of any requested size, drawing every shape on
 * a 100 x 100 square that the painter scales to the image. ProgramIcon puts one such image for
 * each entry of ProgramIconSizes into one QIcon, so each size is drawn directly rather than scaled
 * from another.
 */
#include "ui/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

QImage ProgramIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is laid out on a 100 x 100 square.
    p.scale(size / 100.0, size / 100.0);
    p.setPen(Qt::NoPen);

    QLinearGradient blue(0, 4, 0, 96);
    blue.setColorAt(0, QColor(0x4a, 0x8c, 0xe0));
    blue.setColorAt(1, QColor(0x1d, 0x4c, 0x9c));
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 20, 20);

    // The person: head and shoulders.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(37, 36), 13, 13);
    QPainterPath shoulders;
    shoulders.moveTo(14, 80);
    shoulders.cubicTo(14, 58, 24, 52, 37, 52);
    shoulders.cubicTo(50, 52, 60, 58, 60, 80);
    shoulders.closeSubpath();
    p.drawPath(shoulders);

    // Sales going up: three bars on the person's right.
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    const qreal heights[] = {16, 28, 42};
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(64 + i * 9.5, 80 - heights[i], 7, heights[i]), 1.5, 1.5);
    p.end();
    return image;
}

const QList<int>& ProgramIconSizes()
{
    static const QList<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : ProgramIconSizes())
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

}
