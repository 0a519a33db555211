/*
 * Draws every picture the program shows, all in code with QPainter: 16-pixel toolbar pictures,
 * tray animation frames, scheduler and balloon icons, the application icon and a demo map. Toolbar
 * pictures are built by `picture`, which draws one `Subject` and then one `Badge` over its lower
 * right corner; `actionPicture` maps an index to such a pair. The application icon is painted on a
 * 16-unit grid and scaled, so any painter and any size get the same drawing. The demo map turns
 * longitude and latitude into pixels through `onMap` and paints the layers back to front, so later
 * strokes lie over earlier fills.
 */
#include "Artwork.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <utility>

namespace Artwork {
namespace {

// A transparent canvas. A new QImage holds undefined pixels, so the fill is needed before anything
// is drawn with antialiasing over it.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The main shape of a 16-pixel picture; `Apply` and `Remote` are drawn on top of `Template` and
// `Device`.
enum class Subject {
    User,
    Device,
    Group,
    Rule,
    Template,
    Map,
    Plug,
    Unplug,
    Gear,
    Exit,
    Clone,
    Apply,
    Remote
};
// A small mark over the lower right corner of a subject; `None` leaves the subject alone.
enum class Badge { None, Add, Edit, Delete, DeleteAll, Rename, Remove };

// Coordinates ending in .5 put a one-pixel pen on pixel centres, so antialiased edges stay sharp.
// Each call starts by setting the dark outline pen, so a nested call for a base subject always
// begins from the same pen.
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
        // A thick pen turns this point into a small green light on the box.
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
        // Three rules at y 4.5, 7.5 and 10.5.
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
        // Plug and Unplug share one shape and differ only in fill colour.
        p.setBrush(s == Subject::Plug ? QColor(60, 170, 60) : QColor(190, 60, 60));
        p.drawRoundedRect(QRectF(3.5, 5.5, 9, 6), 2, 2);
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(QPointF(6, 5), QPointF(6, 1.5));
        p.drawLine(QPointF(10, 5), QPointF(10, 1.5));
        p.drawLine(QPointF(8, 11.5), QPointF(8, 15));
        break;
    case Subject::Gear: {
        p.setBrush(QColor(130, 130, 140));
        // Eight square teeth at 45-degree steps around the centre (8, 8). Save and restore around
        // each tooth keep the rotations from adding up, and the teeth come before the body so the
        // disc covers their inner ends.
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
        // The template page, then a green tick over it; the nested call leaves its own pen set,
        // which the next line replaces.
        drawSubject(p, Subject::Template);
        p.setPen(QPen(QColor(40, 150, 40), 2));
        p.drawLine(QPointF(6, 10), QPointF(9, 13));
        p.drawLine(QPointF(9, 13), QPointF(15, 5));
        break;
    case Subject::Remote:
        // The device, then two quarter arcs at its upper right. Qt angles are in sixteenths of a
        // degree, so 90 * 16 is a quarter turn counter-clockwise from three o'clock; the brush is
        // cleared first so the arcs are not filled.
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
    // The badge square, from 8.5 to 15.5 on both axes, which the Add and Remove discs fill.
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
        p.drawPolygon(QPolygonF(
            { QPointF(9, 15), QPointF(9.5, 12.5), QPointF(14, 8), QPointF(15.5, 9.5), QPointF(11, 14) }));
        return;
    case Badge::Delete:
    // Delete and DeleteAll draw the same red cross; DeleteAll adds a frame around it.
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

// The subject always comes first so the badge is painted over it.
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

// One tray frame on an opaque dark blue square: a mast with a ball at (5, 6) and up to three arcs
// of radius 3.5, 6.5 and 9.5. Index 0 draws one arc, 1 draws two, and 2 or more draws all three; a
// negative index draws none. Each arc runs from -50 to +50 degrees, so the arcs open towards the
// right.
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
    // Three frames side by side at x 0, 16 and 32. The image is not filled first because the
    // frames cover all 48 by 16 pixels.
    QImage strip(48, 16, QImage::Format_RGB32);
    QPainter p(&strip);
    for (int i = 0; i < 3; ++i)
        p.drawImage(16 * i, 0, trayFrame(i));
    return strip;
}

// Indexes not listed here give a null image. Indexes 1 and 24 give the same picture.
QImage actionPicture(int index)
{
    switch (index) {
    case 1:
        return picture(Subject::Device, Badge::Add);
    case 2:
        return picture(Subject::Device, Badge::Edit);
    case 3:
        return picture(Subject::Device, Badge::Delete);
    case 5:
        return picture(Subject::User, Badge::Add);
    case 6:
        return picture(Subject::User, Badge::Edit);
    case 7:
        return picture(Subject::User, Badge::Delete);
    case 11:
        return picture(Subject::Rule, Badge::Edit);
    case 12:
        return picture(Subject::Rule, Badge::Delete);
    case 13:
        return picture(Subject::Plug, Badge::None);
    case 14:
        return picture(Subject::Unplug, Badge::None);
    case 15:
        return picture(Subject::Exit, Badge::None);
    case 16:
        return picture(Subject::Gear, Badge::None);
    case 17:
        return picture(Subject::Map, Badge::None);
    case 18:
        return picture(Subject::Map, Badge::Add);
    case 19:
        return picture(Subject::Map, Badge::Delete);
    case 21:
        return picture(Subject::Group, Badge::Add);
    case 22:
        return picture(Subject::Group, Badge::Delete);
    case 23:
        return picture(Subject::Group, Badge::Edit);
    case 24:
        return picture(Subject::Device, Badge::Add);
    case 25:
        return picture(Subject::Device, Badge::Remove);
    case 27:
        return picture(Subject::Template, Badge::Add);
    case 28:
        return picture(Subject::Template, Badge::Delete);
    case 29:
        return picture(Subject::Template, Badge::Edit);
    case 30:
        return picture(Subject::Rule, Badge::Remove);
    case 31:
        return picture(Subject::Template, Badge::Rename);
    case 32:
        return picture(Subject::Template, Badge::DeleteAll);
    case 33:
        return picture(Subject::Rule, Badge::DeleteAll);
    case 34:
        return picture(Subject::Clone, Badge::None);
    case 35:
        return picture(Subject::Apply, Badge::None);
    case 36:
        return picture(Subject::Remote, Badge::None);
    default:
        return QImage();
    }
}

// Eight icons from four drawings: even indexes are the active form and odd ones the greyed form,
// and index / 2 picks the drawing. For example index 5 is odd, so inactive, and 5 / 2 = 2 picks
// the upright rounded box with a window. Indexes outside 0 to 7 give a null image.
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
        // The first drawing tells the two forms apart by its mark, a green tick or a red cross,
        // not only by colour.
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

// A 32-pixel icon for the exact, case-sensitive names ERROR, INFO and WARNING; any other name
// gives a null image, with no drawing kept.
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
        p.drawPolygon(QPolygonF({ QPointF(16, 2), QPointF(30.5, 29), QPointF(1.5, 29) }));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(14.5, 10, 3, 11), 1.2, 1.2);
        p.drawEllipse(QRectF(14.5, 23, 3, 3));
    } else {
        return QImage();
    }
    return image;
}

