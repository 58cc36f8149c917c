// A control surface's keys, parameter controls and key lights: every key becomes a catalogue
// command run straight through invokeCommand, or a short notice in the top bar; the engine
// acts by itself only where the window leaves it the wind, the fast-forward and the jog.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/EditTracks.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <array>

namespace te = tracktion::engine;

namespace surface_keys_detail
{
    /** What a key does: a command, a notice, or one of the rules below. */
    enum class Act
    {
        // The values after notice are rules that need the transport, the tracks or the key's
        // value; surfacePressedKey() has a case for each of them. A new value needs a case there
        // too.
        command, notice, playheadGuard, markIn, markOut, jumpToLoopStart, jumpToLoopEnd,
        reenable, automationWrite, timecodeMode, armAll, nextMarker, previousMarker,
        goToMarker, freeze, clearSolos, clearMutes, loopSwitch
    };

    // The table is positional: an entry's place is its key's number, so inserting or dropping one
    // shifts all the keys after it. A table with too few entries would still compile, and its tail
    // would be commands with an empty key, since command is the first Act.
    struct KeyAction
    {
        // Decides how text is read; for the rule actions text stays empty and unused.
        Act act;
        const char* text = "";      // the command key, or the notice
    };

    constexpr const char* notConnected = "That key is not connected to anything in Quorvel";
    constexpr const char* tempoOnScreen = "Tempo, time-signature and key changes are made on screen, not from a surface";
    constexpr const char* notNudge = "Nudge is not connected: the cursor keys move the playhead";
    constexpr const char* notAbort = "That key is not connected: stop, then undo the take";
    constexpr const char* notTimeEdit = "Paste Time and Delete Time are in the Edit menu, not on a control surface";

    /** The action of every surface key, indexed by its number. */
    constexpr std::array<KeyAction, te::numSurfaceKeys> keyTable {{
        { Act::command, "transport.play_pause" },               // 0 play
        { Act::command, "transport.stop" },                     // 1 stop
        { Act::command, "transport.record" },                   // 2 record
        { Act::command, "transport.return_to_start" },          // 3 home
        { Act::command, "arrange.playhead_end" },               // 4 end
        { Act::playheadGuard },                                 // 5 rewind
        { Act::playheadGuard },                                 // 6 fast-forward
        { Act::playheadGuard },                                 // 7 jog wheel
        { Act::markIn },                                        // 8
        { Act::markOut },                                       // 9
        { Act::jumpToLoopStart },                               // 10
        { Act::jumpToLoopEnd },                                 // 11
        { Act::reenable },                                      // 12 automation reading
        { Act::automationWrite },                               // 13 automation writing
        { Act::timecodeMode },                                  // 14
        { Act::command, "session.save" },                       // 15
        { Act::notice, "Save As is in the File menu" },         // 16
        { Act::armAll },                                        // 17
        { Act::command, "arrange.zoom_in" },                    // 18
        { Act::command, "arrange.zoom_out" },                   // 19
        { Act::command, "arrange.fit_width" },                  // 20
        { Act::command, "arrange.fit_height" },                 // 21
        { Act::command, "arrange.zoom_selection" },             // 22
        { Act::command, "view.track_height_inc" },              // 23
        { Act::command, "view.track_height_dec" },              // 24
        { Act::command, "marker.add" },                         // 25
        { Act::nextMarker },                                    // 26
        { Act::previousMarker },                                // 27
        { Act::goToMarker },                                    // 28
        { Act::command, "edit.undo" },                          // 29
        { Act::command, "edit.redo" },                          // 30
        { Act::notice, notAbort },                              // 31 abort
        { Act::notice, notAbort },                              // 32 abort and restart
        { Act::command, "clip.cut" },                           // 33
        { Act::command, "clip.copy" },                          // 34
        { Act::command, "clip.paste" },                         // 35
        { Act::notice, notTimeEdit },                           // 36 insert paste
        { Act::command, "clip.delete" },                        // 37
        { Act::notice, notTimeEdit },                           // 38 delete region
        { Act::command, "clip.split" },                         // 39
        { Act::freeze },                                        // 40
        { Act::notice, tempoOnScreen },                         // 41
        { Act::notice, tempoOnScreen },                         // 42
        { Act::notice, tempoOnScreen },                         // 43
        { Act::notice, "The controller's own tempo is not the project's: set the tempo in the top bar" }, // 44
        { Act::notice, notConnected },                          // 45 video window
        { Act::notice, notConnected },                          // 46 mixer window
        { Act::notice, notConnected },                          // 47 MIDI editor window
        { Act::notice, notConnected },                          // 48 track editor window
        { Act::command, "view.toggle_browser" },                // 49
        { Act::notice, notConnected },                          // 50 actions window
        { Act::notice, notConnected },                          // 51 user action
        { Act::clearSolos },                                    // 52
        { Act::clearMutes },                                    // 53
        { Act::loopSwitch },                                    // 54
        { Act::command, "record.punch" },                       // 55
        { Act::command, "metronome.set" },                      // 56
        { Act::command, "grid.toggle_snap" },                   // 57
        { Act::notice, "That key (follow incoming MIDI timecode) is not connected" }, // 58
        { Act::notice, "Input monitoring is set on the track's header, not from a control surface" }, // 59
        { Act::command, "arrange.toggle_follow" },              // 60
        { Act::notice, notNudge },                              // 61
        { Act::notice, notNudge },                              // 62
        { Act::command, "nav.down" },                           // 63 scroll tracks up
        { Act::command, "nav.up" },                             // 64 scroll tracks down
        { Act::command, "arrange.playhead_left" },              // 65
        { Act::command, "arrange.playhead_right" },             // 66
        { Act::notice, "A plug-in's power switch is in the dock, not on a control surface" },            // 67
        { Act::notice, "Solo a track with its strip's SOLO key" },                                        // 68
        { Act::notice, "That key is not connected: it would switch every plug-in on the track off" },     // 69
        { Act::notice, "That key is not connected: it would switch every plug-in on the master off" },    // 70
        { Act::notice, "A plug-in's presets are picked in its window, not from a control surface" },      // 71
    }};

