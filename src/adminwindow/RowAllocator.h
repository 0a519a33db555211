#pragma once

#include <cstddef>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Allocator for the lists' per-row arrays, which come to tens of megabytes at a million rows. The
// system maps fresh memory a 4 KB page at a time on first touch, and at that size the page faults
// of a first fill cost more than the fill itself: arrays of 2 MB and more are mapped asking for
// huge pages, smaller ones come from the heap as usual.
template <class T> struct TRowAllocator
{
    using value_type = T;

    TRowAllocator() = default;
    template <class U> TRowAllocator(const TRowAllocator<U> &) noexcept { }

    T *allocate(std::size_t count)
    {
#if defined(__linux__)
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= HugePage) {
            void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();
            madvise(mapped, bytes, MADV_HUGEPAGE);
            return static_cast<T *>(mapped);
        }
#endif
        return std::allocator<T>().allocate(count);
    }

    void deallocate(T *pointer, std::size_t count) noexcept
    {
#if defined(__linux__)
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= HugePage) {
            munmap(pointer, bytes);
            return;
        }
#endif
        std::allocator<T>().deallocate(pointer, count);
    }

    template <class U> bool operator==(const TRowAllocator<U> &) const noexcept
    {
        return true;
    }

    static constexpr std::size_t HugePage = 2 * 1024 * 1024;
};

// Room for working arrays that are written before they are read: not initialised.
template <class T> class TScratch
{
public:
    explicit TScratch(std::size_t count)
        : m_count(count > 0 ? count : 1)
        , m_data(TRowAllocator<T>().allocate(m_count))
    { }
    ~TScratch() { TRowAllocator<T>().deallocate(m_data, m_count); }
    TScratch(const TScratch &) = delete;
    TScratch &operator=(const TScratch &) = delete;

    T *data() { return m_data; }

private:
    std::size_t m_count;
    T *m_data;
};
