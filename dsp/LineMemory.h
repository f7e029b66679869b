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
    prepared and finds its lines in it from data() on every reset(), so that a move into other
    shared memory, which the slot makes on the audio thread right before a reset(), is only the
    store of a pointer.
*/
class LineMemory
{
public:
    /** The lines live at `memory` from now on, which holds at least the floats of the next
        prepare() (or, on the audio thread, of the last one); nullptr: in memory of their own from
        the next prepare() on. */
    void share (float* memory) noexcept { shared = memory; }

    /** Room for `floats` floats, zeroed: memory of its own, unless shared memory was given, in
        which case what it owned is released. Only where the effect is prepared: may allocate. */
    void prepare (std::size_t floats);

    float* data() noexcept { return shared != nullptr ? shared : own.data(); }
    std::size_t size() const noexcept { return floats; }

    /** The `count` floats from float `from` on. */
    FloatRun part (std::size_t from, std::size_t count) noexcept { return { data() + from, count }; }

    /** Silences every float of it. */
    void clear() noexcept;

private:
    std::vector<float> own;
    float* shared = nullptr;
    std::size_t floats = 0;
};

} // namespace pm