    /** The catalogue ids of the table's commands, looked up once. */
    const std::array<int, te::numSurfaceKeys>& commandIds()
    {
        // Built on the first call and kept for the life of the program. Entries that are not
        // commands hold −1.
        static const auto ids = []
        {
            std::array<int, te::numSurfaceKeys> result {};

            for (size_t i = 0; i < keyTable.size(); ++i)
                result[i] = keyTable[i].act == Act::command ? dawcmd::idForKey (keyTable[i].text) : -1;

            return result;
        }();

        return ids;
    }

    int idOf (const char* key)
    {
        return dawcmd::idForKey (key);
    }

    // A reply that is no object, or has no "ok", counts as a failure here. surfaceInvoke() is more
    // lenient and tests for an object first.
    bool replyOk (const juce::var& reply)
    {
        return (bool) reply.getProperty ("ok", false);
    }

    // Never empty, so callers can use an empty string to mean that no error has occurred yet.
    juce::String replyError (const juce::var& reply)
    {
        const auto error = reply.getProperty ("error", {}).toString();
        return error.isNotEmpty() ? error : juce::String ("that didn't apply");
    }

    // The words bring their own leading space: 1 with " track" and " tracks" gives "1 track", 3
    // gives "3 tracks".
    juce::String counted (int count, const char* one, const char* many)
    {
        return juce::String (count) + (count == 1 ? one : many);
    }
}

//==============================================================================
juce::var DawComponent::surfaceArgs (std::initializer_list<std::pair<const char*, juce::var>> pairs)
{
    // The var takes shared ownership of the object, so nothing has to delete it. An empty list
    // still gives an object, not a void var.
    auto* object = new juce::DynamicObject();

    for (auto& [key, value] : pairs)
        object->setProperty (key, value);

    return juce::var (object);
}

// Shows a notice in the top bar, but drops a repeat of the last surface notice within the quiet
// time, so a key or knob that sends many events does not renew it with each one. A dropped repeat
// leaves the time stamp alone: a control that keeps sending shows its notice again once the quiet
// time has passed. A different text is shown at once.
void DawComponent::surfaceSay (const juce::String& text)
{
    const auto now = nowMs();

    if (text == surfaceNoticeText && surfaceNoticeText.isNotEmpty() && now - surfaceNoticeAt <= surfaceNoticeQuietMs)
        return;

    surfaceNoticeText = text;
    surfaceNoticeAt = now;
    noticeText = text;
    noticeAt = now;
    // Only the top 38 px are drawn again, the strip that holds the notice.
    repaint (0, 0, getWidth(), 38);
}

