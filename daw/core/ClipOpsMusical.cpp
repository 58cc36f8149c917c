// The operations on a clip's musical behaviour: pitch, the time-stretch mode, following the
// song key and warping to the song tempo.
#include "daw/core/ClipOps.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawWarp.h"
#include "daw/snapshot/EditSnapshot.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineBehaviour.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace te = tracktion::engine;

namespace clip_ops_musical_detail
{
    constexpr double mostSemitones = 48.0, fileStartTolerance = 0.01, wholeFileTolerance = 0.02;
    const char* const notAudio = "clip not found or not audio";

    double round3 (double v)    { return editsnapshot::roundAway (v, 3); }

    /** Where the warped clip's source tempo came from, as the reply says it. */
    juce::String sourceBpmFrom (te::AudioClipBase& clip, double songBpm, double sourceBpm)
    {
        // The sources are tried in order of trust: a stated tempo, one in the file name, then a
        // match with the song, and the file's length if none applies. A stated value that is zero,
        // negative or not finite is passed over.
        if (const double stated = clip.state.getProperty (storedids::sourceBpm, 0.0); std::isfinite (stated) && stated > 0.0)
            return "stated";

        if (dawsession::bpmFromFilename (clip.getOriginalFile().getFileName()) > 0.0)
            return "file name";

        if (std::abs (songBpm - sourceBpm) < 0.001)
            return "none (taken to be at the song's tempo)";

        return "length";
    }
}

namespace dawcore
{
// A clip that isn't found becomes an empty id, which pitchClipById refuses.
bool ClipOps::pitchClip (const juce::String& trackText, int index, double semitones, bool sameGesture)
{
    auto* c = audioClip (trackText, index);
    return pitchClipById (c != nullptr ? c->itemID.toString() : juce::String(), semitones, sameGesture);
}

// Arms the stretcher, writes the pitch and then lets an automatic arming go. The release comes
// last so that it sees the final pitch.
bool ClipOps::pitchClipById (const juce::String& clipId, double semitones, bool sameGesture)
{
    using namespace clip_ops_musical_detail;

    if (clipId.isEmpty())
        return false;

    auto* c = dynamic_cast<te::AudioClipBase*> (edit.findClipForID (te::EditItemID::fromString (clipId)));

    if (c == nullptr)
        return false;

    if (! sameGesture)
        openStep ("clip pitch");

    // A proxy is a rendered copy that a new pitch would make out of date, so a clip without
    // effects stops using one when the engine's defaults have proxies on.
    if (! c->effectsEnabled() && c->usesProxy() && edit.engine.getEngineBehaviour().getClipDefaults().useProxyFile)
        c->setUsesProxy (false);

    dawsession::preArmStretcher (*c);
    const auto pitch = (float) juce::jlimit (-mostSemitones, mostSemitones, semitones);

    // An unchanged pitch isn't written again, but a clip that has no pitch property yet gets the
    // call even when the values agree.
    if (! c->state.hasProperty (te::IDs::pitchChange) || c->getPitchChange() != pitch)
        c->setPitchChange (pitch);

    dawsession::releaseAutoArmedStretcher (*c, &edit.getUndoManager());
    dawsession::stampAgentPitchSeen (*c, &edit.getUndoManager());
    changed (ClipChange::Rebuild::no);
    return true;
}

// Returns an empty string on success and otherwise the reason for refusing. An unknown mode is
// turned down before a step opens, with the names that would work.
juce::String ClipOps::setStretchMode (const juce::String& trackText, int index, const juce::String& mode)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return clip_ops_musical_detail::notAudio;

    const auto chosen = dawsession::stretchModeFromName (edit.engine, mode);

    if (! chosen)
        return "no stretch mode called '" + mode + juce::String::fromUTF8 ("' \xe2\x80\x94 this build has: ")
             + dawsession::stretchModeNames (edit.engine).joinIntoString (", ");

    openStep ("clip stretch mode");
    c->setTimeStretchMode (*chosen);
    // The mode is now an explicit choice, so the mark of automatic arming is cleared and a later
    // release has no reason to take it for its own.
    dawsession::clearStretcherAutoArm (*c, &edit.getUndoManager());
    changed (ClipChange::Rebuild::no);
    return {};
}

juce::String ClipOps::stretchModeOf (const juce::String& trackText, int index) const
{
    auto* c = audioClip (trackText, index);
    return c != nullptr ? dawsession::stretchModeName (c->getTimeStretchMode()) : juce::String();
}

