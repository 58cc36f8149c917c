/*
 * Answers questions about clips by reading their state trees and the engine's getters, without
 * changing the edit. Titles, grooves, first beats, warp markers, clip effects and step patterns
 * are worked out afresh on request, with no state kept between calls. The two effect listings
 * share one filter that turns raw type keys into reported names, and the step queries share one
 * read of the first pattern's tree. Several stored numbers are clamped or given defaults on the
 * way out.
 */
#include "daw/snapshot/ClipQueries.h"

#include "daw/app/StoredIds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Track.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepChannel.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/clips/StepPattern.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace clip_queries_detail
{
    const juce::Identifier typeId { "type" };
    const juce::Identifier modeId { "mode" };

    /** Pattern 0 of a step clip read straight from its tree: asking the clip for it would
        make the pattern list of a clip that has none, and these queries only read. */
    juce::ValueTree firstPatternState (const te::StepClip& clip)
    {
        // A missing PATTERNS child yields an invalid tree, whose own child lookup is invalid too,
        // so callers need just one isValid check.
        return clip.state.getChildWithName (te::IDs::PATTERNS).getChildWithName (te::IDs::PATTERN);
    }

    /** The reported effect children of the clip's effect list, with their snapshot names. */
    template <typename Fn>
    void forEachReportedEffect (const te::AudioClipBase& clip, Fn&& fn)
    {
        for (auto effect : clip.getClipEffectsState())
        {
            if (! effect.hasType (te::IDs::EFFECT))
                continue;

            // An empty name marks a type that is not reported; skipping it here keeps the name
            // list and the detail list in step.
            const auto name = dawsession::clipEffectRawKeyToString (effect[typeId].toString());
            if (name.isNotEmpty())
                fn (effect, name);
        }
    }

    bool stepIsPlain (int velocity, double gate, float probability)
    {
        // The tolerance absorbs rounding in the floating-point values; velocity is an integer and
        // is compared exactly.
        return velocity == 100 && std::abs (gate - 1.0) <= 1.0e-6 && std::abs ((double) probability - 1.0) <= 1.0e-6;
    }
}