// Runs a catalogue command by key and puts a refusal on screen, so callers need not look at the
// result to report it. An unknown key returns false without a notice.
bool DawComponent::surfaceInvoke (const juce::String& key, const juce::var& args)
{
    using namespace surface_keys_detail;
    const int id = dawcmd::idForKey (key);

    if (id < 0)
        return false;

    const auto reply = invokeCommand (id, args);

    // Only an object without a true "ok" is a failure; a reply of any other type passes as
    // success.
    if (reply.isObject() && ! replyOk (reply))
    {
        surfaceSay (replyError (reply));
        return false;
    }

    return true;
}

// Finds the marker nearest to the playhead on one side and answers its index in the marker
// manager's list, or −1. The list need not be sorted by time: with markers at 10, 4 and 7 s and
// the playhead at 4, looking ahead takes index 0 (10 s), skips index 1 and ends on index 2 (7 s).
// Of two markers at the same time the first in the list wins.
int DawComponent::surfaceMarkerBeside (bool after)
{
    if (edit == nullptr)
        return -1;

    const double t = edit->getTransport().getPosition().inSeconds();
    const auto markers = edit->getMarkerManager().getMarkers();
    int best = -1;
    double bestTime = 0.0;

    for (int i = 0; i < markers.size(); ++i)
    {
        const double start = markers[i]->getEditTimeRange().getStart().inSeconds();
        // The 1 ms margin leaves out a marker the playhead already stands on; without it, rounding
        // could make a second press find the same marker again.
        const bool beside = after ? start > t + 0.001 : start < t - 0.001;
        // The first candidate is accepted whatever its time, as bestTime means nothing while best
        // is −1.
        const bool closer = best < 0 || (after ? start < bestTime : start > bestTime);

        if (beside && closer)
        {
            best = i;
            bestTime = start;
        }
    }

    return best;
}

// Tells whether a track is armed, asking the MIDI side or the audio input according to the track's
// kind. armAll uses it to choose between arming and disarming.
bool DawComponent::surfaceTrackArmed (te::AudioTrack& track)
{
    if (edit == nullptr)
        return false;

    const auto kind = track.state.getProperty ("qorTrackKind").toString();
    // A stored kind of "midi" or "audio" decides by itself; only a missing or different value
    // falls back to inferring the kind from the track.
    const bool midi = kind == "midi" || (kind != "audio" && dawsession::inferTrackKind (track) == 1);

    if (midi)
        return dawsession::isTrackMidiArmed (*edit, track);

    // The input at index 0 answers if there is one, even when it is not armed.
    if (auto* input = edit->getEditInputDevices().getInputInstance (track, 0))
        return input->isRecordingEnabled (track.itemID);

    // Otherwise the first device that targets the track decides: the loop returns on its first
    // pass. Without any device the track counts as not armed.
    for (auto* input : edit->getEditInputDevices().getDevicesForTargetTrack (track))
        return input->isRecordingEnabled (track.itemID);

    return false;
}

