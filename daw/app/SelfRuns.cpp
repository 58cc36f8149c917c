/*
 * Drives an open session window through timed scripts and prints what it finds as tagged lines.
 * Arming reads the environment switches once and queues each chosen script's steps as one-shot
 * timers, all counted from that moment, so scripts armed together interleave on the same edit. A
 * step holds no track pointer from an earlier one: it looks its track up again, sends commands by
 * key and reports the replies. What must outlive a step, such as a clip count or a first verdict,
 * travels in a shared pointer held by the steps that need it.
 */
#include "SelfRuns.h"

#include "daw/app/AppBoundary.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/DawComponent.h"
#include "engine/devices/DeviceManager.h"
#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace selfruns
{

namespace selfruns_detail
{
    namespace te = tracktion::engine;
    using Window = juce::Component::SafePointer<DawComponent>;

    // Each script has its own tag, ending in a space, so that lines from scripts running at the
    // same time can be told apart in one output stream.
    constexpr const char* launchTag = "[LAUNCH-SMOKE] ";
    constexpr const char* loopDeckTag = "[LOOPDECK-SMOKE] ";
    constexpr const char* slotRecordTag = "[SLOTREC-SMOKE] ";
    constexpr const char* captureTag = "[CAPTURE-SMOKE] ";
    // The slot-record steps create their track under this name and find it again by the same name,
    // so both uses must stay on this one constant.
    constexpr const char* slotRecordTrack = "SlotRec";

    /** Runs the step after the delay when the window still exists and has an edit open. */
    void after (int delayMs, const Window& window, std::function<void (DawComponent&, te::Edit&)> step)
    {
        // The call returns at once and the step runs later on the message thread. The lambda owns
        // copies of the window pointer and the step, because the caller's variables are gone by
        // then.
        juce::Timer::callAfterDelay (delayMs, [window, step = std::move (step)]
        {
            // Both checks are made when the timer fires, not when it is set. A closed window or a
            // missing edit drops the step silently, and an edit opened in the meantime is the one
            // the step receives.
            if (auto* w = window.getComponent())
                if (auto* edit = w->getEdit())
                    step (*w, *edit);
        });
    }

    juce::String yn (bool value)    { return value ? "y" : "n"; }

    juce::String fixed (double value, int decimals)
    {
        // snprintf cuts text that is too long for the buffer and still ends it with a null. As an
        // example, fixed (-12.345, 1) gives "-12.3".
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, value);
        return text;
    }

    /** The first audio track, in edit order, that is neither a bus nor a return. */
    te::AudioTrack* stemTrack (te::Edit& edit)
    {
        // Edit order decides: with tracks "bus:Drums", "return:Verb", "Bass" and "Lead" the answer
        // is "Bass". The prefix test is case-sensitive, and an edit holding only buses and returns
        // gives null.
        for (auto* track : te::getAudioTracks (edit))
        {
            const auto name = track->getName();
            if (! name.startsWith ("bus:") && ! name.startsWith ("return:"))
                return track;
        }

        return nullptr;
    }

    /** The source file of the track's first wave clip, or "midi" without one. */
    juce::String clipSource (te::AudioTrack* track)
    {
        // A null track is accepted and falls through to "midi", as does a track whose clips are
        // all of other kinds.
        if (track != nullptr)
            for (auto* clip : track->getClips())
                if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                    return wave->getOriginalFile().getFullPathName();

        return "midi";
    }

    // The name must match exactly, including case. With duplicate names the first track in edit
    // order wins, and no match gives null.
    te::AudioTrack* trackNamed (te::Edit& edit, const juce::String& name)
    {
        for (auto* track : te::getAudioTracks (edit))
            if (track->getName() == name)
                return track;

        return nullptr;
    }

    // Builds the argument object the slot commands take. The var holds a reference to the
    // DynamicObject and so keeps it alive. slotArgs ("Bass", 1) gives {"track": "Bass", "scene":
    // 1}.
    juce::var slotArgs (const juce::String& track, int scene, const juce::String& source = {})
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", track);
        args->setProperty ("scene", scene);
        // An empty source leaves the property out altogether, so launch and record calls carry no
        // "source" key instead of an empty one.
        if (source.isNotEmpty())
            args->setProperty ("source", source);
        return juce::var (args);
    }

    juce::var oneArg (const char* name, const juce::var& value)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty (name, value);
        return juce::var (args);
    }

    // Turns the text key into the command's id, runs it in the window and hands back the reply
    // unprinted. Use commandReport when the reply should appear in the output.
    juce::var command (DawComponent& window, const char* key, const juce::var& args)
    {
        return window.invokeCommand (dawcmd::idForKey (key), args);
    }

    /** Runs the command and reports its reply after the label. */
    void commandReport (const char* tag, const juce::String& label, DawComponent& window, const char* key, const juce::var& args)
    {
        report (tag, label + replyText (command (window, key, args)));
    }

    /** The track's left and right peak levels (dB) from its device-chain node. */
    std::optional<std::pair<float, float>> peaks (DawComponent& window, te::AudioTrack* track)
    {
        // Callers pass the result of stemTrack straight in, so null has to be answered here. An
        // empty result means there is no track or no node for it, which differs from a silent
        // track.
        if (track == nullptr)
            return std::nullopt;

        auto* node = window.nodeForTrack (track->getName());
        if (node == nullptr)
            return std::nullopt;

        // The two levels are copied out of the snapshot, so the caller's values do not depend on
        // the node afterwards.
        const auto& snapshot = node->getMeterSnapshot();
        return std::make_pair (snapshot.peakDbL, snapshot.peakDbR);
    }

    juce::String playingAndPosition (te::TransportControl& transport)
    {
        return "isPlaying=" + yn (transport.isPlaying()) + " pos_s=" + fixed (transport.getPosition().inSeconds(), 2);
    }

    // Asks the application to quit through its normal quit request, which lets it run its own
    // closing steps. Without an application instance nothing happens.
    void quitApplication()
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }

    //==============================================================================
    void scheduleLauncher (const Window& window)
    {
        // The clip must be in scene 0 before that slot is launched, so the two commands keep this
        // order. The launch is sent whatever the first reply says; a refusal shows only in the
        // printed reply.
        after (3000, window, [] (DawComponent& w, te::Edit& edit)
        {
            auto* stem = stemTrack (edit);
            if (stem == nullptr)
                return report (launchTag, "FAIL no stem track");

            commandReport (launchTag, "set_clip -> ", w, "slot.set_clip", slotArgs (stem->getName(), 0, clipSource (stem)));
            commandReport (launchTag, "launch -> ", w, "slot.launch", slotArgs (stem->getName(), 0));
        });

        // This fires 3 s after the launch step (6000 - 3000 ms), which is what the "t+3s" labels
        // count. The later "t+12s" and "t+16s" labels count from scheduling instead.
        after (6000, window, [] (DawComponent& w, te::Edit& edit)
        {
            auto& transport = edit.getTransport();
            juce::String device = "NONE";

            // With no audio device open the report keeps "NONE", which separates a missing device
            // from one that is open but not playing.
            if (auto* current = w.getEngine().getDeviceManager().deviceManager.getCurrentAudioDevice())
                device = current->getName() + " open=" + yn (current->isOpen()) + " playing=" + yn (current->isPlaying())
                           + " sr=" + juce::String (juce::roundToInt (current->getCurrentSampleRate()));

            report (launchTag, "t+3s: " + playingAndPosition (transport) + " device=" + device);

            // A restart is pending while a graph rebuild is asked for and not yet made; the
            // play head is without a node while no graph has reached the audio thread.
            if (auto* context = transport.getCurrentPlaybackContext())
                report (launchTag, "t+3s state: graph_allocated=" + yn (context->getNumGraphBuilds() > 0)
                                     + " restart_pending=" + yn (context->isRestartPending())
                                     + " node_playhead_null=" + yn (! context->isGraphInPlay()));
        });

        after (9000, window, [] (DawComponent& w, te::Edit& edit)
        {
            // The count of tracks in slot mode is reported before and after the return command, so
            // the two lines together show whether the arrangement took over again.
            report (launchTag, "after 6s playing: slot_mode_tracks=" + juce::String (dawsession::slotModeTrackCount (edit)));

            auto* stem = stemTrack (edit);
            // peaks answers empty for a null track, so stem can be dereferenced inside this branch
            // without a check of its own.
            if (auto levels = peaks (w, stem))
                report (launchTag, "track '" + stem->getName() + "' peak dB L/R = " + fixed (levels->first, 1) + " / "
                                     + fixed (levels->second, 1) + "  playhead_s="
                                     + fixed (edit.getTransport().getPosition().inSeconds(), 2));

            // The command takes no arguments but is still given an empty object, not a void var.
            commandReport (launchTag, "back_to_arrangement -> ", w, "transport.back_to_arrangement", juce::var (new juce::DynamicObject()));
            report (launchTag, "after return: slot_mode_tracks=" + juce::String (dawsession::slotModeTrackCount (edit)));
        });

        after (12000, window, [] (DawComponent&, te::Edit& edit)
        {
            auto& transport = edit.getTransport();
            // Rewinding first makes the next report readable: its step comes 4 s later, so steady
            // playback from zero should show a position near 4 s.
            transport.setPosition (tracktion::TimePosition());
            transport.play (false);
            report (launchTag, "t+12s: pressed play on the arrangement");
        });

        after (16000, window, [] (DawComponent& w, te::Edit& edit)
        {
            // Without a track or node the line still appears, with nothing after
            // "first_track_peak_db=".
            const auto levels = peaks (w, stemTrack (edit));
            report (launchTag, "t+16s: " + playingAndPosition (edit.getTransport())
                                 + " first_track_peak_db=" + (levels ? fixed (levels->first, 1) : juce::String()));
        });
    }

    //==============================================================================
    void scheduleLoopDeck (const Window& window, const juce::String& firstSource, const juce::String& secondSource)
    {
        // Both later steps need this verdict after the function has returned, so it lives on the
        // heap and is shared. It starts false, so the second leg cannot pass unless the first one
        // did.
        auto legOnePassed = std::make_shared<bool> (false);

        // Only sets the clip, without launching it. The check comes 21 s later (25000 - 4000 ms),
        // which is the time the window has to write its files.
        after (4000, window, [firstSource] (DawComponent& w, te::Edit& edit)
        {
            auto* stem = stemTrack (edit);
            if (stem == nullptr)
                return report (loopDeckTag, "FAIL no channel");

            commandReport (loopDeckTag, "channel " + stem->getName() + " set_clip -> ", w, "slot.set_clip",
                           slotArgs (stem->getName(), 0, firstSource));
        });

        after (25000, window, [secondSource, legOnePassed] (DawComponent& w, te::Edit& edit)
        {
            auto* stem = stemTrack (edit);
            const auto name = stem != nullptr ? stem->getName() : juce::String();
            const auto folder = w.getBrainFolder();
            const bool registered = folder.getChildFile (name + ".wav").existsAsFile();
            // The session file is searched as text, not parsed. The quotes around the name keep
            // "Bass" from matching a stem called "Bass 2".
            const bool inSession = tracktion::engine::outsideFileText (folder.getChildFile ("session.json"), tracktion::engine::OutsideTextLimits::settingsFile).contains ("\"" + name + "\"");
            *legOnePassed = registered && inSession;

            report (loopDeckTag, "leg1 registered wav=" + yn (registered) + " session stem=" + yn (inSession)
                                   + (*legOnePassed ? "  PASS - the agent can mix the rizu vuva" : "  FAIL - the loop is brain-invisible"));

            // Without a second source the first verdict is the whole run, so the program quits
            // here, at about 25 s. The other scripts have their last step by 16 s.
            if (stem == nullptr || secondSource.isEmpty())
                return quitApplication();

            // The second loop goes into scene 1, leaving the first leg's clip in scene 0, and is
            // launched while the transport is stopped.
            commandReport (loopDeckTag, "leg2 set_clip -> ", w, "slot.set_clip", slotArgs (name, 1, secondSource));
            commandReport (loopDeckTag, "leg2 launch (stopped) -> ", w, "slot.launch", slotArgs (name, 1));
        });

        if (secondSource.isEmpty())
            return;

        after (50000, window, [secondSource, legOnePassed] (DawComponent& w, te::Edit& edit)
        {
            auto* stem = stemTrack (edit);
            const auto name = stem != nullptr ? stem->getName() : juce::String();
            juce::MemoryBlock copy, launched;
            w.getBrainFolder().getChildFile (name + ".wav").loadFileAsData (copy);
            // A relative source is resolved against the working directory, while an absolute one
            // is used as it is. With /work as working directory, "loops/b.wav" reads
            // /work/loops/b.wav.
            juce::File::getCurrentWorkingDirectory().getChildFile (secondSource).loadFileAsData (launched);

            // Files that cannot be read leave their blocks empty, and two empty blocks compare
            // equal. The size test keeps that case from counting as a match.
            const bool follows = copy.getSize() > 0 && copy == launched;
            // The stamp is compared with the source text exactly as given in the switch, so
            // another spelling of the same path does not match.
            const bool stamped = stem != nullptr && dawsession::brainAudioSource (*stem) == secondSource;

            // PASS needs three things: equal bytes, the stamp and a passed first leg. If only the
            // first leg failed, this line shows y twice and still says FAIL.
            report (loopDeckTag, "leg2 copy follows the launched loop=" + yn (follows) + " stamped=" + yn (stamped)
                                   + (follows && stamped && *legOnePassed ? "  PASS - the agent measures what the deck plays" : "  FAIL"));
            quitApplication();
        });
    }

    //==============================================================================
    /** The first launcher slot of the "SlotRec" track, or null. */
    te::ClipSlot* slotRecordSlot (te::Edit& edit)
    {
        auto* track = trackNamed (edit, slotRecordTrack);
        return track != nullptr ? track->getClipSlotList().getSlot (0) : nullptr;
    }

    // Looks through every input of the edit, so one input aimed at the slot is enough. The slot is
    // matched by its item ID, not by its address.
    bool slotIsTargeted (te::Edit& edit, te::ClipSlot& slot)
    {
        for (auto* input : edit.getEditInputDevices().getAllInputs())
            if (input->hasTarget (slot.itemID))
                return true;

        return false;
    }

    /** Makes the run's virtual MIDI port through the system's MIDI (once per process: a
        second run finds it made). Answers why it could not be made, or empty. */
    juce::String openVirtualMidiPort()
    {
        // Held for the life of the process, which the system drops it with; deleting it
        // during static destruction would reach a MIDI client already gone.
        static juce::MidiOutput* port = nullptr;

        if (port != nullptr)
            return {};

        // release gives up the unique pointer's ownership so that nothing deletes the port. A
        // failed attempt leaves port null, and the next call tries again.
        port = juce::MidiOutput::createNewDevice ("slotrec-smoke").release();

        if (port != nullptr)
            return {};

        // Tells a system without a sequencer device from one whose sequencer would not make the
        // port, since the remedies differ.
        if (! juce::File ("/dev/snd/seq").exists())
            return "no ALSA sequencer on this system (/dev/snd/seq is missing)";

        return "the ALSA sequencer refused a new port";
    }

    void scheduleSlotRecord (const Window& window)
    {
        after (3000, window, [] (DawComponent& w, te::Edit& edit)
        {
            // A port of the system's MIDI (ALSA's sequencer) that other programs can reach.
            const auto why = openVirtualMidiPort();
            // Ends this step only. The later ones are already queued, and they report a missing
            // track or slot themselves.
            if (why.isNotEmpty())
                return report (slotRecordTag, "FAIL no virtual midi: " + why);

            // The engine's own input of that name (the one a run before made counts as
            // already in use), which the run records from.
            w.getEngine().getDeviceManager().createVirtualMidiDevice ("slotrec-smoke");
            // Opens a new undo transaction, so the added track does not merge into whatever edit
            // came before it.
            edit.getUndoManager().beginNewTransaction ("slot-record run track");
            dawsession::addInstrumentTrack (edit, slotRecordTrack, true);
            report (slotRecordTag, "virtual midi created; letting the device rescan settle");
        });

        after (5500, window, [] (DawComponent& w, te::Edit& edit)
        {
            // Runs 2.5 s after the port was made. Inputs are enabled first and the playback
            // context is then freed and allocated again, so recording starts on a context built
            // with those inputs enabled.
            const auto enabled = dawsession::enableMidiInputs (w.getEngine());
            auto& transport = edit.getTransport();
            transport.freePlaybackContext();
            transport.ensureContextAllocated();
            report (slotRecordTag, "midi inputs enabled: " + juce::String (enabled));

            if (trackNamed (edit, slotRecordTrack) == nullptr)
                return report (slotRecordTag, "FAIL no instrument track");

            commandReport (slotRecordTag, "slot.record -> ", w, "slot.record", slotArgs (slotRecordTrack, 0));
        });

        after (7500, window, [] (DawComponent&, te::Edit& edit)
        {
            auto* slot = slotRecordSlot (edit);
            auto& transport = edit.getTransport();
            // Both values are read before the stop below, because stopping ends the state they
            // describe. A missing slot reports n.
            report (slotRecordTag, "mid-record: slot_targeted=" + yn (slot != nullptr && slotIsTargeted (edit, *slot))
                                     + " transport_recording=" + yn (transport.isRecording()));
            // The first false keeps what was recorded instead of discarding it; the next step
            // looks for that clip in the slot.
            transport.stop (false, false);
        });

        after (9000, window, [] (DawComponent&, te::Edit& edit)
        {
            auto* slot = slotRecordSlot (edit);
            // "Restored" means that no input targets the slot any longer, the opposite of the
            // mid-record check. Without a slot both answers are n, so a missing track cannot look
            // like success.
            report (slotRecordTag, "after stop: slot_target_restored=" + yn (slot != nullptr && ! slotIsTargeted (edit, *slot))
                                     + " recorded_clip=" + yn (slot != nullptr && slot->getClip() != nullptr));
        });
    }

    //==============================================================================
    void scheduleCapture (const Window& window)
    {
        // The stem track's arrangement clips when capture was armed; -1 until then.
        auto clipsAtArm = std::make_shared<int> (-1);

        after (3000, window, [clipsAtArm] (DawComponent& w, te::Edit& edit)
        {
            auto* stem = stemTrack (edit);
            if (stem == nullptr)
                return report (captureTag, "FAIL no stem track");

            commandReport (captureTag, "set_clip -> ", w, "slot.set_clip", slotArgs (stem->getName(), 0, clipSource (stem)));
            // A one-bar loop repeats often within the 8 s before capture is switched off: at 120
            // BPM in 4/4 a bar lasts 2 s, giving about four passes.
            commandReport (captureTag, "loop length -> ", w, "launcher.set_loop_length", oneArg ("bars", 1.0));
            *clipsAtArm = stem->getClips().size();
            // Capture is on before the launch so that the launch itself falls inside the captured
            // span. The clip count above is taken earlier still, so that clips added by capturing
            // are not part of it.
            commandReport (captureTag, "capture on -> ", w, "launcher.capture", oneArg ("on", true));
            commandReport (captureTag, "launch -> ", w, "slot.launch", slotArgs (stem->getName(), 0));
        });

        after (11000, window, [clipsAtArm] (DawComponent& w, te::Edit& edit)
        {
            // A null launcherCapture means capture has ended already. The off command is sent all
            // the same, and its reply is printed.
            if (! w.launcherCapture)
                report (captureTag, "already disarmed (transport stopped -> auto-committed)");

            commandReport (captureTag, "capture off -> ", w, "launcher.capture", oneArg ("on", false));

            auto* stem = stemTrack (edit);
            const int now = stem != nullptr ? stem->getClips().size() : -1;
            // Only growth counts as landed: 3 clips at arm and 4 now is a landed jam, while 3 and
            // 3 is not.
            report (captureTag, "arrangement clips at arm " + juce::String (*clipsAtArm) + " -> now " + juce::String (now)
                                  + (now > *clipsAtArm ? "  (jam landed)" : "  (NOTHING LANDED)"));
        });
    }
}

