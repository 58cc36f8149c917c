/*
 * Writes drum patterns into the first pattern of a track's step clip. A whole beat first gets its
 * clip, then a row for each note, and collects the cells to switch on so that they are written
 * once per row at the end. A single cell goes through the same row lookup but is written directly.
 * Rows are addressed by their index in the clip, which is what the lookup returns and the pattern
 * calls take.
 */
#include "DawStepClips.h"

#include "daw/session/DawClipOrder.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace dawsession
{
namespace te = tracktion::engine;

namespace step_clips_detail
{
    constexpr double shortestGate = 0.05, longestGate = 4.0;
    constexpr int defaultSteps = 16;

    // Anything below 1 means "not given" and becomes 16, while 1 is raised to 2 and 600 lowered to
    // 512.
    int patternSteps (int steps)
    {
        return steps < 1 ? defaultSteps : std::clamp (steps, fewestPatternSteps, mostPatternSteps);
    }

    /** The row's parallel list entry j, or void. */
    juce::var entryAt (const juce::var& row, const char* key, int j)
    {
        if (auto* list = row.getProperty (key, {}).getArray())
            if (j < list->size())
                return list->getReference (j);

        return {};
    }
}

double stepLengthBeats (const te::Edit& edit)
{
    // Only the time signature at time zero counts: 4/4 gives 4 / 16 = 0.25 beats a step, 6/8 gives
    // 8 / 16 = 0.5.
    const int denominator = edit.tempoSequence.getTimeSigAt (te::TimePosition::fromSeconds (0.0)).getDenominator();
    return std::max (denominator, 1) / 16.0;
}

te::StepClip* ensureStepClip (te::AudioTrack& track, int steps)
{
    using namespace step_clips_detail;

    // An existing clip is returned as it is, whatever step count was asked; a caller that needs
    // that count must set it on the pattern.
    if (auto* existing = trackStepClip (track))
        return existing;

    const int n = patternSteps (steps);
    const double step = stepLengthBeats (track.edit);
    const auto& tempo = track.edit.tempoSequence;
    // The length is worked out in beats and turned into time by the tempo sequence: 16 steps of
    // 0.25 beats end at beat 4.
    const te::TimeRange range { tempo.toTime (te::BeatPosition::fromBeats (0.0)),
                                tempo.toTime (te::BeatPosition::fromBeats (step * n)) };
    auto* clip = dynamic_cast<te::StepClip*> (track.insertNewClip (te::TrackItem::Type::step, "Beat", range));

    if (clip != nullptr && std::abs (step - te::StepPattern::defaultNoteLengthBeats) > 1e-9)
        clip->getPattern (0).setNoteLength (te::BeatDuration::fromBeats (step));

    sortClipsNow (track);
    return clip;
}

int stepChannelFor (te::StepClip& clip, int note, bool create)
{
    const auto channels = clip.getChannels();

    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].getNoteNumber() == note)
            return (int) i;

    if (! create)
        return -1;

    const int before = clip.getNumChannels();
    clip.insertNewChannel (before);

    // The insertion is judged by the row count, so a clip that takes no more rows answers -1
    // instead of an index past its end.
    if (clip.getNumChannels() <= before)
        return -1;

    // The rows are fetched again because the list searched above was taken before the new row
    // existed.
    clip.getChannels()[(size_t) before].setNoteNumber (note);
    return before;
}

int programStepBeat (te::AudioTrack& track, const juce::var& rows, int steps, juce::Array<int>* leftOut, int* cleared)
{
    using namespace step_clips_detail;
    auto* clip = ensureStepClip (track, steps);

    if (clip == nullptr)
        return 0;

    auto pattern = clip->getPattern (0);

    // Counted before the pattern is shortened or cleared, or cells that were on would be missed.
    if (cleared != nullptr)
        *cleared = pattern.countNotesOn();

    // Needed for a clip that was already there, since its length did not follow the asked steps;
    // below 1 the pattern keeps its own length.
    if (steps > 0)
        pattern.setNumNotes (std::clamp (steps, fewestPatternSteps, mostPatternSteps));

    pattern.clear();
    const int numSteps = pattern.getNumNotes();
    // The cells each row switches on, written once per row at the end.
    std::map<int, juce::BigInteger> onCells;

    if (auto* list = rows.getArray())
    {
        for (auto& row : *list)
        {
            const auto noteVar = row.getProperty ("note", {});
            // A row without a note plays 36; a given one is held to 0..127.
            const int note = std::clamp (noteVar.isVoid() ? 36 : (int) noteVar, 0, 127);
            const int channel = stepChannelFor (*clip, note, true);

            if (channel < 0)
            {
                if (leftOut != nullptr)
                    leftOut->addIfNotAlreadyThere (note);

                continue;
            }

            const auto velocityVar = row.getProperty ("velocity", {});
            const int velocity = std::clamp (velocityVar.isVoid() ? 100 : (int) velocityVar, 1, 127);

            // Cleared cells read the default velocity; only a row met before can hold another.
            const bool rowSeen = onCells.find (channel) != onCells.end();
            // The entry is made even when the row has no step list. Rows with the same note share
            // it, so steps 0 and 4 in one and 8 in another leave all three on.
            auto& rowCells = onCells[channel];
            auto* stepList = row.getProperty ("steps", {}).getArray();

            if (stepList == nullptr)
                continue;

            for (int j = 0; j < stepList->size(); ++j)
            {
                const int step = (int) stepList->getReference (j);

                // A step outside the pattern is skipped but j still advances, so with steps 0, 99,
                // 8 in a 16-step pattern the third gate still belongs to step 8.
                if (! juce::isPositiveAndBelow (step, numSteps))
                    continue;

                rowCells.setBit (step);

                if ((rowSeen || velocity != te::StepPattern::defaultVelocity) && pattern.getVelocity (channel, step) != velocity)
                    pattern.setVelocity (channel, step, velocity);

                if (const auto gate = entryAt (row, "gates", j); ! gate.isVoid())
                    pattern.setGate (channel, step, std::clamp ((double) gate, shortestGate, longestGate));

                if (const auto chance = entryAt (row, "probabilities", j); ! chance.isVoid())
                    pattern.setProbability (channel, step, (float) std::clamp ((double) chance, 0.0, 1.0));
            }
        }
    }

    for (auto& [channel, cells] : onCells)
        pattern.setNotes (channel, cells);

    clip->resizeClipForPatternInstances();
    return clip->getNumChannels();
}

int setStepCell (te::StepClip& clip, int note, int step, bool on, int velocity, double gate, float probability)
{
    using namespace step_clips_detail;
    auto pattern = clip.getPattern (0);

    // Tested before the row lookup, so a bad step never leaves a new empty row behind.
    if (! juce::isPositiveAndBelow (step, pattern.getNumNotes()))
        return -1;

    const int channel = stepChannelFor (clip, note, on);

    if (channel < 0)
        return -1;

    // Switching off touches only the cell's on state; the velocity, gate and probability passed in
    // are ignored.
    if (! on)
    {
        pattern.setNote (channel, step, false);
        return channel;
    }

    pattern.setNote (channel, step, true);

    // A negative velocity leaves the cell's own value, and 0 is written as 1.
    if (velocity >= 0)
        pattern.setVelocity (channel, step, velocity == 0 ? 1 : std::min (velocity, 127));

    if (gate > 0.0)
        pattern.setGate (channel, step, std::clamp (gate, shortestGate, longestGate));

    if (probability >= 0.0f)
        pattern.setProbability (channel, step, std::min (probability, 1.0f));

    clip.resizeClipForPatternInstances();
    return channel;
}
}
