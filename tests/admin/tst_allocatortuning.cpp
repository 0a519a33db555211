#include "AllocatorTuning.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr char ChildArgument[] = "--tuning-child";
constexpr char Unset[] = "<unset>";

// How the allocator behaves, which shows whether glibc started with our settings: a thread's
// memory comes from the one arena below the program break, that heap is marked for huge pages,
// and a large block comes from it and stays with it when freed.
QByteArray allocatorBehaviour()
{
    std::vector<void *> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.push_back(std::malloc(64 * 1024)); // grows the heap, below the threshold for mmap
    void *fromThread = nullptr;
    std::thread([&fromThread] { fromThread = std::malloc(100); }).join();
    void *large = std::malloc(8 * 1024 * 1024); // above glibc's own threshold for mmap

    // The one arena is the heap below the program break; a thread's own arena is a mapping of its
    // own. (A block freed early on may lie anywhere in the heap, so only the heap's bounds tell.)
    bool shared = false;
    bool largeInHeap = false;
    bool huge = false;
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (maps.open(QIODevice::ReadOnly)) {
        bool inHeap = false;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QByteArray range = line.left(line.indexOf(' '));
            if (range.contains('-')) { // a mapping's first line: "from-to perms ..."
                inHeap = line.endsWith("[heap]");
                const QList<QByteArray> bounds = range.split('-');
                auto inside = [&bounds](const void *block) {
                    const auto address = reinterpret_cast<quintptr>(block);
                    return address >= bounds[0].toULongLong(nullptr, 16)
                        && address < bounds[1].toULongLong(nullptr, 16);
                };
                shared = shared || (inHeap && inside(fromThread));
                largeInHeap = largeInHeap || (inHeap && inside(large));
            } else if (inHeap && line.startsWith("VmFlags:")) {
                huge = huge || line.split(' ').contains("hg");
            }
        }
    }
    const void *heapEnd = sbrk(0);
    std::free(large);
    const bool kept = largeInHeap && sbrk(0) == heapEnd;
    std::free(fromThread);
    for (void *block : blocks)
        std::free(block);
    return QByteArray(shared ? "one arena" : "own arena") + (huge ? ", huge pages" : ", small pages")
        + (kept ? ", keeps freed memory" : ", gives freed memory back");
}

// The child: tunes, then prints how the allocator behaves, what the environment now holds and the
// process name that ps and pgrep see.
int runChild(char **argv)
{
    rm::tuneAllocator(argv);
    const char *now = std::getenv("GLIBC_TUNABLES");
    QFile comm(QStringLiteral("/proc/self/comm"));
    const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray("?");
    std::printf("%s\n%s\n%s\n%s\n", allocatorBehaviour().constData(), now ? now : Unset,
        std::getenv("RM_MALLOC_TUNABLES_BEFORE") || std::getenv("RM_MALLOC_NAME_BEFORE") ? "marker left"
                                                                                         : "no marker",
        name.constData());
    return 0;
}

// glibc marks its heap for huge pages only where the system leaves them to the program
// ("madvise"); with "always" the kernel uses them anyway, with "never" not at all.
bool glibcMarksHugePages()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return mode.open(QIODevice::ReadOnly) && mode.readAll().contains("[madvise]");
}

} // namespace

class TestAllocatorTuning : public QObject
{
    Q_OBJECT

private slots:
    void restartsTunedAndRestoresTheEnvironment_data();
    void restartsTunedAndRestoresTheEnvironment();
};

void TestAllocatorTuning::restartsTunedAndRestoresTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("before"); // GLIBC_TUNABLES given, or <unset>
    QTest::addColumn<bool>("optOut");
    QTest::addColumn<QByteArray>("preload");
    QTest::addColumn<bool>("tuned");

    QTest::newRow("nothing set") << QByteArray(Unset) << false << QByteArray() << true;
    QTest::newRow("set but empty") << QByteArray("") << false << QByteArray() << true;
    QTest::newRow("other settings kept")
        << QByteArray("glibc.elision.enable=0") << false << QByteArray() << true;
    QTest::newRow("the operator's allocator settings stand")
        << QByteArray("glibc.malloc.tcache_count=7") << false << QByteArray() << false;
    QTest::newRow("opted out") << QByteArray(Unset) << true << QByteArray() << false;
    QTest::newRow("a library preloaded") << QByteArray(Unset) << false << QByteArray("libm.so.6") << false;
}

void TestAllocatorTuning::restartsTunedAndRestoresTheEnvironment()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, optOut);
    QFETCH(QByteArray, preload);
    if (!preload.isEmpty() && !rm::canTuneAllocator())
        QSKIP("A sanitizer's runtime must come first among the libraries, before anything preloaded");
    QFETCH(bool, tuned);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    environment.remove(QStringLiteral("RM_MALLOC_UNTUNED"));
    environment.remove(QStringLiteral("RM_MALLOC_TUNABLES_BEFORE"));
    environment.remove(QStringLiteral("RM_MALLOC_NAME_BEFORE"));
    environment.remove(QStringLiteral("LD_PRELOAD"));
    if (!preload.isEmpty())
        environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(preload));
    if (before != Unset)
        environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(before));
    if (optOut)
        environment.insert(QStringLiteral("RM_MALLOC_UNTUNED"), QStringLiteral("1"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(ChildArgument) });
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    QCOMPARE(lines.size(), 5);

    // Sanitizer builds bring their own allocator: nothing to tune, nothing restarted.
    const bool expectTuned = tuned && rm::canTuneAllocator();
    QCOMPARE(lines[0],
        QByteArray(expectTuned ? "one arena" : "own arena")
            + (expectTuned && glibcMarksHugePages() ? ", huge pages" : ", small pages")
            + (expectTuned ? ", keeps freed memory" : ", gives freed memory back"));
    // Whatever the restart, what the program starts sees the environment as it was given.
    QCOMPARE(lines[1], before);
    QCOMPARE(lines[2], QByteArray("no marker"));
    // The name the kernel gives a program: its file's name, cut to 15 bytes.
    QCOMPARE(lines[3], QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit().left(15));
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], ChildArgument) == 0)
        return runChild(argv);
    QCoreApplication app(argc, argv);
    TestAllocatorTuning test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_allocatortuning.moc"
