// One planned sound from plan to file: a throw-away edit with one track that plays it, built
// on the message thread, rendered on the factory's thread, freed again on the message thread,
// then trimmed and measured; and the reply of sound.render made of all of a job's sounds.
#include "daw/content/ScratchRender.h"
#include "daw/content/SoundFactory.h"

#include "daw/app/StoredIds.h"
#include "daw/export/DawRenderToFile.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditItemID.h"
#include "engine/model/PluginList.h"
#include "engine/model/automation/AutomationCurve.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/FourOscPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/io/AudioFormats.h"

#include <cmath>

namespace te = tracktion::engine;

namespace scratch_render_detail
{
    // shortestS is the floor for both a one-shot's clip and the time after its last note, so a
    // plan without notes still gets a stretch to render.
    constexpr double tailCapS = 30.0, shortestS = 0.05, trimFromS = 0.02;
    constexpr double sampleRate = 44100.0;

    /** The latest note end in beats; 0 without notes. */
    double lastNoteEndBeats (const soundfactory::Plan& plan)
    {
        // Takes the maximum instead of the last entry, because a long early note can outlast later
        // ones: notes at beat 0 for 4 beats and at beat 1 for 1 beat end at 4.
        double end = 0.0;

        for (const auto& note : plan.notes)
            end = std::max (end, note.startBeat + note.lengthBeats);

        return end;
    }

    // The scale is the inverse of the step: roundTo (1.23456, 1000.0) rounds 1234.56 to 1235 and
    // gives 1.235.
    double roundTo (double value, double scale)
    {
        return std::round (value * scale) / scale;
    }

    /** Writes one patch into the synth; the synth's message, or empty. */
    juce::String writePatch (te::FourOscPlugin& synth, const juce::var& patch, bool reset, bool strict)
    {
        // The list of unknown knobs exists only to give the options somewhere to write. It is
        // dropped on return, and the options point at it, so they must not outlive this call.
        juce::StringArray skipped;
        dawsession::SynthPatchWrite options;
        options.reset = reset;
        options.strict = strict;
        options.apply = true;
        options.unknownKnobs = &skipped;
        return dawsession::synthApplyPatch (synth, patch, nullptr, options, nullptr);
    }

    /** Every automation curve of the track's own plug-ins is cleared, so that notes play
        against the sound as it stands. */
    void clearPluginAutomation (te::AudioTrack& track)
    {
        for (auto* plugin : track.pluginList)
        {
            // Plug-ins that count as built into the track keep their curves; the list can also
            // hold null entries.
            if (plugin == nullptr || dawsession::isTrackBuiltInPlugin (*plugin))
                continue;

            for (auto* parameter : plugin->getAutomatableParameters())
                if (parameter != nullptr && parameter->getCurve().getNumPoints() > 0)
                    parameter->getCurve().clear (nullptr);
        }
    }

    void addNamed (juce::DynamicObject& object, const char* key, const juce::var& value)
    {
        object.setProperty (key, value);
    }
}

//==============================================================================
std::unique_ptr<te::Edit> soundfactory::emptyEdit (te::Engine& engine)
{
    // The same id goes into the empty state and into the options, so the edit and its state agree
    // on it.
    const auto id = te::ProjectItemID::createNewID (0);
    te::Edit::Options options { engine, te::Edit::createEmptyEditState (id), id };
    options.numUndoLevelsToStore = 30;
    return te::Edit::createEdit (std::move (options));
}

