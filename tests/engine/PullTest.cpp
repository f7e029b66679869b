/*
 * Pulls chains with roll() on a host's processor and checks what each pull leaves in the four
 * slots, the chain's tier and the host parameters. A slot of type 0 counts as empty throughout.
 * The tier is read from p.chain right after each roll, and the expected slot count and rarity
 * limit follow from it. One test gathers shares over many pulls, and the others cover amounts,
 * bypass, locks and seeds.
 */
#include "tests/support/Host.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using pmtest::Host;

int typeOf (PelmoraProcessor& p, int slot) { return p.slots[(size_t) slot].type.load(); }

int filledSlots (PelmoraProcessor& p)
{
    int n = 0;
    for (auto& s : p.slots)
        n += s.type.load() != 0 ? 1 : 0;
    return n;
}

TEST (Pull, TierOddsAndChainShapeOverManyPulls)
{
    Host host (2, 20261231);
    auto& p = host.processor();
    constexpr int pulls = 20000;
    int tiers[4] = {};
    int firstAtTier = 0;
    int laterRarity[4] = {};

    for (int n = 0; n < pulls; ++n)
    {
        p.roll();
        const int tier = p.chain.tier();
        ++tiers[tier];

        // Filled slots by tier. Tiers 2 and 3 both fill all four, so the count cannot tell them
        // apart and the rarity checks below have to.
        static constexpr int counts[4] = { 2, 3, 4, 4 };
        ASSERT_EQ (filledSlots (p), counts[tier]);
        for (int i = 0; i < counts[tier]; ++i)
            ASSERT_NE (typeOf (p, i), 0) << "slots fill in order";

        // Empty slots are left out of the set because type 0 may repeat: a tier 0 pull leaves two
        // of them.
        std::set<int> seen;
        for (int i = 0; i < 4; ++i)
        {
            if (typeOf (p, i) != 0)
            {
                ASSERT_TRUE (seen.insert (typeOf (p, i)).second) << "duplicate type";
            }
        }

        // Slot 0 must carry the tier itself. Hits are summed here and compared with the number of
        // pulls after the loop, so a single miss fails.
        firstAtTier += pm::info (typeOf (p, 0)).rarity == tier ? 1 : 0;
        // At tiers 0 and 1 this also looks up type 0, whose rarity must therefore not exceed 0.
        // The tally takes tier 3 only, where all four slots are filled, so no empty slot enters
        // it.
        for (int i = 1; i < 4; ++i)
        {
            const int r = pm::info (typeOf (p, i)).rarity;
            ASSERT_LE (r, tier);
            if (tier == 3)
                ++laterRarity[r];
        }
    }

    // Binomial tolerances of six standard deviations: a correct pull never fails them.
    auto expectShare = [] (int count, int total, double probability, const char* what) {
        // For tier 0 the mean is 20000 * 0.45 = 9000 and sigma is about 70.4, so counts from about
        // 8578 to 9422 pass.
        const double sigma = std::sqrt (total * probability * (1.0 - probability));
        EXPECT_NEAR (count, total * probability, 6.0 * sigma) << what;
    };
    expectShare (tiers[0], pulls, 0.45, "N");
    expectShare (tiers[1], pulls, 0.30, "R");
    expectShare (tiers[2], pulls, 0.15, "SR");
    expectShare (tiers[3], pulls, 0.10, "SSR");
    EXPECT_EQ (firstAtTier, pulls);

    // After the first SSR effect the other three are drawn N 50 %, R 30 %, SR 15 %, SSR 5 %
    // (slightly bent by the no-repeat rule when a tier runs out, which the 5 % SSR share and the
    // large populations make negligible within these tolerances).
    const int later = laterRarity[0] + laterRarity[1] + laterRarity[2] + laterRarity[3];
    expectShare (laterRarity[0], later, 0.50, "later N");
    expectShare (laterRarity[1], later, 0.30, "later R");
    expectShare (laterRarity[2], later, 0.15, "later SR");
}

