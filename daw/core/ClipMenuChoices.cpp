// What the arrangement's clip menu does to the clip it was opened on: split at the playhead
// with a margin, duplicate, delete, normalise, loop, warp to tempo, warp markers and clearing
// warp, stretch quality, clip effects, showing takes, quantize, velocity and grooves.
#include "daw/core/ClipMenuChoices.h"

#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawMidiClips.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace te = tracktion::engine;

namespace clip_menu_choices_detail
{
    namespace ids = dawcore::clipmenu;

    // Routes a picked menu id to the edit it stands for. `choose` finds the clip again by its id,
    // hands consolidate and the analysis entries back to the caller, then offers the id to the
    // handlers for every clip, for audio and for notes, and lastly to the grooves. A handler
    // returns true to claim an id, even if it then refuses the edit, and that ends the search.
    // Outcomes reach the view through the ClipOps callbacks: `say` for text and `show` for
    // redrawing. Edits made directly here open their undo step first, so that the changes fall
    // into it.
    void say (const dawcore::ClipOps& ops, const juce::String& text)
    {
        if (ops.onStatus != nullptr)
            ops.onStatus (text);
    }

    /** What a view of the clips shows of the change: a repaint, a rebuild, the watch on a
        playback file rendering in the background. */
    void show (const dawcore::ClipOps& ops, dawcore::ClipChange::Rebuild rebuild = dawcore::ClipChange::Rebuild::no,
               bool rendersInBackground = false)
    {
        dawcore::ClipChange change;
        change.rebuild = rebuild;
        change.rendersInBackground = rendersInBackground;

        if (ops.onChange != nullptr)
            ops.onChange (change);
    }

    void openStep (dawcore::ClipOps& ops, const juce::String& name)
    {
        dawsession::openUserEditStep (ops.edit.getUndoManager(), name);
    }

    juce::String twoDecimals (double v)   { return juce::String (v, 2); }

