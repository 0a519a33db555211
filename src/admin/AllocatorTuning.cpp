#include "AllocatorTuning.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RM_FOREIGN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define RM_FOREIGN_ALLOCATOR 1
#endif
#endif

namespace rm {

namespace {

constexpr const char *TunablesVariable = "GLIBC_TUNABLES";
// One arena for every thread, its heap on transparent huge pages; blocks of up to 32 MiB come from
// that heap, and it keeps up to 32 MiB freed at its top. Fresh pages are what a fill of the lists
// pays most for (each is faulted in and cleared), and a fetch has just freed many.
constexpr const char *OurTunables
    = "glibc.malloc.arena_max=1:glibc.malloc.hugetlb=1"
      ":glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=33554432";
// Set for the second start only: what GLIBC_TUNABLES held before ("=" and the value), or "-".
constexpr const char *SavedVariable = "RM_MALLOC_TUNABLES_BEFORE";
// Set for the second start only: the process name the first start had. A start through
// /proc/self/exe would be named "exe" in ps, top, pgrep and killall.
constexpr const char *SavedNameVariable = "RM_MALLOC_NAME_BEFORE";
constexpr const char *OptOutVariable = "RM_MALLOC_UNTUNED";

void restore(const char *saved)
{
    if (saved[0] == '=')
        setenv(TunablesVariable, saved + 1, 1);
    else
        unsetenv(TunablesVariable);
    unsetenv(SavedVariable);
    unsetenv(SavedNameVariable);
}

} // namespace

bool canTuneAllocator()
{
#if defined(__GLIBC__) && !defined(RM_FOREIGN_ALLOCATOR)
    return true;
#else
    return false;
#endif
}

void tuneAllocator(char **argv)
{
    if (!canTuneAllocator())
        return;
    if (const char *saved = std::getenv(SavedVariable)) {
        // The second start: glibc has read the settings; hide them from what we start.
        if (const char *name = std::getenv(SavedNameVariable))
            prctl(PR_SET_NAME, name, 0, 0, 0);
        restore(saved);
        return;
    }
    if (argv == nullptr || argv[0] == nullptr || std::getenv(OptOutVariable) != nullptr)
        return;
    // A preloaded library (valgrind, a profiler, another allocator) may stand in for glibc's
    // allocator or would not follow the second start.
    const char *preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && preload[0] != '\0')
        return;
    const char *before = std::getenv(TunablesVariable);
    if (before != nullptr && std::strstr(before, "glibc.malloc.") != nullptr)
        return; // the operator chose the allocator's settings
    const std::string saved = before != nullptr ? std::string("=") + before : std::string("-");
    const std::string tunables = before != nullptr && before[0] != '\0'
        ? std::string(before) + ':' + OurTunables
        : std::string(OurTunables);
    char name[17] = {}; // the kernel's names are at most 16 bytes with their end
    if (prctl(PR_GET_NAME, name, 0, 0, 0) == 0 && setenv(SavedNameVariable, name, 1) != 0)
        return;
    if (setenv(SavedVariable, saved.c_str(), 1) != 0 || setenv(TunablesVariable, tunables.c_str(), 1) != 0) {
        restore(saved.c_str());
        return;
    }
    execv("/proc/self/exe", argv);
    // Still here: the program could not start itself again; it runs as it is.
    restore(saved.c_str());
}

} // namespace rm
