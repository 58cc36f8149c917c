// Consolidating (gluing a span of a track's audio clips into one rendered clip) and cropping
// (cutting a track's clips back to a span), on the edit alone.
#include "daw/core/ClipOps.h"

#include "daw/export/DawMissingMedia.h"
#include "daw/session/DawConsolidate.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

namespace dawcore
{
namespace te = tracktion::engine;

namespace clip_ops_consolidate_detail
{
    /** How near two times count as the same edge, in seconds. */
    constexpr double edge = 0.001;

    double startOf (const te::Clip& c)  { return c.getPosition().getStart().inSeconds(); }
    double endOf (const te::Clip& c)    { return c.getPosition().getEnd().inSeconds(); }

    juce::Array<te::Clip*> audioClipsOf (te::AudioTrack& track)
    {
        // The pointers are gathered into a separate array, so callers can split clips without
        // disturbing the list they walk.
        juce::Array<te::Clip*> clips;

        for (auto* c : track.getClips())
            if (dynamic_cast<te::AudioClipBase*> (c) != nullptr)
                clips.add (c);

        return clips;
    }
}

// Splits the clips at both edges of the span, then glues the pieces inside it. A false result with
// an empty error can mean there was nothing to glue.
bool ClipOps::consolidateTrackRange (te::AudioTrack& track, double a, double b, bool ownStep,
                                     const std::function<std::shared_ptr<void>()>& renderHold, juce::String& error)
{
    using namespace clip_ops_consolidate_detail;
    error.clear();

    // An empty or backwards span stands for the whole track, and then no cuts are made.
    const bool wholeTrack = a >= b;
    juce::Array<te::Clip*> candidates;

    for (auto* c : audioClipsOf (track))
        if (wholeTrack || (startOf (*c) < b - edge && endOf (*c) > a + edge))
            candidates.add (c);

    if (candidates.isEmpty())
        return false;

    // Checked before the step and the splits, so a refusal leaves the track untouched.
    if (auto missing = dawsession::missingArrangementAudio (edit, &track, &candidates); ! missing.isEmpty())
    {
        error = dawsession::missingAudioRefusal (missing);
        return false;
    }

    // With ownStep false the edits join whatever step the caller has open.
    if (ownStep)
        openStep ("consolidate");

    if (! wholeTrack)
    {
        // The clips are listed again for each cut, because the second may fall in a piece made by
        // the first: a clip from 0 to 10 cut at 2 and 6 becomes 0 to 2, 2 to 6 and 6 to 10.
        for (double cut : { a, b })
        {
            for (auto* c : audioClipsOf (track))
            {
                // A cut within 1 ms of a clip's edge is skipped, which avoids leaving a sliver.
                if (startOf (*c) < cut - edge && endOf (*c) > cut + edge)
                {
                    splitClip (c, cut, false);
                    break;
                }
            }
        }
    }

    juce::Array<te::Clip*> inside;

    for (auto* c : audioClipsOf (track))
        if (wholeTrack || (startOf (*c) >= a - edge && endOf (*c) <= b + edge))
            inside.add (c);

    if (inside.isEmpty())
        return false;

    const auto editFile = edit.getEditFile();
    const auto folder = dawsession::glueFolderOf (editFile == juce::File() ? juce::File() : editFile.getParentDirectory());
    auto* glued = dawsession::consolidateClips (edit, track, inside, folder, false, renderHold, &error);
    // Reported even if gluing failed, since the splits may already have altered the track.
    changed (ClipChange::Rebuild::yes);
    return glued != nullptr;
}

// Opens no step and reports no change, leaving both to the caller. Clips wholly outside the span
// stay as they are, and clips of every kind are cropped, not just audio.
bool ClipOps::cropTrackRange (te::AudioTrack& track, double a, double b)
{
    using namespace clip_ops_consolidate_detail;

    if (b - a <= edge)
        return false;

    bool cropped = false;
    const juce::Array<te::Clip*> clips (track.getClips());

    for (auto* c : clips)
    {
        if (endOf (*c) <= a + edge || startOf (*c) >= b - edge)
            continue;

        if (startOf (*c) < a - edge)
        {
            // Sync is preserved and the length isn't, so the material that remains keeps its place
            // in time.
            c->setStart (te::TimePosition::fromSeconds (a), true, false);
            cropped = true;
        }

        if (endOf (*c) > b + edge)
        {
            c->setEnd (te::TimePosition::fromSeconds (b), true);
            cropped = true;
        }
    }

    return cropped;
}
}
