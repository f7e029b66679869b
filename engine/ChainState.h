#pragma once

#include "engine/Parameters.h"
#include "engine/Slot.h"

#include <array>
#include <atomic>
#include <optional>

namespace pm
{

/** What a slot holds: an effect type and its three settings. */
struct SlotContent
{
    int type = 0;
    std::array<float, 3> settings { 0.5f, 0.5f, 0.5f };
};

/** New content for the slots that have some; the others keep theirs. */
using ChainContent = std::array<std::optional<SlotContent>, numSlots>;

/**
    The chain's control state, which the editor, the pull, state loading and the tools share on
    their threads: each slot's content and lock, the global lock and the tier of the last pull.
    Content goes out by the slots' publication protocol, which the audio thread picks up; the
    locks and the tier are atomics that only these operations touch, and a toggle flips its lock
    in one atomic step, so that two toggles at once are two flips.
*/
class ChainState
{
public:
    explicit ChainState (std::array<Slot, numSlots>& chainSlots) noexcept : slots (chainSlots) {}

    struct SlotState
    {
        SlotContent content;
        bool locked = false;
    };

    /** Everything at one moment (each value read atomically; a publication under way on another
        thread may show in some slots and not yet in others). */
    struct Snapshot
    {
        std::array<SlotState, numSlots> slots;
        int tier = tierN;
        bool globalLock = false;
    };

    Snapshot snapshot() const noexcept;

    /** The last pull's tier, which the window's colours follow. */
    int tier() const noexcept { return pull.load(); }
    bool globalLock() const noexcept { return glock.load(); }
    /** For slot indices 0..numSlots − 1. */
    int slotType (int slot) const noexcept { return slots[(size_t) slot].type.load(); }
    bool slotLocked (int slot) const noexcept { return slots[(size_t) slot].locked.load(); }

    /** Flip a lock; each returns the state it took. */
    bool toggleGlobalLock() noexcept;
    bool toggleSlotLock (int slot) noexcept;

    void setGlobalLock (bool locked) noexcept { glock.store (locked); }
    void setTier (int newTier) noexcept { pull.store (newTier); }

    /** Publishes new content to the slots that it names; a slot whose type stays runs on with
        its new settings. */
    void publish (const ChainContent& content) noexcept;

    /** Puts a slot's stored state in place: its lock, then its content, which starts afresh, as
        a loaded state must sound the same whatever the slot played before. */
    void restoreSlot (int slot, const SlotContent& content, bool locked) noexcept;

private:
    std::array<Slot, numSlots>& slots;
    std::atomic<int> pull { tierN };
    std::atomic<bool> glock { false };
};

} // namespace pm
