#pragma once

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QString>

class QPainter;

namespace Artwork {

// The tray strip "BMP_TRAY": 48 x 16, three 16 x 16 frames of a receiver sending waves.
QImage trayStrip();
// One 16 x 16 frame of the strip (0..2).
QImage trayFrame(int index);

// The action pictures by their index in the action image list; a null image for an index that
// has no picture.
QImage actionPicture(int index);

// The eight 16 x 16 pictures of the channel table and the channel group, by index: 0 check on,
// 1 check off, 2 e-mail on, 3 e-mail off, 4 GSM on, 5 GSM off, 6 SNMP on, 7 SNMP off; a null
// image for another index.
QImage schedulerIcon(int index);

// The balloon icons "ERROR", "INFO" and "WARNING" (32 x 32); a null image for other names.
QImage balloonIcon(const QString &name);

// The program's icon: the tray's receiver sending waves on a rounded blue tile, painted into a
// square of the given side from (0, 0), at any size and on any paint device (SVG too).
void paintApplicationIcon(QPainter &p, qreal side);
QImage applicationIconImage(int side);
// The icon at the sizes desktops ask for.
QIcon applicationIcon();

// The demo network's map: a plain relief map of the country the demo's receivers stand in, drawn
// so that the demo groups' positions fall on land. Needs a QGuiApplication (it has labels).
QImage demoMap();
// The country's outline in the demo map's pixels.
QPainterPath demoMapCountry();

} // namespace Artwork
