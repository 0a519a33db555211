#include "Artwork.h"

#include <QPainter>
#include <QPolygonF>

namespace Artwork {
namespace {

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

enum class Subject { User, Device, Group, Rule, Template, Map, Plug, Unplug, Gear, Exit, Clone, Apply, Remote };
enum class Badge { None, Add, Edit, Delete, DeleteAll, Rename, Remove };

void drawSubject(QPainter &p, Subject s)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (s) {
    case Subject::User:
        p.setBrush(QColor(70, 120, 200));
        p.drawEllipse(QRectF(4.5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 3, 3);
        break;
    case Subject::Device:
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(1.5, 7.5, 12, 6));
        p.drawLine(QPointF(10.5, 7.5), QPointF(12.5, 1.5));
        p.setPen(QPen(QColor(80, 220, 80), 2));
        p.drawPoint(QPointF(4, 10.5));
        break;
    case Subject::Group:
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case Subject::Rule:
        p.setBrush(QColor(220, 180, 40));
        p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
        p.drawRect(QRectF(7.5, 6.5, 7, 2));
        p.drawRect(QRectF(12.5, 8.5, 2, 2));
        break;
    case Subject::Template:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(70, 120, 200), 1));
        for (int y = 4; y <= 11; y += 3)
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(10.5, y + 0.5));
        break;
    case Subject::Map: {
        p.setBrush(QColor(120, 190, 120));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setPen(QPen(QColor(60, 120, 200), 1.5));
        p.drawLine(QPointF(2, 11), QPointF(14, 5));
        p.setPen(QPen(QColor(200, 40, 40), 1));
        p.setBrush(QColor(220, 50, 50));
        p.drawEllipse(QRectF(6.5, 4.5, 3, 3));
        break;
    }
    case Subject::Plug:
    case Subject::Unplug:
        p.setBrush(s == Subject::Plug ? QColor(60, 170, 60) : QColor(190, 60, 60));
        p.drawRoundedRect(QRectF(3.5, 5.5, 9, 6), 2, 2);
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(QPointF(6, 5), QPointF(6, 1.5));
        p.drawLine(QPointF(10, 5), QPointF(10, 1.5));
        p.drawLine(QPointF(8, 11.5), QPointF(8, 15));
        break;
    case Subject::Gear: {
        p.setBrush(QColor(130, 130, 140));
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(i * 45.0);
            p.drawRect(QRectF(-1.5, -7.5, 3, 3));
            p.restore();
        }
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    }
    case Subject::Exit:
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(QRectF(2.5, 1.5, 7, 13));
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(QPointF(8, 8), QPointF(15, 8));
        p.drawLine(QPointF(12, 5), QPointF(15, 8));
        p.drawLine(QPointF(12, 11), QPointF(15, 8));
        break;
    case Subject::Clone:
        p.setBrush(QColor(150, 150, 160));
        p.drawRect(QRectF(4.5, 1.5, 10, 6));
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(1.5, 8.5, 10, 6));
        break;
    case Subject::Apply:
        drawSubject(p, Subject::Template);
        p.setPen(QPen(QColor(40, 150, 40), 2));
        p.drawLine(QPointF(6, 10), QPointF(9, 13));
        p.drawLine(QPointF(9, 13), QPointF(15, 5));
        break;
    case Subject::Remote:
        drawSubject(p, Subject::Device);
        p.setPen(QPen(QColor(70, 120, 200), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, -1, 7, 7), 0, 90 * 16);
        p.drawArc(QRectF(7, -3, 11, 11), 0, 90 * 16);
        break;
    }
}

void drawBadge(QPainter &p, Badge b)
{
    const QRectF r(8.5, 8.5, 7, 7);
    switch (b) {
    case Badge::None:
        return;
    case Badge::Add:
        p.setPen(QPen(QColor(20, 110, 20), 1));
        p.setBrush(QColor(80, 200, 80));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14.5));
        p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
        return;
    case Badge::Edit:
        p.setPen(QPen(QColor(120, 80, 0), 1));
        p.setBrush(QColor(250, 200, 60));
        p.drawPolygon(QPolygonF({QPointF(9, 15), QPointF(9.5, 12.5), QPointF(14, 8), QPointF(15.5, 9.5),
                                 QPointF(11, 14)}));
        return;
    case Badge::Delete:
    case Badge::DeleteAll:
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
        if (b == Badge::DeleteAll) {
            p.setPen(QPen(QColor(200, 30, 30), 1));
            p.drawRect(QRectF(8.5, 8.5, 7, 7));
        }
        return;
    case Badge::Rename:
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 10.5, 8, 5));
        p.drawLine(QPointF(9.5, 12), QPointF(9.5, 14));
        return;
    case Badge::Remove:
        p.setPen(QPen(QColor(200, 30, 30), 1));
        p.setBrush(QColor(230, 70, 70));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
        return;
    }
}

QImage picture(Subject s, Badge b)
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawSubject(p, s);
    drawBadge(p, b);
    return image;
}

} // namespace

