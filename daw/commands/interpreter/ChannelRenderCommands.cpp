// The channel cases that render or read what was played: freezing a track to its render
// and back, bouncing a range of a track into a new track, splitting a track into stems,
// and a channel's recent spectrum.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/FreezeOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawDetachedRender.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/export/ExportBorrow.h"
#include "daw/session/DawBounce.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/graph/TrackFreeze.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace channel_render_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    /** Rows read at most (60 s) and history rows answered at most. */
    constexpr int rowsRead = 240, historyRowsShown = 60;
    /** The chain keeps a meter feed for its first four spectrogram devices only. */
    constexpr int spectrogramTaps = 4;
    constexpr double silentDb = -99.5, floorDb = -100.0, bounceLimitPastEndS = 30.0;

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

    /** Clears the interface's progress hook on every way out. */
    struct ProgressHook
    {
        dawsession::DawUIBehaviour* ui = nullptr;

        ProgressHook (te::Engine& engine, std::function<bool (float)> hook)
            : ui (dynamic_cast<dawsession::DawUIBehaviour*> (&engine.getUIBehaviour()))
        {
            if (ui != nullptr)
                ui->onTaskProgress = std::move (hook);
        }

        ~ProgressHook()
        {
            if (ui != nullptr)
                ui->onTaskProgress = nullptr;
        }
    };

    //==============================================================================
    juce::var freeze (Call& call)
    {
        using namespace dawcore::freezeops;
        auto& window = call.window;
        const bool on = call.hasArg ("on") ? (bool) call.args.getProperty ("on", true) : true;
        FreezePlan plan;

        if (const auto refusal = targetRefusal (call.session, call.strArg ("track"), on, plan); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (on)
            if (const auto door = window.renderDoorRefusal(); door.isNotEmpty())
                return Call::fail (door);

        te::track_freeze::FreezeRender render;

        if (const auto refusal = renderRefusal (call.session, plan, render); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.beginStep ("freeze track");
        auto& engine = window.getEngine();
        auto* edit = call.edit();
        auto* track = plan.track;
        const auto& id = plan.id;
        const auto type = plan.type;
        dawsession::RenderWatch watch (engine, on ? std::max (render.range.getLength().inSeconds(), 0.001) : 0.001);
        bool cancelled = false;

        {
            std::unique_ptr<dawsession::KeepLatencyLift> lift;
            std::unique_ptr<dawsession::ScopedDetachedRender> detached;
            std::unique_ptr<ProgressHook> hook;
            DawComponent::FreezeRenderScope* scope = nullptr;

            if (on)
            {
                lift = std::make_unique<dawsession::KeepLatencyLift> (*edit);
                detached = std::make_unique<dawsession::ScopedDetachedRender> (engine, *edit);

                // The render's progress is shown as it goes; a Cancel on the veil stops it.
                hook = std::make_unique<ProgressHook> (engine, [&watch, &scope] (float progress)
                {
                    if (scope != nullptr)
                    {
                        scope->showProgress (progress);

                        if (scope->wasCancelled())
                            return true;
                    }

                    return watch.look (progress) != dawsession::RenderWatch::Verdict::none;
                });
            }

            DawComponent::FreezeRenderScope hold (window, id, "a track freeze", "Freezing ");
            scope = &hold;

            if (on)
                te::track_freeze::freezeTrack (*track, type, &render);
            else
                te::track_freeze::unfreezeTrack (*track, type);

            cancelled = hold.wasCancelled();
            scope = nullptr;
        }

        auto verdict = watch.verdict;

        if (on && verdict == dawsession::RenderWatch::Verdict::none && engine.getAudioFileCache().getNumFailedReads() != watch.failedReadsAtStart)
            verdict = dawsession::RenderWatch::Verdict::readFailed;

        return finish (call.session, plan, render, cancelled, verdict);
    }

    //==============================================================================
    /** The range of a bounce: both times given, else the arrangement's time selection,
        else the track's clips. Answers the refusal, empty when the range is good. */
    juce::String bounceRange (Call& call, te::AudioTrack& track, double& start, double& end)
    {
        auto* edit = call.edit();
        const double length = edit->getLength().inSeconds(), limit = length + bounceLimitPastEndS;
        start = end = 0.0;

        if (call.hasArg ("start_s") && call.hasArg ("end_s"))
        {
            juce::String error;
            double s = 0, e = 0;

            if (! call.numArg ("start_s", 0.0, limit, s, error) || ! call.numArg ("end_s", 0.0, limit, e, error))
                return "track.bounce: " + error + " (the project is " + juce::String (length, 2) + " s long)";

            if (e > s)
            {
                start = s;
                end = e;
            }
        }

        if (end <= start)
        {
            if (auto* view = call.window.arrangeView.get(); view != nullptr && view->timeSelection.isLive())
            {
                start = std::max (0.0, view->timeSelection.start);
                end = std::min (view->timeSelection.end, limit);
            }
        }

        if (end <= start)
        {
            if (track.getClips().isEmpty())
                return "nothing to bounce";

            start = std::numeric_limits<double>::max();
            end = std::numeric_limits<double>::lowest();

            for (auto* clip : track.getClips())
            {
                start = std::min (start, clip->getPosition().getStart().inSeconds());
                end = std::max (end, clip->getPosition().getEnd().inSeconds());
            }
        }

        return end - start <= 0.001 ? "nothing to bounce" : juce::String();
    }

    juce::var bounce (Call& call)
    {
        auto& window = call.window;
        auto* edit = call.edit();

        if (edit == nullptr || window.arrangeView == nullptr)
            return Call::fail ("no edit");

        if (const auto door = window.renderDoorRefusal(); door.isNotEmpty())
            return Call::fail (door);

        const auto id = targetOrFocus (call);

        if (! isRegularLaneId (id))
            return Call::fail ("bounce needs a regular track");

        auto* track = window.trackById (id);

        if (track == nullptr)
            return Call::fail ("no such track: " + id);

        if (const auto group = dawsession::groupFrozenOnPath (*track); group.isNotEmpty())
            return Call::fail (id + " plays into " + group
                               + juce::String::fromUTF8 (", which is frozen \xe2\x80\x94 a bounce would unfreeze it. Unfreeze it first")
                               + dawsession::unfreezeHint (*edit, group));

        if (const auto missing = dawsession::missingArrangementAudio (*edit, track, nullptr); ! missing.isEmpty())
            return Call::fail ("can't bounce " + id + ": " + dawsession::missingAudioRefusal (missing));

        double start = 0, end = 0;

        if (const auto refusal = bounceRange (call, *track, start, end); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto editFile = edit->getEditFile();
        const auto folder = editFile == juce::File() ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                     : editFile.getParentDirectory();
        const auto target = id;
        auto hold = [&window, target]() -> std::shared_ptr<void>
        {
            return std::make_shared<DawComponent::FreezeRenderScope> (window, target, "a bounce", "Bouncing ");
        };

        te::DeviceChainPlugin* chain = nullptr;
        juce::String error;
        auto* made = dawsession::bounceRangeToNewTrack (*edit, *track, start, end, folder, &chain, hold, &error);

        if (made == nullptr)
            return Call::fail (error.isEmpty() ? juce::String ("bounce render failed") : "bounce render failed: " + error);

        const auto name = made->getName();

        if (chain != nullptr)
            window.trackedNodes[name] = chain;

        window.trackNames.addIfNotAlreadyThere (name);
        call.host.tracksChanged();
        window.updateView();
        window.selectNode (name);
        window.arrangeView->revealTrack (name);
        window.markSnapshotOwed (true);

        juce::File file;

        for (auto* clip : made->getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                if (wave->getAudioFile().getFile().existsAsFile())
                {
                    file = wave->getAudioFile().getFile();
                    break;
                }

        const bool noRegister = call.hasArg ("register") && ! (bool) call.args.getProperty ("register", true);

        if (file.existsAsFile() && ! noRegister)
            window.enqueueRegister (file.getFullPathName(), name, {}, {}, false, false, start);

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("track", name);

        if (noRegister)
        {
            reply.getDynamicObject()->setProperty ("registered", ! file.existsAsFile());

            if (file.existsAsFile())
                reply.getDynamicObject()->setProperty ("file", file.getFullPathName());
        }

        return reply;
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
    table[10777] = channel_render_detail::freeze;
    table[10953] = channel_render_detail::spectrogram;
    table[10987] = channel_render_detail::bounce;
    table[11023] = channel_render_detail::separate;
}
}
