// Empty MIDI clips made in the arrangement, on one track or over the time selection.
#include "daw/core/EmptyMidiClips.h"

#include "daw/core/ClipClipboard.h"
#include "daw/core/Session.h"
#include "daw/core/TrackSelection.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/TempoSequence.h"

#include <set>

namespace te = tracktion::engine;

namespace empty_midi_clips_detail
{
    /** A clip made without a length is one bar of four beats. */
    constexpr double defaultClipBeats = 4.0;

    /** The MIDI clip of the track that is not among `before`; null when none is. */
    te::MidiClip* madeClip (te::AudioTrack& track, const std::set<const te::Clip*>& before)
    {
        // Clips are told apart by address alone: the pointers in `before` are compared and not
        // followed, so one whose clip has gone since does no harm here.
        for (auto* clip : track.getClips())
            if (before.count (clip) == 0)
                if (auto* midi = dynamic_cast<te::MidiClip*> (clip))
                    return midi;

        return nullptr;
    }
}

namespace dawcore::emptymidi
{
bool makeAt (Session& session, const juce::String& trackId, double startSeconds, double lengthSeconds, bool sameGesture)
{
    using namespace empty_midi_clips_detail;
    auto* edit = session.edit();

    if (edit == nullptr)
        return false;

    // The same id is used again below as the command's `track` argument and for the selection.
    auto* track = session.tracks().trackById (trackId);

    if (track == nullptr || ! dawsession::isMidiTrack (*track))
        return false;

    const bool sounds = dawsession::trackPlaysMidi (*track);
    const double start = std::max (startSeconds, 0.0);

    // Written as a negated test so that a NaN length takes the default as well. At 120 bpm the bar
    // is 4 * 60 / 120 = 2 seconds. The tempo is held to at least 1 bpm, which rules out a division
    // by zero and caps the default at 240 seconds.
    if (! (lengthSeconds > 0.0))
        lengthSeconds = defaultClipBeats * 60.0 / std::max (edit->tempoSequence.getBpmAt (te::TimePosition::fromSeconds (start)), 1.0);

    // The snapshot has to be taken before the command runs, since the new clip is found afterwards
    // as the one missing from it.
    std::set<const te::Clip*> before;

    for (auto* clip : track->getClips())
        before.insert (clip);

    // The raw object gets its owner when it is wrapped in a `juce::var` for the run below.
    auto* args = new juce::DynamicObject();
    args->setProperty ("track", trackId);
    args->setProperty ("start_s", start);
    args->setProperty ("length_s", lengthSeconds);

    if (sameGesture)
        args->setProperty ("same_gesture", true);

    const auto reply = session.run ("midi.add_clip", juce::var (args));

    // A refusal leaves the selection, the view and the status line as they were.
    if (! (bool) reply.getProperty ("ok", false))
        return false;

    selectTrack (session, trackId);

    // The new clip opens for its notes; where one already covered the span, the track's last.
    auto* made = madeClip (*track, before);

    // If the last clip is not a MIDI clip the cast gives null and no clip is shown, yet the
    // function still returns true because the command went.
    if (made == nullptr && ! track->getClips().isEmpty())
        made = dynamic_cast<te::MidiClip*> (track->getClips().getLast());

    if (made != nullptr)
        session.host().showMadeClip (*made);

    if (! sounds)
        session.host().statusNow (trackId + juce::String::fromUTF8 (": the clip is made \xe2\x80\x94 its notes play nothing until an "
                                                                 "instrument is on the track (drop one on it, or the dock's +)"));

    return true;
}

bool makeOverSelection (Session& session)
{
    auto* edit = session.edit();
    const auto& selection = session.arrangeSelection().time;

    if (edit == nullptr || ! selection.isLive())
        return false;

    // The selection's lane numbers count lanes as shown, so the list must be built with the same
    // folds; otherwise a folded group would shift each lane below it.
    const auto lanes = ClipClipboard::Lanes::ofEdit (*edit, session.host().groupFolds()).tracks;
    const double start = selection.start, length = selection.end - selection.start;
    // Names are gathered first, so no track pointer is kept across the commands that follow.
    juce::StringArray names;

    // Both ends are clamped to the lanes there are: a selection from lane -1 to 2 covers lanes 0
    // to 2. A lane with no track behind it is skipped.
    for (int i = std::max (selection.firstLane, 0); i <= selection.lastLane && i < lanes.size(); ++i)
        if (auto* track = lanes[i])
            names.add (track->getName());

    bool made = false;

    // `makeAt` stands on the left of the `||` so that it runs for each name. The other way round,
    // the first success would short-circuit the rest. A lane that refuses does not stop the
    // others.
    for (const auto& name : names)
        made = makeAt (session, name, start, length, true) || made;

    return made;
}
}
