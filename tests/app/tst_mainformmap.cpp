/*
 * Exercises the map inside the main window against a simulated admin server. startForm writes a
 * configuration that points at the simulator, opens the window and waits until the group fetch
 * shows in the status memo. stopForm closes the window, and tests then read the package and
 * configuration files that closing left. init empties the configuration folder and installs a
 * prompt hook that records each untitled message and answers with m_answer, so tests can both
 * steer and check confirmations.
 */
#include "AdminSimFixture.h"
#include "Balloon.h"
#include "FetchAll.h"
#include "ItemPackager.h"
#include "MainForm.h"
#include "MapForm.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {
const QString Password = QStringLiteral("map-test-secret");

// A 320x240 picture in one colour with a line of another colour across row 100, so it is not
// uniform.
QImage sample()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(qRgb(40, 150, 200));
    for (int x = 0; x < 320; ++x)
        image.setPixel(x, 100, qRgb(250, 250, 20));
    return image;
}
} // namespace

// The map inside the main window: package file at start and exit, the map window's configuration,
// the map actions, the group balloon and the positions sent to the simulated server.
class TestMainFormMap : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstRunCreatesThePackage();
    void newPictureSurvivesARestart();
    void clearMapAsksFirst();
    void damagedPackageIsReportedAndKept();
    void configurationPlacesTheMapWindow();
    void closingTheMapSendsAllPositions();
    void balloonAndLocking();

private:
    void startSimulator();
    void startForm(const std::function<void(TAppConfig &)> &tune = {});
    void stopForm();
    QStringList memo() const
    {
        return m_form->statusMemo()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Matches a whole line of the status memo exactly and polls until ms runs out.
    bool waitForLine(const QString &line, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return memo().contains(line); }, ms);
    }
    // The positions were stored and the reload that follows has arrived.
    bool waitForCoordinatesReload()
    {
        // The ADMING line must come after the ADMINCOOR line, so a fetch logged before the store
        // does not count.
        return QTest::qWaitFor(
            [&] {
                const QStringList lines = memo();
                const qsizetype stored = lines.indexOf(QStringLiteral("Ready:ADMINCOOR:200"));
                return stored >= 0 && lines.indexOf(QStringLiteral("Ready:ADMING:200"), stored) > stored;
            },
            5000);
    }
    TMapForm *mapForm() const { return m_form->findChild<TMapForm *>(QStringLiteral("MapForm")); }
    TMap *map() const { return mapForm()->Map(); }

    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    std::unique_ptr<TMainForm> m_form;
    QStringList m_boxes;
    // Button the prompt hook returns for every untitled message; init resets it to Yes.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TestMainFormMap::init()
{
    m_boxes.clear();
    m_answer = QMessageBox::Yes;
    SetPromptHook([this](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
        if (prompt.Kind != TPrompt::pkMessage || !prompt.Title.isEmpty())
            return std::nullopt; // the dialogs' own boxes are real
        m_boxes.append(prompt.Text);
        return m_answer;
    });
    // Removes every file in the configuration folder, so each test starts as a first run unless it
    // writes files itself.
    const QString conf = AppPaths::confFolder();
    for (const QString &name : QDir(conf).entryList(QDir::Files))
        QFile::remove(conf + QLatin1Char('/') + name);
}

void TestMainFormMap::cleanup()
{
    m_form.reset();
    m_sim.reset();
    m_db.reset();
    SetPromptHook({});
}

void TestMainFormMap::startSimulator()
{
    adminsim::startSimulator(m_db, m_sim, Password);
}

void TestMainFormMap::startForm(const std::function<void(TAppConfig &)> &tune)
{
    if (!m_sim)
        startSimulator();
    // With no configuration file, it starts from defaults aimed at the local simulator; otherwise
    // it uses the saved file, so settings from an earlier window in the same test carry over. The
    // port is always the current simulator's.
    TDM dm(AppPaths::configFile());
    TAppConfig config;
    if (!QFile::exists(AppPaths::configFile())) {
        config = DefaultConfig();
        config.ServerHost = QStringLiteral("127.0.0.1");
        config.ServerPassword = Password;
    } else {
        dm.LoadConfig(config);
    }
    config.ServerPort = m_sim->port();
    // tune edits the configuration before it is saved, and so before the window reads it.
    if (tune)
        tune(config);
    QVERIFY(dm.SaveConfig(config));
    m_form = std::make_unique<TMainForm>();
    m_form->PrepareForm();
    m_form->show();
    m_form->StartForm();
    // "Ready:ADMING:200" in the memo marks the group fetch as answered.
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
}

void TestMainFormMap::stopForm()
{
    // Closed before destruction so the window saves its package and configuration.
    m_form->close();
    m_form.reset();
}

