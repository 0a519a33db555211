/*
 * Builds the map dialog: a paint box filling the window above a row of six auto-raised tool
 * buttons whose icons are painted in code, plus two hidden labels. Button clicks go through the
 * connected slots to the owned TMap, which changes its zoom, its gray scale or its picture, and
 * SetMap points the paint box at the map. A picture is chosen through the ChoosePicture hook,
 * decoded by rm::LoadPictureFile, turned into a BMP byte image and handed to the map, with any
 * error sent out through pictureLoadFailed. The layout is recomputed on every resize so that the
 * paint box fills the area above the button row.
 */
#include "MapForm.h"

#include "PictureLoader.h"

#include <QApplication>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace {

// Design size in pixels; it is also the minimum size, and makeButton first places the buttons 26
// pixels above its bottom edge.
constexpr int DesignWidth = 554;
constexpr int DesignHeight = 430;
// Height kept free for the button row below the paint box; at the 430-pixel design height the box
// gets 400 pixels.
constexpr int ButtonRowHeight = 30;

// Button pictures, painted so that they need no files: 16 x 16 on transparent.
QImage picture(const std::function<void(QPainter &)> &draw)
{
    // Premultiplied ARGB filled with transparency, so the parts the callback leaves untouched show
    // the button's background.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// One lens drawing serves both zoom buttons: a horizontal bar gives minus, and with plus a
// vertical bar crosses it.
QImage magnifier(bool plus)
{
    return picture([plus](QPainter &p) {
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(210, 235, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(QColor(40, 40, 40), 2.5));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
        if (plus)
            p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
    });
}

} // namespace

// Looks like a link: blue text, an underlined font and a pointing-hand cursor, each set on a copy
// of the label's own palette or font.
TLinkLabel::TLinkLabel(QWidget *parent)
    : QLabel(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    setPalette(pal);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
}

// Only the left button emits clicked, and the event is not passed on to QLabel.
void TLinkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

TMapForm::TMapForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("MapForm"));
    setWindowTitle(QStringLiteral("Map"));
    setSizeGripEnabled(true);
    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);
    setWindowIcon(QIcon(QPixmap::fromImage(picture([](QPainter &p) {
        p.fillRect(QRectF(1, 2, 14, 12), QColor(150, 210, 140));
        p.fillRect(QRectF(1, 9, 14, 5), QColor(120, 170, 230));
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 4.5, 5, 5));
    }))));

    // Created before layoutControls runs, which gives it its geometry.
    MapBox = new TMapPaintBox(this);
    MapBox->setObjectName(QStringLiteral("MapBox"));

    // The x offsets 4, 32, 72, 96, 120 and 156 leave gaps between the button groups;
    // layoutControls keeps these offsets and moves the row only vertically.
    btnGrayScale
        = makeButton("btnGrayScale", 4, QStringLiteral("Color / Grayscale"), picture([](QPainter &p) {
              p.setPen(QPen(Qt::black, 1));
              p.setBrush(QColor(230, 60, 60));
              p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, 180 * 16);
              p.setBrush(QColor(128, 128, 128));
              p.drawPie(QRectF(1.5, 1.5, 13, 13), 270 * 16, 180 * 16);
          }));
    btnGrayScale->setCheckable(true);
    btnOpenMap = makeButton("btnOpenMap", 32, QStringLiteral("Load New Map"), picture([](QPainter &p) {
        p.setPen(QColor(120, 90, 20));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    }));
    btnZoomIn = makeButton("btnZoomIn", 72, QStringLiteral("Zoom In"), magnifier(true));
    // Given a null image, makeButton sets no icon, so this button shows the text 1:1 instead.
    btnZoom100 = makeButton("btnZoom100", 96, QStringLiteral("100%"), QImage());
    btnZoom100->setText(QStringLiteral("1:1"));
    btnZoomOut = makeButton("btnZoomOut", 120, QStringLiteral("Zoom Out"), magnifier(false));
    btnAutoLock = makeButton("btnAutoLock", 156, QStringLiteral("Auto Lock"), picture([](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // Antialiasing is off so that the 5 x 9 lock image keeps hard pixel edges when scaled into
        // the 10 x 16 rectangle.
        p.drawImage(QRect(3, 0, 10, 16), TNamedMapItem::lockImage());
    }));
    btnAutoLock->setCheckable(true);

    lbDeviceName = new QLabel(this);
    lbDeviceName->setObjectName(QStringLiteral("lbDeviceName"));
    lbDeviceName->hide();
    lbDeviceLock = new TLinkLabel(this);
    lbDeviceLock->setObjectName(QStringLiteral("lbDeviceLock"));
    lbDeviceLock->setText(QStringLiteral("Lock"));
    lbDeviceLock->hide();

    connect(btnGrayScale, &QToolButton::clicked, this, &TMapForm::btnGrayScaleClick);
    connect(btnOpenMap, &QToolButton::clicked, this, &TMapForm::btnOpenMapClick);
    connect(btnZoomIn, &QToolButton::clicked, this, &TMapForm::btnZoomInClick);
    connect(btnZoom100, &QToolButton::clicked, this, &TMapForm::btnZoom100Click);
    connect(btnZoomOut, &QToolButton::clicked, this, &TMapForm::btnZoomOutClick);
    connect(btnAutoLock, &QToolButton::clicked, this, &TMapForm::btnAutoLockClick);

    // The default chooser is the platform file dialog; cancelling it returns an empty string,
    // which makes btnOpenMapClick return false.
    ChoosePicture = [](QWidget *owner, const QString &folder) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("Load New Map"), folder,
            QStringLiteral("All pictures (*.bmp *.jpg *.jpeg *.png *.ico *.wmf *.emf);;"
                           "Bitmaps (*.bmp);;JPEG images (*.jpg *.jpeg);;PNG images (*.png);;"
                           "Icons (*.ico);;Metafiles (*.wmf *.emf);;All files (*)"));
    };
    // Places the paint box and the buttons for the initial size.
    layoutControls();
}