// Works in a fixed order: edit, tempo, track, patches, then the time range or the notes. Each
// failure sets built.error and returns with built.track still null; the half-built edit stays in
// built for the caller to free on the message thread.
void soundfactory::buildScratch (te::Engine& engine, const Plan& plan, Built& built)
{
    using namespace scratch_render_detail;

    // The edit owns the track, so the pointer is cleared before the edit it points into is
    // deleted.
    built.track = nullptr;
    built.edit.reset();

    built.edit = emptyEdit (engine);

    if (built.edit == nullptr)
    {
        built.error = "could not build the sound";
        return;
    }

    auto& edit = *built.edit;

    // The master sits at 0 dB and centre, so the level measured later is the track's own.
    if (auto* master = edit.getMasterVolumePlugin())
    {
        master->setVolumeDb (0.0f);
        master->setPan (0.0f);
    }

    // A range takes over the whole tempo state, so tempo changes inside it keep their places.
    // Everything else, and a range whose state is not valid, gets the single tempo plan.bpm on the
    // first tempo entry.
    if (plan.isRange && plan.tempoState.isValid())
        te::copyValueTree (edit.tempoSequence.state, plan.tempoState, nullptr);
    else if (auto* tempo = edit.tempoSequence.getTempo (0))
        tempo->setBpm (plan.bpm);

    te::AudioTrack* track = nullptr;

    if (plan.fromTrack)
    {
        te::DeviceChainPlugin* chain = nullptr;
        track = dawsession::restoreTrack (edit, plan.snapshot, "sound", nullptr, &chain, nullptr);

        if (track == nullptr)
        {
            built.error = "could not clone the track";
            return;
        }

        // The clone can carry the source track's mute and solo; a mute left on would give a silent
        // file.
        track->setMute (false);
        track->setSolo (false);
        track->state.setProperty (storedids::trackKind, "midi", nullptr);

        // A range keeps its curves, since they belong to the stretch being rendered. A one-shot or
        // loop plays notes of its own, which the curves were not drawn for.
        if (! plan.isRange)
            clearPluginAutomation (*track);
    }
    else
    {
        track = dawsession::addInstrumentTrack (edit, "sound", true);

        if (track == nullptr)
        {
            built.error = "could not make a track to render on";
            return;
        }
    }

    auto* instrument = dawsession::trackInstrument (*track);

    // A missing instrument also fails this cast. Without a patch or preset, another kind of
    // instrument is accepted as it stands.
    if (auto* synth = dynamic_cast<te::FourOscPlugin*> (instrument))
    {
        juce::String message;

        // The patches are layered from the bottom up: the track's own, the preset, then the plan's
        // patch, so a later one wins where they touch the same setting. Only the preset is written
        // with reset, and only the top patch is always strict. Each step runs only while the
        // message is empty, so the first failure is the one reported.
        if (plan.fromTrack && plan.trackPatch.isObject())
            message = writePatch (*synth, plan.trackPatch, false, false);

        if (message.isEmpty() && plan.presetPatch.isObject())
            message = writePatch (*synth, plan.presetPatch, true, plan.presetStrict);

        if (message.isEmpty() && plan.patch.isObject())
            message = writePatch (*synth, plan.patch, false, true);

        if (message.isNotEmpty())
        {
            built.error = message;
            return;
        }

        // Read back after all layers are written, so it shows the sound that will play and not
        // just the patch that was asked for.
        if (plan.wantPatch)
            built.patch = dawsession::synthPatchVar (*synth);
    }
    else if (plan.patch.isObject() || plan.presetPatch.isObject())
    {
        built.error = "a patch is VESSOM's: this track's instrument is not one";
        return;
    }

    if (plan.isRange)
    {
        // The times go through unchanged and no clip is added: what plays is what the restored
        // track holds. Trimming is off so that the file keeps the length of the range.
        built.startS = plan.startS;
        built.endS = plan.endS;
        built.trimTail = false;
    }
    else
    {
        // The fallback keeps the divisions below from dividing by zero. At 120 bpm a beat lasts
        // 0.5 s, so an 8-beat loop gets a clip of 4 s.
        const double bpm = plan.bpm > 0.0 ? plan.bpm : 120.0;
        const double noteEnd = lastNoteEndBeats (plan) * 60.0 / bpm;
        // A loop's clip is as long as the loop, wherever its notes end, so a rest at its end is
        // kept.
        const double clipLength = plan.loopBeats > 0.0 ? plan.loopBeats * 60.0 / bpm : std::max (noteEnd, shortestS);

        auto clip = track->insertMIDIClip ("notes", { te::TimePosition(), te::TimePosition::fromSeconds (clipLength) });

        if (clip == nullptr)
        {
            built.error = "could not make the notes' clip";
            return;
        }

        auto& sequence = clip->getSequence();

        // Notes are placed in beats and follow the edit's tempo, while the clip's length above was
        // worked out in seconds; both rest on the same plan.bpm.
        for (const auto& note : plan.notes)
            sequence.addNote (note.pitch, te::BeatPosition::fromBeats (note.startBeat),
                              te::BeatDuration::fromBeats (note.lengthBeats), note.velocity, 0, nullptr);

        built.startS = 0.0;

        if (plan.loopBeats > 0.0)
        {
            // The shorter of the edit's own tail and the plan's limit is used: a 4 s loop with a
            // 2.5 s tail and a limit of 1 s ends at 5 s. Without loopTail it ends at exactly 4 s,
            // ready to repeat. The maximum below keeps a negative limit from cutting into the
            // loop.
            const double tail = plan.loopTail ? std::min (dawsession::exportTailSeconds (edit, tailCapS), plan.tailS) : 0.0;
            built.endS = clipLength + std::max (tail, 0.0);
            built.trimTail = false;
        }
        else
        {
            // The tail here is an upper bound, since the quiet end is trimmed afterwards. A note
            // ending at 0.5 s with a 3 s tail and a limit of 2 s renders up to 2.5 s.
            built.endS = noteEnd + std::max (std::min (dawsession::exportTailSeconds (edit, tailCapS), plan.tailS), shortestS);
            built.trimTail = true;
        }
    }

    // Set last, because renderOne takes a null track as a failed build.
    built.track = track;
}

