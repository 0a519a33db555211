// Writes the program's artwork as files at build time: the application icon in the hicolor sizes
// (and as SVG when Qt's SVG module is there), and the demo network's map as a package file.

#include "Artwork.h"
#include "ItemPackager.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTextStream>

#ifdef RM_HAVE_SVG
#include <QSvgGenerator>
#endif

namespace {

// The hicolor pixel sizes; writeIcons writes one PNG for each entry into hicolor/NxN/apps under
// the given folder.
constexpr int IconSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };

// Prints the message to standard error with the tool's prefix and returns 1, the exit status main
// gives for every failure.
int fail(const QString &text)
{
    QTextStream(stderr) << "rm_artwork_export: " << text << Qt::endl;
    return 1;
}

bool writeIcons(const QString &folder, const QString &name, QString *error)
{
    for (int side : IconSizes) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(folder).arg(side);
        // The result of mkpath is not checked; a folder that cannot be made shows up as the
        // writer's failure just below.
        QDir().mkpath(dir);
        QImageWriter writer(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "png");
        // Stops at the first size that cannot be written, so smaller sizes already written stay on
        // disk; the error names the file and the writer's reason.
        if (!writer.write(Artwork::applicationIconImage(side))) {
            *error = writer.fileName() + QStringLiteral(": ") + writer.errorString();
            return false;
        }
    }
#ifdef RM_HAVE_SVG
    const QString dir = folder + QStringLiteral("/hicolor/scalable/apps");
    QDir().mkpath(dir);
    QSvgGenerator svg;
    svg.setFileName(dir + QLatin1Char('/') + name + QStringLiteral(".svg"));
    // Size and view box both match the side of 256 painted below, so one SVG unit is one pixel of
    // the icon.
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("RM7300 Administrator"));
    svg.setDescription(QStringLiteral("A receiver sending waves"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        *error = svg.fileName() + QStringLiteral(" cannot be written");
        return false;
    }
    // Painted as vector drawing onto the generator, not as a rasterised image, so the SVG scales
    // cleanly.
    Artwork::paintApplicationIcon(painter, 256);
    painter.end();
#endif
    return true;
}

bool writeDemoPackage(const QString &path, QString *error)
{
    // The map is encoded as BMP in memory, then stored as the package's single item, named "Map".
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!Artwork::demoMap().save(&buffer, "BMP")) {
        *error = QStringLiteral("the demo map cannot be made");
        return false;
    }
    TItemPackager package;
    TPackItem *item = package.Add();
    item->SetName(QStringLiteral("Map"));
    item->setData(bmp);
    // Creates the target file's folder first; SaveToFile then reports its own failure through
    // error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return package.SaveToFile(path, error);
}

} // namespace

int main(int argc, char *argv[])
{
    // The map's labels need fonts, hence an application object, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString error;
    // args[0] is the program, so "icons FOLDER NAME" makes four entries and "demo-package FILE"
    // three; any other shape prints the usage and exits with 1.
    if (args.size() == 4 && args[1] == QLatin1String("icons"))
        return writeIcons(args[2], args[3], &error) ? 0 : fail(error);
    if (args.size() == 3 && args[1] == QLatin1String("demo-package"))
        return writeDemoPackage(args[2], &error) ? 0 : fail(error);
    return fail(QStringLiteral("usage: rm_artwork_export icons FOLDER NAME | demo-package FILE"));
}
