/*
 * Keeps the map picture as one named item in a package file, shows it in the map window, and ties
 * the window's markers to the groups. createPackage must run before createMapForm, which reads the
 * picture item from the package without a null check. Every picture change replaces that item, and
 * savePackage writes the file and then drops the package. The window's geometry, zoom and offsets
 * come from Config in applyMapConfig and go back to it in releaseMapForm. Hovering a marker fills
 * the balloon and remembers the marker for the lock link, and closing the map view copies marker
 * positions into the groups and sends them.
 */
#include "MainForm.h"

#include "AppPaths.h"
#include "Balloon.h"
#include "Commands.h"
#include "FetchAll.h"
#include "GroupLines.h"
#include "GroupManagerAdaptor.h"
#include "ItemPackager.h"
#include "MapForm.h"
#include "RecordStream.h"

#include <QAction>
#include <QFile>

namespace {

// The one package item that holds the map picture.
const QString MapItemName = QStringLiteral("Map");

} // namespace

void TMainForm::createPackage()
{
    m_package = std::make_unique<TItemPackager>();
    const QString path = AppPaths::packageFile();
    // With no file yet, the empty package is saved to create it. A failed save is only logged, and
    // the package stays in memory either way.
    if (!QFile::exists(path)) {
        QString error;
        if (!m_package->SaveToFile(path, &error))
            addStatusLine(QStringLiteral("The map package \"%1\" could not be created: %2").arg(path, error));
        return;
    }
    const TPackLoadResult result = m_package->LoadFromFile(path);
    if (result.Status == TPackLoad::plDamaged) {
        // Reported once; the file itself is kept beside the new one when the program ends.
        const QString text
            = QStringLiteral("The map package \"%1\" is damaged (%2). %3 item(s) read before the "
                             "damage are kept; the damaged file will be kept as a .bad copy.")
                  .arg(path, result.Error)
                  .arg(result.Loaded);
        addStatusLine(text);
        ShowMessageBox(text, TMsgKind::mkWarning, QMessageBox::Ok);
    } else if (result.Foreign) {
        addStatusLine(
            QStringLiteral("The map package \"%1\" is not a package of this program; it will be kept "
                           "as a .bad copy.")
                .arg(path));
    }
}

// The flag records a failed write. The package is released in both cases, so a second call does
// nothing.
void TMainForm::savePackage()
{
    if (!m_package)
        return;
    const QString path = AppPaths::packageFile();
    QString error;
    if (!m_package->SaveToFile(path, &error)) {
        m_saveFailed = true;
        ShowMessageBox(QStringLiteral("The map could not be saved to \"%1\": %2").arg(path, error),
            TMsgKind::mkError, QMessageBox::Ok);
    }
    m_package.reset();
}

void TMainForm::createMapForm()
{
    // The map form owns the map; m_map is only a pointer into it and is cleared in releaseMapForm.
    m_mapForm = std::make_unique<TMapForm>(this);
    m_mapForm->PictureFolder = AppPaths::pictureFolder();
    connect(m_mapForm.get(), &TMapForm::pictureLoadFailed, this,
        [](const QString &message) { ShowMessageBox(message, TMsgKind::mkError, QMessageBox::Ok); });
    m_mapForm->SetMap(std::make_unique<TMap>());
    m_map = m_mapForm->Map();

    // A stored picture that cannot be decoded is only logged; the map still opens, empty.
    if (const TPackItem *item = m_package->Find(MapItemName)) {
        QString error;
        if (!m_map->LoadPicture(item->Data(), &error))
            addStatusLine(QStringLiteral("The stored map picture cannot be shown: %1").arg(error));
    }

    TMap *map = m_map;
    // Each handler captures the map it was connected for and passes it on.
    connect(map, &TMap::pictureChanged, this, [this, map] { mapPictureChanged(map); });
    connect(map, &TMap::itemEntered, this,
        [this, map](TMapItem *item, int x, int y) { mapItemEnter(map, item, x, y); });
    connect(map, &TMap::itemClicked, this,
        [this, map](TMapItem *item, int x, int y) { mapItemClick(map, item, x, y); });
    // The markers come from the groups through this adaptor; mapItemEnter and _ac_ViewMapExecute
    // rely on it.
    m_map->SetAdaptor(std::make_unique<TGroupManagerAdaptor>(adminData()->Groups));
    connect(m_mapForm->lbDeviceLock, &TLinkLabel::clicked, this, &TMainForm::lbDeviceLockClick);

    // The balloon shows the map form's own name and lock labels as its lines.
    m_groupBalloon = new TBalloon(this);
    m_groupBalloon->setObjectName(QStringLiteral("GroupBalloon"));
    m_groupBalloon->setVertAnchor(0);
    m_groupBalloon->setHorzAnchor(1);
    m_groupBalloon->setCaption(QString());
    m_groupBalloon->LoadIcon(QStringLiteral("INFO"));
    m_groupBalloon->AddLine(m_mapForm->lbDeviceName);
    m_groupBalloon->AddLine(m_mapForm->lbDeviceLock);
    m_groupBalloon->setTimeout(5000);

    static const TActionHandler handlers[] = {
        { _ac_ViewMap, &TMainForm::_ac_ViewMapExecute },
        { _ac_NewMap, &TMainForm::_ac_NewMapExecute },
        { _ac_ClearMap, &TMainForm::_ac_ClearMapExecute },
    };
    bindActions(handlers);
}