void TestMainFormMap::firstRunCreatesThePackage()
{
    startForm();
    QFile file(AppPaths::packageFile());
    QVERIFY(file.exists());
    // With no package file the window writes one of 20 bytes holding no map: the map is empty and
    // clearing is disabled, yet there is one marker per group.
    QCOMPARE(file.size(), 20);
    QVERIFY(m_form->action(_ac_ViewMap)->isEnabled());
    QVERIFY(m_form->action(_ac_NewMap)->isEnabled());
    QVERIFY(!m_form->action(_ac_ClearMap)->isEnabled());
    QVERIFY(map()->IsEmpty());
    QCOMPARE(map()->Adaptor()->Count(), m_form->adminData()->Groups.Count());
    QVERIFY(map()->Adaptor()->Count() > 0);
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormMap::newPictureSurvivesARestart()
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("map.jpg"));
    QVERIFY(sample().save(jpeg, "JPEG"));
    startForm();
    // Replaces the file chooser, so the action gets the JPEG without a dialog.
    mapForm()->ChoosePicture = [&](QWidget *, const QString &) { return jpeg; };
    // First answered No: the warning shows and the map stays empty; the Yes below loads it.
    m_answer = QMessageBox::No;
    m_form->action(_ac_NewMap)->trigger();
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Existing Map will be Lost!\r\nAre You Sure?") });
    QVERIFY(map()->IsEmpty());
    m_answer = QMessageBox::Yes;
    m_form->action(_ac_NewMap)->trigger();
    QVERIFY(!map()->IsEmpty());
    QVERIFY(m_form->action(_ac_ClearMap)->isEnabled());
    const QImage shown = map()->Picture();
    stopForm();

    TItemPackager stored;
    QCOMPARE(stored.LoadFromFile(AppPaths::packageFile()).Status, TPackLoad::plLoaded);
    const TPackItem *item = stored.Find(QStringLiteral("Map"));
    QVERIFY(item);
    // The stored item begins with "BM", a BMP, even though the chosen file was a JPEG.
    QCOMPARE(item->Data().left(2), QByteArray("BM"));

    startForm();
    // After a restart the picture equals the one shown before closing.
    QCOMPARE(map()->Picture(), shown);
    QVERIFY(m_form->action(_ac_ClearMap)->isEnabled());
}

void TestMainFormMap::clearMapAsksFirst()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("map.png"));
    QVERIFY(sample().save(png, "PNG"));
    startForm();
    QVERIFY(mapForm()->LoadPictureFile(png));
    // A No keeps the map and its clear action; the Yes below clears both.
    m_answer = QMessageBox::No;
    m_form->action(_ac_ClearMap)->trigger();
    QCOMPARE(m_boxes.last(), QStringLiteral("Map Will be Lost Permanently!\r\nAre You Sure?"));
    QVERIFY(!map()->IsEmpty());
    QVERIFY(m_form->action(_ac_ClearMap)->isEnabled());
    m_answer = QMessageBox::Yes;
    m_form->action(_ac_ClearMap)->trigger();
    QVERIFY(map()->IsEmpty());
    QVERIFY(!m_form->action(_ac_ClearMap)->isEnabled());
    stopForm();
    TItemPackager stored;
    stored.LoadFromFile(AppPaths::packageFile());
    // After a confirmed clear and a close, the package holds no items.
    QCOMPARE(stored.Count(), 0);
}

void TestMainFormMap::damagedPackageIsReportedAndKept()
{
    TItemPackager pack;
    TPackItem *item = pack.Add();
    item->SetName(QStringLiteral("Map"));
    item->setData(QByteArray(5000, 'x'));
    // The damaged file is the first 40 bytes of a package that holds one 5000-byte item.
    const QByteArray damaged = pack.SaveToStream().left(40);
    QFile file(AppPaths::packageFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    startForm();
    // Starting shows exactly one message, and it mentions damage.
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes.first().contains(QStringLiteral("damaged")));
    stopForm();
    // The damaged bytes are kept unchanged in a ".bad" copy, the package written on close loads
    // with status plKept, and closing adds no second message.
    QFile copy(AppPaths::packageFile() + QStringLiteral(".bad"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), damaged);
    TItemPackager rewritten;
    QCOMPARE(rewritten.LoadFromFile(AppPaths::packageFile()).Status, TPackLoad::plKept);
    QCOMPARE(m_boxes.size(), 1);
}

void TestMainFormMap::configurationPlacesTheMapWindow()
{
    startForm([](TAppConfig &config) {
        config.MapWindowTop = 100; // FX
        config.MapWindowLeft = 300; // FY
        config.MapWindowWidth = 640;
        config.MapWindowHeight = 500;
        config.MapGray = true;
        config.MapAutoLock = false;
        config.MapZoom = 150;
    });
    // Left becomes x and Top becomes y, giving position (300,100).
    QCOMPARE(mapForm()->pos(), QPoint(300, 100));
    QCOMPARE(mapForm()->size(), QSize(640, 500));
    QVERIFY(map()->GrayScale());
    QVERIFY(mapForm()->btnGrayScale->isChecked());
    QVERIFY(!mapForm()->autoLockDown());
    QCOMPARE(map()->Zoom(), 100); // no picture: the zoom is not applied
    QVERIFY(map()->AllowDrag);
    // Changes made while open must reach the saved configuration.
    mapForm()->move(50, 60);
    mapForm()->SetGrayScale(false);
    mapForm()->SetAutoLock(true);
    stopForm();
    TAppConfig saved;
    TDM(AppPaths::configFile()).LoadConfig(saved);
    // The move to (50,60) is saved as top 60 and left 50. MapZoom is saved as 100, the zoom in
    // effect, not the 150 configured.
    QCOMPARE(saved.MapWindowTop, 60);
    QCOMPARE(saved.MapWindowLeft, 50);
    QCOMPARE(saved.MapWindowWidth, 640);
    QVERIFY(!saved.MapGray);
    QVERIFY(saved.MapAutoLock);
    QCOMPARE(saved.MapZoom, 100);
}

