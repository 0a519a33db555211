// Refill, first paint, sort and selection restore of the administration lists with a huge
// database: 100,000 users, 100,000 devices in 1,000 groups and 1,000,000 rules of one user; the
// quick filter's keystrokes on them.
// Run on the offscreen platform; prints milliseconds.
#include "AdminLists.h"
#include "AllocatorTuning.h"
#include "FetchAll.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

#include <sys/resource.h>

namespace {

// Sizes of the generated database. Groups divide the devices evenly at Devices / Groups = 100
// members each, and main uses Users and Rules as the IDs of the last user and the last rule.
constexpr int Users = 100000;
constexpr int Devices = 100000;
constexpr int Groups = 1000;
constexpr int Rules = 1000000;

// Fills every container of the data with generated records whose IDs run from 1 upward. Every
// generated value comes from one generator in a fixed order, so every run builds the same
// database.
void build(TAdminData &data)
{
    // A fixed seed gives every run the same names, ports and dates, so the timings of two runs
    // measure the same data.
    std::mt19937 random(7300);
    // Returns length letters, each one picked by random() % 52 from the 52 upper- and lower-case
    // letters.
    auto word = [&random](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[random() % 52]);
        return text;
    };
    // Dates are base plus an offset. For example, random() % 3000000 = 1234567 gives Created =
    // 45000 + 1234.567 = 46234.567, so creation values lie in [45000, 48000).
    const double base = 45000;
    data.Users.reserve(Users);
    for (int i = 1; i <= Users; ++i) {
        auto user = std::make_unique<TUser>();
        user->ID = i;
        user->Name = word(8);
        user->UID = word(40);
        user->Info = word(12);
        user->GSM = QString::number(random());
        user->Email = word(6) + QStringLiteral("@example.com");
        user->Created = base + (random() % 3000000) / 1000.0;
        user->Modified = user->Created;
        // Whole values from base to base + 999.
        user->Expire = base + random() % 1000;
        data.Users.Add(user);
    }
    data.Devices.reserve(Devices);
    for (int i = 1; i <= Devices; ++i) {
        auto device = std::make_unique<TDevice>();
        device->ID = i;
        device->Name = word(10);
        // Spreads i over the last three octets, so each of the 100,000 devices gets its own
        // address. For example, i = 100000 gives 10.1.134.160.
        device->IP = QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
        device->DataPort = 1000 + random() % 60000;
        device->StatusPort = 1000 + random() % 60000;
        device->Serial = word(8).toUpper();
        device->Config.StreamIP = static_cast<quint32>(random());
        device->Created = base + (random() % 3000000) / 1000.0;
        data.Devices.Add(device);
    }
    for (int g = 1; g <= Groups; ++g) {
        auto group = std::make_unique<TGroup>();
        group->ID = g;
        group->Name = word(9);
        group->Created = base + g;
        // Each group takes the next 100 devices in turn, so each device belongs to exactly one
        // group.
        for (int m = 0; m < Devices / Groups; ++m) {
            auto member = std::make_unique<TGroupRule>();
            // m stays below 1000, so g * 1000 + m never repeats across groups. For example, g = 3
            // and m = 0 give 3000.
            member->ID = g * 1000 + m;
            member->GroupID = g;
            // g = 1 takes devices 1 to 100, and g = 3 starts at device 201. The last group ends at
            // device 100000.
            member->DeviceID = (g - 1) * (Devices / Groups) + m + 1;
            group->AddMember(member);
        }
        data.Groups.Add(group);
    }
    data.Rules.reserve(Rules);
    for (int i = 1; i <= Rules; ++i) {
        auto rule = std::make_unique<TRule>();
        rule->ID = i;
        // Every rule belongs to user 1, the user whose rules the remembered selection in main
        // brings up.
        rule->OwnerID = 1;
        rule->GroupID = 1 + static_cast<int>(random() % Groups);
        rule->RuleType = static_cast<quint8>(random() % 2);
        // Type 0 gets one number from 8700 to 10799. Type 1 gets a range such as 8700-9700, with
        // the low end from 8700 to 9699 and the high end from 9700 to 10799.
        rule->Value = rule->RuleType == 0
            ? QByteArray::number(8700 + random() % 2100)
            : QByteArray::number(8700 + random() % 1000) + '-' + QByteArray::number(9700 + random() % 1100);
        rule->Created = base + (random() % 3000000) / 1000.0;
        data.Rules.append(std::move(rule));
    }
    // Ten templates with IDs 1 to 10 and names only, no members.
    for (int t = 1; t <= 10; ++t) {
        auto templ = std::make_unique<TGroup>();
        templ->ID = t;
        templ->Name = word(6);
        data.Templates.Add(templ);
    }
}

