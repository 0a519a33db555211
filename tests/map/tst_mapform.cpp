/*
 * Tests the map window: its fixed layout and tool tips, the anchoring on resize, the tool buttons
 * that drive zoom, grayscale and auto-lock, opening a picture through the replaceable
 * ChoosePicture callback, and real mouse events on the paint box reaching the map. SetMap attaches
 * the form's MapBox as the map's paint box, so the button tests call it before clicking anything.
 */
#include "GroupManager.h"
#include "GroupManagerAdaptor.h"
#include "MapForm.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// The file is written through QImage in the given format, so the form reads real PNG and JPEG
// files; the save result is not checked.
QString writePicture(const QTemporaryDir &dir, const QString &name, const QImage &image, const char *format)
{
    const QString path = dir.filePath(name);
    image.save(path, format);
    return path;
}

QImage sample(int width = 300, int height = 200)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(30, 160, 90));
    return image;
}

} // namespace

class TestMapForm : public QObject
{
    Q_OBJECT
private slots:
    void layoutAndHints()
    {
        TMapForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Map"));
        // The 400-pixel paint box fills the width, and a 30-pixel strip below it holds the buttons
        // at y 404.
        QCOMPARE(form.size(), QSize(554, 430));
        QCOMPARE(form.MapBox->geometry(), QRect(0, 0, 554, 400));
        const QList<std::pair<QToolButton *, QString>> buttons {
            { form.btnGrayScale, QStringLiteral("Color / Grayscale") },
            { form.btnOpenMap, QStringLiteral("Load New Map") },
            { form.btnZoomIn, QStringLiteral("Zoom In") }, { form.btnZoom100, QStringLiteral("100%") },
            { form.btnZoomOut, QStringLiteral("Zoom Out") }, { form.btnAutoLock, QStringLiteral("Auto Lock") }
        };
        const int xs[] = { 4, 32, 72, 96, 120, 156 };
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i].first->toolTip(), buttons[i].second);
            QCOMPARE(buttons[i].first->geometry(), QRect(xs[i], 404, 23, 22));
        }
        QCOMPARE(form.btnZoom100->text(), QStringLiteral("1:1"));
        QVERIFY(form.btnGrayScale->isCheckable() && form.btnAutoLock->isCheckable());

        // Anchored: the paint box grows with the window, the buttons stay at the lower left.
        form.show();
        form.resize(800, 600);
        // The resize is applied through events, hence QTRY. The box keeps the 30-pixel strip below
        // it (600 - 30 = 570), and the buttons keep their distance from the bottom edge (600 - 26
        // = 574).
        QTRY_COMPARE(form.MapBox->geometry(), QRect(0, 0, 800, 570));
        QCOMPARE(form.btnAutoLock->geometry(), QRect(156, 574, 23, 22));
    }

    void buttonsDriveTheMap()
    {
        TMapForm form;
        form.SetMap(std::make_unique<TMap>());
        TMap *map = form.Map();
        QCOMPARE(map->paintBox(), form.MapBox);
        form.btnZoomIn->click();
        // Each Zoom In click adds 10 percent (100 to 110 to 120), Zoom Out subtracts 10, and 1:1
        // returns to 100.
        QCOMPARE(map->Zoom(), 100); // no picture: nothing to zoom

        QTemporaryDir dir;
        QVERIFY(form.LoadPictureFile(writePicture(dir, QStringLiteral("m.png"), sample(), "PNG")));
        form.btnZoomIn->click();
        form.btnZoomIn->click();
        QCOMPARE(map->Zoom(), 120);
        form.btnZoomOut->click();
        QCOMPARE(map->Zoom(), 110);
        form.btnZoom100->click();
        QCOMPARE(map->Zoom(), 100);

        form.btnGrayScale->click();
        QVERIFY(map->GrayScale());
        // SetGrayScale updates both the button's check state and the map's flag.
        form.SetGrayScale(false);
        QVERIFY(!form.btnGrayScale->isChecked());
        QVERIFY(!map->GrayScale());

        form.SetAutoLock(true);
        QVERIFY(form.autoLockDown());
        form.btnAutoLock->click();
        QVERIFY(!form.autoLockDown());
    }

    void openingAPicture()
    {
        TMapForm form;
        form.SetMap(std::make_unique<TMap>());
        QTemporaryDir dir;
        form.PictureFolder = dir.path();
        int changed = 0;
        QObject::connect(form.Map(), &TMap::pictureChanged, [&] { ++changed; });
        QStringList errors;
        QObject::connect(
            &form, &TMapForm::pictureLoadFailed, [&](const QString &message) { errors << message; });
        QString chosen;
        QString startedIn;
        // Replaces the file dialog: it receives PictureFolder, and returning an empty path counts
        // as cancelled.
        form.ChoosePicture = [&](QWidget *, const QString &folder) {
            startedIn = folder;
            return chosen;
        };

        QVERIFY(!form.btnOpenMapClick()); // cancelled
        QCOMPARE(startedIn, dir.path());
        QVERIFY(form.Map()->IsEmpty());

        chosen = writePicture(dir, QStringLiteral("m.jpg"), sample(), "JPEG");
        form.btnOpenMap->click();
        QCOMPARE(changed, 1);
        QCOMPARE(form.Map()->Picture().size(), QSize(300, 200));
        QVERIFY(errors.isEmpty());

        // An unreadable file is reported and the map keeps its picture.
        chosen = dir.filePath(QStringLiteral("bad.bmp"));
        QFile bad(chosen);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("BMnot a bitmap");
        bad.close();
        // An unreadable file raises pictureLoadFailed once, leaves the loaded picture and the
        // change count alone, and restores the override cursor.
        QVERIFY(!form.btnOpenMapClick());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(changed, 1);
        QCOMPARE(form.Map()->Picture().size(), QSize(300, 200));
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    void paintBoxHandsTheMouseToTheMap()
    {
        // The groups outlive the window, whose map's adaptor lets go of them when destroyed.
        TGroupManager groups;
        TMapForm form;
        form.SetMap(std::make_unique<TMap>());
        auto group = std::make_unique<TGroup>();
        group->ID = 1;
        group->X = 100;
        group->Y = 80;
        group->Name = QStringLiteral("North");
        groups.append(std::move(group));
        form.Map()->SetAdaptor(std::make_unique<TGroupManagerAdaptor>(groups));
        form.Map()->AllowDrag = true;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        int entered = 0;
        QPoint screen;
        QObject::connect(form.Map(), &TMap::itemEntered, [&](TMapItem *, int x, int y) {
            ++entered;
            screen = QPoint(x, y);
        });
        QTest::mouseMove(form.MapBox, QPoint(100, 80));
        QCOMPARE(entered, 1);
        // itemEntered reports global screen coordinates, which come from MapBox's mapToGlobal.
        QCOMPARE(screen, form.MapBox->mapToGlobal(QPoint(100, 80)));
        QTest::mousePress(form.MapBox, Qt::LeftButton, {}, QPoint(100, 80));
        QTest::mouseMove(form.MapBox, QPoint(150, 120));
        QTest::mouseRelease(form.MapBox, Qt::LeftButton, {}, QPoint(150, 120));
        // At zoom 100 and offset 0 the drag moves the marker by the pointer's movement, to (150,
        // 120).
        QCOMPARE(form.Map()->Adaptor()->Items(0)->X(), 150);
        QCOMPARE(form.Map()->Adaptor()->Items(0)->Y(), 120);
        QCOMPARE(form.Map()->backBuffer().size(), form.MapBox->size());
    }
};

QTEST_MAIN(TestMapForm)
#include "tst_mapform.moc"
