/*
 * Turns the band levels a device chain has recorded, four rows per second, into a reply with a
 * condensed history and per-band statistics. historyReply first picks a feed from the chain
 * description, then takes the newest rows the window asks for. It averages them in groups for the
 * history, silence included, while the band statistics use just the rows that rowHasSignal
 * accepts. A feed without rows gives a reply with ok set to false and an error text. Nothing is
 * kept between calls.
 */
#include "daw/devices/ChainSpectrogram.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/LiveMeters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace chain_spectrogram_detail
{
    /** Rows read at most (60 s) and history rows answered at most. */
    constexpr int rowsRead = 240, historyRowsShown = 60;
    /** The chain keeps a meter feed for its first four spectrogram devices only. */
    constexpr int spectrogramTaps = 4;
    // The threshold lies half a decibel above the floor, so a band resting at -100 counts as
    // silent.
    constexpr double silentDb = -99.5, floorDb = -100.0;

    double round1 (double value)    { return std::round (value * 10.0) / 10.0; }
}

bool chainspectrogram::rowHasSignal (const tracktion::engine::ChainBandRow& row)
{
    return std::any_of (row.bands.begin(), row.bands.end(), [] (float db) { return db > (float) chain_spectrogram_detail::silentDb; });
}

juce::var chainspectrogram::historyReply (const tracktion::engine::DeviceChainPlugin& chain, const juce::String& id, double windowS)
{
    using namespace chain_spectrogram_detail;
    namespace te = tracktion::engine;

    // The tap: the first enabled spectrogram device among the first four, else the output.
    int tap = 0, occurrence = 0;
    // Feed 0 with this name is the fallback, also for a chain without an entries array.
    juce::String tapName ("output");

    const auto description = chain.getChainVar();

    if (auto* entries = description.getProperty ("entries", {}).getArray())
        for (auto& entry : *entries)
        {
            if (entry.getProperty ("type", {}).toString() != "spectrogram")
                continue;

            if ((bool) entry.getProperty ("enabled", true))
            {
                // The search ends at the first enabled device even if it has no feed: when that is
                // the fifth, the output is used.
                if (occurrence < spectrogramTaps)
                {
                    tap = occurrence + 1;
                    tapName = "spectrogram#" + juce::String (occurrence);
                }

                break;
            }

            // Disabled devices are counted too, so numbers follow the position in the chain: after
            // two disabled ones, the third is "spectrogram#2" and reads feed 3.
            ++occurrence;
        }

    const auto available = chain.readBandHistory (tap, rowsRead);

    if (available.empty())
    {
        auto* refusal = new juce::DynamicObject();
        refusal->setProperty ("ok", false);
        refusal->setProperty ("error", "no played audio in '" + id
                                           + juce::String::fromUTF8 ("' yet \xe2\x80\x94 the spectrogram history fills while the "
                                                                     "transport runs (play the section first)"));
        return juce::var (refusal);
    }

    // A window of 10 s asks for 40 rows; if fewer were recorded, the reply covers what there is.
    const int wanted = std::max (1, (int) std::round (juce::jlimit (shortestWindowS, longestWindowS, windowS) * 4.0));
    const int used = std::min (wanted, (int) available.size());
    const std::vector<te::ChainBandRow> rows (available.end() - used, available.end());
    // Rounding up keeps the history within 60 rows: 240 rows go in groups of 4, 100 rows in groups
    // of 2, giving 50. With at least one row in use the size cannot be 0, which would stall the
    // loop below.
    const int groupSize = (used + historyRowsShown - 1) / historyRowsShown;

    juce::Array<juce::var> history, lufs;

    for (int first = 0; first < used; first += groupSize)
    {
        const int last = std::min (used, first + groupSize);
        juce::Array<juce::var> row;

        for (size_t band = 0; band < 8; ++band)
        {
            double sum = 0;

            for (int i = first; i < last; ++i)
                sum += rows[(size_t) i].bands[band];

            // The mean is taken over the decibel values themselves, so -20 and -40 give -30.
            // Dividing by the group's own length keeps a shorter last group right.
            row.add (round1 (sum / (last - first)));
        }

        double loudness = 0;

        for (int i = first; i < last; ++i)
            loudness += rows[(size_t) i].lufs;

        history.add (row);
        lufs.add (round1 (loudness / (last - first)));
    }

    // Band statistics over the rows that held sound.
    std::array<double, 8> means {};
    juce::Array<juce::var> bands;
    int active = 0;
    std::array<double, 8> sums {}, maxima;
    maxima.fill (floorDb);

    for (auto& row : rows)
    {
        // Pauses would drag the means down: one row at -20 and one silent row at -100 give -20
        // here, not -60.
        if (! rowHasSignal (row))
            continue;

        ++active;

        for (size_t band = 0; band < 8; ++band)
        {
            sums[band] += row.bands[band];
            maxima[band] = std::max (maxima[band], (double) row.bands[band]);
        }
    }

    int audibleBands = 0;

    for (size_t band = 0; band < 8; ++band)
    {
        // With no sounding row the mean is the floor, which also avoids dividing by zero.
        const double mean = active > 0 ? sums[band] / active : floorDb;
        means[band] = round1 (mean);
        audibleBands += mean > silentDb ? 1 : 0;

        auto* out = new juce::DynamicObject();
        out->setProperty ("band", LiveMeters::kBandNames[band]);
        out->setProperty ("lo_hz", (int) LiveMeters::kBandEdgesHz[band]);
        out->setProperty ("hi_hz", (int) LiveMeters::kBandEdgesHz[band + 1]);
        out->setProperty ("mean_db", round1 (mean));
        out->setProperty ("max_db", round1 (maxima[band]));
        bands.add (juce::var (out));
    }

    auto* out = new juce::DynamicObject();
    out->setProperty ("ok", true);
    out->setProperty ("track", id);
    out->setProperty ("tap", tapName);
    // States the time actually covered, not the window asked for: 10 rows give 2.5 s. Rounding to
    // one decimal also applies to row_s, where a single row of 0.25 s reads 0.3.
    out->setProperty ("window_s", round1 (used * 0.25));
    out->setProperty ("active_s", round1 (active * 0.25));
    out->setProperty ("row_s", round1 (groupSize * 0.25));
    out->setProperty ("bands", bands);
    out->setProperty ("history", history);
    out->setProperty ("lufs_m", lufs);
    // The tilt needs at least three audible bands, else the field is null. All eight rounded means
    // go into it, including bands at the floor.
    out->setProperty ("band_tilt_db_per_oct", audibleBands >= 3 ? juce::var (round1 (LiveMeters::bandTiltDbPerOct (means.data())))
                                                                : juce::var());
    return juce::var (out);
}