//==============================================================================
juce::StringArray Switches::armedNames() const
{
    // DAW_SMOKE_LOOPDECK2 is not listed, since it extends the loop deck run and arms nothing by
    // itself.
    juce::StringArray names;
    if (launcher)              names.add ("DAW_SMOKE_LAUNCHER");
    if (loopDeck.isNotEmpty()) names.add ("DAW_SMOKE_LOOPDECK");
    if (slotRecord)            names.add ("DAW_SMOKE_SLOTREC");
    if (capture)               names.add ("DAW_SMOKE_CAPTURE");
    return names;
}

Switches readSwitches (const juce::String& applicationPath)
{
    Switches s;
    // Only the exact text "1" arms this run; "true" or "yes" does not. The loop deck differs,
    // because its value is a source and any non-empty text arms it.
    s.launcher = appboundary::devHook ("DAW_SMOKE_LAUNCHER", applicationPath) == "1";
    s.loopDeck = appboundary::devHook ("DAW_SMOKE_LOOPDECK", applicationPath);
    if (s.loopDeck.isNotEmpty())
        s.loopDeck2 = appboundary::devHook ("DAW_SMOKE_LOOPDECK2", applicationPath);
    s.slotRecord = appboundary::devHook ("DAW_SMOKE_SLOTREC", applicationPath) == "1";
    s.capture = appboundary::devHook ("DAW_SMOKE_CAPTURE", applicationPath) == "1";
    return s;
}