void TMainForm::applyMapConfig()
{
    // Nothing happens when there is no map form.
    if (!m_mapForm)
        return;
    // FX holds the top edge and FY the left one.
    m_mapForm->move(Config.MapWindowLeft, Config.MapWindowTop);
    m_mapForm->resize(Config.MapWindowWidth, Config.MapWindowHeight);
    m_mapForm->SetGrayScale(Config.MapGray);
    m_map->SetZoom(Config.MapZoom);
    m_map->SetOffsetX(Config.MapX);
    m_map->SetOffsetY(Config.MapY);
    m_map->AllowDrag = true;
    m_mapForm->SetAutoLock(Config.MapAutoLock);
}

void TMainForm::releaseMapForm()
{
    if (!m_mapForm)
        return;
    // The geometry and view are stored back before the form is destroyed, since they are read from
    // it.
    Config.MapWindowTop = m_mapForm->y();
    Config.MapWindowLeft = m_mapForm->x();
    Config.MapWindowWidth = m_mapForm->width();
    Config.MapWindowHeight = m_mapForm->height();
    Config.MapGray = m_map->GrayScale();
    Config.MapZoom = m_map->Zoom();
    Config.MapX = m_map->OffsetX();
    Config.MapY = m_map->OffsetY();
    Config.MapAutoLock = m_mapForm->autoLockDown();
    if (m_groupBalloon)
        m_groupBalloon->Hide();
    // The remembered marker belongs to the map being destroyed, so it is cleared together with
    // m_map before the form goes.
    m_lockItem = nullptr;
    m_map = nullptr;
    m_mapForm.reset();
}

void TMainForm::mapPictureChanged(TMap *map)
{
    // The old picture item is removed and deleted before the new one is added, so the map picture
    // replaces the stored one rather than being added beside it.
    if (std::unique_ptr<TPackItem> old = m_package->Remove(m_package->Find(MapItemName)))
        old.reset();
    TPackItem *item = m_package->Add();
    item->SetName(MapItemName);
    item->setData(map->SavePicture());
    updateActions();
}

void TMainForm::mapItemEnter(TMap *map, TMapItem *item, int x, int y)
{
    m_groupBalloon->setAnchorX(x);
    m_groupBalloon->setAnchorY(y);
    // The marker's group is found through the marker's index in the adaptor, and the adaptor's
    // generation is saved so the lock link can tell later whether the markers were replaced.
    const TGroupManagerAdaptor *markers = static_cast<TGroupManagerAdaptor *>(map->Adaptor());
    const TGroup *group = markers->Groups().Items(markers->IndexOf(item));
    m_mapForm->lbDeviceLock->setText(item->Locked() ? QStringLiteral("Unlock") : QStringLiteral("Lock"));
    m_lockItem = item;
    m_lockGeneration = markers->generation();
    m_mapForm->lbDeviceName->setText(
        group ? GroupDeviceLines(*group, adminData()->Devices).join(QLatin1Char('\n')) : QString());
    m_groupBalloon->setCaption(group ? group->Name : QString());
    m_groupBalloon->Hide();
    m_groupBalloon->Show();
}

void TMainForm::mapItemClick(TMap *, TMapItem *item, int, int)
{
    // A click locks the marker only while auto lock is off; a null item is ignored.
    if (item && !m_mapForm->autoLockDown())
        item->SetLocked(true);
}

void TMainForm::lbDeviceLockClick()
{
    // A fetch since the balloon was shown has replaced the markers.
    if (m_lockItem && m_map && m_map->Adaptor() && m_map->Adaptor()->generation() == m_lockGeneration)
        m_lockItem->SetLocked(!m_lockItem->Locked());
    m_groupBalloon->Hide();
}

void TMainForm::_ac_ViewMapExecute()
{
    if (!m_mapForm)
        return;
    // The dialog is modal; marker positions are read only once it closes.
    m_mapForm->exec();
    TGroupManager &groups = adminData()->Groups;
    const TMapItemIterator *markers = m_map->Adaptor();
    // Marker i is taken as the position of group i; the loop stops at the shorter of the two
    // counts.
    for (int i = 0; i < markers->Count() && i < groups.Count(); ++i) {
        groups.Items(i)->X = markers->Items(i)->X();
        groups.Items(i)->Y = markers->Items(i)->Y();
    }
    // All group coordinates are sent in one record, even if no marker moved.
    sendRecord(rm::CoordinatesCode, GroupCoordinatesRecord(groups));
    m_groupBalloon->Hide();
}

void TMainForm::_ac_NewMapExecute()
{
    if (!m_mapForm)
        return;
    // Only a Yes answer opens a new picture through the map form.
    if (ShowMessageBox(QStringLiteral("Existing Map will be Lost!\r\nAre You Sure?"), TMsgKind::mkWarning,
            QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        m_mapForm->btnOpenMapClick();
}

void TMainForm::_ac_ClearMapExecute()
{
    if (!m_mapForm)
        return;
    if (ShowMessageBox(QStringLiteral("Map Will be Lost Permanently!\r\nAre You Sure?"), TMsgKind::mkWarning,
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Removing the item from the package means a later save no longer carries a picture.
    m_package->Remove(m_package->Find(MapItemName)).reset();
    m_map->LoadPicture(QByteArray());
    // Clearing raises no picture event; show the empty map at once rather than at the next blink.
    m_map->Refresh();
    updateActions();
}

void TMainForm::updateMapActions()
{
    // View and New need a connection and a map form; Clear needs only a stored picture, so it also
    // works offline.
    const bool connected = serverConnect() && serverConnect()->IsConnected();
    action(_ac_ViewMap)->setEnabled(connected && m_mapForm);
    action(_ac_NewMap)->setEnabled(connected && m_mapForm);
    action(_ac_ClearMap)->setEnabled(m_package && m_package->Find(MapItemName));
}
