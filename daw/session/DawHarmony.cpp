/*
 * Writes the song's chords and key changes into the edit, and checks the texts that name a tonic
 * or a scale. Places are worked out in beats, with the tempo sequence converting to and from time,
 * so tempo changes are taken into account. The scale check and the scale parser share the same two
 * helpers, which keeps what is accepted and what is understood in step.
 */
#include "DawHarmony.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace dawsession
{
namespace te = tracktion::engine;

namespace harmony_detail
{
    // Shorter requests are raised to this, so zero or negative beats still give the clip a length.
    constexpr double shortestChordBeats = 0.25;
    /** Key changes this close (in beats) are at the same place. */
    constexpr double samePlaceBeats = 0.01;

    /** 1 major, 2 minor, 0 neither, for the trimmed lower-case text. */
    int majorOrMinor (const juce::String& lower)
    {
        // An empty text counts as major. The text must already be lower-case, as these comparisons
        // heed case.
        if (lower.isEmpty() || lower.startsWith ("maj") || lower == "ionian")
            return 1;

        if (lower.startsWith ("min") || lower == "aeolian")
            return 2;

        return 0;
    }

    /** The engine's scale name equal to the text ignoring case; empty when none is. */
    juce::String listedScale (const juce::String& trimmed)
    {
        for (auto& name : te::Scale::getScaleStrings())
            if (name.equalsIgnoreCase (trimmed))
                return name;

        return {};
    }
}

int setChordProgression (te::Edit& edit, const juce::StringArray& chordNames, double beatsPerChord)
{
    using namespace harmony_detail;
    auto* chordTrack = edit.ensureChordTrack();

    if (chordTrack == nullptr)
        return 0;

    // This is a copy of the track's list, so removing clips can't disturb the array being walked.
    const auto clips = chordTrack->getClips();

    for (int i = clips.size(); --i >= 0;)
        clips[i]->removeFromParent();

    // Checked only after the clips are gone, so that an empty list clears the track.
    if (chordNames.isEmpty())
        return 0;

    const double b = std::max (beatsPerChord, shortestChordBeats);
    const auto& tempo = edit.tempoSequence;
    // Four names at 2 beats each span beats 0 to 8.
    const te::TimeRange range { tempo.toTime (te::BeatPosition::fromBeats (0.0)),
                                tempo.toTime (te::BeatPosition::fromBeats (b * chordNames.size())) };
    auto* chord = dynamic_cast<te::ChordClip*> (chordTrack->insertNewClip (te::TrackItem::Type::chord, "Progression", range));

    if (chord == nullptr || chord->getPatternGenerator() == nullptr)
        return 0;

    auto* generator = chord->getPatternGenerator();
    generator->setChordProgressionFromChordNames (chordNames);

    // Items that already store the right length are left untouched, which spares needless changes
    // to the edit; the tolerance absorbs rounding.
    for (auto& item : generator->getChordProgression())
        if (! item.isLengthInBeatsStored() || std::abs (item.getLengthInBeats() - b) > 1e-9)
            item.setLengthInBeats (b);

    return generator->getNumItems();
}

// "C", "Bb" and "f#" pass; "H" and "Cis" fail. Only the first letter may be in either case, so
// "BB" fails too.
bool tonicIsValid (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty() || t.length() > 3)
        return false;

    const auto first = juce::CharacterFunctions::toUpperCase (t[0]);

    if (first < 'A' || first > 'G')
        return false;

    return t.substring (1).containsOnly ("#sb");
}

bool scaleIsKnown (const juce::String& text)
{
    using namespace harmony_detail;
    const auto trimmed = text.trim();
    return majorOrMinor (trimmed.toLowerCase()) != 0 || listedScale (trimmed).isNotEmpty();
}

te::Scale::ScaleType parseScale (const juce::String& text)
{
    using namespace harmony_detail;
    const auto trimmed = text.trim();

    switch (majorOrMinor (trimmed.toLowerCase()))
    {
        case 1:  return te::Scale::major;
        case 2:  return te::Scale::minor;
        default: break;
    }

    // The lookup gets the engine's own spelling of the name, not the caller's.
    const auto listed = listedScale (trimmed);
    return listed.isNotEmpty() ? te::Scale::getTypeFromName (listed) : te::Scale::major;
}

void setKeyChange (te::Edit& edit, double atSeconds, int pitch, te::Scale::ScaleType scale)
{
    using namespace harmony_detail;
    auto& pitches = edit.pitchSequence;
    // Times before the song's start are raised to 0 before the conversion to beats.
    const double b = edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (std::max (atSeconds, 0.0))).inBeats();

    for (auto* setting : pitches.getPitches())
    {
        // A change at beat 4.005 is reused for a request at beat 4, so near-equal times don't pile
        // up key changes.
        if (std::abs (setting->getStartBeat().inBeats() - b) <= samePlaceBeats)
        {
            setting->setPitch (pitch);
            setting->setScaleID (scale);
            return;
        }
    }

    // Reached when no change lies near the start; the first one is then altered, wherever it is,
    // instead of a second being added before it.
    if (b < samePlaceBeats && pitches.getNumPitches() > 0)
    {
        auto* first = pitches.getPitch (0);
        first->setPitch (pitch);
        first->setScaleID (scale);
        return;
    }

    pitches.insertPitch (te::BeatPosition::fromBeats (b), pitch, scale);
}
}