// Only sets timers and returns at once. Scripts are not kept apart: the launcher and capture runs
// both use scene 0 of the same stem track from 3 s on.
void schedule (DawComponent& window, const Switches& switches)
{
    using namespace selfruns_detail;
    const Window weak (&window);

    if (switches.launcher)
        scheduleLauncher (weak);

    if (switches.loopDeck.isNotEmpty())
        scheduleLoopDeck (weak, switches.loopDeck, switches.loopDeck2);

    if (switches.slotRecord)
        scheduleSlotRecord (weak);

    if (switches.capture)
        scheduleCapture (weak);
}

// Nothing is remembered between calls, so each call reads the switches again and schedules a fresh
// set of steps.
juce::StringArray arm (DawComponent& window)
{
    const auto switches = readSwitches (appboundary::applicationPath());
    schedule (window, switches);
    return switches.armedNames();
}

void report (const char* tag, const juce::String& message)
{
    const auto line = juce::String (tag) + message + "\n";
    // fputs writes the line as it is, so a percent sign in a track name or reply is not taken as a
    // format.
    std::fputs (line.toRawUTF8(), stdout);
    // Output to a pipe or file is buffered in blocks, so without the flush lines could arrive late
    // or be lost if the process died.
    std::fflush (stdout);
}

juce::String replyText (const juce::var& reply)
{
    return tracktion::engine::json::toString (reply, true, 15);
}

} // namespace selfruns