//==============================================================================
soundfactory::Rendered soundfactory::Factory::renderOne (const Plan& plan)
{
    using namespace scratch_render_detail;

    // Runs on the factory's thread and takes turns with the message thread: build there, render
    // here, free there, then trim and measure the file here. Every return after the build step
    // either hands the edit back or parks it in leftovers.
    Rendered r;
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    // Shared, because a call queued on the message thread can still hold it after this function
    // has given up waiting and returned.
    auto built = std::make_shared<Built>();

    const auto freeScratch = [this, built]
    {
        // A scratch edit the message thread could not take back is freed with the factory.
        if (! onMessageThread ([built] { built->track = nullptr; built->edit.reset(); }))
            leftovers.push_back (built);
    };

    // The plan is captured by value for the same reason: the queued call may outlive the caller's
    // plan. A false answer does not tell whether the build had begun, so the record is parked and
    // not freed on this thread.
    if (! onMessageThread ([this, built, plan] { buildScratch (engine, plan, *built); }))
    {
        leftovers.push_back (built);
        r.error = "cancelled";
        return r;
    }

    // A failed build can still have left an edit behind, so it is handed back here too.
    if (built->error.isNotEmpty() || built->edit == nullptr || built->track == nullptr)
    {
        r.error = built->error.isNotEmpty() ? built->error : juce::String ("could not build the sound");
        freeScratch();
        return r;
    }

    // What the message thread queued since the build has run before the render starts.
    if (! onMessageThread ({}))
    {
        leftovers.push_back (built);
        r.error = "cancelled";
        return r;
    }

    juce::String renderError;
    dawsession::RenderOptions options;
    options.track = built->track;
    options.sampleRate = sampleRate;
    options.bitDepth = 32;
    options.start = built->startS;
    options.end = built->endS;
    // Lets forget and stop end a render in progress from another thread. The error text is a
    // local, which is enough because the render call returns only when it is finished.
    options.cancel = &cancelRender;
    options.error = &renderError;
    options.unpacedWarmUp = true;

    // An earlier file at this path goes first, so that it cannot be taken for this render's
    // result.
    plan.file.deleteFile();
    const bool ok = dawsession::renderEditToFile (engine, *built->edit, plan.file, options);
    // Trimming and measuring need only the file and these two values, so the edit is given back as
    // soon as the render ends.
    const bool trimTail = built->trimTail;
    const auto patch = built->patch;
    freeScratch();

    if (! ok)
    {
        // Cancellation is looked at first, so a cancelled render reads "cancelled" even when the
        // renderer also left a message.
        r.error = cancelRender.load() ? juce::String ("cancelled")
                : renderError.isNotEmpty() ? renderError
                                           : juce::String ("the render failed");
        plan.file.deleteFile();
        return r;
    }

    // Trimming comes before the file is opened for measuring, so the length reported is that of
    // the trimmed file. The local WAV format steps in when the engine has none registered for that
    // extension.
    if (trimTail)
    {
        juce::WavAudioFormat fallback;
        auto* wav = engine.getAudioFormatManager().findFormatForFileExtension ("wav");
        dawsession::trimQuietTail (plan.file, wav != nullptr ? *wav : static_cast<juce::AudioFormat&> (fallback), trimFromS);
    }

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);

    if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (plan.file)); reader == nullptr)
    {
        r.error = "the rendered file could not be read back";
    }
    else
    {
        // For example, 110250 samples at 44100 Hz are 2.5 s. A reader without a sample rate gives
        // 0 instead of a division by zero.
        r.lengthS = reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
        float lowL = 0, highL = 0, lowR = 0, highR = 0;
        reader->readMaxLevels (0, reader->lengthInSamples, lowL, highL, lowR, highR);
        // Both ends of each channel count, since the largest swing may be negative: a low of -0.5
        // against a high of 0.3 gives 0.5, about -6.0 dB. The floor avoids the logarithm of zero,
        // and -200 then stands for silence.
        const double peak = std::max ({ std::abs (lowL), std::abs (highL), std::abs (lowR), std::abs (highR) });
        r.peakDb = peak > 1e-10 ? 20.0 * std::log10 (peak) : -200.0;
        r.ok = true;
    }

    r.patch = patch;
    // Covers the whole way through, including the waits for the message thread, so a busy app
    // shows up in it.
    r.appMs = (int) (juce::Time::getMillisecondCounterHiRes() - t0);
    return r;
}

