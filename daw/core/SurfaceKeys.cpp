// A control surface's keys, parameter controls and key lights: every key becomes a catalogue
// command run through the session (the window's frame where there is one), or a short notice;
// the engine acts by itself only where the session leaves it the wind, the fast-forward and the
// jog.
#include "daw/core/SurfaceWiring.h"

#include "daw/core/Session.h"
#include "daw/core/SessionHost.h"
#include "daw/core/export/ExportRun.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/inputs/EditInputDevices.h"
#include "engine/inputs/InputDeviceInstance.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/AutomatableParameter.h"
#include "engine/model/Edit.h"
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
        // Only `command` and `notice` use the text of their table row. The others are worked out
        // in SurfaceWiring::pressedKey, whose switch has a returning case for each; a new entry
        // needs one there too.
        command, notice, playheadGuard, markIn, markOut, jumpToLoopStart, jumpToLoopEnd,
        reenable, automationWrite, timecodeMode, armAll, nextMarker, previousMarker,
        goToMarker, freeze, clearSolos, clearMutes, loopSwitch
    };

    // One row of the key table. It holds a plain pointer to a literal, which lets the whole table
    // be built at compile time; rows for the rules leave the text empty.
    struct KeyAction
    {
        Act act;
        const char* text = "";      // the command key, or the notice
    };

    // These notices are named because several rows of the table share each of them.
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
        // The lambda runs on the first call only, so a key press costs an array read and not a
        // search by name.
        static const auto ids = []
        {
            std::array<int, te::numSurfaceKeys> result {};

            // The ids keep the table's order, so one index serves both arrays. Rows that are not
            // commands get -1, which pressedKey takes as nothing to run.
            for (size_t i = 0; i < keyTable.size(); ++i)
                result[i] = keyTable[i].act == Act::command ? dawcmd::idForKey (keyTable[i].text) : -1;

            return result;
        }();

        return ids;
    }

    // A reply without an "ok" property counts as a failure.
    bool replyOk (const juce::var& reply)
    {
        return (bool) reply.getProperty ("ok", false);
    }

    juce::String replyError (const juce::var& reply)
    {
        // The fallback keeps a failed command from ending in an empty message.
        const auto error = reply.getProperty ("error", {}).toString();
        return error.isNotEmpty() ? error : juce::String ("that didn't apply");
    }

    // The words bring their own leading space: counted (1, " track", " tracks") gives "1 track",
    // and 0 gives "0 tracks".
    juce::String counted (int count, const char* one, const char* many)
    {
        return juce::String (count) + (count == 1 ? one : many);
    }


    /** The index of the nearest marker after (or before) the playhead; -1 when none is. */
    int markerBeside (te::Edit& edit, bool after)
    {
        // With the playhead at 4 s and markers at 2, 4, 7 and 9 s, looking after it gives index 2
        // (7 s) and looking before it gives index 0 (2 s). The index is the place in this marker
        // list, and it is what pressedKey hands to transport.go_to_marker.
        const double t = edit.getTransport().getPosition().inSeconds();
        const auto markers = edit.getMarkerManager().getMarkers();
        int best = -1;
        double bestTime = 0.0;

        for (int i = 0; i < markers.size(); ++i)
        {
            const double start = markers[i]->getEditTimeRange().getStart().inSeconds();
            // The margin of a millisecond leaves out the marker the playhead stands on. Without
            // it, rounding could make a repeated press find the same marker again instead of
            // moving on.
            const bool beside = after ? start > t + 0.001 : start < t - 0.001;
            // Each marker is compared with the best so far, so the list need not be in time order.
            // Of two at the same time the first one stays.
            const bool closer = best < 0 || (after ? start < bestTime : start > bestTime);

            if (beside && closer)
            {
                best = i;
                bestTime = start;
            }
        }

        return best;
    }
}

