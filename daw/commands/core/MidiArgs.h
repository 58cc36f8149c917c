#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"
#include "daw/core/Session.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/session/DawTrackNames.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"

#include <cmath>

/** What the MIDI commands read alike: numbers and flags with their defaults, the track and
    the MIDI clip a command names (found from the session's edit), the steps that do not count
    as a user edit, and the texts they share. */
namespace midiargs
{
    namespace te = tracktion::engine;

    inline constexpr double timelineEndS = 172800.0;
    inline constexpr double shortestMidiClipS = 0.5;
    inline constexpr double spanSlackS = 0.001;
    inline const char* const noEdit = "no edit";
    inline const char* const noMidiClip = "no MIDI clip at that track/clip index";

    inline juce::String dash()     { return juce::String::fromUTF8 ("\xe2\x80\x94"); }

    inline void put (juce::var& reply, const char* key, const juce::var& value)
    {
        reply.getDynamicObject()->setProperty (key, value);
    }

    /** A value with a default for an absent key; numbers convert as the value converts. */
    inline double numberOr (const dawcmd::Call& call, const char* key, double fallback)
    {
        const auto v = call.args.getProperty (key, {});
        const double d = v.isVoid() ? fallback : (double) v;
        return std::isfinite (d) ? d : fallback;
    }

    inline int intOr (const dawcmd::Call& call, const char* key, int fallback)
    {
        return (int) std::floor (numberOr (call, key, fallback));
    }

    inline bool boolOr (const dawcmd::Call& call, const char* key, bool fallback)
    {
        const auto v = call.args.getProperty (key, {});
        return v.isVoid() ? fallback : (bool) v;
    }

    /** Opens a step that does not count as a user edit; inside the assistant's turn the
        change joins the turn's own transaction. */
    inline void beginUncountedStep (const dawcmd::Call& call, const char* name)
    {
        if (! call.agentTurn)
            call.edit()->getUndoManager().beginNewTransaction (name);
    }

    inline te::MidiClip* namedMidiClip (const dawcmd::Call& call)
    {
        auto* clip = dawcore::ClipOps::clipAtIndex (call.session.tracks().trackById (call.strArg ("track")), intOr (call, "clip", -1));
        return dynamic_cast<te::MidiClip*> (clip);
    }

    /** The track the call's "track" names, or null with the refusal (no edit, no such track). */
    inline te::AudioTrack* namedTrack (dawcmd::Call& call, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = dawcmd::Call::fail (noEdit);
            return nullptr;
        }

        auto* track = call.session.tracks().trackById (call.strArg ("track"));

        if (track == nullptr)
            refusal = dawcmd::Call::fail ("no track " + call.strArg ("track"));

        return track;
    }

    /** A step command's reply: {"ok", "channel", "on", "changed", "note" (when not empty),
        "silent" (when the track plays no MIDI)}. */
    juce::var stepCellReply (te::AudioTrack& track, int channel, bool on, bool changed, const juce::String& note);

    /** Beats of one quarter note at the song's start (an x/8 signature gives 2). */
    int denominatorAtStart (te::Edit& edit);

    /** note.audition: the note ("note" 0-127, "velocity" 1-127, 110 when not given) sounded
        once on the named MIDI track's instrument; the host hears it (`noteSounded`). Answers
        {"ok", "track", "note", "velocity"} or the refusal. */
    juce::var noteAudition (dawcmd::Call& call);

    /** What track.add_midi asks for: a synth (the default) or none, and the name as given,
        trimmed. The refusal when there is no edit, the instrument is neither "synth" nor
        "none", or the name is reserved; void when the track may be added. */
    inline juce::var midiTrackAsked (const dawcmd::Call& call, bool& withSynth, juce::String& name)
    {
        if (call.edit() == nullptr)
            return dawcmd::Call::fail (noEdit);

        const auto instrument = call.strArg ("instrument");

        if (call.hasArg ("instrument") && instrument != "synth" && instrument != "none")
            return dawcmd::Call::fail ("track.add_midi: instrument is \"synth\" (a VESSOM, the default) or \"none\" (an empty MIDI track) "
                                       + dash() + " track.set_instrument swaps one in afterwards");

        withSynth = instrument != "none";
        name = call.strArg ("name").trim();

        if (name.isNotEmpty() && dawsession::isReservedTrackName (name))
            return dawcmd::Call::fail (trackargs::reservedNameRefusal (name));

        return {};
    }
}