void TestMainFormMap::closingTheMapSendsAllPositions()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("map.png"));
    QVERIFY(sample().save(png, "PNG"));
    startForm();
    QVERIFY(mapForm()->LoadPictureFile(png));
    TGroupManager &groups = m_form->adminData()->Groups;
    QVERIFY(groups.Count() >= 2);

    // Closing without a change still sends every group.
    m_form->statusMemo()->clear();
    // Fires once control reaches an event loop after the action has opened the map window, and
    // closes it right away.
    QTimer::singleShot(0, mapForm(), &QDialog::accept);
    m_form->action(_ac_ViewMap)->trigger();
    QVERIFY(waitForCoordinatesReload());

    const qint32 movedId = groups.Items(1)->ID;
    const qint32 untouchedId = groups.Items(0)->ID;
    const int untouchedX = groups.Items(0)->X;
    // Unlocks the second marker, moves it to (123,87) and accepts.
    QTimer::singleShot(0, mapForm(), [this] {
        TMapItem *marker = map()->Adaptor()->Items(1);
        marker->SetLocked(false);
        marker->SetX(123);
        marker->SetY(87);
        mapForm()->accept();
    });
    m_form->statusMemo()->clear();
    m_form->action(_ac_ViewMap)->trigger();
    QVERIFY(waitForCoordinatesReload());
    // Only the moved group's coordinates change; the untouched group keeps its X.
    QCOMPARE(groups.FindByID(movedId)->X, 123);
    QCOMPARE(groups.FindByID(movedId)->Y, 87);
    QCOMPARE(groups.FindByID(untouchedId)->X, untouchedX);
    QCOMPARE(map()->Adaptor()->Items(1)->X(), 123);
}

void TestMainFormMap::balloonAndLocking()
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("map.png"));
    QVERIFY(sample().save(png, "PNG"));
    startForm();
    QVERIFY(mapForm()->LoadPictureFile(png));
    TGroupManager &groups = m_form->adminData()->Groups;
    TMapItem *marker = map()->Adaptor()->Items(0);
    marker->SetLocked(false);
    TBalloon *balloon = m_form->findChild<TBalloon *>(QStringLiteral("GroupBalloon"));
    QVERIFY(balloon);

    // Hovering the marker's centre shows the balloon with the group's name, a "Lock" link for an
    // unlocked marker and a 5000 ms timeout.
    map()->mouseMove(map()->itemCenter(*marker).x(), map()->itemCenter(*marker).y());
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->Caption(), groups.Items(0)->Name);
    QCOMPARE(mapForm()->lbDeviceLock->text(), QStringLiteral("Lock"));
    QCOMPARE(balloon->Timeout(), 5000);
    // The device name label may be empty only when the group has no members.
    QVERIFY(!mapForm()->lbDeviceName->text().isEmpty() || groups.Items(0)->MemberCount() == 0);

    // The link locks the marker and hides the balloon.
    emit mapForm()->lbDeviceLock->clicked();
    QVERIFY(marker->Locked());
    QVERIFY(!balloon->isVisible());
    // Moving away and back shows the balloon again, and its link now reads "Unlock".
    map()->mouseMove(0, 0);
    map()->mouseMove(map()->itemCenter(*marker).x(), map()->itemCenter(*marker).y());
    QCOMPARE(mapForm()->lbDeviceLock->text(), QStringLiteral("Unlock"));
    emit mapForm()->lbDeviceLock->clicked();
    QVERIFY(!marker->Locked());

    // Auto Lock down: a released marker keeps its state; up: it ends up locked.
    const QPoint c = map()->itemCenter(*marker);
    mapForm()->SetAutoLock(true);
    map()->mouseDown(c.x(), c.y());
    map()->mouseUp(c.x(), c.y());
    QVERIFY(!marker->Locked());
    mapForm()->SetAutoLock(false);
    map()->mouseDown(c.x(), c.y());
    // With auto lock up, a drag of (30,10) leaves the released marker locked.
    map()->mouseMove(c.x() + 30, c.y() + 10);
    map()->mouseUp(c.x() + 30, c.y() + 10);
    QVERIFY(marker->Locked());
    // A locked marker stays put when dragged: its X is unchanged.
    const int x = marker->X();
    map()->mouseDown(map()->itemCenter(*marker).x(), map()->itemCenter(*marker).y());
    map()->mouseMove(5, 5);
    map()->mouseUp(5, 5);
    QCOMPARE(marker->X(), x);
}

QTEST_MAIN(TestMainFormMap)
#include "tst_mainformmap.moc"
