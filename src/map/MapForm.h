#pragma once

#include "Map.h"
#include "MapPaintBox.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <memory>

class QToolButton;

// A label that reports a click, for the "Lock"/"Unlock" line of the group balloon.
class TLinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The map window ("Map"): the map with a row of buttons to load a picture, zoom, switch between
// colour and gray and switch the automatic locking of markers. It owns the map handed to it.
class TMapForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMapForm(QWidget *parent = nullptr);
    ~TMapForm() override;

    void SetMap(std::unique_ptr<TMap> map);
    TMap *Map() const { return m_map.get(); }
    void SetGrayScale(bool value);
    void SetAutoLock(bool value);
    // The auto-lock button is down.
    bool autoLockDown() const;

    // Asks for a picture file and loads it into the map; false when cancelled or unreadable.
    bool btnOpenMapClick();
    // Loads a picture file into the map (hourglass meanwhile); an unreadable file is reported
    // by pictureLoadFailed and the map keeps its picture.
    bool LoadPictureFile(const QString &path);

    void btnGrayScaleClick();
    void btnAutoLockClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    void btnZoom100Click();

    // The folder the open-picture dialog starts in.
    QString PictureFolder;
    // Chooses the picture file; the open-picture dialog unless replaced (tests). Empty = cancel.
    // Not an event: a chooser that answers a value, as the prompt hook answers a box.
    std::function<QString(QWidget *parent, const QString &folder)> ChoosePicture;

    TMapPaintBox *MapBox = nullptr;
    QToolButton *btnGrayScale = nullptr;
    QToolButton *btnOpenMap = nullptr;
    QToolButton *btnZoomIn = nullptr;
    QToolButton *btnZoom100 = nullptr;
    QToolButton *btnZoomOut = nullptr;
    QToolButton *btnAutoLock = nullptr;
    // The group balloon's lines; they move into the balloon, which then holds them.
    QPointer<QLabel> lbDeviceName;
    QPointer<TLinkLabel> lbDeviceLock;

signals:
    // An unreadable picture file, with the reason; the owner shows it.
    void pictureLoadFailed(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *makeButton(const char *name, int x, const QString &hint, const QImage &picture);
    void layoutControls();

    std::unique_ptr<TMap> m_map;
};