// Scaling by side / 16 lets every stroke keep its 16-unit size. For side 16 the scale is 1 and the
// mast ball sits at (5, 7), one unit lower than in the tray frames; the arcs here have radii 3.2,
// 5.8 and 8.4 and run from -45 to +45 degrees. Save and restore leave the caller's painter state
// as it was.
void paintApplicationIcon(QPainter &p, qreal side)
{
    // The tray's receiver, drawn on a 16-unit grid and scaled, so that every size is the same
    // picture and 16 pixels match the tray frames.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    p.setPen(QPen(QColor(0, 40, 90), 0.5));
    p.setBrush(QColor(0, 64, 128));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    // Paths rather than lines: SVG readers handle paths best.
    QPainterPath mast(QPointF(5, 7.5));
    mast.lineTo(5, 13.5);
    mast.moveTo(3.5, 13.5);
    mast.lineTo(6.5, 13.5);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mast);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 7), 1.6, 1.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 220, 80), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const qreal radius = 3.2 + 2.6 * i;
        p.drawArc(QRectF(5 - radius, 7 - radius, 2 * radius, 2 * radius), -45 * 16, 90 * 16);
    }
    p.restore();
}

// The canvas is transparent, so the rounded square's corners stay clear at every size.
QImage applicationIconImage(int side)
{
    QImage image = blank(side, side);
    QPainter p(&image);
    paintApplicationIcon(p, side);
    return image;
}