//==============================================================================
juce::var soundfactory::Factory::replyFor (const std::vector<Plan>& plans, const std::vector<Rendered>& rendered, int tookMs)
{
    using namespace scratch_render_detail;

    juce::Array<juce::var> sounds;
    juce::StringArray failures;
    int renderedCount = 0;
    bool anyTrack = false;

    for (size_t i = 0; i < plans.size(); ++i)
    {
        const auto& plan = plans[i];
        // A plan without a result still gets its row, so the rows match the plans in number and
        // order.
        const auto r = i < rendered.size() ? rendered[i] : Rendered();
        // The raw object gets its owner when it is wrapped in a var at the end of the pass, so the
        // loop body must not leave early before that.
        auto* sound = new juce::DynamicObject();
        anyTrack = anyTrack || plan.fromTrack;

        addNamed (*sound, "name", plan.name);
        addNamed (*sound, "source", plan.source);

        if (plan.preset.isNotEmpty())
            addNamed (*sound, "preset", plan.preset);

        if (plan.fromTrack)
            addNamed (*sound, "track", plan.track);

        if (plan.kind.isNotEmpty())
            addNamed (*sound, "kind", plan.kind);

        // Given only when a single note was planned; with several there is no one pitch to name.
        if (! plan.isRange && plan.notes.size() == 1)
            addNamed (*sound, "root_note", plan.notes.front().pitch);

        if (r.ok)
        {
            ++renderedCount;
            // renderOne reports silence as -200, so a limit just above it finds it without
            // comparing floating-point values for equality. A silent sound gets a void peak and
            // not a misleading number; otherwise -6.02 is written as -6.0.
            const bool silent = r.peakDb <= -199.0;
            addNamed (*sound, "file", plan.file.getFullPathName());
            addNamed (*sound, "length_s", roundTo (r.lengthS, 1000.0));
            addNamed (*sound, "peak_dbfs", silent ? juce::var() : juce::var (roundTo (r.peakDb, 10.0)));

            if (silent)
                addNamed (*sound, "silent", true);
        }
        else
        {
            addNamed (*sound, "error", r.error);
            failures.add (plan.name + ": " + r.error);
        }

        // A range is described by its seconds, anything else by its notes and tempo, so a reader
        // can tell the two apart by their keys.
        if (plan.isRange)
        {
            addNamed (*sound, "start_s", plan.startS);
            addNamed (*sound, "end_s", plan.endS);
        }
        else
        {
            addNamed (*sound, "notes", (int) plan.notes.size());
            addNamed (*sound, "bpm", roundTo (plan.bpm, 1000.0));

            if (plan.loopBeats > 0.0)
                addNamed (*sound, "loop_beats", plan.loopBeats);
        }

        if (! plan.leftOut.isEmpty())
        {
            juce::Array<juce::var> leftOut;

            for (const auto& what : plan.leftOut)
                leftOut.add (what);

            addNamed (*sound, "left_out", leftOut);
        }

        addNamed (*sound, "app_ms", r.appMs);
        sounds.add (juce::var (sound));
    }

    auto* reply = new juce::DynamicObject();
    // One failed sound makes the whole reply not ok, yet the sounds that rendered keep their files
    // and rows. An empty list of plans counts as ok.
    reply->setProperty ("ok", failures.isEmpty());

    if (! failures.isEmpty())
        reply->setProperty ("error", juce::String (failures.size()) + " of " + juce::String ((int) plans.size())
                                         + " sounds did not render - " + failures.joinIntoString ("; "));

    reply->setProperty ("sounds", sounds);
    reply->setProperty ("rendered", renderedCount);
    reply->setProperty ("took_ms", tookMs);
    reply->setProperty ("sample_rate_hz", (int) sampleRate);

    if (anyTrack)
        reply->setProperty ("note", "a track is rendered ALONE: its instrument, its devices, its fader, pan and lanes - not its "
                                    "sends, its group or the master; anything in left_out is not in the file");

    return juce::var (reply);
}
