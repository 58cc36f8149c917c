#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <utility>

/** A block of values that starts at zero, made of fresh pages from the system: a page takes
    memory only when it is first written, so a ring or a history written a little at a time
    costs nothing up front, neither memory nor the time to clear it. Move-free and copy-free;
    T must be a trivial type whose zero bytes are its zero. */
template <typename T>
class ZeroedPages
{
public:
    ZeroedPages() = default;
    ~ZeroedPages()                                  { release(); }
    ZeroedPages (const ZeroedPages&) = delete;
    ZeroedPages& operator= (const ZeroedPages&) = delete;

    /** n zeros in fresh pages (nothing for 0); the block held before is given back. */
    void assignZeros (std::size_t n)
    {
        release();

        if (n == 0)
            return;

        void* pages = ::mmap (nullptr, n * sizeof (T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (pages == MAP_FAILED)
            throw std::bad_alloc();

        items = static_cast<T*> (pages);
        count = n;
    }

    void swap (ZeroedPages& other) noexcept
    {
        std::swap (items, other.items);
        std::swap (count, other.count);
    }

    T* data() noexcept                              { return items; }
    const T* data() const noexcept                  { return items; }
    T* begin() noexcept                             { return items; }
    T* end() noexcept                               { return items + count; }
    const T* begin() const noexcept                 { return items; }
    const T* end() const noexcept                   { return items + count; }
    std::size_t size() const noexcept               { return count; }
    std::size_t capacity() const noexcept           { return count; }
    bool empty() const noexcept                     { return count == 0; }
    T& operator[] (std::size_t i) noexcept          { return items[i]; }
    const T& operator[] (std::size_t i) const noexcept { return items[i]; }

private:
    T* items = nullptr;
    std::size_t count = 0;

    void release() noexcept
    {
        if (items != nullptr)
            ::munmap (items, count * sizeof (T));

        items = nullptr;
        count = 0;
    }
};