// Wall time as fractional milliseconds, taken from nanoseconds so that sub-millisecond steps still
// show.
double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Process CPU time: on a shared, loaded machine the wall time mostly measures the other work.
double cpuMsSince(std::clock_t start)
{
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

void paint(QWidget *view)
{
    // The rendered pixmap is thrown away. grab only makes the view paint now, on the offscreen
    // platform, inside the timed span.
    view->grab();
}

// Page faults of this thread so far: a first fill into fresh memory pays one per page it maps,
// and on a loaded machine their count says more than the time they took.
long threadFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    // Minor and major faults together, so the count includes pages that needed no disk read.
    return usage.ru_minflt + usage.ru_majflt;
}

// Processor time of the calling thread alone. This differs from cpuMsSince, which counts the whole
// process through std::clock.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop until the list's filter copy of its texts is made (in slices, while
// idle); prints the processor time it took and the longest pass of the loop meanwhile. The
// events the fill left (the view's delayed layout) are handled first and timed apart.
void makeFilterCopy(TAdminListModel *model)
{
    // The first pass handles whatever the fill queued. It is timed apart so that it does not count
    // as filter-copy work.
    const double pending = threadCpuMs();
    QCoreApplication::processEvents();
    const double pendingMs = threadCpuMs() - pending;
    int passes = 0;
    double longest = 0;
    const double start = threadCpuMs();
    // Each pass lets the model do one slice of its idle work. The loop ends only when the model
    // reports its copy ready, so the figure counts every slice.
    while (!model->filterIndexReady()) {
        const double before = threadCpuMs();
        QCoreApplication::processEvents();
        longest = std::max(longest, threadCpuMs() - before);
        ++passes;
    }
    std::printf("  %-12s then events left by the fill: cpu %.1f ms; the filter's copy of the texts made\n"
                "  %-12s while idle: cpu %.1f ms in %d passes, the longest cpu %.1f ms\n",
        "", pendingMs, "", threadCpuMs() - start, passes, longest);
}

} // namespace

