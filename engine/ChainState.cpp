/*
 * Reads and changes the chain's shared state one atomic value at a time, with no lock around the
 * whole. Content goes out through each slot's own publication calls, while the locks are flipped
 * through one shared helper and the tier is a plain atomic load.
 */
#include "engine/ChainState.h"

namespace pm
{

namespace
{
    /** Flips a switch in one step: a store of the negated load would lose a flip made between the
        two on another thread. */
    bool flip (std::atomic<bool>& on) noexcept
    {
        bool was = on.load();
        // A failed exchange reloads `was` with the present value, so the retry negates what is
        // there now. On success `was` still holds the old state, and its negation is the state
        // this call set.
        while (! on.compare_exchange_weak (was, ! was)) {}
        return ! was;
    }
}

ChainState::Snapshot ChainState::snapshot() const noexcept
{
    Snapshot s;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];
        auto& state = s.slots[i];
        state.content.type = slot.type.load();
        for (size_t k = 0; k < state.content.settings.size(); ++k)
            state.content.settings[k] = slot.params[k].load();
        state.locked = slot.locked.load();
    }
    s.tier = pull.load();
    s.globalLock = glock.load();
    return s;
}

bool ChainState::toggleGlobalLock() noexcept
{
    return flip (glock);
}

bool ChainState::toggleSlotLock (int slot) noexcept
{
    return flip (slots[(size_t) slot].locked);
}

void ChainState::publish (const ChainContent& content) noexcept
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (const auto& c = content[i])
            slots[i].publish (c->type, c->settings[0], c->settings[1], c->settings[2]);
}

void ChainState::restoreSlot (int slot, const SlotContent& content, bool locked) noexcept
{
    auto& s = slots[(size_t) slot];
    s.locked.store (locked);
    s.publishFresh (content.type, content.settings[0], content.settings[1], content.settings[2]);
}

} // namespace pm