QIcon applicationIcon()
{
    QIcon icon;
    // One pixmap per common icon size, so each size is drawn rather than scaled from another.
    for (int side : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addPixmap(QPixmap::fromImage(applicationIconImage(side)));
    return icon;
}

namespace {

// Pixel size of the demo map image.
constexpr int DemoMapWidth = 800;
constexpr int DemoMapHeight = 460;

// Longitude and latitude onto the demo map: a plain equirectangular view from 22.12 degrees east
// and 44.27 degrees north, its two scales in the ratio of a degree's length at the country's
// latitude, and placed so that the demo groups' positions fall on land.
constexpr double PixelsPerDegreeLon = 110.0;
// For example (22.12, 44.27) lands on the top left corner (0, 0), and (28.75, 41.10) lands on
// (729.3, 475.5), below the bottom edge of a 460-pixel image.
constexpr double PixelsPerDegreeLat = 150.0;
QPointF onMap(double lon, double lat)
{
    return QPointF((lon - 22.12) * PixelsPerDegreeLon, (44.27 - lat) * PixelsPerDegreeLat);
}

// Turns a list of longitude and latitude pairs into map pixels, one point per pair, in order.
template <std::size_t N> QPolygonF polyline(const std::array<std::pair<double, double>, N> &points)
{
    QPolygonF polygon;
    for (const auto &[lon, lat] : points)
        polygon << onMap(lon, lat);
    return polygon;
}

// The land border and coast, clockwise from the north-west corner on the Danube.
constexpr std::array<std::pair<double, double>, 53> Country { { { 22.67, 44.22 }, { 22.87, 44.02 },
    { 23.05, 43.85 }, { 23.25, 43.83 }, { 23.60, 43.79 }, { 23.96, 43.74 }, { 24.40, 43.70 },
    { 24.90, 43.71 }, { 25.35, 43.62 }, { 25.60, 43.74 }, { 25.97, 43.86 }, { 26.35, 44.04 },
    { 26.60, 44.05 }, { 27.26, 44.12 }, { 27.70, 43.98 }, { 28.00, 43.85 }, { 28.58, 43.75 },
    { 28.60, 43.55 }, { 28.47, 43.38 }, { 28.16, 43.40 }, { 27.95, 43.20 }, { 27.90, 42.90 },
    { 27.90, 42.70 }, { 27.73, 42.66 }, { 27.47, 42.50 }, { 27.70, 42.40 }, { 27.75, 42.20 },
    { 27.85, 42.17 }, { 28.00, 41.98 }, { 27.60, 41.97 }, { 27.05, 42.08 }, { 26.55, 41.92 },
    { 26.35, 41.72 }, { 26.10, 41.35 }, { 25.60, 41.32 }, { 25.29, 41.24 }, { 24.60, 41.42 },
    { 24.05, 41.52 }, { 23.60, 41.38 }, { 23.20, 41.32 }, { 22.93, 41.34 }, { 22.88, 41.60 },
    { 22.88, 42.00 }, { 22.60, 42.20 }, { 22.36, 42.32 }, { 22.45, 42.55 }, { 22.50, 42.80 },
    { 22.75, 42.90 }, { 22.95, 43.20 }, { 22.60, 43.40 }, { 22.50, 43.55 }, { 22.40, 43.80 },
    { 22.55, 44.00 } } };

// The sea: the coast from the north edge of the map to its south edge, then the map's east side.
constexpr std::array<std::pair<double, double>, 21> Sea { { { 28.75, 44.35 }, { 28.65, 44.17 },
    { 28.58, 43.81 }, { 28.58, 43.75 }, { 28.60, 43.55 }, { 28.47, 43.38 }, { 28.16, 43.40 },
    { 27.95, 43.20 }, { 27.90, 42.90 }, { 27.90, 42.70 }, { 27.73, 42.66 }, { 27.47, 42.50 },
    { 27.70, 42.40 }, { 27.75, 42.20 }, { 27.85, 42.17 }, { 28.00, 41.98 }, { 28.30, 41.60 },
    { 28.75, 41.10 }, { 29.80, 41.10 }, { 29.80, 44.35 }, { 28.75, 44.35 } } };

// Its points from (22.67, 44.22) to (27.26, 44.12) are the same as the first fourteen points of
// the land border, so the river lies exactly on the border there.
constexpr std::array<std::pair<double, double>, 17> Danube { { { 22.45, 44.40 }, { 22.67, 44.22 },
    { 22.87, 44.02 }, { 23.05, 43.85 }, { 23.25, 43.83 }, { 23.60, 43.79 }, { 23.96, 43.74 },
    { 24.40, 43.70 }, { 24.90, 43.71 }, { 25.35, 43.62 }, { 25.60, 43.74 }, { 25.97, 43.86 },
    { 26.35, 44.04 }, { 26.60, 44.05 }, { 27.26, 44.12 }, { 27.60, 44.25 }, { 27.85, 44.40 } } };

// Rivers and mountain lines are open polylines: they are stroked, never filled.
constexpr std::array<std::pair<double, double>, 9> Maritsa { { { 23.75, 42.20 }, { 24.30, 42.20 },
    { 24.75, 42.15 }, { 25.30, 42.10 }, { 25.70, 42.00 }, { 26.15, 41.80 }, { 26.35, 41.72 },
    { 26.30, 41.40 }, { 26.15, 41.05 } } };

constexpr std::array<std::pair<double, double>, 6> Iskar { { { 23.40, 42.35 }, { 23.40, 42.70 },
    { 23.70, 43.10 }, { 24.00, 43.40 }, { 24.10, 43.60 }, { 24.15, 43.72 } } };

constexpr std::array<std::pair<double, double>, 9> Balkan { { { 22.60, 43.50 }, { 23.20, 43.15 },
    { 23.80, 42.95 }, { 24.60, 42.75 }, { 25.30, 42.72 }, { 26.00, 42.72 }, { 26.80, 42.78 },
    { 27.40, 42.80 }, { 27.85, 42.75 } } };

constexpr std::array<std::pair<double, double>, 6> Rhodopes { { { 23.90, 41.95 }, { 24.40, 41.80 },
    { 24.90, 41.70 }, { 25.40, 41.60 }, { 25.80, 41.55 }, { 26.00, 41.45 } } };

constexpr std::array<std::pair<double, double>, 4> RilaPirin { { { 23.20, 42.25 }, { 23.45, 42.05 },
    { 23.45, 41.80 }, { 23.55, 41.55 } } };

// The painter moves to `at` and turns by `angle` degrees, clockwise on screen; the text is centred
// in a 400 by twice-the-size box around that origin, so `at` is the middle of the label. Italic
// labels keep normal letter spacing; upright ones are spread to 115 percent.
void drawLabel(QPainter &p, QPointF at, const QString &text, int pixelSize, const QColor &color, bool italic,
    qreal angle = 0)
{
    QFont font = p.font();
    font.setPixelSize(pixelSize);
    font.setItalic(italic);
    font.setLetterSpacing(QFont::PercentageSpacing, italic ? 100 : 115);
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.translate(at);
    p.rotate(angle);
    p.drawText(QRectF(-200, -pixelSize, 400, 2 * pixelSize), Qt::AlignCenter, text);
    p.restore();
}

} // namespace

// The first and last border points differ, so closing the subpath adds the last edge back to the
// start.
QPainterPath demoMapCountry()
{
    QPainterPath path;
    path.addPolygon(polyline(Country));
    path.closeSubpath();
    return path;
}

QImage demoMap()
{
    QImage image(DemoMapWidth, DemoMapHeight, QImage::Format_RGB32);
    // The background colour is what shows outside both the land and the sea.
    image.fill(QColor(236, 230, 208));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The sea polygon reaches past the east and south edges (x 844.8 at 29.80 east) and is clipped
    // by the image, so the corner is filled to the edge. Its coast points are the land border's,
    // so the later land fill meets it with no gap.
    QPainterPath sea;
    sea.addPolygon(polyline(Sea));
    p.fillPath(sea, QColor(166, 204, 234));
    const QPainterPath country = demoMapCountry();
    // Land is filled after the sea, so it covers any overlap between the two.
    p.fillPath(country, QColor(204, 226, 172));

    // Mountains as broad soft bands, so that markers on them stay readable.
    p.setBrush(Qt::NoBrush);
    // An alpha of 110 out of 255 keeps the land colour showing through the bands.
    const QColor relief(176, 150, 104, 110);
    p.setPen(QPen(relief, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline(Balkan));
    p.setPen(QPen(relief, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline(Rhodopes));
    p.drawPolyline(polyline(RilaPirin));

    // A one-degree grid.
    p.setPen(QPen(QColor(120, 120, 120, 60), 1, Qt::DotLine));
    // Vertical lines each whole degree from 23 to 29 east and horizontal lines at 42, 43 and 44
    // north; the western end at 22.0 lies 13.2 pixels left of the image and is clipped.
    for (int lon = 23; lon <= 29; ++lon)
        p.drawLine(onMap(lon, 44.4), onMap(lon, 41.0));
    for (int lat = 42; lat <= 44; ++lat)
        p.drawLine(onMap(22.0, lat), onMap(29.8, lat));

    // The Danube is drawn wider than the inland rivers.
    p.setPen(QPen(QColor(70, 130, 200), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline(Danube));
    p.setPen(QPen(QColor(70, 130, 200), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(polyline(Maritsa));
    p.drawPolyline(polyline(Iskar));

    // The dashed border comes after the rivers, so it shows where the Danube runs along it.
    p.setPen(QPen(QColor(96, 110, 70), 1.6, Qt::DashLine));
    p.drawPath(country);

    // Label colours: blue for water, brown for mountains, grey for neighbouring countries.
    const QColor water(40, 90, 160), hills(120, 90, 50), neighbour(130, 120, 100);
    drawLabel(p, onMap(28.8, 42.6), QStringLiteral("Black Sea"), 18, water, true);
    drawLabel(p, onMap(24.55, 43.87), QStringLiteral("Danube"), 13, water, true, -2);
    drawLabel(p, onMap(25.05, 42.93), QStringLiteral("Balkan Mountains"), 13, hills, true, -1);
    drawLabel(p, onMap(24.85, 41.52), QStringLiteral("Rhodopes"), 13, hills, true, -6);
    drawLabel(p, onMap(26.9, 44.2), QStringLiteral("ROMANIA"), 12, neighbour, false);
    drawLabel(p, onMap(24.1, 41.28), QStringLiteral("GREECE"), 12, neighbour, false);
    drawLabel(p, onMap(27.35, 41.45), QStringLiteral("TURKEY"), 12, neighbour, false);

    // A scale bar of 50 km out at sea, clear of the zoom the map window writes at the top right:
    // one degree of latitude is 111 km.
    const QPointF bar(DemoMapWidth - 85, DemoMapHeight - 16);
    // 50 / 111 * 150 is about 67.6 pixels, so the bar runs from x 715 to about 782.6, inside the
    // 800-pixel width, with end ticks 4 pixels up and down.
    const qreal length = 50.0 / 111.0 * PixelsPerDegreeLat;
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.drawLine(bar, bar + QPointF(length, 0));
    p.drawLine(bar + QPointF(0, -4), bar + QPointF(0, 4));
    p.drawLine(bar + QPointF(length, -4), bar + QPointF(length, 4));
    drawLabel(p, bar + QPointF(length / 2, -10), QStringLiteral("50 km"), 11, QColor(60, 60, 60), false);

    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel frame on the outermost pixels, drawn last so nothing covers it.
    p.drawRect(QRectF(0.5, 0.5, DemoMapWidth - 1, DemoMapHeight - 1));
    return image;
}

} // namespace Artwork
