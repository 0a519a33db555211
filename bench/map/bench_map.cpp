// Figures of the map: markers rebuilt by a fetch of the groups, and one render of many markers
// on a large picture. Prints its figures; not a pass/fail test.
#include "AllocatorTuning.h"
#include "FetchAll.h"
#include "GroupManager.h"
#include "GroupManagerAdaptor.h"
#include "Map.h"
#include "RecordStream.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>

namespace {

// A paint area with no window: it reports a fixed size, maps points unchanged and ignores repaint
// requests and cursor changes. This lets TMap render directly.
class TArea : public TPaintArea
{
public:
    QSize size;
    QSize areaSize() const override { return size; }
    void invalidate() override { }
    QPoint areaToScreen(QPoint point) const override { return point; }
    void setAreaCursor(Qt::CursorShape) override { }
};

// Replaces all groups with count generated ones. When batched, the changes sit between beginUpdate
// and endUpdate; when not, every append reaches the container's observers on its own.
void fill(TGroupManager &groups, int count, bool batched)
{
    if (batched)
        groups.beginUpdate();
    groups.Clear();
    for (int i = 0; i < count; ++i) {
        auto group = std::make_unique<TGroup>();
        group->ID = i + 1;
        group->Name = QStringLiteral("Group %1").arg(i + 1);
        // X runs from 25 to 3924 and Y from 25 to 2924, inside the 4000 x 3000 picture. For
        // example, i = 100 gives X = 3725, Y = 25 + 5300 % 2900 = 2425.
        group->X = 25 + (i * 37) % 3900;
        group->Y = 25 + (i * 53) % 2900;
        // Every third group, starting with i = 0, gets Config 1.
        group->Config = i % 3 == 0 ? 1 : 0;
        groups.append(std::move(group));
    }
    if (batched)
        groups.endUpdate();
}

// A fetch-all stream holding that many groups.
QByteArray groupStream(int count)
{
    // Writes the same positions and Config values as fill, field by field, one group after
    // another.
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        WriteIntField(stream, "GID", i + 1);
        WriteField(stream, "GNAME", QStringLiteral("Group %1").arg(i + 1));
        WriteIntField(stream, "GX", 25 + (i * 37) % 3900);
        WriteIntField(stream, "GY", 25 + (i * 53) % 2900);
        // The length is given explicitly, so the zero byte is written as one byte of data instead
        // of ending the text.
        WriteField(stream, "GCONFIG", QByteArrayView(i % 3 == 0 ? "\x01" : "\x00", 1));
        WriteDateTimeField(stream, "GDTCR", 45000.5);
        WriteDateTimeField(stream, "GDTMOD", 45000.5);
    }
    return stream;
}

QByteArray bigPicture()
{
    // 40 x 30 tiles of 100 pixels. The hue of the tile in column 3, row 2 is (3 * 7 + 2 * 13) %
    // 360 = 47.
    QImage image(4000, 3000, QImage::Format_RGB888);
    QPainter p(&image);
    for (int y = 0; y < 3000; y += 100)
        for (int x = 0; x < 4000; x += 100)
            p.fillRect(x, y, 100, 100, QColor::fromHsv((x / 100 * 7 + y / 100 * 13) % 360, 120, 230));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as BMP into memory, so each map loads the same bytes through LoadPicture.
    image.save(&buffer, "BMP");
    return bytes;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    QGuiApplication app(argc, argv);
    const QByteArray picture = bigPicture();

    std::printf("Fetch-all decode of the groups, markers rebuilt and the map refreshed (554 x 400 view):\n");
    for (int count : { 1000, 2500, 5000, 10000, 20000 }) {
        const QByteArray stream = groupStream(count);
        TAdminData data;
        TArea area;
        area.size = QSize(554, 400);
        TMap map;
        map.AttachPaintBox(&area);
        map.LoadPicture(picture);
        // The adaptor watches data.Groups, so decoding into data rebuilds the markers. Decoding
        // into bare, which has no map, gives the cost of the decode alone.
        auto adaptor = std::make_unique<TGroupManagerAdaptor>(data.Groups);
        TGroupManagerAdaptor *markers = adaptor.get();
        map.SetAdaptor(std::move(adaptor));
        QElapsedTimer timer;
        timer.start();
        DecodeFetchAll(stream, data);
        const double withMap = msSince(timer);
        TAdminData bare;
        timer.restart();
        DecodeFetchAll(stream, bare);
        const double decodeOnly = msSince(timer);
        // The per-group figure is withMap in microseconds divided by count. For example, 5 ms for
        // 5000 groups gives 1 us.
        std::printf(
            "  %6d groups: %8.2f ms (decode alone %6.2f ms), %d markers, %d rebuild(s), %.3f us per group\n",
            count, withMap, decodeOnly, markers->Count(), markers->rebuildCount() - 1,
            withMap * 1000.0 / count);
    }

    std::printf("The same without holding the container's reports back (one rebuild per group):\n");
    for (int count : { 500, 1000, 2000 }) {
        TGroupManager groups;
        TMap map;
        map.setBufferSize(QSize(554, 400));
        map.LoadPicture(picture);
        // Uses setBufferSize rather than a paint area; the timing covers the unbatched fill.
        map.SetAdaptor(std::make_unique<TGroupManagerAdaptor>(groups));
        QElapsedTimer timer;
        timer.start();
        fill(groups, count, false);
        std::printf("  %6d groups: %8.2f ms\n", count, msSince(timer));
    }

    std::printf("One render of 1000 markers on a 4000 x 3000 picture:\n");
    // Each view gets a fresh group container and map, so one size's markers don't carry into the
    // next.
    for (QSize view : { QSize(554, 400), QSize(1920, 1080), QSize(3840, 2160) }) {
        TGroupManager groups;
        TArea area;
        area.size = view;
        TMap map;
        map.AttachPaintBox(&area);
        map.LoadPicture(picture);
        map.SetAdaptor(std::make_unique<TGroupManagerAdaptor>(groups));
        // Every marker inside the view, so that all of them are drawn.
        QElapsedTimer timer;
        timer.start();
        groups.beginUpdate();
        for (int i = 0; i < 1000; ++i) {
            auto group = std::make_unique<TGroup>();
            group->ID = i + 1;
            group->Name = QStringLiteral("Group %1").arg(i + 1);
            // Positions are taken modulo the view size less 60, so every marker falls inside the
            // view. At 554 x 400, X runs from 25 to 518 and Y from 25 to 364.
            group->X = 25 + (i * 37) % (view.width() - 60);
            group->Y = 25 + (i * 53) % (view.height() - 60);
            groups.append(std::move(group));
        }
        groups.endUpdate();
        std::printf("  view %4d x %4d: fetch, rebuild and first render (every marker drawn): %6.2f ms\n",
            view.width(), view.height(), msSince(timer));
        for (int zoom : { 100, 150, 300 }) {
            map.SetZoom(zoom);
            double best = 1e9;
            double worst = 0;
            // Twenty renders per zoom. best and worst each read the timer separately, so the two
            // come from slightly different moments.
            for (int i = 0; i < 20; ++i) {
                timer.restart();
                map.Render();
                best = std::min(best, msSince(timer));
                worst = std::max(worst, msSince(timer));
            }
            std::printf("    zoom %3d%%: one render %6.2f ms (worst of 20: %6.2f ms)\n", zoom, best, worst);
        }
    }
    return 0;
}
