// What the arrangement's own gestures ask of the session: the tracks its add buttons and
// drops make, the clips released below the lanes, the hint over an instrument's drop and the
// clip menu's commands. The views follow through the host's track hooks.
#include "daw/core/ArrangeGestures.h"

#include "daw/core/Session.h"
#include "daw/core/ShownRefusal.h"
#include "daw/core/TrackStructure.h"

#include "daw/session/DawClipOrder.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

namespace arrange_gestures_detail
{
    // The text is given as UTF-8 bytes and decoded here, since a plain char literal handed to
    // juce::String is expected to be ASCII.
    const juce::String emDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    // Each call builds a fresh object, which the returned var owns by reference count, so a caller
    // may add properties to it, as setClipGroove does, without touching another command's
    // arguments.
    juce::var clipArgs (const juce::String& track, int clipIndex)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("track", track);
        object->setProperty ("clip", clipIndex);
        return juce::var (object);
    }

    // Empty both for a reply that is no object and for one without an "error", so callers test the
    // text and put their own words in its place.
    juce::String errorOf (const juce::var& reply)
    {
        return reply.isObject() ? reply.getProperty ("error", {}).toString() : juce::String();
    }

    /** A track just made: its chain among the session's chain nodes, the host takes it in,
        the views rebuild and show it, chosen. */
    juce::String showMadeTrack (dawcore::Session& session, te::AudioTrack& track)
    {
        auto& host = session.host();
        const auto name = track.getName();
        // The session takes the track in before the host hears of it, so that whatever rebuilds on
        // tracksChanged finds the chain already registered; trackShown comes after the rebuild
        // because it names a row that has to exist by then.
        dawcore::trackstructure::takeInMadeTrack (session, host, track);
        host.tracksChanged();
        host.trackShown (name, true);
        host.snapshotOwed (true);
        return name;
    }
}

namespace dawcore::arrangegestures
{
juce::String addMidiTrack (Session& session, bool withSynth)
{
    using namespace arrange_gestures_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return {};

    // Opened before the track is inserted, so that the insertion falls inside this undo step and
    // not into the one before it.
    session.turns().openUserEditStep (edit->getUndoManager(), "add MIDI track");
    auto* track = dawsession::addInstrumentTrack (*edit, "MIDI", withSynth);

    if (track == nullptr)
        return {};

    // The name is read back from the track, because the "MIDI" asked for may have been made
    // unique; the messages and the caller need the name it really has.
    const auto name = showMadeTrack (session, *track);
    auto& host = session.host();
    host.statusNow ("added MIDI track \"" + name + "\" " + emDash + " double-click the lane to add notes"
                    + (withSynth ? juce::String() : "; drop an instrument on it to hear them"));
    host.feed (juce::String::fromUTF8 ("\xc2\xb7 ") + "added MIDI track " + name);
    return name;
}

juce::String addInstrumentTrack (Session& session, const juce::String& kind)
{
    using namespace arrange_gestures_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return {};

    // A kind that is neither of these two is not refused: it takes the synth path, with the name
    // "Instrument" and the step "add MIDI track".
    const bool drums = kind == "drums", sampler = kind == "sampler";
    session.turns().openUserEditStep (edit->getUndoManager(), drums ? "add drum track" : "add MIDI track");

    // The kit starts with the stock kit on its pads, so the first notes are heard.
    const auto asked = trackstructure::uniqueStemName (session, drums ? "Drums" : sampler ? "Sampler" : "Instrument");
    // Only drums have a maker of their own. A sampler track starts out as a synth track and has
    // its instrument exchanged below.
    te::AudioTrack* track = drums ? dawsession::addDrumTrack (*edit, asked, true)
                                  : dawsession::addInstrumentTrack (*edit, asked, true);

    if (track == nullptr)
        return {};

    // This needs the finished track, and it runs before the track is shown so that the host first
    // sees it with its sampler.
    if (sampler)
        dawsession::setTrackInstrument (*edit, *track, "sampler", false);

    // Sixteen beats, four bars of 4/4, at the tempo at the start.
    const double bpm = std::max (edit->tempoSequence.getBpmAt (te::TimePosition()), 1.0);
    // Sixteen beats of 60 / bpm seconds are 960 / bpm: 8 s at 120 bpm, 16 s at 60. The floor of 1
    // bpm above keeps the divisor from zero and the clip within 960 s. The length is fixed in
    // seconds from the starting tempo, so a tempo change inside that span makes it other than
    // sixteen beats.
    auto clip = track->insertMIDIClip (track->getName(), { te::TimePosition(), te::TimePosition::fromSeconds (960.0 / bpm) });

    const auto name = showMadeTrack (session, *track);
    auto& host = session.host();
    // Called after showMadeTrack, when the views have been told of the track, so the host can
    // bring its instrument or clip into view.
    host.instrumentTrackAdded (*track, kind, clip.get());

    if (drums)
        host.statusNow ("Drum kit added - the stock kit is on its pads; drop samples onto a pad to swap it");
    else if (sampler)
        host.statusNow ("Sampler added - drop a sample from the browser onto it");
    else
        host.statusNow ("Synth track added - editing in the piano roll (double-click the clip to reopen)");

    return name;
}

juce::String instrumentDropHint (Session& session, const juce::String& kind, const juce::String& track)
{
    const auto label = dawsession::instrumentKindLabel (kind);

    if (track.isEmpty())
        return "Drop here: a new track with the " + label;

    // From here on the drop is over an existing row, and the cases run from the one that refuses
    // the drop to the one that replaces something.
    auto* target = session.tracks().trackById (track);

    if (target == nullptr)
        return {};

    if (! dawsession::isMidiTrack (*target))
        return track + juce::String::fromUTF8 (" is an audio track \xe2\x80\x94 drop below the tracks for a new ") + label + " track";

    const auto current = dawsession::trackInstrumentLabel (*target);

    // No label means that the track carries no instrument yet, so the hint promises an addition,
    // not a replacement.
    if (current.isEmpty())
        return "Drop here: the " + label + " goes on " + track;

    return "Drop here: replaces the " + current + " on " + track + " with the " + label;
}

int dropClipsToNewTracks (Session& session, const juce::Array<te::Clip*>& clips, const juce::Array<te::AudioTrack*>& targets,
                          const juce::Array<int>& newTrackSlots)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return 0;

