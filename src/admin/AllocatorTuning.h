#pragma once

namespace rm {

// Call first thing in main(), before any thread or file is opened. Where the C library is glibc,
// starts the program once more in place (same process, arguments and name) with its allocator set
// for what the console does most: decoding a large fetch answer into millions of small records
// on a worker thread, and filling the lists from them. glibc gives each such thread an arena of
// its own that grows one page at a time, a system call each, and faults every 4 KiB page in; one
// arena on transparent huge pages takes a million-record answer in about two thirds of the time
// and fills the lists about twice as fast (bench/fetch_all, bench/lists). The heap also keeps what
// was freed, up to 32 MiB, for the next fill instead of faulting in fresh pages. glibc reads these
// settings only when a program starts, hence the second start. The environment is put back as
// it was, so programs the console starts do not inherit the settings.
//
// Does nothing where the allocator is not glibc's (sanitizer builds replace it), where the
// operator set any of glibc's allocator settings, when a library is preloaded (valgrind, profilers,
// other allocators), or when RM_MALLOC_UNTUNED is set; and carries on
// untuned when the second start fails.
void tuneAllocator(char **argv);
// Whether this build's allocator is glibc's own, which tuneAllocator tunes.
bool canTuneAllocator();

} // namespace rm