//==============================================================================
bool DawComponent::surfacePressedKey (te::SurfaceKey key, float value)
{
    using namespace surface_keys_detail;
    // True means the key is dealt with here, including when it was refused or did nothing; false
    // hands it to the engine. Only the playheadGuard case returns false, so a new case must return
    // true unless the engine is meant to act as well.
    const int index = (int) key;

    // Without an edit, or in the background, a key is swallowed rather than passed on, so the
    // engine does not act on it either. The range test must come before the table is indexed.
    if (edit == nullptr || backgrounded || index < 0 || index >= te::numSurfaceKeys)
        return true;

    auto& transport = edit->getTransport();
    const auto& action = keyTable[(size_t) index];
    const double t = transport.getPosition().inSeconds();

    // Moves one edge of the loop to the playhead and keeps the other if it still lies on the right
    // side; otherwise the other edge goes one bar away. At a steady 120 BPM in 4/4 with the
    // playhead at 10 s (beat 20), marking in with a loop of 2 to 6 s gives 10 to 12 s, and marking
    // out with a loop of 12 to 16 s gives 8 to 10 s.
    const auto loopMark = [&] (bool markIn)
    {
        const auto loop = transport.getLoopRange();
        const double ls = loop.getStart().inSeconds(), le = loop.getEnd().inSeconds();
        auto& tempo = edit->tempoSequence;
        const int beatsPerBar = juce::jmax (1, tempo.getTimeSigAt (te::TimePosition::fromSeconds (t)).getNumerator());
        const double beat = tempo.toBeats (te::TimePosition::fromSeconds (t)).inBeats();
        double start = ls, end = le;

        if (markIn)
        {
            start = t;
            // An old end less than 50 ms after the new start is replaced too, so the loop does not
            // become empty or reversed.
            end = le <= t + 0.05 ? tempo.toTime (te::BeatPosition::fromBeats (beat + beatsPerBar)).inSeconds() : le;
        }
        else
        {
            end = t;

            // The same rule mirrored for the old start. In the first bar a step back of one bar
            // would fall before zero, hence the clamp.
            if (ls >= t - 0.05)
                start = juce::jmax (0.0, tempo.toTime (te::BeatPosition::fromBeats (beat - beatsPerBar)).inSeconds());
        }

        // Passes the present loop switch along, so marking an edge turns looping neither on nor
        // off.
        surfaceInvoke ("arrange.loop_selection",
                       surfaceArgs ({ { "start_s", start }, { "end_s", end }, { "on", transport.looping.get() } }));
    };

    switch (action.act)
    {
        case Act::command:
            // A key whose command is not in the catalogue has a negative id and does nothing, but
            // is still consumed. The id is turned back into its key because surfaceInvoke() takes
            // keys.
            if (const int id = commandIds()[(size_t) index]; id >= 0)
                surfaceInvoke (dawcmd::keyForId (id), surfaceArgs ({}));
            return true;

        case Act::notice:
            surfaceSay (action.text);
            return true;

        case Act::playheadGuard:
            // A rewind or fast-forward key with value 0 goes to the engine ahead of the tests
            // below, so neither a recording nor a render holds it back. For the jog wheel 0 gets
            // no such exception.
            if (key != te::SurfaceKey::jogWheel && value == 0.0f)
                return false;

            if (transport.isRecording())
            {
                surfaceSay (juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));
                return true;
            }

            // Either sign of a render is enough: the flag or the thread itself.
            if (exportRunning.load() || exportThread.isThreadRunning())
            {
                surfaceSay ("a render has this project: the playhead moves when it has finished");
                return true;
            }

            // Reached only when the move is allowed, and it has to run before false lets the
            // engine move the playhead.
            exitSessionPlayback();
            return false;

        case Act::markIn:           loopMark (true); return true;
        case Act::markOut:          loopMark (false); return true;

        case Act::jumpToLoopStart:
        case Act::jumpToLoopEnd:
        {
            const auto loop = transport.getLoopRange();
            const auto at = action.act == Act::jumpToLoopStart ? loop.getStart() : loop.getEnd();
            // The jump is made by the seek command, not by the engine, so a refusal shows as a
            // notice.
            surfaceInvoke ("transport.seek", surfaceArgs ({ { "position_s", at.inSeconds() } }));
            return true;
        }

        case Act::reenable:
        {
            // Called directly instead of through surfaceInvoke(), because the notice needs the
            // count in the reply. A reply without "reenabled" counts as 0.
            const auto reply = invokeCommand (idOf ("automation.reenable"), surfaceArgs ({}));
            const int count = tracktion::engine::checked::toInt (reply.getProperty ("reenabled", 0));

            if (count < 1)
                surfaceSay ("automation always plays here: nothing was overridden");
            else
                surfaceSay ("automation re-enabled on " + counted (count, " control", " controls"));

            return true;
        }

        case Act::automationWrite:
            // The key carries no wanted state, so it sends the opposite of the present one.
            surfaceInvoke ("automation.record", surfaceArgs ({ { "armed", ! automationArmed() } }));
            return true;

        case Act::timecodeMode:
            edit->toggleTimecodeMode();
            return true;

        case Act::armAll:
        {
            // One armed channel is enough to make this press disarm them all; only when none is
            // armed does it arm them. With 5 channels and 1 armed, all 5 are sent "on" = false.
            juce::StringArray names;
            bool anyArmed = false;

            for (auto* track : te::getAudioTracks (*edit))
                if (dawsession::isSurfaceChannel (*track))
                {
                    // Names are kept instead of track pointers, so the loop that runs the commands
                    // holds nothing that could dangle if one of them changed the tracks.
                    names.add (track->getName());

                    if (! anyArmed)
                        anyArmed = surfaceTrackArmed (*track);
                }

            // A refusal does not stop the loop: the rest are still tried, and only the first error
            // is kept for the notice.
            int done = 0;
            juce::String error;

            for (const auto& name : names)
            {
                const auto reply = invokeCommand (idOf ("record.arm"), surfaceArgs ({ { "track", name }, { "on", ! anyArmed } }));

                if (replyOk (reply))
                    ++done;
                else if (error.isEmpty())
                    error = replyError (reply);
            }

            // When 3 of 4 channels are armed and one is refused, the notice reads "armed 3
            // tracks", a dash and that first error. The last branch is reached only when there was
            // no channel to try, as a failed reply always leaves an error text.
            if (done > 0)
                surfaceSay ((anyArmed ? "disarmed " : "armed ") + counted (done, " track", " tracks")
                            + (error.isNotEmpty() ? juce::String::fromUTF8 (" \xe2\x80\x94 ") + error : juce::String()));
            else if (error.isNotEmpty())
                surfaceSay (error);
            else
                surfaceSay ("armed 0 tracks");

            return true;
        }

        case Act::nextMarker:
        case Act::previousMarker:
        {
            const bool after = action.act == Act::nextMarker;
            const int marker = surfaceMarkerBeside (after);

            // Having no marker on that side is told here, so the command only ever gets an index
            // that was found.
            if (marker < 0)
                surfaceSay (after ? "no marker after the playhead" : "no marker before the playhead");
            else
                surfaceInvoke ("transport.go_to_marker", surfaceArgs ({ { "index", marker } }));

            return true;
        }

        case Act::goToMarker:
            // Here the key's value is the marker's index; the cast drops any fraction.
            surfaceInvoke ("transport.go_to_marker", surfaceArgs ({ { "index", (int) value } }));
            return true;

        case Act::freeze:
        {
            // Acts on the focused node, and only if it resolves to a track that can be frozen;
            // otherwise the user is asked to select one.
            const auto id = focusedNode;
            auto* track = id.isNotEmpty() ? freezeTargetById (id) : nullptr;

            if (track == nullptr)
            {
                surfaceSay ("select a track to freeze it");
                return true;
            }

            // Any kind of freeze counts as frozen, so the press then unfreezes. The direction is
            // fixed now, not when the deferred call runs.
            const bool on = ! track->isFrozen (te::FreezeType::anyFreeze);
            juce::Component::SafePointer<DawComponent> safe (this);

            // The command runs from the message loop after this handler has returned. By then the
            // window, its edit or the track may be gone, so the call holds a safe pointer and the
            // track's id, and tests the edit and the background state again.
            juce::MessageManager::callAsync ([safe, id, on]
            {
                if (auto* w = safe.getComponent(); w != nullptr && w->edit != nullptr && ! w->backgrounded)
                    w->surfaceInvoke ("track.freeze", surfaceArgs ({ { "track", id }, { "on", on } }));
            });

            return true;
        }

        case Act::clearSolos:
        case Act::clearMutes:
        {
            const bool solos = action.act == Act::clearSolos;
            juce::StringArray names;

            // The names are gathered before any command runs, so clearing one track cannot affect
            // which others are found. Sink tracks are left out.
            for (auto* track : te::getAudioTracks (*edit))
                if (! dawsession::isSinkTrack (track) && (solos ? track->isSolo (false) : track->isMuted (false)))
                    names.add (track->getName());

            // The two commands name their switch differently: "on" for solo, "muted" for mute.
            for (const auto& name : names)
                solos ? surfaceInvoke ("track.solo", surfaceArgs ({ { "track", name }, { "on", false } }))
                      : surfaceInvoke ("track.set_mute", surfaceArgs ({ { "track", name }, { "muted", false } }));

            return true;
        }

        case Act::loopSwitch:
            // Only the switch is sent, without start and end, unlike the mark keys above.
            surfaceInvoke ("arrange.loop_selection", surfaceArgs ({ { "on", ! transport.looping.get() } }));
            return true;
    }

    // Every case above returns, so this line only serves a value outside the enum. Without a
    // default, the compiler can warn when a new Act has no case.
    return true;
}