QImage trayFrame(int index)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0, 64, 128));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(5, 15), QPointF(5, 6));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 6), 1.5, 1.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 220, 80), 1.4));
    for (int i = 0; i <= index && i < 3; ++i) {
        const qreal radius = 3.5 + 3.0 * i;
        p.drawArc(QRectF(5 - radius, 6 - radius, 2 * radius, 2 * radius), -50 * 16, 100 * 16);
    }
    return image;
}

QImage trayStrip()
{
    QImage strip(48, 16, QImage::Format_RGB32);
    QPainter p(&strip);
    for (int i = 0; i < 3; ++i)
        p.drawImage(16 * i, 0, trayFrame(i));
    return strip;
}

QImage actionPicture(int index)
{
    switch (index) {
    case 1: return picture(Subject::Device, Badge::Add);
    case 2: return picture(Subject::Device, Badge::Edit);
    case 3: return picture(Subject::Device, Badge::Delete);
    case 5: return picture(Subject::User, Badge::Add);
    case 6: return picture(Subject::User, Badge::Edit);
    case 7: return picture(Subject::User, Badge::Delete);
    case 11: return picture(Subject::Rule, Badge::Edit);
    case 12: return picture(Subject::Rule, Badge::Delete);
    case 13: return picture(Subject::Plug, Badge::None);
    case 14: return picture(Subject::Unplug, Badge::None);
    case 15: return picture(Subject::Exit, Badge::None);
    case 16: return picture(Subject::Gear, Badge::None);
    case 17: return picture(Subject::Map, Badge::None);
    case 18: return picture(Subject::Map, Badge::Add);
    case 19: return picture(Subject::Map, Badge::Delete);
    case 21: return picture(Subject::Group, Badge::Add);
    case 22: return picture(Subject::Group, Badge::Delete);
    case 23: return picture(Subject::Group, Badge::Edit);
    case 24: return picture(Subject::Device, Badge::Add);
    case 25: return picture(Subject::Device, Badge::Remove);
    case 27: return picture(Subject::Template, Badge::Add);
    case 28: return picture(Subject::Template, Badge::Delete);
    case 29: return picture(Subject::Template, Badge::Edit);
    case 30: return picture(Subject::Rule, Badge::Remove);
    case 31: return picture(Subject::Template, Badge::Rename);
    case 32: return picture(Subject::Template, Badge::DeleteAll);
    case 33: return picture(Subject::Rule, Badge::DeleteAll);
    case 34: return picture(Subject::Clone, Badge::None);
    case 35: return picture(Subject::Apply, Badge::None);
    case 36: return picture(Subject::Remote, Badge::None);
    default: return QImage();
    }
}

QImage schedulerIcon(int index)
{
    if (index < 0 || index > 7)
        return QImage();
    const bool on = index % 2 == 0;
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = on ? QColor(40, 40, 40) : QColor(150, 150, 150);
    p.setPen(QPen(ink, 1));
    switch (index / 2) {
    case 0:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        if (on) {
            p.setPen(QPen(QColor(30, 150, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4, 8), QPointF(7, 11.5));
            p.drawLine(QPointF(7, 11.5), QPointF(12.5, 4));
        } else {
            p.setPen(QPen(QColor(200, 60, 60), 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
            p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        }
        break;
    case 1:
        p.setBrush(on ? QColor(250, 230, 150) : QColor(225, 225, 225));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
        break;
    case 2:
        p.setBrush(on ? QColor(60, 60, 70) : QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(4.5, 1.5, 7, 13), 1.5, 1.5);
        p.setBrush(on ? QColor(120, 200, 240) : Qt::white);
        p.drawRect(QRectF(6, 3.5, 4, 5));
        break;
    case 3:
        p.setBrush(on ? QColor(70, 120, 200) : QColor(210, 210, 210));
        p.drawRect(QRectF(5.5, 1.5, 5, 4));
        p.drawRect(QRectF(1.5, 10.5, 5, 4));
        p.drawRect(QRectF(9.5, 10.5, 5, 4));
        p.drawLine(QPointF(8, 5.5), QPointF(8, 8));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        p.drawLine(QPointF(4, 8), QPointF(4, 10.5));
        p.drawLine(QPointF(12, 8), QPointF(12, 10.5));
        break;
    }
    return image;
}

QImage balloonIcon(const QString &name)
{
    QImage image = blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("ERROR")) {
        p.setPen(QPen(QColor(140, 0, 0), 1));
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
    } else if (name == QLatin1String("INFO")) {
        p.setPen(QPen(QColor(0, 60, 140), 1));
        p.setBrush(QColor(50, 120, 220));
        p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 6.5, 4, 4));
        p.drawRoundedRect(QRectF(14, 13, 4, 13), 1.5, 1.5);
    } else if (name == QLatin1String("WARNING")) {
        p.setPen(QPen(QColor(150, 100, 0), 1));
        p.setBrush(QColor(250, 200, 40));
        p.drawPolygon(QPolygonF({QPointF(16, 2), QPointF(30.5, 29), QPointF(1.5, 29)}));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1.2, 1.2);
        p.drawEllipse(QRectF(14.5, 23, 3, 3));
    } else {
        return QImage();
    }
    return image;
}

} // namespace Artwork
