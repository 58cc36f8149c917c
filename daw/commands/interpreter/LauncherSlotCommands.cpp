// The commands on one pad of the Rizu Vuva that need the session window: loading it (a loaded
// file can become the track's source and name) and prehearing it. The other pad commands run
// on the session (daw/commands/core/LauncherSlotSessionCommands.cpp). Every pad command checks
// the edit, the track and the scene first, in that order.
#include "daw/commands/interpreter/ClipCommandArgs.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawArrangementParts.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/session/DawSlotTuning.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace launcher_slot_commands_detail
{
    namespace te = tracktion::engine;
    using Call = DawComponent::CommandCall;
    using clipargs::SlotTarget;
    using launcherargs::addSilentNote;
    using launcherargs::padClip;

    const juce::String emDash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

    // On failure the target's track is null and its refusal holds the reply to return, so callers
    // test the track before using the scene.
    SlotTarget padOf (Call& call)
    {
        return clipargs::slotTargetOf (call, call.strArg ("track"));
    }

    /** A file loaded into the pad of a track without a registered source or arrangement
        clips becomes its source; an empty track of a default lane name takes the file's name
        on the next turn of the message loop. Answers the name the track will carry. */
    juce::String adoptPadFile (DawComponent& window, te::AudioTrack& track, const juce::String& source)
    {
        const juce::File file (source);

        // Any one of these conditions leaves the track untouched: a source that is no file on
        // disk, a source already registered, or clips in the arrangement. The clip just put in the
        // pad is not what getClips() looks at.
        if (! juce::File::isAbsolutePath (source) || ! file.existsAsFile() || dawsession::brainAudioSource (track).isNotEmpty()
             || ! track.getClips().isEmpty())
            return track.getName();

        const auto oldName = track.getName();
        const auto fitted = dawsession::fitTrackName (file.getFileNameWithoutExtension(), {});

        // The name stays when the track no longer has a default one, when fitting leaves nothing
        // of the file name, or when both are already equal. Nothing has to wait then, so the
        // source is registered at once.
        if (! DawComponent::isDefaultLaneName (oldName) || fitted.isEmpty() || fitted == oldName)
        {
            window.registerDeckSource (track, file, 0.0);
            return oldName;
        }

        // The free name is settled now, ahead of the rename, because the caller puts it in its
        // reply.
        const auto newName = window.uniqueStemName (fitted);
        // The window can be destroyed before the message loop reaches the callback; the safe
        // pointer then reads null and the callback does nothing.
        juce::Component::SafePointer<DawComponent> safe (&window);

        // The names and the file are captured by value, since this function has returned by the
        // time the lambda runs. The track is not captured at all: it is looked up again.
        juce::MessageManager::callAsync ([safe, oldName, newName, file]
        {
            auto* w = safe.getComponent();

            if (w == nullptr)
                return;

            // Rename first, register second: the lane is found under the name renameTrack answers,
            // which need not be newName. If no lane has it, nothing is registered.
            const auto renamed = dawsession::renameTrack (*w, oldName, newName, nullptr);

            if (auto* lane = w->trackById (renamed))
                w->registerDeckSource (*lane, file, 0.0);
        });

        return newName;
    }

    //==============================================================================
    juce::var setClip (Call& call)
    {
        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        auto& track = *pad.track;
        const auto source = call.strArg ("source");
        // An empty source means a MIDI clip, as does the word "midi" in any case; everything else
        // is taken as audio.
        const bool midi = source.isEmpty() || source.equalsIgnoreCase ("midi");

        if (midi && ! dawsession::trackTakesMidiClips (track))
            return Call::fail ("track " + track.getName() + " is an audio track" + emDash
                               + "a MIDI clip goes on a MIDI track (track.add_midi); load an audio file here instead");

        if (! midi && dawsession::isMidiTrack (track))
            return Call::fail ("track " + track.getName() + " is a MIDI track" + emDash
                               + "an audio clip goes on an audio track (drop it on the ADD TRACK rail for a new one)");

        // An audio file whose header lies is refused by name, with the reason.
        if (! midi && juce::File::isAbsolutePath (source) && juce::File (source).existsAsFile())
            if (const auto refusal = dawsession::lyingHeaderRefusal (juce::File (source)); refusal.isNotEmpty())
                return Call::fail (refusal);

        // In beats, not seconds: the default of 16 is four bars of 4/4.
        const double lengthBeats = call.hasArg ("length_beats") ? (double) call.args["length_beats"] : 16.0;
        auto& edit = *call.edit();
        // All the checks on track kind and file header come first, so a refused call opens no undo
        // step.
        call.beginStep ("set slot clip");
        auto* clip = dawsession::setSlotClip (edit, track, pad.scene, source, lengthBeats, &edit.getUndoManager());

        if (clip == nullptr)
            return Call::fail ("could not set the slot clip (bad source?)");

        // Runs only once the clip exists, so a source that could not be loaded never renames or
        // registers the track. For audio this can be a name the track takes only on the next
        // message loop turn.
        const auto trackName = midi ? track.getName() : adoptPadFile (call.window, track, source);

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("track", trackName);
        o->setProperty ("scene", pad.scene);
        o->setProperty ("clip", clip->getName());
        addSilentNote (reply, *clip, track);
        return reply;
    }

    juce::var audition (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        // The prehear plays through the browser's preview player.
        auto* browser = call.window.browser.get();

        if (browser == nullptr)
            return Call::fail ("no browser (the preview player lives there)");

        auto pad = padOf (call);

        if (pad.track == nullptr)
            return pad.refusal;

        // Null for a pad holding a MIDI clip as well as for an empty one, hence the wording of the
        // refusal.
        auto* clip = dawsession::slotAudioClipAt (*pad.track, pad.scene);

        if (clip == nullptr)
            return Call::fail ("no audio clip in that slot (MIDI has no source to prehear)");

        const auto file = clip->getOriginalFile();

        if (! file.existsAsFile())
            return Call::fail ("the slot clip's source file is missing");

        // Has to be read before preview(), which changes the player's state: previewing a file
        // that is already sounding stops it. A file still waiting to start counts as sounding, so
        // a quick second call cancels it.
        const bool wasSounding = browser->auditioningFile() == file || browser->auditionPending (file);
        const double gainDb = clip->getGainDB();
        // Decibels to a linear factor: 0 dB gives 1.0, -6 dB about 0.5, +6 dB about 2.0. From -100
        // dB down the factor is exactly 0, where the formula would still leave a tiny value.
        const float gain = gainDb <= -100.0 ? 0.0f : (float) std::pow (10.0, gainDb / 20.0);
        browser->preview (file, true, (double) clip->getPitchChange(), gain, -1.0);

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();

        // Stopping is a success too: the reply is ok with playing false, and it must come before
        // the check below, which would take the silent player for a failed start.
        if (wasSounding)
        {
            o->setProperty ("playing", false);
            o->setProperty ("note", "the prehear was playing: this call stopped it");
            return reply;
        }

        // Whether the start worked is read from the player's state afterwards; a file still
        // pending passes.
        if (browser->auditioningFile() != file && ! browser->auditionPending (file))
            return Call::fail ("slot.audition: the preview player could not start (no audio output device?)");

        o->setProperty ("playing", true);
        o->setProperty ("previewed", "whole source file");

        // Values up to 0.01 beats count as no loop setting. A loop starting at beat 4 adds the
        // note, because the preview was handed the file without any loop region.
        if (dawsession::slotLoopStartBeats (*clip) > 0.01 || dawsession::slotLoopLenOverrideBeats (*clip) > 0.01)
            o->setProperty ("note", "the slot's loop region is not applied to the prehear");

        return reply;
    }
}

namespace dawcmd
{
void registerLauncherSlotCases (CaseTable& table)
{
    using namespace launcher_slot_commands_detail;
    table[10814] = setClip;
    table[10946] = audition;
}
}