namespace dawcore
{
bool trackArmedToRecord (te::Edit& edit, te::AudioTrack& track)
{
    // The kind stored on the track decides; it is inferred from the track only when the stored
    // text is neither "midi" nor "audio".
    const auto kind = track.state.getProperty ("qorTrackKind").toString();
    const bool midi = kind == "midi" || (kind != "audio" && dawsession::inferTrackKind (track) == 1);

    // MIDI arming is asked for separately; the input lookups below answer for audio tracks only.
    if (midi)
        return dawsession::isTrackMidiArmed (edit, track);

    // The input in the track's first slot answers when there is one, armed or not.
    if (auto* input = edit.getEditInputDevices().getInputInstance (track, 0))
        return input->isRecordingEnabled (track.itemID);

    // Otherwise the first device that targets the track answers: the loop returns in its first
    // pass, and it serves to skip an empty list.
    for (auto* input : edit.getEditInputDevices().getDevicesForTargetTrack (track))
        return input->isRecordingEnabled (track.itemID);

    return false;
}

//==============================================================================
bool SurfaceWiring::pressedKey (te::SurfaceKey key, float value)
{
    using namespace surface_keys_detail;
    // The result tells the engine who acts: true means the key is dealt with here, even if nothing
    // ran, and false leaves it to the engine. False comes only from the playhead guard below.
    const int index = (int) key;
    auto* edit = session.edit();

    // With no edit, or while the host holds the remote off, the key is swallowed: true keeps the
    // engine from acting on it by itself. The range check protects the table reads that follow.
    if (edit == nullptr || session.host().remoteHeldOff() || index < 0 || index >= te::numSurfaceKeys)
        return true;

    auto& transport = edit->getTransport();
    const auto& action = keyTable[(size_t) index];
    const double t = transport.getPosition().inSeconds();

    // Moves one edge of the loop to the playhead and keeps the other where that still leaves a
    // loop; otherwise the other edge is placed one bar away. It captures by reference, so it may
    // only be called during this key press.
    const auto loopMark = [&] (bool markIn)
    {
        const auto loop = transport.getLoopRange();
        const double ls = loop.getStart().inSeconds(), le = loop.getEnd().inSeconds();
        auto& tempo = edit->tempoSequence;
        // The bar length is that of the time signature at the playhead, and at least one beat, so
        // the replacement edge lies apart from the playhead.
        const int beatsPerBar = juce::jmax (1, tempo.getTimeSigAt (te::TimePosition::fromSeconds (t)).getNumerator());
        const double beat = tempo.toBeats (te::TimePosition::fromSeconds (t)).inBeats();
        double start = ls, end = le;

        if (markIn)
        {
            start = t;
            // At 120 beats a minute in 4/4 with a loop from 2 to 6 s: marking in at 4 s gives 4 to
            // 6 s. Marking in at 8 s finds the end behind the playhead, so beat 16 plus 4 gives a
            // new end at 10 s. An end less than 50 ms ahead is replaced as well.
            end = le <= t + 0.05 ? tempo.toTime (te::BeatPosition::fromBeats (beat + beatsPerBar)).inSeconds() : le;
        }
        else
        {
            end = t;

            // The mirror case: with the same loop, marking out at 5 s gives 2 to 5 s. Marking out
            // at 1 s finds the start too late; one bar back would lie before the edit's beginning,
            // so the start is held at 0 and the loop is 0 to 1 s.
            if (ls >= t - 0.05)
                start = juce::jmax (0.0, tempo.toTime (te::BeatPosition::fromBeats (beat - beatsPerBar)).inSeconds());
        }

        // The looping state is sent back as it is, so marking an edge switches the loop neither on
        // nor off.
        invoke ("arrange.loop_selection",
                       args ({ { "start_s", start }, { "end_s", end }, { "on", transport.looping.get() } }));
    };

    switch (action.act)
    {
        case Act::command:
            // The command runs without arguments. A row whose id is negative runs nothing, but the
            // key still counts as handled.
            if (const int id = commandIds()[(size_t) index]; id >= 0)
                invoke (dawcmd::keyForId (id), args ({}));
            return true;

        case Act::notice:
            say (action.text);
            return true;

        case Act::playheadGuard:
            // A zero from rewind or fast-forward, the key let go, passes to the engine before any
            // check, so that a wind already under way can end even if a take or a render has begun
            // since. The jog wheel has no such release, and its zero goes through the checks like
            // any other value.
            if (key != te::SurfaceKey::jogWheel && value == 0.0f)
                return false;

            // Asked before the deck is left, so a refused key changes nothing.
            if (transport.isRecording())
            {
                say (juce::String::fromUTF8 ("recording \xe2\x80\x94 stop to move the playhead (a move would end the take)"));
                return true;
            }

            if (session.exportRun().inProgress())
            {
                say ("a render has this project: the playhead moves when it has finished");
                return true;
            }

            // Comes last, once the move is certain: the session leaves deck playback and then
            // false hands the movement itself to the engine.
            session.exitDeckPlayback();
            return false;

        case Act::markIn:           loopMark (true); return true;
        case Act::markOut:          loopMark (false); return true;

        case Act::jumpToLoopStart:
        case Act::jumpToLoopEnd:
        {
            const auto loop = transport.getLoopRange();
            // Both keys seek through the command, whether or not looping is on; only the loop's
            // range is read.
            const auto at = action.act == Act::jumpToLoopStart ? loop.getStart() : loop.getEnd();
            invoke ("transport.seek", args ({ { "position_s", at.inSeconds() } }));
            return true;
        }

        case Act::reenable:
        {
            // Run directly and not through invoke, because the count in the reply decides what is
            // said.
            const auto reply = session.run ("automation.reenable", args ({}));
            const int count = tracktion::engine::checked::toInt (reply.getProperty ("reenabled", 0));

            // A reply without the count reads as 0 and gives the same line as a reply that counted
            // none.
            if (count < 1)
                say ("automation always plays here: nothing was overridden");
            else
                say ("automation re-enabled on " + counted (count, " control", " controls"));

            return true;
        }

        case Act::automationWrite:
            // The key toggles: it sends the opposite of the state that keyLight shows for it.
            invoke ("automation.record", args ({ { "armed", ! automationArmed (session) } }));
            return true;

        case Act::timecodeMode:
            // Changed on the edit itself; no catalogue command is run for this key.
            edit->toggleTimecodeMode();
            return true;

        case Act::armAll:
        {
            // The names are gathered and the state is settled before the first command runs.
            // Otherwise the first track armed would turn the question round for the tracks after
            // it, and a command could change the track list during the walk.
            juce::StringArray names;
            bool anyArmed = false;

            for (auto* track : te::getAudioTracks (*edit))
                if (dawsession::isSurfaceChannel (*track))
                {
                    names.add (track->getName());

                    // One armed track is enough to make the key disarm: with one of three armed,
                    // all three are sent "off"; with none armed, all three are sent "on". Once one
                    // is found the rest are not asked.
                    if (! anyArmed)
                        anyArmed = trackArmedToRecord (*edit, *track);
                }

            int done = 0;
            // Only the first error is kept, since one notice has to sum up the whole run.
            juce::String error;

            for (const auto& name : names)
            {
                // A failure does not stop the loop; the remaining tracks still get their command.
                const auto reply = session.run ("record.arm", args ({ { "track", name }, { "on", ! anyArmed } }));

                if (replyOk (reply))
                    ++done;
                else if (error.isEmpty())
                    error = replyError (reply);
            }

            // If two of three tracks arm, the line reads "armed 2 tracks" followed by the first
            // error. If none does, the error stands alone, and "armed 0 tracks" is left for an
            // edit without surface channels.
            if (done > 0)
                say ((anyArmed ? "disarmed " : "armed ") + counted (done, " track", " tracks")
                            + (error.isNotEmpty() ? juce::String::fromUTF8 (" \xe2\x80\x94 ") + error : juce::String()));
            else if (error.isNotEmpty())
                say (error);
            else
                say ("armed 0 tracks");

            return true;
        }

        case Act::nextMarker:
        case Act::previousMarker:
        {
            const bool after = action.act == Act::nextMarker;
            // The search starts from the playhead as it is now, so repeated presses step from
            // marker to marker.
            const int marker = markerBeside (*edit, after);

            if (marker < 0)
                say (after ? "no marker after the playhead" : "no marker before the playhead");
            else
                invoke ("transport.go_to_marker", args ({ { "index", marker } }));

            return true;
        }

        case Act::goToMarker:
            // For this key the value carries the marker's index; its fraction is dropped.
            invoke ("transport.go_to_marker", args ({ { "index", (int) value } }));
            return true;

        case Act::freeze:
        {
            // The freeze key carries no track of its own, so it acts on the track the host has in
            // focus.
            const auto id = session.host().focusedTrack();
            auto* track = id.isNotEmpty() ? session.tracks().trackByExactName (id) : nullptr;

            if (track == nullptr)
            {
                say ("select a track to freeze it");
                return true;
            }

            // Any kind of freeze counts as frozen, so the key undoes whichever one is there.
            const bool on = ! track->isFrozen (te::FreezeType::anyFreeze);
            // The session may be gone by the time the message runs; the weak reference then reads
            // null.
            juce::WeakReference<Session> weak (&session);

            // The command is posted, so it runs from the message loop after this key press has
            // returned. It carries the track's name and the wanted state but no track pointer, as
            // the track may be deleted in between.
            juce::MessageManager::callAsync ([weak, id, on]
            {
                // What was checked at the key press is checked again, since the edit may have
                // closed or the remote been held off meanwhile.
                if (auto* s = weak.get(); s != nullptr && s->edit() != nullptr && ! s->host().remoteHeldOff())
                    s->surfaces().invoke ("track.freeze", SurfaceWiring::args ({ { "track", id }, { "on", on } }));
            });

            return true;
        }

        case Act::clearSolos:
        case Act::clearMutes:
        {
            const bool solos = action.act == Act::clearSolos;
            // Names first, commands after: the commands change the very flags this loop reads, and
            // names stay usable if a command alters the tracks.
            juce::StringArray names;

            // The false argument asks for the track's own solo or mute, leaving out one that comes
            // from another track, which a command on this track could not clear. Sink tracks are
            // passed over.
            for (auto* track : te::getAudioTracks (*edit))
                if (! dawsession::isSinkTrack (track) && (solos ? track->isSolo (false) : track->isMuted (false)))
                    names.add (track->getName());

            // One command for each track found, so nothing runs when no track is soloed or muted.
            for (const auto& name : names)
                solos ? invoke ("track.solo", args ({ { "track", name }, { "on", false } }))
                      : invoke ("track.set_mute", args ({ { "track", name }, { "muted", false } }));

            return true;
        }

        case Act::loopSwitch:
            // Only the switch is sent, without a start or an end, unlike the marking keys above.
            invoke ("arrange.loop_selection", args ({ { "on", ! transport.looping.get() } }));
            return true;
    }

    return true;
}

//==============================================================================
bool SurfaceWiring::movedParameter (te::AutomatableParameter& parameter, float value, bool pressed)
{
    // As with the keys, true means the movement is dealt with here and the engine leaves the
    // parameter alone; false lets the engine set it.
    auto* edit = session.edit();

    if (edit == nullptr || session.host().remoteHeldOff())
        return true;

    auto* plugin = parameter.getPlugin();

    // A surface may still hold a control of another edit, or one without a plug-in; its movement
    // is swallowed and not applied to this session.
    if (plugin == nullptr || &plugin->edit != edit)
        return true;

    auto* owner = plugin->getOwnerTrack();

    // The type of the plug-in decides: volume and pan, sends, VCAs and racks belong to the mixer
    // and are kept from the engine.
    if (auto* volume = dynamic_cast<te::VolumeAndPanPlugin*> (plugin))
    {
        // Turning the pan of a surface channel is the one movement accepted here. The surface's 0
        // to 1 becomes -1 to 1: 0.5 is the centre and 0.75 gives 0.5. The level, a press, or a pan
        // on another track gets the notice.
        if (! pressed && &parameter == volume->panParam.get() && owner != nullptr && dawsession::isSurfaceChannel (*owner))
            movedPan (*owner, value * 2.0f - 1.0f, false);
        else
            say ("That level stays at 0 dB here: use the track's fader");

        return true;
    }

    // The value goes on to movedSend as the surface sent it. A send whose owner is not an audio
    // track on a surface channel is ignored without a notice.
    if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
    {
        if (pressed)
            say ("A send has no switch: turn it all the way down to take it out");
        else if (auto* track = dynamic_cast<te::AudioTrack*> (owner); track != nullptr && dawsession::isSurfaceChannel (*track))
            movedSend (*track, *send, value);

        return true;
    }

    // Neither the level of a VCA nor a rack's controls are passed on, and both get the same
    // notice.
    if (dynamic_cast<te::VCAPlugin*> (plugin) != nullptr || dynamic_cast<te::RackInstance*> (plugin) != nullptr)
    {
        say ("That control is the mixer's, not a control surface's");
        return true;
    }

    // What remains is an ordinary plug-in of this edit, whose parameter the engine moves by
    // itself.
    return false;
}

// The state of a key's light, where the session knows one. No value means that the session has
// nothing to say about that key, which is not the same as a light that is off.
std::optional<bool> SurfaceWiring::keyLight (te::SurfaceKey key) const
{
    if (session.edit() == nullptr || session.host().remoteHeldOff())
        return std::nullopt;

    switch (key)
    {
        case te::SurfaceKey::automationWriting:
            return automationArmed (session);

        case te::SurfaceKey::snap:
            // Snap and follow are asked of the host, as they are states of what it shows and not
            // of the edit.
            return session.host().snapShown();

        case te::SurfaceKey::scroll:
            return session.host().followShown();

        default:
            return std::nullopt;
    }
}
}
