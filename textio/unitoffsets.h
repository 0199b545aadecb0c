#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// Constructs elements by default-initialising them: growing a vector of plain
// numbers then writes nothing, where value-initialising would zero every new
// element first.
template <typename T>
struct DefaultInitAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;

    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

// For every decoded code unit, where its bytes start. A piece of a megabyte
// has about a million of them, each overwritten by the converter; the vector
// also keeps its capacity when it shrinks, so that a buffer handed back for
// the next piece needs neither allocation nor clearing.
using UnitOffsets = std::vector<qint32, DefaultInitAllocator<qint32>>;