namespace dawsession
{
    bool clipTitleIsTrackName (const te::Clip& clip)
    {
        const auto name = clip.getName();
        // A clip that was given exactly the engine's default name by hand also counts as having no
        // name of its own.
        return name.isEmpty()
            || name == te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::midi)
            || name == te::TrackItem::getSuggestedNameForNewItem (te::TrackItem::Type::step);
    }

    juce::String clipTitle (const te::Clip& clip)
    {
        // A name of its own needs no track, and finding the clip's track is a search
        // through the edit's tracks, done here for every clip of a snapshot.
        if (! clipTitleIsTrackName (clip))
            return clip.getName();

        auto* track = clip.getTrack();
        return track != nullptr ? track->getName() : clip.getName();
    }

    juce::String audioClipGroove (const te::AudioClipBase& clip)
    {
        return clip.state[storedids::grooveName].toString();
    }

    double audioClipGrooveStrength (const te::AudioClipBase& clip)
    {
        // Clamped on reading: a stored 1.4 comes back as 1.0 and -0.2 as 0.0.
        return juce::jlimit (0.0, 1.0, (double) clip.state.getProperty (storedids::grooveStrength, 1.0));
    }

    double clipGrooveUserStrength (const te::MidiClip& clip)
    {
        const auto groove = clip.state.getChildWithName (te::IDs::GROOVE);

        // The property's presence decides, not its value, so a user strength of 0 is honoured and
        // not replaced by the engine's.
        if (groove.hasProperty (te::IDs::userStrength))
            return juce::jlimit (0.0, 1.0, (double) groove[te::IDs::userStrength]);

        return (double) clip.grooveStrength.get();
    }

    double midiFirstBeat (te::MidiClip& clip)
    {
        const double loopStart = clip.getLoopStartBeats().inBeats();

        if (clip.isLooping())
            return loopStart;

        // With this flag set, the offset is measured in edit beats from the content's start to the
        // clip's start: loop start 0, clip start at beat 8 and content start at beat 6 give 2.
        if (tracktion::engine::checked::toInt (clip.state.getProperty (te::IDs::proxyAllowed, 0)) != 0)
            return loopStart + clip.edit.tempoSequence.toBeats (clip.getPosition().getStart()).inBeats()
                             - clip.getContentStartBeat().inBeats();

        return loopStart + clip.getOffsetInBeats().inBeats();
    }

    juce::String clipEffectRawKeyToString (const juce::String& raw)
    {
        if (raw == "filter")          return "filter";
        if (raw == "stepVolume")      return "step_volume";
        if (raw == "invert")          return "invert";
        if (raw == "makeMono")        return "make_mono";
        if (raw == "tapeStartStop")   return "tape_stop";
        // Any other key, including one that differs only in case, comes back empty and so counts
        // as not reported.
        return {};
    }

    juce::String clipGrooveName (const te::Clip& clip)
    {
        if (auto* audio = dynamic_cast<const te::AudioClipBase*> (&clip))
            return audio->state[storedids::grooveName].toString();

        if (auto* midi = dynamic_cast<const te::MidiClip*> (&clip))
            return midi->getGrooveTemplate();

        return {};
    }

    std::vector<double> handPlacedWarpSeconds (te::AudioClipBase& clip)
    {
        std::vector<double> out;

        if (! clip.warpTime.get())
            return out;

        const double ls = clip.getSourceLength();
        const bool grooved = clip.state.hasProperty (storedids::grooveBase);
        std::vector<double> before;

        // Entries are parted by semicolons and the number before the colon is a source time:
        // "1.5:1.6;3:3" gives 1.5 and 3. Entries without a colon are ignored.
        if (grooved)
            for (const auto& token : juce::StringArray::fromTokens (clip.state[storedids::grooveBase].toString(), ";", {}))
                if (token.contains (":"))
                    before.push_back (token.upToFirstOccurrenceOf (":", false, false).getDoubleValue());

        for (const auto& m : clip.getWarpTimeManager().getMarkers())
        {
            const double s = m.sourceTime.inSeconds(), w = m.warpTime.inSeconds();

            // Only an unmoved marker at 0 or at the source's end is dropped. With a 4 s source, 4
            // to 4 is skipped, 4 to 4.2 counts as placed, and an unmoved marker at 2 is kept.
            if (std::abs (s - w) < 1.0e-6 && (std::abs (s) <= 1.0e-6 || std::abs (s - ls) <= 1.0e-6))
                continue;

            // Matching goes by source time, because the warp time may differ from the one listed.
            // If the property is there but lists no entries, nothing can match and all remaining
            // markers are dropped.
            if (grooved && std::none_of (before.begin(), before.end(), [s] (double b) { return std::abs (b - s) <= 1.0e-6; }))
                continue;

            out.push_back (w);
        }

        return out;
    }

    int clipEffectCount (const te::AudioClipBase& clip)
    {
        int n = 0;

        // Counts by node type alone, so the result can exceed the length of listClipEffects.
        for (auto effect : clip.getClipEffectsState())
            if (effect.hasType (te::IDs::EFFECT))
                ++n;

        return n;
    }

    juce::StringArray listClipEffects (const te::AudioClipBase& clip)
    {
        juce::StringArray names;
        clip_queries_detail::forEachReportedEffect (clip, [&] (const juce::ValueTree&, const juce::String& name)
        {
            names.add (name);
        });
        return names;
    }

    juce::var listClipEffectDetails (const te::AudioClipBase& clip)
    {
        juce::Array<juce::var> rows;

        clip_queries_detail::forEachReportedEffect (clip, [&] (const juce::ValueTree& effect, const juce::String& name)
        {
            auto* row = new juce::DynamicObject();
            row->setProperty ("type", name);

            if (name == "filter")
            {
                for (auto child : effect)
                {
                    // The filter's settings sit on a child node, so children with neither property
                    // are passed over and the first match ends the search. Without a match the row
                    // carries just its type.
                    if (! child.hasProperty (te::IDs::effectFrequency) && ! child.hasProperty (clip_queries_detail::modeId))
                        continue;

                    // Either property may be missing: a child with just a mode reports 4000 Hz,
                    // and one with just a frequency reports low-pass.
                    row->setProperty ("freq_hz", juce::roundToInt ((double) child.getProperty (te::IDs::effectFrequency, 4000.0)));
                    row->setProperty ("highpass", child.getProperty (clip_queries_detail::modeId, "lowpass").toString() == "highpass");
                    break;
                }
            }

            rows.add (juce::var (row));
        });

        return rows;
    }

    int stepClipNumSteps (const te::StepClip& clip)
    {
        const auto patternState = clip_queries_detail::firstPatternState (clip);
        return patternState.isValid() ? te::StepPattern (patternState, nullptr).getNumNotes() : 0;
    }

    te::StepClip* trackStepClip (te::AudioTrack& track)
    {
        for (auto* clip : track.getClips())
            if (auto* step = dynamic_cast<te::StepClip*> (clip))
                return step;

        return nullptr;
    }

    std::vector<StepChannelInfo> stepPattern (te::AudioTrack& track)
    {
        auto* clip = trackStepClip (track);
        return clip != nullptr ? stepPattern (*clip) : std::vector<StepChannelInfo>();
    }

    std::vector<StepChannelInfo> stepPattern (const te::StepClip& clip)
    {
        std::vector<StepChannelInfo> result;
        const auto patternState = clip_queries_detail::firstPatternState (clip);
        if (! patternState.isValid())
            return result;

        const te::StepPattern pattern (patternState, nullptr);
        const int numSteps = pattern.getNumNotes();
        const auto channels = clip.getChannels();

        // The row index j addresses both the pattern's notes and the clip's channel list, so the
        // note number and name below belong to the row just read.
        for (int j = 0; j < (int) channels.size(); ++j)
        {
            StepChannelInfo info;
            bool varied = false;

            for (int s = 0; s < numSteps; ++s)
            {
                if (! pattern.getNote (j, s))
                    continue;

                // The four lists grow together, so the same position in each describes the same
                // step.
                info.steps.push_back (s);
                info.velocities.push_back (pattern.getVelocity (j, s));
                info.gates.push_back (pattern.getGate (j, s));
                info.probabilities.push_back (pattern.getProbability (j, s));
                varied = varied || ! clip_queries_detail::stepIsPlain (info.velocities.back(), info.gates.back(),
                                                                        info.probabilities.back());
            }

            if (info.steps.empty())
                continue;

            // One varied step keeps all three lists whole: steps 0 and 4 with velocities 100 and
            // 80, otherwise plain, give velocities {100, 80}, gates {1, 1} and probabilities {1,
            // 1}.
            if (! varied)
            {
                info.velocities.clear();
                info.gates.clear();
                info.probabilities.clear();
            }

            info.note = channels[(size_t) j].getNoteNumber();
            info.name = channels[(size_t) j].getDisplayName();
            result.push_back (std::move (info));
        }

        return result;
    }

    bool clipAddress (const tracktion::engine::Edit& edit, tracktion::engine::Clip* clip, juce::String& trackName, int& index)
    {
        if (clip == nullptr)
            return false;

        for (auto* t : tracktion::engine::getAudioTracks (edit))
        {
            // indexOf gives -1 for a clip this track does not hold, so 0 is a valid hit.
            const int i = t->getClips().indexOf (clip);

            if (i >= 0)
            {
                trackName = t->getName();
                index = i;
                return true;
            }
        }

        return false;
    }
}
