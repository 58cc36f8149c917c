// The song's markers, its arrangement sections (one by one, or the whole song built from a
// plan of sections) and its tempo map. Everything is addressed
// by its index in the list the edit snapshot publishes; every change is one named undo
// step, opened only after all checks passed.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"
#include "daw/session/DawArrangementBuild.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawWarp.h"

#include "engine/model/ClipTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineBehaviour.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/ArrangerClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace marker_commands_detail
{
    using Call = dawcmd::Call;
    using namespace tracktion::engine;

    // 48 * 3600 seconds: the highest time that tempo.set and tempo.set_time_sig accept.
    constexpr double timelineEndS = 172800.0;      // 48 hours
    // The highest at_s that tempo.move accepts. The point does not simply land there: it is
    // afterwards held between its neighbours.
    constexpr double tempoMoveEndS = 10000000.0;
    // Shared by tempo.set, tempo.add and tempo.move. The refusal in tempo.add spells out "20..300"
    // as text, so a change here has to be made there too.
    constexpr double minBpm = 20.0, maxBpm = 300.0;
    // The smallest distance, in beats, that tempo.move aims to keep between a moved point and the
    // points beside it.
    constexpr double tempoPointGapBeats = 0.25;

    /** The arguments hold the property (a null value counts, and reads 0). */
    bool holds (const Call& call, const char* name)
    {
        // Arguments that are not an object at all give null here and count as holding nothing.
        auto* object = call.args.getDynamicObject();
        return object != nullptr && object->hasProperty (name);
    }

    // An absent property reads 0, the same as a given 0, so callers must ask holds or hasArg first
    // wherever the difference matters.
    double number (const Call& call, const char* name)
    {
        return (double) call.args.getProperty (name, 0.0);
    }

    /** An index argument: truncated, -1 when absent (so out of range). */
    int indexArg (const Call& call)
    {
        // An index of 2.9 picks entry 2. The -1 lets callers refuse a missing index with the same
        // range test as a bad one.
        return call.hasArg ("index") ? (int) (double) call.args.getProperty ("index", -1) : -1;
    }

    // Places a marker at position_s, or at the playhead when none is given. The negative position
    // and the full marker track are refused before the undo step opens.
    juce::var markerAdd (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        double position = edit->getTransport().getPosition().inSeconds();

        // Because holds counts a null, "position_s": null means 0, the start of the timeline, and
        // not the playhead.
        if (holds (call, "position_s"))
        {
            position = number (call, "position_s");

            if (position < 0)
                return Call::fail ("marker.add: position_s is before the start of the timeline");
        }

        auto& markers = edit->getMarkerManager();

        // The marker track is a track of clips: it holds as many as any track does.
        if (const int cap = edit->engine.getEngineBehaviour().getEditLimits().maxClipsInTrack; markers.getMarkers().size() >= cap)
            return Call::fail ("marker.add: the timeline holds at most " + juce::String (cap)
                               + " markers - remove some before adding another");

        // Opened after the checks, so that a refused command leaves no empty step in the undo
        // history.
        call.beginStep ("add marker");
        // The search for a free number starts one past the count: with three markers it begins at
        // 4 and moves on while a marker already has that number.
        const int number = markers.getNextUniqueID (markers.getMarkers().size() + 1);
        // A marker is a clip and so needs some length; it gets one millisecond. The max matters
        // for the playhead's position alone, as a negative position_s was refused above.
        auto marker = markers.createMarker (number, TimePosition::fromSeconds (std::max (position, 0.0)),
                                            TimeDuration::fromSeconds (0.001), markers.getNewMarkerMode(), nullptr);

        if (marker == nullptr)
            return Call::fail ("could not create marker");

        // Without a name the marker keeps the one it was created with.
        if (const auto name = call.strArg ("name"); name.isNotEmpty())
            marker->setName (name);

        return Call::ok();
    }

    /** The marker the index names; the refusal when there is none. */
    juce::String findMarker (Call& call, MarkerClip::Ptr& marker)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return "no edit";

        // The index counts in this list as it is now, so an index from an older snapshot may name
        // another marker once markers were added, moved or removed.
        const auto markers = edit->getMarkerManager().getMarkers();
        const int index = indexArg (call);

        if (index < 0 || index >= markers.size())
            return "marker index out of range";

        // Set on success alone; callers tell success by the empty text, and must not touch the
        // marker otherwise.
        marker = markers[index];
        return {};
    }

    // Removing a marker shifts those after it: with index 1 of four gone, the old index 2 answers
    // to 1. A caller removing several should go from the highest index down.
    juce::var markerRemove (Call& call)
    {
        MarkerClip::Ptr marker;

        if (auto refusal = findMarker (call, marker); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.beginStep ("remove marker");
        marker->removeFromParent();
        return Call::ok();
    }

    // Changes the name, the position or both in one undo step, and replies with the marker as it
    // then stands.
    juce::var markerSet (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // Asked separately, since findMarker would report a missing index as out of range, which
        // would not tell the caller what to send.
        if (! call.hasArg ("index"))
            return call.needs ("index (markers[].index in the snapshot)");

        MarkerClip::Ptr marker;

        if (auto refusal = findMarker (call, marker); refusal.isNotEmpty())
            return Call::fail (refusal);

        const bool hasName = call.hasArg ("name"), hasPosition = call.hasArg ("position_s");

        if (! hasName && ! hasPosition)
            return call.needs ("name or position_s");

        // The trimmed text is also what gets stored: "  Verse " becomes "Verse".
        const auto name = call.strArg ("name").trim();

        if (hasName && name.isEmpty())
            return Call::fail ("marker.set: a marker's name cannot be empty");

        // Reads 0 when position_s is absent, so the value may be used only behind hasPosition.
        const double position = number (call, "position_s");

        if (hasPosition && position < 0)
            return Call::fail ("marker.set: position_s is before the start of the timeline");

        call.beginStep ("edit marker");

        if (hasName)
            marker->setName (name);

        // The flags keep the marker's length, so its end moves along with its start.
        if (hasPosition)
            marker->setStart (TimePosition::fromSeconds (position), false, true);

        auto reply = Call::ok();
        auto* out = reply.getDynamicObject();
        // Looked up again through the marker itself, because a move past another marker can change
        // its index.
        out->setProperty ("index", edit->getMarkerManager().getMarkers().indexOf (marker));
        out->setProperty ("name", marker->getName());
        out->setProperty ("position_s", marker->getPosition().getStart().inSeconds());
        return reply;
    }

    // Moves the playhead and leaves the edit's content alone, so it opens no undo step.
    juce::var goToMarker (Call& call)
    {
        MarkerClip::Ptr marker;

        if (auto refusal = findMarker (call, marker); refusal.isNotEmpty())
            return Call::fail (refusal);

        // The edit needs no null test here: findMarker has already refused when there is none.
        call.edit()->getTransport().setPosition (marker->getPosition().getStart());
        return Call::ok();
    }

    //==============================================================================
    juce::var sectionAdd (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! call.hasArg ("start_s") || ! call.hasArg ("end_s"))
            return call.needs ("start_s and end_s");

        const double start = number (call, "start_s"), end = number (call, "end_s");

        if (start < 0)
            return Call::fail ("section.add: start_s is before the start of the timeline");

        // Equal times are refused too, so a section cannot be made with zero length.
        if (start >= end)
            return Call::fail ("section.add needs end_s > start_s");

        // Creates the arranger track when the edit has none yet. findSection merely looks for it
        // and refuses when it is missing.
        auto* track = edit->ensureArrangerTrack();

        if (track == nullptr)
            return Call::fail ("no arranger track");

        call.beginStep ("add section");
        auto* clip = track->insertNewClip (TrackItem::Type::arranger, call.strArg ("name"),
                                           TimeRange (TimePosition::fromSeconds (start), TimePosition::fromSeconds (end)));

        if (clip == nullptr)
            return Call::fail ("could not create section");

        // Held to recognise the new section after the sort, when its place in the list may have
        // changed.
        const auto state = clip->state;
        dawsession::sortClipsNow (*track);   // the snapshot lists the sections in time order

        int index = -1;

        for (int i = 0; i < track->getClips().size(); ++i)
            if (track->getClips()[i]->state == state)
                index = i;

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("section", index);
        return reply;
    }

    /** The section the index names; the refusal when there is none. */
    juce::String findSection (Call& call, Clip*& section)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return "no edit";

        auto* track = edit->getArrangerTrack();

        if (track == nullptr)
            return "no arranger track";

        const int index = indexArg (call);

        if (index < 0 || index >= track->getClips().size())
            return "section index out of range";

        // A borrowed pointer: the track owns the clip, so it must not be used after the section is
        // removed.
        section = track->getClips()[index];
        return {};
    }

    // The sections after the removed one move down by one index, as with markers.
    juce::var sectionRemove (Call& call)
    {
        Clip* section = nullptr;

        if (auto refusal = findSection (call, section); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.beginStep ("remove section");
        section->removeFromParent();
        return Call::ok();
    }

    /** The colour text without its "#", when it is exactly six hex digits; else empty. */
    juce::String hexColour (const juce::String& text)
    {
        // "#ff8800" and "ff8800" both give "ff8800"; the short form "#f80" has three digits and
        // gives the empty text.
        const auto digits = text.startsWithChar ('#') ? text.substring (1) : text;
        return digits.length() == 6 && digits.containsOnly ("0123456789abcdefABCDEF") ? digits : juce::String();
    }

    // Changes just the fields that are given, after checking them all, so one bad value leaves the
    // whole section as it was.
    juce::var sectionSet (Call& call)
    {
        Clip* section = nullptr;

        if (auto refusal = findSection (call, section); refusal.isNotEmpty())
            return Call::fail (refusal);

        // These go by holds, so a null start_s counts as given and reads 0.
        const bool hasStart = holds (call, "start_s"), hasEnd = holds (call, "end_s");
        const double start = number (call, "start_s"), end = number (call, "end_s");

        if (hasStart && start < 0)
            return Call::fail ("section.set: start_s is before the start of the timeline");

        if (hasStart && hasEnd && start >= end)
            return Call::fail ("section.set needs end_s > start_s");

        // With an end alone, the section's present start is the one to compare with. A start alone
        // needs no such test, because the section moves and keeps its length.
        if (hasEnd && ! hasStart && end <= section->getPosition().getStart().inSeconds())
            return Call::fail ("section.set needs end_s past the section start");

        const bool hasColour = holds (call, "color");
        const auto colourText = call.strArg ("color").trim();
        // Blank text counts as "default", which takes the section's own colour away again.
        const bool defaultColour = colourText.isEmpty() || colourText.equalsIgnoreCase ("default");
        const auto hex = hexColour (colourText);

        // An empty hex is an error only for text that was meant as a colour; blank and "default"
        // have no digits either.
        if (hasColour && ! defaultColour && hex.isEmpty())
            return Call::fail ("color must be \"#RRGGBB\" or \"default\"");

        call.beginStep ("edit section");

        if (holds (call, "name"))
            section->setName (call.strArg ("name"));

        // The start goes first because setting it moves the whole section with its length kept.
        // For a section at 10 to 20 s, start 30 and end 50 give 30 to 40, then 30 to 50. The other
        // way round, the end gives 10 to 50 and the start then moves that to 30 to 70.
        if (hasStart)
            section->setStart (TimePosition::fromSeconds (start), false, true);

        if (hasEnd)
            section->setEnd (TimePosition::fromSeconds (end), false);

        // fromString reads alpha first, so "ff" makes the colour opaque: "ff8800" becomes
        // "ffff8800". Transparent black stands for no colour of its own.
        if (hasColour)
            section->setColour (defaultColour ? juce::Colours::transparentBlack : juce::Colour::fromString ("ff" + hex));

        call.host.snapshotOwed (true);
        return Call::ok();
    }

    //==============================================================================
    juce::var tempoSet (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // An inForceAt of -1 means that no time was given, and is handed on as such.
        double bpm = 0, inForceAt = -1;
        juce::String error;

        // numArg checks the range, fills the value and words the error. The optional time is
        // looked at only when present, since its absence is no error.
        if (! call.numArg ("bpm", minBpm, maxBpm, bpm, error)
             || (call.hasArg ("in_force_at_s") && ! call.numArg ("in_force_at_s", 0, timelineEndS, inForceAt, error)))
            return Call::fail ("tempo.set: " + error);

        call.beginStep ("set tempo");
        // Comes after beginStep, so that whatever it does to the clips is undone with the tempo,
        // and before the change, while the old tempo still holds. tempo.add, tempo.move and
        // tempo.remove keep the same order.
        dawsession::prepareClipsForTempoChange (*edit);
        call.session.applyGlobalTempo (bpm, inForceAt);
        return Call::ok();
    }

    juce::var tempoAdd (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (! call.hasArg ("bpm"))
            return Call::fail ("tempo.add needs bpm");

        const auto bpmVar = call.args.getProperty ("bpm", 120.0);
        // Text such as "120" is refused here, though a var would convert it to a number without
        // complaint.
        const bool bpmIsNumber = bpmVar.isInt() || bpmVar.isInt64() || bpmVar.isDouble();
        const double bpm = bpmIsNumber ? (double) bpmVar : 0.0;

        if (! bpmIsNumber || ! std::isfinite (bpm))
            return Call::fail ("tempo.add: bpm must be a number");

        const double at = number (call, "at_s");

        // A missing at_s reads 0 and fails with the same message as a given 0: the start belongs
        // to the base tempo, which tempo.set changes.
        if (! call.hasArg ("at_s") || ! std::isfinite (at) || at <= 0)
            return Call::fail ("tempo.add needs at_s > 0 (the point to insert); to change the song's base tempo use tempo.set");

        if (bpm < minBpm || bpm > maxBpm)
            return Call::fail ("tempo.add: bpm " + bpmVar.toString() + " is outside 20..300");

        // Clamped instead of refused: 1.5 becomes 1.0, and a missing curve is 0.
        const auto curve = (float) juce::jlimit (-1.0, 1.0, number (call, "curve"));

        call.beginStep ("add tempo change");
        dawsession::prepareClipsForTempoChange (*edit);
        auto point = edit->tempoSequence.insertTempo (TimePosition::fromSeconds (at));

        if (point == nullptr)
            return Call::fail ("could not insert tempo");

        // The inserted point does not know the requested values yet; both are set here, within the
        // step already open.
        point->setBpm (bpm);
        point->setCurve (curve);
        return Call::ok();
    }

    // Gives a tempo point a new time, a new bpm or both. A new time is turned into beats and
    // limited so that points cannot change their order.
    juce::var tempoMove (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        auto& sequence = edit->tempoSequence;
        const int index = indexArg (call);
        const int count = sequence.getNumTempos();

        if (index < 0 || index >= count)
            return Call::fail ("tempo.move: no tempo point " + juce::String (index) + " (the snapshot's tempo map has "
                               + juce::String (count) + ")");

        const bool hasAt = call.hasArg ("at_s"), hasBpm = call.hasArg ("bpm");

        if (! hasAt && ! hasBpm)
            return Call::fail ("tempo.move needs at_s and/or bpm");

        // Point 0 anchors the tempo map at the start, so its bpm may change but not its place.
        if (index == 0 && hasAt)
            return Call::fail (juce::String::fromUTF8 ("the base tempo lives at the start \xe2\x80\x94 change its bpm, or add a point"));

        auto* point = sequence.getTempo (index);

        if (point == nullptr)
            return Call::fail ("no tempo point");

        double bpm = 0, at = 0;
        juce::String error;

        // Arguments that were left out keep their 0 and are not checked; the has flags decide
        // below whether a value is used.
        if ((hasBpm && ! call.numArg ("bpm", minBpm, maxBpm, bpm, error))
             || (hasAt && ! call.numArg ("at_s", 0, tempoMoveEndS, at, error)))
            return Call::fail ("tempo.move: " + error);

        call.beginStep ("move tempo change");
        dawsession::prepareClipsForTempoChange (*edit);

        // The bpm is set before the time is converted, so toBeats below already reads the map with
        // the new bpm. Swapping the two blocks could put the point on another beat.
        if (hasBpm)
            point->setBpm (bpm);

        if (hasAt)
        {
            const double beat = sequence.toBeats (TimePosition::fromSeconds (at)).inBeats();
            auto* previous = index > 0 ? sequence.getTempo (index - 1) : nullptr;
            auto* next = index + 1 < count ? sequence.getTempo (index + 1) : nullptr;
            // With neighbours at beats 8 and 16 the point may lie from 8.25 to 15.75, so a request
            // for beat 20 ends at 15.75.
            const double lower = previous != nullptr ? previous->getStartBeat().inBeats() + tempoPointGapBeats : tempoPointGapBeats;
            // jlimit needs its lower bound not to exceed the upper. With neighbours at 8 and 8.4
            // the bounds would be 8.25 and 8.15, so the upper is raised to 8.25. After the last
            // point, 1.0e9 stands for no limit.
            const double upper = std::max (lower, next != nullptr ? next->getStartBeat().inBeats() - tempoPointGapBeats : 1.0e9);
            point->setStartBeat (BeatPosition::fromBeats (juce::jlimit (lower, upper, beat)));
        }

        return Call::ok();
    }

    juce::var tempoRemove (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        const int index = indexArg (call);

        // Tested before the range, as 0 is a valid index that must still be refused. A missing
        // index is -1 and gets the "no tempo point" answer.
        if (index == 0)
            return Call::fail (juce::String::fromUTF8 ("the base tempo cannot be removed \xe2\x80\x94 move it with tempo.move {bpm}"));

        if (index < 0 || index >= edit->tempoSequence.getNumTempos())
            return Call::fail ("tempo.remove: no tempo point " + juce::String (index));

        call.beginStep ("remove tempo change");
        dawsession::prepareClipsForTempoChange (*edit);
        // The true asks the engine to remap the edit's content to the tempo map that remains.
        edit->tempoSequence.removeTempo (index, true);
        return Call::ok();
    }

    // Changes a signature in one of three places: the one in force at in_force_at_s, a new one at
    // at_s, or the song's first when neither is given.
    juce::var tempoSetTimeSig (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // The two times start at -1, below any accepted value, so the choice further down can tell
        // "not given" from 0.
        double numerator = 0, denominator = 0, at = -1, inForceAt = -1;
        juce::String error;

        if (! call.numArg ("numerator", 1, 32, numerator, error) || ! call.numArg ("denominator", 1, 32, denominator, error)
             || (call.hasArg ("at_s") && ! call.numArg ("at_s", 0, timelineEndS, at, error)))
            return Call::fail ("tempo.set_time_sig: " + error);

        if (call.hasArg ("in_force_at_s"))
        {
            if (call.hasArg ("at_s"))
                return Call::fail ("tempo.set_time_sig: pass at_s (insert a change there) or in_force_at_s (change the "
                                   "signature in force there), not both");

            if (! call.numArg ("in_force_at_s", 0, timelineEndS, inForceAt, error))
                return Call::fail ("tempo.set_time_sig: " + error);
        }

        // The bit test keeps powers of two: 8 & 7 is 0 and passes, 6 & 5 is 4 and is refused. The
        // whole test is needed beside it, because 4.5 is cut to 4 and would pass the bits. Zero
        // cannot get here, as numArg starts at 1.
        const auto whole = [] (double v) { return std::floor (v) == v; };
        const int d = (int) denominator;

        if (! whole (numerator) || ! whole (denominator) || (d & (d - 1)) != 0)
            return Call::fail ("tempo.set_time_sig: the numerator is a whole number 1..32 and the denominator is 1, 2, 4, 8, "
                               "16 or 32 (got " + call.strArg ("numerator") + "/" + call.strArg ("denominator") + ")");

        call.beginStep ("set time signature");
        auto& sequence = edit->tempoSequence;
        TimeSigSetting::Ptr signature;

        // in_force_at_s edits the signature already ruling that moment and adds none, so the
        // change reaches back to where that signature begins. An at_s above 0 inserts a new one,
        // while an at_s of 0 changes the first signature instead of adding a second at the start.
        if (inForceAt >= 0)
            signature = &sequence.getTimeSigAt (TimePosition::fromSeconds (inForceAt));
        else if (at > 0)
            signature = sequence.insertTimeSig (TimePosition::fromSeconds (at));
        else
            signature = sequence.getTimeSig (0);

        if (signature == nullptr)
            return Call::fail ("could not insert time signature");

        // The engine takes the signature as text, here for instance "6/8"; both parts are known to
        // be whole by now.
        signature->setStringTimeSig (juce::String ((int) numerator) + "/" + juce::String (d));
        return Call::ok();
    }

    /** Builds the song from the plan's sections in one step; a refused or failed build is
        taken back whole, and the views show the clips as they are again. */
    juce::var buildArrangement (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        // No step is opened in this function: checking the plan and changing the edit both happen
        // inside the call, which gets the arguments unread.
        const auto result = dawsession::buildArrangement (*edit, call.args);

        if (! result.ok)
        {
            dawcore::ClipChange shown;
            shown.rebuild = dawcore::ClipChange::Rebuild::yes;
            call.host.clipsChanged (shown);
            return Call::fail (result.error);
        }

        call.host.tracksChanged();

        auto reply = Call::ok();
        auto* out = reply.getDynamicObject();
        out->setProperty ("sections", result.sections);
        out->setProperty ("clips", result.clips);
        out->setProperty ("midi_clips", result.midiClips);
        out->setProperty ("length_s", result.end);

        // The two extra fields appear only when notes were cleared, so a caller can test for
        // "left_out" itself instead of for an empty list.
        if (! result.leftOut.empty())
        {
            juce::Array<juce::var> leftOut;

            for (const auto& [track, notes] : result.leftOut)
            {
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("track", track);
                entry->setProperty ("notes", notes);
                leftOut.add (juce::var (entry));
            }

            out->setProperty ("left_out", leftOut);
            out->setProperty ("note", "the build cleared MIDI notes no section plays (left_out) - one undo puts them back");
        }

        return reply;
    }
}

namespace dawcmd
{
// Fills in this file's entries of the shared table and leaves the others as they are. The numbers
// do not run in order, so a new entry must be checked against the whole table.
void registerMarkerSessionCases (SessionCaseTable& table)
{
    using namespace marker_commands_detail;

    table[10808] = markerAdd;
    table[10809] = markerRemove;
    table[11095] = markerSet;
    table[10810] = goToMarker;
    table[10811] = sectionAdd;
    table[10812] = sectionRemove;
    table[11006] = sectionSet;
    table[10852] = tempoSet;
    table[10853] = tempoAdd;
    table[10854] = tempoMove;
    table[10855] = tempoRemove;
    table[10856] = tempoSetTimeSig;
    table[10994] = buildArrangement;
}
}
