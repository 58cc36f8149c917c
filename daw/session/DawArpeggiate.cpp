/*
 * Works out an arpeggio's pitches and writes them into a MIDI clip, and separately switches a
 * track's live arpeggiator on or off. A chord becomes a sorted pool of pitches, the pattern turns
 * the pool into one cycle, and arpeggiate repeats that cycle across the length. arpeggiateProblem
 * gives the wording for arguments that arpeggiate refuses with a bare -1.
 */
#include "DawArpeggiate.h"

#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawArp.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

#include <algorithm>

namespace dawsession
{
namespace te = tracktion::engine;

namespace arpeggiate_detail
{
    // endSlack absorbs rounding: ten steps of 0.1 add up to just under 1.0, which would otherwise
    // let an eleventh note into a one-beat length.
    constexpr double smallestRate = 0.001, smallestLength = 1e-4, endSlack = 1e-6;
    constexpr double shortestGate = 0.05;
    /** The shuffle's fixed seed and its linear congruential steps. */
    constexpr juce::uint32 shuffleSeed = 2654435769u, lcgMultiplier = 1664525u, lcgIncrement = 1013904223u;

    juce::Array<int> notePool (const juce::Array<int>& chord, int octaves)
    {
        juce::Array<int> pool;

        // Chord {60, 64} over 2 octaves gives 60, 64, 72, 76; {120} over 2 gives 120 alone, as 132
        // is out of range.
        for (int k = 0; k < std::max (octaves, 1); ++k)
            for (int pitch : chord)
                if (const int p = pitch + 12 * k; p >= 0 && p <= 127)
                    pool.addIfNotAlreadyThere (p);

        pool.sort();
        return pool;
    }
}

juce::String arpeggiateProblem (const juce::Array<int>& chord, double rateBeats, int octaves, double lengthBeats)
{
    using namespace arpeggiate_detail;

    if (chord.isEmpty())
        return "midi.arpeggiate needs chord:[pitches]";

    // Written as a negated >= so that NaN is refused too.
    if (! (rateBeats >= smallestRate))
        return "rate_beats must be more than 0 (0.25 = a sixteenth note)";

    if (! (lengthBeats >= smallestLength))
        return "length_beats must be more than 0";

    if (notePool (chord, octaves).isEmpty())
        return "none of the chord's pitches is a MIDI note (0-127)";

    return {};
}

juce::Array<int> arpeggioCycle (const juce::Array<int>& chord, const juce::String& pattern, int octaves)
{
    using namespace arpeggiate_detail;
    auto pool = notePool (chord, octaves);
    const auto p = pattern.trim().toLowerCase();

    // The prefixes are tested in this order: "downup" counts as down, and a word that matches none
    // falls through to the ascending pool.
    if (p.startsWith ("down"))
    {
        std::reverse (pool.begin(), pool.end());
        return pool;
    }

    if (p.startsWith ("up") && p.contains ("down"))
    {
        // Up, then from the top back down to the second-lowest: the top sounds twice at the
        // turn and the bottom once a cycle (2n - 1 pitches).
        auto cycle = pool;

        for (int i = pool.size() - 1; i >= 1; --i)
            cycle.add (pool[i]);

        return cycle;
    }

    if (p.startsWith ("rand"))
    {
        // The fixed seed makes the shuffle repeatable: pools of the same size are reordered the
        // same way on each call.
        auto x = shuffleSeed;

        for (int i = pool.size() - 1; i >= 1; --i)
        {
            x = x * lcgMultiplier + lcgIncrement;
            pool.swap (i, (int) (x % (juce::uint32) (i + 1)));
        }
    }

    return pool;
}

int arpeggiate (te::MidiClip& clip, const juce::Array<int>& chord, const juce::String& pattern,
                double rateBeats, int octaves, double lengthBeats, double gate, int velocity,
                juce::UndoManager* um, double startBeat)
{
    using namespace arpeggiate_detail;

    if (! (lengthBeats >= smallestLength) || ! (rateBeats >= smallestRate) || chord.isEmpty())
        return -1;

    const auto cycle = arpeggioCycle (chord, pattern, octaves);

    if (cycle.isEmpty())
        return -1;

    auto& sequence = clip.getSequence();
    // The checks come before this line because it empties the whole sequence, also outside the new
    // arpeggio's span.
    sequence.clear (um);

    const double length = rateBeats * std::clamp (gate, shortestGate, 1.0);
    const int noteVelocity = std::clamp (velocity, 1, 127);
    const double origin = std::max (startBeat, 0.0);
    double offset = 0.0;
    int written = 0;

    // Length 1 at rate 0.25 starts notes at 0, 0.25, 0.5 and 0.75; a shorter cycle wraps round.
    for (int k = 0; offset < lengthBeats - endSlack && k < maxArpeggioNotes; ++k, offset += rateBeats)
        if (sequence.addNote (cycle[k % cycle.size()], te::BeatPosition::fromBeats (origin + offset),
                              te::BeatDuration::fromBeats (length), noteVelocity, 0, um) != nullptr)
            ++written;

    return written;
}

te::ArpPlugin* setTrackArp (te::AudioTrack& track, bool on, const juce::var& params, juce::StringArray* problems)
{
    auto* arp = trackArp (track);

    if (! on)
    {
        if (arp != nullptr)
            arp->removeFromParent();

        return nullptr;
    }

    if (arp == nullptr)
    {
        if (! isMidiTrack (track))
            return nullptr;

        auto made = track.edit.getPluginCache().createNewPlugin (te::ArpPlugin::xmlTypeName, juce::PluginDescription());

        if (made == nullptr)
            return nullptr;

        // Index 0 puts the arpeggiator ahead of the track's other plug-ins, so the notes reach it
        // before the instrument.
        track.pluginList.insertPlugin (made, 0, nullptr);
        arp = trackArp (track);

        if (arp == nullptr)
            return nullptr;
    }

    const auto notApplied = applyArpParams (*arp, params);

    // The null answers above leave problems as the caller passed it.
    if (problems != nullptr)
        *problems = notApplied;

    return arp;
}
}
