// The arrangement's operations on a clip's musical behaviour: pitch, the time-stretch
// mode, following the song key and warping to the song tempo. Each is one named user-edit
// step; an address that names no audio clip changes nothing and opens no step.
#include "daw/timeline/ArrangeView.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineBehaviour.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace te = tracktion::engine;

namespace arrange_musical_detail
{
    // The pitch limit is four octaves either way. The two tolerances are in seconds; agentWarpClip
    // uses them to tell a clip that covers its whole file from one that plays a piece of it.
    constexpr double mostSemitones = 48.0, fileStartTolerance = 0.01, wholeFileTolerance = 0.02;
    const char* const notAudio = "clip not found or not audio";

    double round3 (double v)    { return editsnapshot::roundAway (v, 3); }

    /** Where the warped clip's source tempo came from, as the reply says it. */
    juce::String sourceBpmFrom (te::AudioClipBase& clip, double songBpm, double sourceBpm)
    {
        // The first source that fits is reported. A missing property reads as 0.0 and falls
        // through, as does a zero, negative or non-finite one.
        if (const double stated = clip.state.getProperty (storedids::sourceBpm, 0.0); std::isfinite (stated) && stated > 0.0)
            return "stated";

        if (dawsession::bpmFromFilename (clip.getOriginalFile().getFileName()) > 0.0)
            return "file name";

        if (std::abs (songBpm - sourceBpm) < 0.001)
            return "none (taken to be at the song's tempo)";

        return "length";
    }
}

// Turns the lane address into an item ID and leaves the work to agentPitchClipByID. A missing clip
// becomes an empty ID, which that method refuses before it opens a step.
bool ArrangeView::agentPitchClip (const juce::String& trackText, int index, double semitones, bool sameGesture)
{
    auto* clip = warpClip (trackText, index);
    return agentPitchClipByID (clip != nullptr ? clip->itemID.toString() : juce::String(), semitones, sameGesture);
}

bool ArrangeView::agentPitchClipByID (const juce::String& clipId, double semitones, bool sameGesture)
{
    using namespace arrange_musical_detail;

    if (clipId.isEmpty())
        return false;

    auto* clip = dynamic_cast<te::AudioClipBase*> (edit.findClipForID (te::EditItemID::fromString (clipId)));

    if (clip == nullptr)
        return false;

    // Opened only once the clip is known to exist. With sameGesture set, the call joins the step
    // that is already open, so a run of small pitch changes undoes as one.
    if (! sameGesture)
        openStep ("clip pitch");

    if (! clip->effectsEnabled() && clip->usesProxy() && edit.engine.getEngineBehaviour().getClipDefaults().useProxyFile)
        clip->setUsesProxy (false);

    dawsession::preArmStretcher (*clip);
    // A request of 60 becomes 48. Narrowing to float first makes the comparison with the clip's
    // own pitch like for like.
    const auto pitch = (float) juce::jlimit (-mostSemitones, mostSemitones, semitones);

    // A clip that has never stored a pitch gets the property even when the value equals its
    // current pitch, such as 0; otherwise an unchanged pitch is not written again.
    if (! clip->state.hasProperty (te::IDs::pitchChange) || clip->getPitchChange() != pitch)
        clip->setPitchChange (pitch);

    dawsession::releaseAutoArmedStretcher (*clip, &edit.getUndoManager());
    dawsession::stampAgentPitchSeen (*clip, &edit.getUndoManager());
    repaint();
    return true;
}

juce::String ArrangeView::agentStretchModeClip (const juce::String& trackText, int index, const juce::String& mode)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return arrange_musical_detail::notAudio;

    // Resolved before the step opens, so an unknown mode changes nothing and the reply lists the
    // names that work. An empty reply means success.
    const auto chosen = dawsession::stretchModeFromName (edit.engine, mode);

    if (! chosen)
        return "no stretch mode called '" + mode + juce::String::fromUTF8 ("' \xe2\x80\x94 this build has: ")
             + dawsession::stretchModeNames (edit.engine).joinIntoString (", ");

    openStep ("clip stretch mode");
    clip->setTimeStretchMode (*chosen);
    dawsession::clearStretcherAutoArm (*clip, &edit.getUndoManager());
    repaint();
    return {};
}

juce::String ArrangeView::clipStretchMode (const juce::String& trackText, int index) const
{
    auto* clip = warpClip (trackText, index);
    return clip != nullptr ? dawsession::stretchModeName (clip->getTimeStretchMode()) : juce::String();
}