TMapForm::~TMapForm()
{
    // The paint box must not outlive its map's attention.
    MapBox->SetMap(nullptr);
    // Runs only after the paint box has let go of the map, so the box never points at a destroyed
    // map.
    m_map.reset();
}

QToolButton *TMapForm::makeButton(const char *name, int x, const QString &hint, const QImage &image)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    if (!image.isNull())
        button->setIcon(QIcon(QPixmap::fromImage(image)));
    // Initial y of 404 (430 minus 26); layoutControls later keeps the same 26-pixel distance from
    // the actual bottom edge.
    button->setGeometry(x, DesignHeight - 26, 23, 22);
    return button;
}

void TMapForm::layoutControls()
{
    const int w = width();
    const int h = height();
    // Full width and all the height above the 30-pixel button row, clamped at 0 for a window
    // shorter than the row.
    MapBox->setGeometry(0, 0, w, std::max(0, h - ButtonRowHeight));
    // The buttons keep their distance to the lower left corner.
    for (QToolButton *button : { btnGrayScale, btnOpenMap, btnZoomIn, btnZoom100, btnZoomOut, btnAutoLock })
        button->move(button->x(), h - 26);
}

void TMapForm::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, then the controls are laid out for the new size.
    QDialog::resizeEvent(event);
    layoutControls();
}

void TMapForm::SetMap(std::unique_ptr<TMap> map)
{
    // The pointer already held returns early and leaves the paint box attached; this includes a
    // null map when none is held.
    if (map.get() == m_map.get())
        return;
    // The box lets go of the old map before the assignment destroys it, and is then attached to
    // the new map, or to none for a null one.
    MapBox->SetMap(nullptr);
    m_map = std::move(map);
    MapBox->SetMap(m_map.get());
}

void TMapForm::SetGrayScale(bool value)
{
    // Without a map nothing changes, and the button keeps the checked state the click gave it.
    if (!m_map)
        return;
    m_map->SetGrayScale(value);
    btnGrayScale->setChecked(value);
}

void TMapForm::SetAutoLock(bool value)
{
    // Auto lock is recorded only in the button's checked state, which autoLockDown reads back.
    if (!m_map)
        return;
    btnAutoLock->setChecked(value);
}

bool TMapForm::autoLockDown() const
{
    return btnAutoLock->isChecked();
}

void TMapForm::btnGrayScaleClick()
{
    // A checkable button has already toggled when clicked fires, so its state is the new value.
    SetGrayScale(btnGrayScale->isChecked());
}

void TMapForm::btnAutoLockClick()
{
    SetAutoLock(btnAutoLock->isChecked());
}

void TMapForm::btnZoomInClick()
{
    // Each click steps the zoom by 10 from its current value, so two clicks from 100 ask for 120;
    // any range limit is up to TMap::SetZoom.
    if (m_map)
        m_map->SetZoom(m_map->Zoom() + 10);
}

void TMapForm::btnZoomOutClick()
{
    if (m_map)
        m_map->SetZoom(m_map->Zoom() - 10);
}

void TMapForm::btnZoom100Click()
{
    if (m_map)
        m_map->SetZoom(100);
}

bool TMapForm::btnOpenMapClick()
{
    // A null chooser counts as a cancel.
    const QString path = ChoosePicture ? ChoosePicture(this, PictureFolder) : QString();
    if (path.isEmpty())
        return false;
    return LoadPictureFile(path);
}

bool TMapForm::LoadPictureFile(const QString &path)
{
    if (!m_map)
        return false;
    // The wait cursor covers both the decoding and the map's own load, and is restored before the
    // signal, so whatever the owner shows on failure gets the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Error starts as the loader's message; only on success is the picture converted to BMP bytes
    // and passed to the map, which may write its own error into the same string.
    const rm::TPictureLoad load = rm::LoadPictureFile(path);
    QString error = load.Error;
    if (load.ok())
        m_map->LoadPicture(rm::PictureToBmp(load.Image), &error);
    QApplication::restoreOverrideCursor();
    // Any non-empty error, whether from the loader or from the map, is reported and makes the call
    // return false.
    if (!error.isEmpty()) {
        emit pictureLoadFailed(error);
        return false;
    }
    return true;
}