    /** The choices every kind of clip has; true when `id` was one. */
    bool chooseForEveryClip (const dawcore::clipmenu::Context& context, int id, te::Clip& clip)
    {
        auto& ops = context.ops;

        switch (id)
        {
            case ids::split:
            {
                const double p = context.playhead, margin = dawcore::clipmenu::splitMargin (ops.edit, p);
                const auto pos = clip.getPosition();

                // Both pieces must be at least the margin long. For a clip from 2 s to 4 s with a
                // margin of 0.05 s, a playhead at 2.03 s is refused and one at 2.1 s splits. A
                // playhead outside the clip makes one difference negative, so the same test
                // refuses it.
                if (p - pos.getStart().inSeconds() >= margin && pos.getEnd().inSeconds() - p >= margin)
                    ops.splitClip (&clip, p, true);
                else
                    say (ops, juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first"));

                return true;
            }

            case ids::duplicate:  ops.duplicateClip (&clip); return true;
            case ids::remove:     ops.removeClip (&clip); return true;

            case ids::loop:
            {
                // Read before the call, because loopClip changes the state and the message depends
                // on what it was.
                const bool looped = clip.isLooping();
                const auto refusal = ops.loopClip (&clip, std::nullopt);

                if (refusal.isNotEmpty())
                    say (ops, juce::String::fromUTF8 ("can't loop \xe2\x80\x94 ") + refusal);
                else
                    say (ops, looped ? juce::String ("loop off")
                                     : juce::String::fromUTF8 ("loop on \xe2\x80\x94 drag the clip's right edge out to repeat it"));
                return true;
            }

            case ids::takes:
            {
                const bool showing = clip.isShowingTakes();
                clip.setShowingTakes (! showing);
                show (ops);
                say (ops, showing ? "takes hidden" : "showing takes");
                return true;
            }

            default:
                return false;
        }
    }

    /** The choices of an audio clip's own entries; true when `id` was one. */
    bool chooseForAudio (dawcore::ClipOps& ops, double playhead, int id, te::AudioClipBase& audio)
    {
        auto& edit = ops.edit;

        switch (id)
        {
            case ids::normalise:
            {
                // The old gain is needed to report the change and not the resulting level: going
                // from -3 dB to 1.5 dB is announced as "+4.5 dB".
                const double before = audio.getGainDB();
                const double gain = ops.normalizeClip (audio, -1.0);

                // A non-finite result is how normalizeClip reports that it found no usable peak.
                if (! std::isfinite (gain))
                {
                    say (ops, juce::String::fromUTF8 ("can't normalize \xe2\x80\x94 that clip is silent or unreadable"));
                    return true;
                }

                const double change = gain - before;
                say (ops, juce::String::fromUTF8 ("normalized to -1 dB \xc2\xb7 ") + (change >= 0.0 ? "+" : "")
                              + juce::String (change, 1) + " dB");
                return true;
            }

            case ids::warpMarker:  dawcore::clipmenu::addWarpMarkerAt (ops, audio, playhead); return true;
            case ids::clearWarp:   dawcore::clipmenu::clearWarpOf (ops, audio); return true;

            case ids::warpToTempo:
            {
                // State and length are both read before the toggle. The length shows whether
                // warping did anything: a 4 s loop at 120 bpm in a song at 128 bpm becomes 3.75 s,
                // while a difference under 1 ms is reported as nothing to stretch.
                const bool wasOn = audio.autoTempo.get();
                const double before = audio.getPosition().getLength().inSeconds();
                openStep (ops, "clip warp");
                dawsession::setClipWarp (edit, audio, ! wasOn, 0.0);
                show (ops, dawcore::ClipChange::Rebuild::yes);
                const double after = audio.getPosition().getLength().inSeconds();

                if (wasOn)
                    say (ops, "warp off");
                else if (std::abs (after - before) >= 0.001)
                    say (ops, "warped to the song tempo " + juce::String::fromUTF8 ("\xc2\xb7 ") + twoDecimals (before) + "s -> "
                                  + twoDecimals (after) + "s");
                else
                    say (ops, juce::String::fromUTF8 ("warp on, but nothing to stretch \xe2\x80\x94 no source tempo for this file "
                                                      "(tag the filename, e.g. loop_120bpm.wav)"));
                return true;
            }

            default:
                break;
        }

        if (id >= ids::firstStretch && id < ids::firstStretch + ids::stretchCount)
        {
            const auto names = dawsession::stretchModeNames (edit.engine);
            const auto name = names[id - ids::firstStretch];

            // A name the engine doesn't recognise opens no undo step and changes nothing, yet the
            // id is still claimed below.
            if (const auto mode = dawsession::stretchModeFromName (edit.engine, name))
            {
                openStep (ops, "clip stretch mode");
                audio.setTimeStretchMode (*mode);
                dawsession::clearStretcherAutoArm (audio, &edit.getUndoManager());
                say (ops, "stretch quality: " + name);
                show (ops);
            }

            return true;
        }

        const auto words = dawcore::clipmenu::effectWords();

        // The id's offset is an index into effectWords(), so the menu must number its entries in
        // that same order.
        if (id >= ids::firstAddEffect && id < ids::firstAddEffect + words.size())
        {
            const auto& word = words[id - ids::firstAddEffect];
            openStep (ops, "add clip effect");

            if (dawsession::addClipEffect (audio, word, 4000.0, false))
            {
                // An added effect is reported as rendering in the background, so the view watches
                // for the new playback file; the failure branch asks for a plain repaint.
                show (ops, dawcore::ClipChange::Rebuild::no, true);
                say (ops, "clip effect added: " + word);
            }
            else
            {
                show (ops);
                say (ops, juce::String::fromUTF8 ("couldn't add clip effect \xe2\x80\x94 the clip is warped or reversed"));
            }

            return true;
        }

        // This range includes its last id, unlike the ranges above. The offset is the effect's
        // position among the clip's effects.
        if (id >= ids::firstRemoveEffect && id <= ids::lastRemoveEffect)
        {
            openStep (ops, "remove clip effect");

            if (dawsession::removeClipEffect (audio, id - ids::firstRemoveEffect))
            {
                show (ops, dawcore::ClipChange::Rebuild::no, true);
                say (ops, "clip effect removed");
            }
            else
            {
                show (ops);
                say (ops, "couldn't remove that clip effect");
            }

            return true;
        }

        // Returning false lets groove ids travel on to chooseGroove.
        return false;
    }

    /** The quantize and velocity entries of a MIDI clip; true when `id` was one. */
    bool chooseForNotes (dawcore::ClipOps& ops, int id, te::MidiClip& midi)
    {
        using dawcore::clipmenu::quantizeChoices;
        using dawcore::clipmenu::velocityChoices;
        auto& edit = ops.edit;
        auto* um = &edit.getUndoManager();

        if (id >= ids::firstQuantize && id < ids::firstQuantize + (int) std::size (quantizeChoices))
        {
            const auto& choice = quantizeChoices[id - ids::firstQuantize];
            openStep (ops, "quantize MIDI");
            // The signature is read at time zero, so later changes of signature don't affect the
            // grid. A denominator of 4 gives a factor of 1.0 and 8 gives 2.0; the floor of 1 keeps
            // the factor above zero.
            const int denominator = edit.tempoSequence.getTimeSigAt (te::TimePosition()).getDenominator();
            const double grid = dawsession::gridStringToBeats (choice.grid, std::max (denominator, 1) * 0.25);
            dawsession::quantizeNotes (midi, grid, 1.0, choice.swing, um);
            show (ops);
            say (ops, juce::String ("quantized to ") + choice.grid + (choice.swing > 0.0 ? " swing" : ""));
            return true;
        }

        if (id >= ids::firstVelocity && id < ids::firstVelocity + (int) std::size (velocityChoices))
        {
            const auto& choice = velocityChoices[id - ids::firstVelocity];
            dawsession::VelocityEdit change;
            change.value = choice.value;
            change.add = choice.add;
            change.humanize = choice.humanize;
            // The seed is constant, so repeating a humanize choice passes the same one each time.
            change.seed = 1;
            openStep (ops, "set MIDI velocity");
            const int n = dawsession::setNoteVelocities (midi, change, um);
            show (ops);
            say (ops, juce::String (n) + (n == 1 ? " note " : " notes ") + choice.word);
            return true;
        }

        return false;
    }

    /** The groove entries of a MIDI or audio clip. */
    void chooseGroove (const dawcore::clipmenu::Context& context, int id, te::MidiClip* midi, te::AudioClipBase* audio)
    {
        auto& ops = context.ops;
        auto* um = &ops.edit.getUndoManager();
        const bool amountEntry = id >= ids::firstGrooveAmount && id < ids::firstGrooveAmount + 4;
        // Four consecutive ids stand for 25, 50, 75 and 100 percent: the second gives (1 + 1) * 25
        // = 50, passed on as 0.5. For other ids the number is meaningless and is used only behind
        // `amountEntry`.
        const int amount = (id - ids::firstGrooveAmount + 1) * 25;
        const auto templateName = id >= ids::firstGroove ? context.grooveNames[id - ids::firstGroove] : juce::String();
        openStep (ops, "set clip groove");

        if (midi != nullptr)
        {
            if (id == ids::grooveOff)
            {
                dawsession::setClipGroove (*midi, {}, 1.0, um);
                say (ops, "groove off");
            }
            else if (amountEntry)
            {
                dawsession::setClipGroove (*midi, midi->getGrooveTemplate(), amount / 100.0, um);
                say (ops, "groove amount " + juce::String (amount) + "%");
            }
            else if (templateName.isNotEmpty() && dawsession::setClipGroove (*midi, templateName, 1.0, um))
            {
                say (ops, "groove: " + templateName);
            }
            else
            {
                say (ops, "couldn't load the groove \"" + templateName + "\"");
            }

            show (ops);
            return;
        }

        // From here on `audio` is not null: the caller makes sure that one of the two is set, and
        // a MIDI clip has already returned.
        if (id == ids::grooveOff)
        {
            say (ops, dawsession::removeGrooveFromAudioClip (*audio, um) ? "groove off" : "that clip had no groove");
        }
        else
        {
            // An amount entry keeps the groove the clip already has and changes only its strength;
            // a named entry applies that groove at full strength. With no groove on the clip,
            // there is nothing to scale.
            const auto name = amountEntry ? dawsession::audioClipGroove (*audio) : templateName;
            const double strength = amountEntry ? amount / 100.0 : 1.0;

            if (name.isEmpty())
            {
                say (ops, "no groove to scale");
            }
            else
            {
                // An empty result means the groove was applied; any other text is the reason it
                // was not, and is shown as it stands.
                const auto refusal = dawsession::applyGrooveToAudioClip (ops.edit, *audio, name, strength, um);
                say (ops, refusal.isNotEmpty() ? refusal
                                               : amountEntry ? "groove amount " + juce::String (amount) + "%" : "groove: " + name);
            }
        }

        // Unlike the MIDI branch, which only repaints, an audio groove may leave a playback file
        // rendering, so the view is told to watch for it.
        show (ops, dawcore::ClipChange::Rebuild::no, true);
    }
}

namespace dawcore::clipmenu
{
using namespace clip_menu_choices_detail;

juce::StringArray effectWords()
{
    return { "filter", "step_volume", "invert", "make_mono", "tape_stop" };
}

bool isGrooveId (int id)
{
    // The last test has no upper bound, since the number of groove templates varies. Ids for other
    // entries must therefore stay below firstGroove.
    return id == grooveOff || (id >= firstGrooveAmount && id < firstGrooveAmount + 4) || id >= firstGroove;
}

double splitMargin (const te::Edit& edit, double seconds)
{
    const double bpm = edit.tempoSequence.getBpmAt (te::TimePosition::fromSeconds (std::max (seconds, 0.0)));
    const double beat = bpm > 0.0 ? 60.0 / bpm : 0.0;
    // A sixteenth of a beat, but never under 50 ms: at 60 bpm it is 0.0625 s, while at 120 bpm
    // 0.03125 s is raised to 0.05 s. A tempo that gives no usable beat also falls back to 0.05 s.
    return beat > 0.0 && std::isfinite (beat) ? std::max (beat / 16.0, 0.05) : 0.05;
}

Left choose (const Context& context, int id, te::EditItemID clipId, te::Clip*& found)
{
    found = nullptr;

    // A JUCE popup menu returns 0 when it is dismissed, so this ends without a message.
    if (id == 0)
        return Left::nothing;

    // The clip may have been deleted while the menu was open, hence the lookup by id. The counted
    // pointer keeps it alive while the handlers run, even when one of them removes it from its
    // track.
    te::Clip::Ptr clip = context.ops.edit.findClipForID (clipId);

    if (clip == nullptr || clip->getTrack() == nullptr)
    {
        say (context.ops, "that clip is gone");
        return Left::nothing;
    }

    found = clip.get();
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get());
    auto* midi = dynamic_cast<te::MidiClip*> (clip.get());