//==============================================================================
bool DawComponent::surfaceMovedParameter (te::AutomatableParameter& parameter, float value, bool pressed)
{
    // Sorts a surface's knob by the plug-in behind its parameter. True means the window has dealt
    // with it, if only by a notice or by ignoring it; false leaves the change to the engine, which
    // happens just for plug-ins that none of the tests below claims.
    if (edit == nullptr || backgrounded)
        return true;

    auto* plugin = parameter.getPlugin();

    // A parameter without a plug-in, or one that belongs to another edit, is consumed without
    // effect.
    if (plugin == nullptr || &plugin->edit != edit.get())
        return true;

    auto* owner = plugin->getOwnerTrack();

    if (auto* volume = dynamic_cast<te::VolumeAndPanPlugin*> (plugin))
    {
        // Only turning the pan of a surface channel gets through; the level, a press, and a pan
        // elsewhere get the notice. The knob's 0 to 1 becomes −1 to 1: 0.5 is the centre and 0.75
        // gives 0.5.
        if (! pressed && &parameter == volume->panParam.get() && owner != nullptr && dawsession::isSurfaceChannel (*owner))
            surfaceMovedPan (*owner, value * 2.0f - 1.0f, false);
        else
            surfaceSay ("That level stays at 0 dB here: use the track's fader");

        return true;
    }

    if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
    {
        // A press carries no usable value, so it must be caught before the send would be set to 0.
        // A send on a track that is not a surface channel is ignored without a notice.
        if (pressed)
            surfaceSay ("A send has no switch: turn it all the way down to take it out");
        else if (auto* track = dynamic_cast<te::AudioTrack*> (owner); track != nullptr && dawsession::isSurfaceChannel (*track))
            surfaceMovedSend (*track, *send, value);

        return true;
    }

    if (dynamic_cast<te::VCAPlugin*> (plugin) != nullptr || dynamic_cast<te::RackInstance*> (plugin) != nullptr)
    {
        surfaceSay ("That control is the mixer's, not a control surface's");
        return true;
    }

    return false;
}

