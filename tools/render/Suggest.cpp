/*
 * Finds the known name closest to a mistyped word and words it as a hint for an error message.
 * didYouMean() wraps what nearest() picks, and nearest() scores the candidates by edit distance,
 * with a shortcut for abbreviations.
 */
#include "Suggest.h"

#include <vector>

namespace pmrender
{

namespace
{
    /** Levenshtein's distance, with a swap of neighbours counted as one edit. */
    int distance (const juce::String& a, const juce::String& b)
    {
        const int n = a.length(), m = b.length();
        std::vector<std::vector<int>> d ((size_t) n + 1, std::vector<int> ((size_t) m + 1));
        for (int i = 0; i <= n; ++i) d[(size_t) i][0] = i;
        for (int j = 0; j <= m; ++j) d[0][(size_t) j] = j;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= m; ++j)
            {
                // Cell (i, j) holds the edits that turn the first i letters of a into the first j
                // of b.
                auto& cell = d[(size_t) i][(size_t) j];
                cell = juce::jmin (d[(size_t) i - 1][(size_t) j] + 1, d[(size_t) i][(size_t) j - 1] + 1,
                                   d[(size_t) i - 1][(size_t) j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1));
                // "ab" to "ba" costs 1 here, against 2 as separate edits.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    cell = juce::jmin (cell, d[(size_t) i - 2][(size_t) j - 2] + 1);
            }
        return d[(size_t) n][(size_t) m];
    }
}

juce::String nearest (const juce::String& word, const juce::StringArray& candidates)
{
    const auto w = word.trim().toLowerCase();
    // One edit is allowed up to 5 letters, two for 6 to 8, three from 9 on.
    const int allowed = juce::jlimit (1, 3, w.length() / 3);
    juce::String best;
    int bestDistance = allowed + 1;
    for (const auto& candidate : candidates)
    {
        const auto c = candidate.toLowerCase();
        // A word that starts a longer name ("--pre" for "--preset") is meant as that name.
        const int d = c.startsWith (w) && w.length() >= 3 ? 1 : distance (w, c);
        // Strictly less, so the earlier candidate wins a tie and anything beyond the allowance
        // leaves best empty.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

juce::String didYouMean (const juce::String& word, const juce::StringArray& candidates)
{
    const auto best = nearest (word, candidates);
    return best.isEmpty() ? juce::String() : " (did you mean '" + best + "'?)";
}

} // namespace pmrender