    if (id == consolidate)
        return audio != nullptr ? Left::consolidate : Left::nothing;

    // These are left to the caller, which receives the clip through `found`.
    if (id == extractGroove || id == tuneNotes || id == matchKey)
        return Left::analysis;

    if (chooseForEveryClip (context, id, *clip))
        return Left::nothing;

    if (audio != nullptr && chooseForAudio (context.ops, context.playhead, id, *audio))
        return Left::nothing;

    if (midi != nullptr && chooseForNotes (context.ops, id, *midi))
        return Left::nothing;

    if (isGrooveId (id) && (midi != nullptr || audio != nullptr))
        chooseGroove (context, id, midi, audio);

    return Left::nothing;
}

bool addWarpMarkerAt (ClipOps& ops, te::AudioClipBase& clip, double t)
{
    if (clip.isReversed.get())
    {
        say (ops, "can't add a warp marker to a reversed clip");
        return false;
    }

    if (clip.autoTempo.get())
    {
        say (ops, "can't place a warp marker by hand while Warp to Tempo is on");
        return false;
    }

    // Opened only after both refusals, so a refused marker leaves no undo step behind.
    openStep (ops, "add warp marker");

    if (! clip.warpTime.get())
        clip.setWarpTime (true);

    const auto pos = clip.getPosition();
    t = juce::jlimit (pos.getStart().inSeconds(), pos.getEnd().inSeconds(), t);

    auto& manager = clip.getWarpTimeManager();
    const double ws = manager.getWarpedStart().inSeconds(), we = manager.getWarpedEnd().inSeconds();
    // Converts song time to the clip's warped time. With a start of 10 s, an offset of 0.5 s and a
    // speed of 2, t = 12 s gives 2 * (0.5 + 2) = 5 s.
    const double raw = std::max (clip.getSpeedRatio(), 1.0e-6) * (pos.getOffset().inSeconds() + (t - pos.getStart().inSeconds()));
    // Keeps the marker 1 ms inside both ends: a range of 0 to 8 s allows 0.001 to 7.999. The inner
    // max keeps the upper limit above the lower one when the range is tiny, as jlimit requires.
    const double w = juce::jlimit (ws + 0.001, std::max (ws + 0.002, we - 0.001), raw);
    const auto warp = te::TimePosition::fromSeconds (w);
    // The source time is read from the warp map as it stands before the insertion, so the new
    // marker lies on the existing curve and bends nothing until it is moved.
    manager.insertMarker ({ manager.warpTimeToSourceTime (warp), warp });

    show (ops);
    say (ops, "warp marker added at " + juce::String (t, 2) + "s");
    return true;
}

void clearWarpOf (ClipOps& ops, te::AudioClipBase& clip)
{
    openStep (ops, "clear warp");
    ops.detachGroove (clip, false);

    auto& manager = clip.getWarpTimeManager();

    // Runs from the last marker down, because removing one shifts the indices of those after it.
    for (int i = manager.getNumMarkers(); --i >= 0;)
        manager.removeMarker (i);

    // Written with the undo manager, so that switching warp off belongs to the step opened above.
    clip.warpTime.setValue (false, &ops.edit.getUndoManager());
    show (ops, ClipChange::Rebuild::no, true);
    say (ops, "warp cleared");
}
}