juce::String ClipOps::setFollowKey (const juce::String& trackText, int index, bool on, int root)
{
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return clip_ops_musical_detail::notAudio;

    // The root note joins the step that is open before this one.
    if (root >= 0)
    {
        auto info = c->getLoopInfo();
        // Only the pitch class is kept, so note 62 is stored as 2. A negative root means none was
        // given and leaves the stored one alone.
        info.setRootNote (root % 12);
        c->setLoopInfo (info);
    }

    // Following needs a root to transpose from; turning it off doesn't, so that is never refused
    // here.
    if (on && c->getLoopInfo().getRootNote() < 0)
        return juce::String::fromUTF8 ("tell me what key this clip is in first (root_note) \xe2\x80\x94 without it there is nothing to move it from");

    openStep ("clip follow key");
    dawsession::preArmStretcher (*c);
    c->state.setProperty (te::IDs::autoPitchMode, 0, &edit.getUndoManager());
    c->setAutoPitch (on);

    // While the clip follows the key it may still need the stretcher, so the release happens only
    // on switching off.
    if (! on)
        dawsession::releaseAutoArmedStretcher (*c, &edit.getUndoManager());

    changed (ClipChange::Rebuild::no);
    return {};
}

bool ClipOps::followsKey (const juce::String& trackText, int index) const
{
    auto* c = audioClip (trackText, index);
    return c != nullptr && c->autoPitch.get();
}

// A negative answer covers both a missing clip and a clip whose root isn't known.
int ClipOps::rootNoteOf (const juce::String& trackText, int index) const
{
    auto* c = audioClip (trackText, index);
    return c != nullptr ? c->getLoopInfo().getRootNote() : -1;
}

// Warps or unwarps one clip and, if a reply object is given, describes the result as read back
// from the clip.
bool ClipOps::warpClip (const juce::String& trackText, int index, bool on, double sourceBpm, juce::DynamicObject* reply)
{
    using namespace clip_ops_musical_detail;
    auto* c = audioClip (trackText, index);

    if (c == nullptr)
        return false;

    // Warping can clear clips off the track, so a counted reference keeps this one alive for the
    // reply below.
    const te::AudioClipBase::Ptr keep (c);
    const auto fileSeconds = c->getSourceLength();
    // Worked out before warping, which can change the clip's length. For a 4 s file, a clip from
    // its start lasting 3.99 s counts as whole and one lasting 3.5 s as a piece.
    const bool piece = c->getPosition().getOffset().inSeconds() >= fileStartTolerance
                    || std::abs (c->getPosition().getLength().inSeconds() - fileSeconds) >= wholeFileTolerance;

    openStep ("clip warp");
    dawsession::setClipWarp (edit, *c, on, on ? sourceBpm : 0.0);

    if (reply != nullptr)
    {
        const auto pos = c->getPosition();
        reply->setProperty ("warp", c->autoTempo.get());
        reply->setProperty ("start_s", pos.getStart().inSeconds());
        reply->setProperty ("length_s", pos.getLength().inSeconds());

        // The tempo figures are given only if warping really took hold, and the file length has to
        // be positive because it is divided by.
        if (c->autoTempo.get() && fileSeconds > 0.0)
        {
            // Eight beats in a 4 s file make 120 bpm. The song's tempo is taken at the clip's
            // start, so later tempo changes don't show in the reply.
            const auto source = round3 (c->getLoopInfo().getNumBeats() * 60.0 / fileSeconds);
            const auto song = round3 (edit.tempoSequence.getBpmAt (pos.getStart()));
            reply->setProperty ("source_bpm", source);
            reply->setProperty ("song_bpm", song);

            // A song at 90 bpm over a source at 120 bpm gives a speed of 0.75; a source that
            // rounds to zero gets no speed at all.
            if (source > 0.0)
                reply->setProperty ("speed", editsnapshot::roundAway (song / source, 4));

            reply->setProperty ("source_bpm_from", sourceBpmFrom (*c, song, source));
            reply->setProperty ("plays_file_from_s", round3 (dawsession::clipSourceStartSeconds (*c, fileSeconds)));
            reply->setProperty ("plays_file_for_s", round3 (dawsession::clipCoveredSourceSeconds (*c, fileSeconds)));

            // The note is added only when the caller stated a tempo and the clip was a piece
            // before the warp.
            if (sourceBpm > 0.0 && piece)
                reply->setProperty ("note", "a piece of its file: it kept its place and its length and starts on the same "
                                            "music; how much of the file it now plays is plays_file_for_s");
        }
    }

    changed (ClipChange::Rebuild::yes);
    return true;
}

int ClipOps::warpAll (bool on)
{
    openStep (on ? "warp all clips" : "unwarp all clips");
    // All clips are collected before the first is changed, since warping one may remove others
    // from their tracks. The counted references keep removed clips valid until the loop reaches
    // and skips them.
    juce::ReferenceCountedArray<te::AudioClipBase> clips;

    for (auto* t : te::getAudioTracks (edit))
        for (auto* c : t->getClips())
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (c))
                clips.add (audio);

    int count = 0;

    for (auto* c : clips)
    {
        if (c->getClipTrack() == nullptr)
            continue;      // cleared away by an earlier clip's overlap clean-up

        dawsession::setClipWarp (edit, *c, on, 0.0);
        ++count;
    }

    // One change is reported after the whole pass, and the count returned leaves out the skipped
    // clips.
    changed (ClipChange::Rebuild::yes);
    return count;
}
}
