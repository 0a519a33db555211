// A receiver's status log in bulk, as the settings window takes it: 100,000 log lines and 30,000
// results for them arrive in packets of 64 lines with the event loop running in between, into the
// window's status log and its tree on the shown "Status Log" page; then each filter is chosen.
// Run on the offscreen platform; prints milliseconds (targets: all lines <= 300 ms including the
// tree, one filter switch <= 100 ms).
#include "AllocatorTuning.h"
#include "DeviceSettingsForm.h"
#include "SettingsSession.h"
#include "StatusLog.h"
#include "StatusLogLine.h"
#include "StatusLogModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <random>

namespace {

constexpr int Lines = 100000;
constexpr int Results = 30000;
constexpr int PacketLines = 64;

// The lines in arrival order: every line has a key of three digits (the receiver's counter wraps),
// and a result names the key of a line a little earlier.
QStringList receiverLines()
{
    std::mt19937 random(7300);
    const char letters[] = { 'A', 'A', 'A', 'A', 'A', 'A', 'S', 'S', 'I', 'T' };
    QStringList out;
    out.reserve(Lines + Results);
    QDateTime time(QDate(2014, 3, 5), QTime(0, 0), Qt::UTC);
    QList<int> recentKeys;
    int key = 0;
    int results = 0;
    for (int i = 0; i < Lines; ++i) {
        time = time.addSecs(1);
        key = (key + 1) % 1000;
        rm::TStatusLogLine line;
        const char letter = letters[random() % 10];
        line.type = letter == 'A' ? rm::ltAlarm
            : letter == 'S'       ? rm::ltSystem
            : letter == 'I'       ? rm::ltIdle
                                  : rm::ltTest;
        line.key = key;
        line.time = time;
        line.text = QStringLiteral("RF level %1 dBuV below the minimum on channel %2")
                        .arg(random() % 70)
                        .arg(random() % 50 + 1);
        out.append(rm::formatStatusLogLine(line));
        recentKeys.append(key);
        if (recentKeys.size() > 20)
            recentKeys.removeFirst();
        // Three results for every ten lines, for lines seen shortly before.
        if (results < Results && i % 10 < 3) {
            rm::TStatusLogLine result;
            result.type = rm::ltResult;
            result.key = recentKeys[int(random() % recentKeys.size())];
            result.time = time;
            result.text = QStringLiteral("Primary Email: OK; Secondary Email: 535; GSM1: OK");
            out.append(rm::formatStatusLogLine(result));
            ++results;
        }
    }
    return out;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double cpuMsSince(std::clock_t start)
{
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char **argv)
{
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    const QStringList lines = receiverLines();
    std::printf("%lld receiver lines made in %.0f ms (%d log lines, %d results)\n", qlonglong(lines.size()),
        msSince(timer), Lines, Results);

    TDeviceSettingsForm form;
    form.resize(1024, 768);
    form.show();
    form.pcMain->setEnabled(true);
    form.pcMain->setTabVisible(form.pcMain->indexOf(form.tabStatusLog), true);
    form.pcMain->setCurrentWidget(form.tabStatusLog);
    app.processEvents();
    rm::TStatusLog &log = form.session()->StatusLog();

    timer.restart();
    std::clock_t cpu = std::clock();
    int packets = 0;
    for (qsizetype i = 0; i < lines.size(); i += PacketLines) {
        const qsizetype end = std::min(lines.size(), i + PacketLines);
        for (qsizetype j = i; j < end; ++j)
            log.AddLogLine(lines[j]);
        ++packets;
        app.processEvents();
    }
    form.StatusLogModel->flush();
    form.vtrStatus->scrollToBottom();
    form.vtrStatus->grab();
    const double addMs = msSince(timer);
    const double addCpu = cpuMsSince(cpu);
    int reports = 0;
    for (qsizetype i = 0; i < log.Count(); ++i)
        reports += log.at(i).DeliveryReport.isEmpty() ? 0 : 1;
    std::printf("\nadd all lines, %d packets, tree shown (target <= 300 ms):\n", packets);
    std::printf("  %8.1f ms  (cpu %.1f; %lld entries, %d with a delivery report, %d rows in the tree)\n",
        addMs, addCpu, qlonglong(log.Count()), reports, form.StatusLogModel->rowCount());

    std::printf("\nfilter switch + paint (target <= 100 ms each):\n");
    const std::pair<const char *, QRadioButton *> filters[]
        = { { "System", form.rbSLSystem }, { "Alarms", form.rbSLAlarms }, { "All", form.rbSLall },
              { "Alarms", form.rbSLAlarms }, { "System", form.rbSLSystem }, { "All", form.rbSLall } };
    double worst = 0;
    for (const auto &filter : filters) {
        timer.restart();
        cpu = std::clock();
        filter.second->click();
        app.processEvents();
        form.vtrStatus->grab();
        const double ms = msSince(timer);
        worst = std::max(worst, ms);
        std::printf("  %-8s %8.1f ms  (cpu %.1f; %d rows)\n", filter.first, ms, cpuMsSince(cpu),
            form.StatusLogModel->rowCount());
    }
    std::printf("  worst    %8.1f ms\n", worst);
    return 0;
}