    // Held by reference so that the callback below writes straight into the session's own map
    // while the tracks are being made.
    auto& results = session.mixResults();
    const int made = dawsession::dropClipsToTracks (*edit, clips, targets, newTrackSlots,
        [&results] (const juce::String& name, te::DeviceChainPlugin* chain)
        {
            // A track made without a chain is passed over, so this callback puts no null pointer
            // into the map.
            if (chain != nullptr)
                results.chainNodes[name] = chain;
        },
        false);

    // Everything below concerns new tracks, so without one the host is told nothing here and the
    // count goes back as it came.
    if (made <= 0)
        return made;

    // Taken from the map's size and not raised by `made`, so a name that was already registered is
    // not counted twice.
    results.chainNodeCount = (int) results.chainNodes.size();
    auto& host = session.host();
    host.tracksChanged();

    juce::String last;

    // Each plain track overwrites the one before, so the last in edit order wins: for "Drums",
    // "MIDI", "bus:A", "sink:null" it is "MIDI". Buses, returns and the null sink are passed over.
    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (! name.startsWith ("bus:") && ! name.startsWith ("return:") && name != "sink:null")
            last = name;
    }

    if (last.isNotEmpty())
        host.trackShown (last, false);

    host.snapshotOwed (true);
    host.statusNow ("dropped into " + juce::String (made) + (made == 1 ? " new track" : " new tracks"));
    return made;
}

juce::var runClipCommand (Session& session, const juce::String& key, const juce::String& track, int clipIndex,
                          const juce::String& fallback)
{
    using namespace arrange_gestures_detail;
    auto reply = session.run (key, clipArgs (track, clipIndex));

    // An object without "ok" counts as a refusal, while a reply that is no object passes in
    // silence.
    if (reply.isObject() && ! (bool) reply.getProperty ("ok", false))
    {
        const auto error = errorOf (reply);
        const auto said = error.isNotEmpty() ? error : fallback;
        session.host().statusNow (said);
        session.host().feed (juce::String::fromUTF8 ("\xc2\xb7 ") + said);
    }

    return reply;
}

juce::var setClipGroove (Session& session, const juce::String& groove, const juce::String& track, int clipIndex)
{
    using namespace arrange_gestures_detail;
    auto args = clipArgs (track, clipIndex);
    // The object is there to be extended because clipArgs always wraps one.
    args.getDynamicObject()->setProperty ("template", groove);
    auto reply = session.run ("clip.set_groove", args);

    if (reply.isObject() && (bool) reply.getProperty ("ok", false))
    {
        session.host().statusNow ("groove: " + groove);
        return reply;
    }

    // Unlike runClipCommand, this also speaks up for a reply that is no object: errorOf is then
    // empty and the fixed sentence is said.
    const auto error = errorOf (reply);
    session.host().statusNow (error.isNotEmpty() ? error : juce::String ("could not apply that groove"));
    return reply;
}

juce::var dropPlugin (Session& session, const juce::String& pluginName, const juce::String& track)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return {};

    auto name = track;

    if (name.isEmpty())
    {
        bool instrument = false;

        // The first description with this exact name decides. A name that the list lacks leaves
        // `instrument` false, and the plug-in gets a blank track.
        for (const auto& description : edit->engine.getPluginManager().knownPluginList.getTypes())
            if (description.name == pluginName)
            {
                instrument = description.isInstrument;
                break;
            }

        // The MIDI track is made without the stock synth, since the dropped instrument is to be
        // its sound.
        name = instrument ? addMidiTrack (session, false) : session.addBlankTrack ({}, false);
    }

    if (name.isEmpty())
    {
        session.host().status ("Drop a plug-in onto a track");
        return {};
    }

    auto* args = new juce::DynamicObject();
    args->setProperty ("track", name);
    args->setProperty ("name", pluginName);
    auto reply = session.run ("plugin.add", juce::var (args));
    showRefusal (session.host(), reply);
    return reply;
}

juce::String deviceDropTrack (Session& session, const juce::String& type, const juce::String& track, bool& made)
{
    // Cleared first, so that a drop on an existing track never reports a made one, whatever the
    // caller's variable held.
    made = false;
    auto name = track;

    if (name.isEmpty() && session.edit() != nullptr)
    {
        name = type == "arp" ? addMidiTrack (session, false) : session.addBlankTrack ({}, false);
        // Set only when a track really came of it; the caller hands the flag on to deviceDropDone.
        made = name.isNotEmpty();
    }

    if (name.isEmpty())
        session.host().status ("Drop a device onto a track");

    return name;
}

void deviceDropDone (Session& session, const juce::String& type, const juce::String& track, bool made)
{
    using namespace arrange_gestures_detail;

    // An arpeggiator only plays notes into an instrument, and deviceDropTrack made its track
    // without a synth, so the track stays silent until one is dropped on it.
    if (made && type == "arp")
        session.host().status (track + ": Arpeggiator added " + emDash + " drop a Sampler, Synth or Drum Kit onto the track to give it a sound");
}
}