int main(int argc, char **argv)
{
    // Called before QApplication exists, so every allocation of the run uses the same settings.
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    // Must be set before QApplication is constructed, because the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TAdminData data;
    QElapsedTimer timer;
    timer.start();
    build(data);
    std::printf("database built in %.0f ms: %d users, %d devices, %d groups, %d rules of one user\n",
        msSince(timer), Users, Devices, Groups, Rules);

    QTabWidget tabs;
    tabs.resize(1024, 768);
    // Five empty pages in the tab order that TAdminLists receives them: users, devices, groups,
    // rules, templates.
    QWidget *pages[5];
    const char *captions[] = { "Users", "Devices", "Groups", "Rules", "User Templates" };
    for (int i = 0; i < 5; ++i) {
        pages[i] = new QWidget;
        tabs.addTab(pages[i], QString::fromLatin1(captions[i]));
    }
    TAdminLists lists(&data, pages[0], pages[1], pages[2], pages[3], pages[4]);
    tabs.show();
    // User 1 owns all the rules. UserID and RuleID name the last user and the last rule, so
    // restoring the selection has to reach the end of both lists.
    lists.remembered().ListUserID = 1;
    lists.remembered().UserID = Users;
    lists.remembered().RuleID = Rules;

    struct Step
    {
        const char *name;
        TAdminTreeView *view;
        int tab;
        std::function<void()> fill;
    };
    // The rules step has no fill of its own: the rules come in through the selection restore,
    // after the templates are filled.
    const Step steps[] = {
        { "users", lists.vtrUsers, 0, [&] { lists.FillUsers(); } },
        { "devices", lists.vtrDevices, 1, [&] { lists.FillDevices(); } },
        { "groups", lists.vtrGroups, 2, [&] { lists.FillGroups(); } },
        { "rules (1M)", lists.vtrRules, 3,
            [&] {
                lists.FillTemplates();
                lists.RestoreSelection(); // selects the user in lbUsers, which fills the rules
            } },
    };
    std::printf("\nrefill + first paint (target <= 200 ms):\n");
    double total = 0;
    for (const Step &step : steps) {
        // The step's tab is made current first, so the view being filled is the one shown and
        // painted.
        tabs.setCurrentIndex(step.tab);
        timer.restart();
        const std::clock_t cpu = std::clock();
        const long faults = threadFaults();
        // The timer keeps running through fill and paint. Paint time is therefore the total minus
        // fillMs.
        step.fill();
        const double fillMs = msSince(timer);
        paint(step.view);
        const double ms = msSince(timer);
        total += ms;
        std::printf("  %-12s %8.1f ms  (fill %.1f, paint %.1f; cpu %.1f; %ld page faults; %d rows)\n",
            step.name, ms, fillMs, ms - fillMs, cpuMsSince(cpu), threadFaults() - faults,
            step.view->model()->rowCount());
        // What the window's thread does after the fill while the operator has not typed yet.
        makeFilterCopy(step.view->listModel());
    }
    std::printf("  %-12s %8.1f ms\n", "all lists", total);
    // BENCH_LISTS_REFILL_ONLY=1 stops here (for profiling the first refill).
    if (qEnvironmentVariableIntValue("BENCH_LISTS_REFILL_ONLY"))
        return 0;

    std::printf("\nsort + paint by column kind, ascending then descending (target <= 1000 ms):\n");
    struct SortCase
    {
        const char *name;
        TAdminTreeView *view;
        int tab;
        int column;
    };
    const SortCase sorts[] = {
        { "users text (Name)", lists.vtrUsers, 0, TUserListModel::colName },
        { "users text (Email)", lists.vtrUsers, 0, TUserListModel::colEmail },
        { "users date (Created)", lists.vtrUsers, 0, TUserListModel::colCreated },
        { "devices number (Data Port)", lists.vtrDevices, 1, TDeviceListModel::colDataPort },
        { "devices address (Stream IP)", lists.vtrDevices, 1, TDeviceListModel::colStreamIP },
        { "devices text (Serial)", lists.vtrDevices, 1, TDeviceListModel::colSerial },
        { "groups number (Devices)", lists.vtrGroups, 2, TGroupListModel::colDevices },
        { "rules text (Group Name)", lists.vtrRules, 3, TRuleListModel::colGroup },
        { "rules number (Rule Type)", lists.vtrRules, 3, TRuleListModel::colType },
        { "rules text (Rule Value)", lists.vtrRules, 3, TRuleListModel::colValue },
        { "rules date (Created)", lists.vtrRules, 3, TRuleListModel::colCreated },
    };
    // BENCH_LISTS_SORT=<part of a case name> runs only the matching sorts (for profiling).
    const QByteArray only = qgetenv("BENCH_LISTS_SORT");
    // Each case clicks the same header twice: the first click sorts ascending and the second
    // descending. The printf shows both.
    for (const SortCase &sort : sorts) {
        // If BENCH_LISTS_SORT is empty, every case runs. Otherwise only cases whose name contains
        // it as a substring run; for example, "rules" selects all four rule cases.
        if (!only.isEmpty() && !QByteArray(sort.name).contains(only))
            continue;
        tabs.setCurrentIndex(sort.tab);
        double ms[2];
        double cpuMs[2];
        for (int i = 0; i < 2; ++i) {
            timer.restart();
            const std::clock_t cpu = std::clock();
            // Sorting and the following paint are timed together, as the user would see them.
            sort.view->listModel()->headerClick(sort.column);
            paint(sort.view);
            ms[i] = msSince(timer);
            cpuMs[i] = cpuMsSince(cpu);
        }
        std::printf(
            "  %-30s %8.1f ms %8.1f ms  (cpu %.1f, %.1f)\n", sort.name, ms[0], ms[1], cpuMs[0], cpuMs[1]);
    }

    std::printf(
        "\nquick filter, one keystroke each (target <= 50 ms on 100k devices, <= 300 ms on 1M rules):\n");
    struct FilterCase
    {
        const char *name;
        TAdminTreeView *view;
        int tab;
        std::vector<const char *> keystrokes; // the texts after each keystroke
    };
    // Each string is the whole edit text after one keystroke. "qxz" followed by "qx" times a
    // backspace, which widens the filter again.
    const FilterCase filters[] = {
        { "devices (100k)", lists.vtrDevices, 1, { "q", "qx", "qxz", "qx", "10.0.1", "12:" } },
        { "users (100k)", lists.vtrUsers, 0, { "a", "ab", "abc", "@example" } },
        { "groups (1k, 100k members)", lists.vtrGroups, 2, { "k", "kq", "kqw" } },
        { "rules (1M)", lists.vtrRules, 3, { "9", "98", "987", "9876-", "permission" } },
    };
    for (const FilterCase &filter : filters) {
        tabs.setCurrentIndex(filter.tab);
        TListFilterEdit *edit = lists.filterEdit(filter.view);
        std::printf("  %s:\n", filter.name);
        for (const char *text : filter.keystrokes) {
            timer.restart();
            const std::clock_t cpu = std::clock();
            // setText replaces the whole text, so each entry is one change to the filter, as one
            // keystroke would make.
            edit->setText(QString::fromLatin1(text));
            paint(filter.view);
            std::printf("    %-12s %8.1f ms  (cpu %.1f; %d rows shown)\n", text, msSince(timer),
                cpuMsSince(cpu), filter.view->model()->rowCount());
        }
        timer.restart();
        // Clearing brings back every row, so the later sections see full lists.
        edit->clear();
        paint(filter.view);
        std::printf("    %-12s %8.1f ms\n", "(cleared)", msSince(timer));
    }

    std::printf("\nremember + clear + refill all + restore (selection on the last rows):\n");
    // Selects the last row in each view's current order. After the sorts above, that row need not
    // hold the user or rule with the highest ID.
    lists.vtrUsers->selectRow(lists.usersModel()->index(Users - 1, 0));
    lists.vtrRules->selectRow(lists.rulesModel()->index(Rules - 1, 0));
    timer.restart();
    // Both calls are timed together as clearMs: remembering the selection, then emptying the
    // lists.
    lists.RememberSelection();
    lists.clearLists();
    const double clearMs = msSince(timer);
    timer.restart();
    lists.FillUsers();
    lists.FillDevices();
    lists.FillGroups();
    lists.FillTemplates();
    const double fillMs = msSince(timer);
    timer.restart();
    // Restoring also fills the rules of the remembered user, so restoreMs includes the
    // million-rule fill.
    lists.RestoreSelection();
    const double restoreMs = msSince(timer);
    // The rules tab is made current before the paint, so the grab draws the view that was just
    // restored.
    tabs.setCurrentIndex(3);
    timer.restart();
    paint(lists.vtrRules);
    std::printf(
        "  remember + clear %.1f ms, fills %.1f ms, restore (incl. 1M rules fill) %.1f ms, paint %.1f ms\n",
        clearMs, fillMs, restoreMs, msSince(timer));
    // Prints the current row after the restore, so the run shows where the rules selection landed.
    std::printf("  selected rule row %d of %d\n", lists.vtrRules->currentIndex().row(), Rules);
    return 0;
}