juce::String ArrangeView::agentAutoPitchClip (const juce::String& trackText, int index, bool on, int root)
{
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return arrange_musical_detail::notAudio;

    // The root note joins the step that is open before this one.
    if (root >= 0)
    {
        // The loop info is changed in a local copy and handed back whole. Only the pitch class is
        // kept: 62 becomes 2. A negative root leaves the stored one alone.
        auto info = clip->getLoopInfo();
        info.setRootNote (root % 12);
        clip->setLoopInfo (info);
    }

    // Tested after the root is stored, so one call can name the key and switch following on.
    // Switching off needs no root.
    if (on && clip->getLoopInfo().getRootNote() < 0)
        return juce::String::fromUTF8 ("tell me what key this clip is in first (root_note) \xe2\x80\x94 without it there is nothing to move it from");

    openStep ("clip follow key");
    dawsession::preArmStretcher (*clip);
    clip->state.setProperty (te::IDs::autoPitchMode, 0, &edit.getUndoManager());
    clip->setAutoPitch (on);

    if (! on)
        dawsession::releaseAutoArmedStretcher (*clip, &edit.getUndoManager());

    repaint();
    return {};
}

bool ArrangeView::clipFollowsKey (const juce::String& trackText, int index) const
{
    auto* clip = warpClip (trackText, index);
    return clip != nullptr && clip->autoPitch.get();
}

int ArrangeView::clipRootNote (const juce::String& trackText, int index) const
{
    auto* clip = warpClip (trackText, index);
    return clip != nullptr ? clip->getLoopInfo().getRootNote() : -1;
}

bool ArrangeView::agentWarpClip (const juce::String& trackText, int index, bool on, double sourceBpm, juce::DynamicObject* reply)
{
    using namespace arrange_musical_detail;
    auto* clip = warpClip (trackText, index);

    if (clip == nullptr)
        return false;

    // Holds a reference across the warp, whose overlap clean-up can take clips off their tracks,
    // so the clip can still be read for the reply.
    const te::AudioClipBase::Ptr keep (clip);
    const auto fileSeconds = clip->getSourceLength();
    // Measured before the warp, which may change the clip's length. For a 10 s file, a clip at
    // offset 0 lasting 9.99 s counts as whole; an offset of 0.5 s makes it a piece.
    const bool piece = clip->getPosition().getOffset().inSeconds() >= fileStartTolerance
                    || std::abs (clip->getPosition().getLength().inSeconds() - fileSeconds) >= wholeFileTolerance;

    openStep ("clip warp");
    dawsession::setClipWarp (edit, *clip, on, on ? sourceBpm : 0.0);

    if (reply != nullptr)
    {
        const auto pos = clip->getPosition();
        reply->setProperty ("warp", clip->autoTempo.get());
        reply->setProperty ("start_s", pos.getStart().inSeconds());
        reply->setProperty ("length_s", pos.getLength().inSeconds());

        if (clip->autoTempo.get() && fileSeconds > 0.0)
        {
            // The source tempo is worked back from the beats assigned to the file: 16 beats over 8
            // s give 120. With the song at 90, the speed below is 0.75.
            const auto source = round3 (clip->getLoopInfo().getNumBeats() * 60.0 / fileSeconds);
            const auto song = round3 (edit.tempoSequence.getBpmAt (pos.getStart()));
            reply->setProperty ("source_bpm", source);
            reply->setProperty ("song_bpm", song);

            if (source > 0.0)
                reply->setProperty ("speed", editsnapshot::roundAway (song / source, 4));

            reply->setProperty ("source_bpm_from", sourceBpmFrom (*clip, song, source));
            reply->setProperty ("plays_file_from_s", round3 (dawsession::clipSourceStartSeconds (*clip, fileSeconds)));
            reply->setProperty ("plays_file_for_s", round3 (dawsession::clipCoveredSourceSeconds (*clip, fileSeconds)));

            // Added only when the caller stated a tempo and the clip was a piece of its file
            // before the warp.
            if (sourceBpm > 0.0 && piece)
                reply->setProperty ("note", "a piece of its file: it kept its place and its length and starts on the same "
                                            "music; how much of the file it now plays is plays_file_for_s");
        }
    }

    rebuildClips();
    return true;
}

int ArrangeView::agentWarpAll (bool on)
{
    openStep (on ? "warp all clips" : "unwarp all clips");
    // The clips are gathered first, with references held, because warping one can remove another
    // from its track and would upset a loop over the live lists.
    juce::ReferenceCountedArray<te::AudioClipBase> clips;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* clip : track->getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
                clips.add (audio);

    int count = 0;

    for (auto* clip : clips)
    {
        if (clip->getClipTrack() == nullptr)
            continue;      // cleared away by an earlier clip's overlap clean-up

        dawsession::setClipWarp (edit, *clip, on, 0.0);
        // Clips skipped above are left out of the returned number.
        ++count;
    }

    rebuildClips();
    return count;
}
