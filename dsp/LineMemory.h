#pragma once

#include <cstddef>
#include <vector>

namespace pm
{

/** `size()` floats from `data()` that some other object owns: where a line's samples are. */
class FloatRun
{
public:
    FloatRun() = default;
    FloatRun (float* from, std::size_t size) noexcept : first (from), count (size) {}

    float* data() const noexcept { return first; }
    std::size_t size() const noexcept { return count; }
    float* begin() const noexcept { return first; }
    float* end() const noexcept { return first + count; }
    float& operator[] (std::size_t i) const noexcept { return first[i]; }

private:
    float* first = nullptr;
    std::size_t count = 0;
};

/**
    The memory an effect's long lines live in: memory of its own, or memory that the slot holding
    the effect shares among its effects (Fx::shareMemory). The effect sizes it where it is
    prepared, for a number of lines of one length, and finds its lines in it on every reset(), so
    that a move into other shared memory, which the slot makes on the audio thread right before a
    reset(), is only the store of a pointer.

    Each line starts on a whole page (pageFloats) from the memory's start, as lines in memory of
    their own do (each its own mapping): how far apart within a page two lines lie that a loop
    walks in step changes how fast it runs (by a quarter for Glitch's two slices).
*/
class LineMemory
{
public:
    static constexpr std::size_t pageFloats = 1024;   // 4 KB

    /** The floats `count` lines of `length` take. */
    static std::size_t floatsFor (std::size_t count, std::size_t length) noexcept { return count * strideOf (length); }

    /** The lines live at `memory` from now on, which holds at least the floats of the next
        prepare() (or, on the audio thread, of the last one); nullptr: in memory of their own from
        the next prepare() on. */
    void share (float* memory) noexcept { shared = memory; }

    /** Room for `count` lines of `length` floats, zeroed: memory of its own, unless shared memory
        was given, in which case what it owned is released. Only where the effect is prepared: may
        allocate. */
    void prepare (std::size_t count, std::size_t length);

    float* data() noexcept { return shared != nullptr ? shared : own.data(); }
    std::size_t size() const noexcept { return lines * stride; }

    /** Line k of those prepared, in the memory the lines live in now (none before prepare()). */
    FloatRun line (std::size_t k) noexcept { return { data() + k * stride, length }; }

    /** Silences every float of it. */
    void clear() noexcept;

private:
    static std::size_t strideOf (std::size_t length) noexcept { return (length + pageFloats - 1) / pageFloats * pageFloats; }

    std::vector<float> own;
    float* shared = nullptr;
    std::size_t lines = 0, length = 0, stride = 0;
};

} // namespace pm