// Gives the state of the lights whose truth lies in the window: automation writing, snap and
// follow. An empty optional means the window has nothing to say about that light, which also holds
// without an edit, in the background and, for snap and follow, before there is an arrangement
// view.
std::optional<bool> DawComponent::surfaceKeyLight (te::SurfaceKey key) const
{
    if (edit == nullptr || backgrounded)
        return std::nullopt;

    switch (key)
    {
        case te::SurfaceKey::automationWriting:
            return automationArmed();

        case te::SurfaceKey::snap:
            return arrangeView != nullptr ? std::optional<bool> (arrangeView->snapOn) : std::nullopt;

        case te::SurfaceKey::scroll:
            return arrangeView != nullptr ? std::optional<bool> (arrangeView->followPlayhead) : std::nullopt;

        default:
            return std::nullopt;
    }
}

// Connects the engine's controller manager to the methods above. The handlers are stored outside
// the window and may be called after it is gone, so each holds a weak reference. With no window,
// keys and parameters answer true, which keeps the engine from acting on them, and lights answer
// empty.
void DawComponent::wireSurfaceKeys()
{
    auto& manager = engine.getExternalControllerManager();
    juce::WeakReference<DawComponent> weak (this);

    manager.onKeyPressed = [weak] (te::ControlSurface&, te::SurfaceKey key, float value)
    {
        auto* w = weak.get();
        return w == nullptr || w->surfacePressedKey (key, value);
    };

    manager.onParameterMoved = [weak] (te::AutomatableParameter& parameter, float value)
    {
        auto* w = weak.get();
        return w == nullptr || w->surfaceMovedParameter (parameter, value, false);
    };

    // A press comes without a value; the 0 is a filler, and the true flag tells
    // surfaceMovedParameter() not to read it as a position.
    manager.onParameterPressed = [weak] (te::AutomatableParameter& parameter)
    {
        auto* w = weak.get();
        return w == nullptr || w->surfaceMovedParameter (parameter, 0.0f, true);
    };

    manager.keyLightOverride = [weak] (te::SurfaceKey key) -> std::optional<bool>
    {
        auto* w = weak.get();
        return w != nullptr ? w->surfaceKeyLight (key) : std::nullopt;
    };
}
