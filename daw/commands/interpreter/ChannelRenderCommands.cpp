// The channel cases of the window that render or read what was played: splitting a track
// into stems (an errand of the brain's), and a channel's recent spectrum. Freezing and
// bouncing are the session's (daw/commands/core/RenderSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/checks/CommandChecks.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <cmath>

namespace channel_render_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    /** Rows read at most (60 s) and history rows answered at most. */
    constexpr int rowsRead = 240, historyRowsShown = 60;
    /** The chain keeps a meter feed for its first four spectrogram devices only. */
    constexpr int spectrogramTaps = 4;
    constexpr double silentDb = -99.5, floorDb = -100.0;

    double round1 (double value)    { return std::round (value * 10.0) / 10.0; }

    juce::String targetOrFocus (const Call& call)
    {
        const auto target = call.strArg ("track");
        return target.isNotEmpty() ? target : call.window.focusedNode;
    }

    bool isRegularLaneId (const juce::String& id)
    {
        return id.isNotEmpty() && id != "master" && ! id.startsWith ("bus:") && ! id.startsWith ("return:") && ! id.startsWith ("vca:");
    }

    //==============================================================================
    juce::var separate (Call& call)
    {
        auto& window = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto id = targetOrFocus (call);

        if (! isRegularLaneId (id))
            return Call::fail ("stem split needs a regular audio track");

        auto* track = window.trackById (id);

        if (track == nullptr)
            return Call::fail ("no such track: " + id);

        te::WaveAudioClip* source = nullptr;

        for (auto* clip : track->getClips())
            if ((source = dynamic_cast<te::WaveAudioClip*> (clip)) != nullptr)
                break;

        if (source == nullptr || ! source->getAudioFile().getFile().existsAsFile())
            return Call::fail ("track has no audio clip to split");

        // During the assistant's turn with an errand running it waits for the turn's end.
        if (call.agentTurn && window.runThread.isThreadRunning())
        {
            auto args = call.args.isObject() ? call.args.clone() : juce::var (new juce::DynamicObject());
            args.getDynamicObject()->setProperty ("track", id);
            const DawComponent::CommandCall deferred (window, call.id, args, call.row, call.agentTurn);
            return deferred.queueAfterTurn();
        }

        const auto stems = call.hasArg ("stems") && tracktion::engine::checked::toInt (call.args.getProperty ("stems", 4)) == 2 ? 2 : 4;
        window.separateStems = stems;
        window.separateSource = source->getAudioFile().getFile();
        window.separateClipId = source->itemID.toString();
        window.separateClipState = source->state.createCopy();

        if (! window.startAction ("separate"))
            return Call::fail (juce::String::fromUTF8 ("busy \xe2\x80\x94 another run is in progress"));

        return Call::ok();
    }

    //==============================================================================
    juce::var spectrogram (Call& call)
    {
        auto id = call.strArg ("track");

        if (id.isEmpty())
            id = "master";

        auto* chain = call.window.nodeForTrack (id);

        if (chain == nullptr)
            return Call::fail ("unknown track: " + id);

        double windowS = 60.0;

        if (call.hasArg ("window_s"))
        {
            const auto value = call.args.getProperty ("window_s", 60.0);
            windowS = (double) value;

            if (! (windowS >= 1.0 && windowS <= 60.0))
                return Call::fail ("window_s is " + value.toString() + " - the history holds 1 to 60 seconds");
        }

        // The tap: the first enabled spectrogram device among the first four, else the output.
        int tap = 0, occurrence = 0;
        juce::String tapName ("output");

        const auto description = chain->getChainVar();

        if (auto* entries = description.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
            {
                if (entry.getProperty ("type", {}).toString() != "spectrogram")
                    continue;

                if ((bool) entry.getProperty ("enabled", true))
                {
                    if (occurrence < spectrogramTaps)
                    {
                        tap = occurrence + 1;
                        tapName = "spectrogram#" + juce::String (occurrence);
                    }

                    break;
                }

                ++occurrence;
            }

        const auto available = chain->readBandHistory (tap, rowsRead);

        if (available.empty())
            return Call::fail ("no played audio in '" + id + juce::String::fromUTF8 ("' yet \xe2\x80\x94 the spectrogram history fills while the transport runs (play the section first)"));

        const int wanted = std::max (1, (int) std::round (juce::jlimit (1.0, 60.0, windowS) * 4.0));
        const int used = std::min (wanted, (int) available.size());
        const std::vector<te::ChainBandRow> rows (available.end() - used, available.end());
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
            if (! Call::frameHasSignal (row))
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

        auto reply = Call::ok();
        auto* out = reply.getDynamicObject();
        out->setProperty ("track", id);
        out->setProperty ("tap", tapName);
        out->setProperty ("window_s", round1 (used * 0.25));
        out->setProperty ("active_s", round1 (active * 0.25));
        out->setProperty ("row_s", round1 (groupSize * 0.25));
        out->setProperty ("bands", bands);
        out->setProperty ("history", history);
        out->setProperty ("lufs_m", lufs);
        out->setProperty ("band_tilt_db_per_oct", audibleBands >= 3 ? juce::var (round1 (LiveMeters::bandTiltDbPerOct (means.data()))) : juce::var());
        return reply;
    }
}

namespace dawcmd
{
void registerChannelRenderCases (CaseTable& table)
{
    table[10953] = channel_render_detail::spectrogram;
    table[11023] = channel_render_detail::separate;
}
}
