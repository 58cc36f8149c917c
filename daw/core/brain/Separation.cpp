// Splitting a clip's audio into stems: the brain separates and writes one file per stem
// into the project folder; each stem lands on a new track as a clip shaped like the source
// clip, and the source track is muted so the stems do not play on top of it.
#include "daw/core/brain/Separation.h"

#include "daw/agent/BrainParams.h"
#include "daw/agent/ProjectWavs.h"
#include "daw/agent/SharedBrain.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainLink.h"
#include "daw/core/project/AudioDrop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace dawcore
{
namespace separation_errand_detail
{
    namespace te = tracktion::engine;

    /** How long a separation's end is awaited once the brain took it on. */
    constexpr int separationIdleMs = 1800000;

    /** The stem file a "wav" names, only when it lies inside the project folder and exists. */
    juce::File stemFileInside (const juce::File& project, const juce::String& wav)
    {
        const auto file = dawagent::wavInsideProject (project, wav);
        return file.existsAsFile() ? file : juce::File();
    }

    void removeTakesAndComps (juce::ValueTree& state)
    {
        for (int i = state.getNumChildren(); --i >= 0;)
            if (const auto type = state.getChild (i).getType().toString(); type == "TAKES" || type == "COMPS")
                state.removeChild (i, nullptr);
    }

    /** A cancel the brain did not wind down in time: the brain is restarted and the status
        bar says so. True when that happened. The errand thread. */
    bool restartAfterExpiredCancel (Session& session)
    {
        auto& brain = session.brain().client();

        if (! brain.cancelExpired.exchange (false))
            return false;

        session.brainLink().brainUp = false;
        brain.stop();
        SharedBrain::instance().discard();
        session.host().statusBar (juce::String::fromUTF8 ("stopped \xe2\x80\x94 the engineer didn't wind down in time, so the "
                                                          "engine was restarted (applied moves are kept)"));
        return true;
    }

    /** The stem file lands as a file dropped on the arrangement lands, on a new track of its
        own with its stem registered with the brain (drops::dropAudio); its track's id, empty
        when the file was refused. */
    juce::String landStemOnNewTrack (Session& session, const juce::File& file)
    {
        return drops::dropAudio (session, file, {}).getProperty ("track", {}).toString();
    }
}

using namespace separation_errand_detail;

//==============================================================================
void separation::run (Session& session)
{
    auto& brain = session.brain().client();
    auto& job = session.clipAnalysis().separation;
    const auto answer = brain.requestTurn ("separate_track",
                                           dawagent::brainParams ({ { "path", job.source.getFullPathName() },
                                                                    { "stems", job.stems } }),
                                           BrainClient::turnAckMs);

    if (! answer.isObject())
    {
        session.host().status ("stem split rejected: " + brain.lastError);
        return;
    }

    session.host().status (juce::String::fromUTF8 ("splitting into stems\xe2\x80\xa6"));

    // A separation records no agent turn: no wait for the user's hand, no turn to close.
    const auto end = brain.waitForEvent ({ "separation_done" }, separationIdleMs, answer.getProperty ("run_id", -1));

    if (end.isObject() && (bool) end.getProperty ("ok", false))
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<Session> (&session), stems = end["stems"]]
        {
            if (auto* s = weak.get())
                landSplitStems (*s, stems);
        });
        return;
    }

    if (! restartAfterExpiredCancel (session))
        session.host().status ("stem split failed: " + (end.isObject() ? end["error"].toString() : brain.lastError));
}

void separation::landSplitStems (Session& session, const juce::var& stems)
{
    auto* edit = session.edit();

    if (edit == nullptr || ! stems.isArray())
        return;

    auto& job = session.clipAnalysis().separation;
    auto source = job.clipState.createCopy();
    juce::String sourceTrack;

    if (auto* clip = edit->findClipForID (te::EditItemID::fromString (job.clipId)))
    {
        source = clip->state.createCopy();

        if (auto* track = clip->getTrack())
            sourceTrack = track->getName();
    }

    job.clipState = {};
    int landed = 0;

    for (const auto& stem : *stems.getArray())
    {
        const auto file = stemFileInside (session.folder(), stem["wav"].toString());

        if (file == juce::File())
            continue;

        if (const auto track = landStemOnNewTrack (session, file); track.isNotEmpty())
        {
            placeSplitStemLike (session, track, source);
            ++landed;
        }
    }

    // The edit snapshot follows the edit's version, which the landing moved on.
    if (landed > 0)
        session.host().tracksChanged();

    auto message = juce::String (landed) + " stem track" + (landed == 1 ? "" : "s") + " added";

    if (landed > 0 && sourceTrack.isNotEmpty())
        if (auto* track = session.tracks().trackByExactName (sourceTrack); track != nullptr && ! track->isMuted (false))
        {
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", sourceTrack);
            args->setProperty ("muted", true);

            if ((bool) session.run ("track.set_mute", juce::var (args)).getProperty ("ok", false))
                message << juce::String::fromUTF8 (" \xe2\x80\x94 ") << sourceTrack
                        << " is muted so it does not play under them (M unmutes it to compare)";
        }

    session.host().status (message);
    session.host().feedStatusLine (message, false);
}

void separation::placeSplitStemLike (Session& session, const juce::String& trackId, const juce::ValueTree& sourceState)
{
    auto* edit = session.edit();

    if (edit == nullptr || ! sourceState.isValid() || trackId.isEmpty())
        return;

    auto* track = session.tracks().trackById (trackId);

    if (track == nullptr)
        return;

    te::WaveAudioClip* made = nullptr;

    for (auto* clip : track->getClips())
        if ((made = dynamic_cast<te::WaveAudioClip*> (clip)) != nullptr)
            break;

    if (made == nullptr)
        return;

    auto shaped = sourceState.createCopy();
    edit->createNewItemID().writeID (shaped, nullptr);
    te::assignNewIDsToAutomationCurveModifiers (*edit, shaped);

    static const juce::Identifier sourceProp ("source");
    shaped.setProperty (sourceProp, made->state[sourceProp], nullptr);
    shaped.setProperty (te::IDs::name, made->getName(), nullptr);
    shaped.removeProperty ("linkID", nullptr);
    removeTakesAndComps (shaped);

    made->removeFromParent();
    te::insertClipWithState (*track, shaped);
}
}