TEST (Pull, AmountsBypassAndSettingsOfFilledAndEmptiedSlots)
{
    Host host (2, 7);
    auto& p = host.processor();
    for (int n = 0; n < 300; ++n)
    {
        // Marks each slot before the pull with bypass on and an amount outside the 35 to 85 range,
        // so that a slot the pull wrote can be told from one it left alone, whatever the previous
        // round did.
        for (int i = 0; i < 4; ++i)
        {
            host.setParam (pm::paramIds::slotBypass (i), 1.0f);
            host.setParam (pm::paramIds::amount (i), 12.3f);
        }
        p.roll();

        for (int i = 0; i < 4; ++i)
        {
            const float amount = host.param (pm::paramIds::amount (i));
            if (typeOf (p, i) != 0)
            {
                EXPECT_GE (amount, 35.0f);
                EXPECT_LE (amount, 85.0f);
                // Amounts lie on a grid of 0.1: 47.3 gives 473, and the tolerance takes up the
                // float error of the product.
                EXPECT_NEAR (amount * 10.0f, std::round (amount * 10.0f), 1e-3f);
                EXPECT_EQ (host.param (pm::paramIds::slotBypass (i)), 0.0f);
            }
            else
            {
                EXPECT_FLOAT_EQ (amount, 12.3f);
                EXPECT_EQ (host.param (pm::paramIds::slotBypass (i)), 1.0f);
            }
            // The settings must stay in the range 0 up to but not including 1 for empty slots too.
            for (auto& s : p.slots[(size_t) i].params)
            {
                EXPECT_GE (s.load(), 0.0f);
                EXPECT_LT (s.load(), 1.0f);
            }
        }
    }
}

TEST (Pull, GlobalLockChangesNothing)
{
    Host host;
    auto& p = host.processor();
    p.chain.setGlobalLock (true);
    // Taken after the lock is set, so that the lock itself cannot show up as a difference.
    const auto before = host.saveState();
    const int versions = p.slots[0].version.load();
    p.roll();
    EXPECT_EQ (host.saveState(), before);
    EXPECT_EQ (p.slots[0].version.load(), versions);
}

TEST (Pull, LockedSlotsAreKeptAndCount)
{
    struct Case
    {
        const char* what;
        std::array<int, 4> lockedTypes;   // -1 = unlocked
        int tier;                          // force by searching seeds
        std::array<int, 4> expectFilled;   // 1 filled, 0 empty, -1 any
    };
    // A locked effect counts towards the tier's number: with type 6 locked, tier 0 needs one more,
    // which goes into slot 1. Three locked effects already meet tier 1's three, so slot 3 stays
    // empty. A locked empty slot adds nothing, so tier 0 fills slots 1 and 2.
    const Case cases[] = {
        { "Chorus locked, N pull", { 6, -1, -1, -1 }, 0, { 1, 1, 0, 0 } },
        { "three locked, R pull", { 1, 2, 3, -1 }, 1, { 1, 1, 1, 0 } },
        { "locked empty does not count", { 0, -1, -1, -1 }, 0, { 0, 1, 1, 0 } },
        { "all locked", { 1, 0, 4, 5 }, 3, { 1, 0, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        bool found = false;
        juce::Random seeds (42);   // consecutive seeds give nearly equal first draws
        // Even a tier drawn one time in ten would be missed 200 times in a row with a chance of
        // only about 7 in 10 billion.
        for (int attempt = 0; attempt < 200 && ! found; ++attempt)
        {
            const auto seed = seeds.nextInt64();
            Host host (2, seed);
            auto& p = host.processor();
            for (int i = 0; i < 4; ++i)
                if (c.lockedTypes[(size_t) i] >= 0)
                {
                    host.setSlot (i, c.lockedTypes[(size_t) i], 0.1f, 0.2f, 0.3f);
                    p.slots[(size_t) i].locked = true;
                }

            // Seeds again right before the roll, so that the pull starts from this seed whatever
            // was drawn while the host was set up.
            p.setPullSeed (seed);
            p.roll();
            if (p.chain.tier() != c.tier)
                continue;
            found = true;

            std::set<int> seen;
            for (int i = 0; i < 4; ++i)
            {
                const int t = typeOf (p, i);
                if (c.lockedTypes[(size_t) i] >= 0)
                {
                    EXPECT_EQ (t, c.lockedTypes[(size_t) i]) << c.what;
                    EXPECT_EQ (p.slots[(size_t) i].params[0].load(), 0.1f) << c.what;
                }
                EXPECT_EQ (t != 0 ? 1 : 0, c.expectFilled[(size_t) i]) << c.what << " slot " << i;
                if (t != 0)
                {
                    EXPECT_TRUE (seen.insert (t).second) << c.what;
                }
            }
            // Picks out the first case, where slot 1 holds the only pulled effect.
            if (c.lockedTypes[0] == 6)
            {
                EXPECT_TRUE (typeOf (p, 1) == 1 || typeOf (p, 1) == 2 || typeOf (p, 1) == 5) << c.what;
            }
        }
        // Without this, a case whose tier never came up would pass with none of its checks run.
        EXPECT_TRUE (found) << c.what << ": no seed gave the tier";
    }
}

TEST (Pull, SameSeedSameChain)
{
    // There is no roll() here: what is compared is the state each host has straight after
    // construction.
    Host a (2, 99), b (2, 99);
    EXPECT_EQ (a.saveState(), b.saveState());
}

} // namespace
