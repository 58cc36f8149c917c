// Splitting a clip's audio into stems: the brain separates and writes one file per stem
// into the project folder; each stem lands on a new track as a clip shaped like the source
// clip, and the source track is muted so the stems do not play on top of it.

#include "daw/agent/BrainParams.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/agent/ProjectWavs.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/Identifiers.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace separation_detail
{
    namespace te = tracktion::engine;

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
}

//==============================================================================
void DawComponent::runSeparateErrand()
{
    const auto answer = brain.requestTurn ("separate_track",
                                           dawagent::brainParams ({ { "path", separateSource.getFullPathName() },
                                                                    { "stems", separateStems } }),
                                           BrainClient::turnAckMs);

    if (! answer.isObject())
    {
        setStatus ("stem split rejected: " + brain.lastError);
        return;
    }

    setStatus (juce::String::fromUTF8 ("splitting into stems\xe2\x80\xa6"));

    // A separation records no agent turn: no wait for the user's hand, no turn to close.
    const auto end = brain.waitForEvent ({ "separation_done" }, turnIdleMs, answer.getProperty ("run_id", -1));

    if (end.isObject() && (bool) end.getProperty ("ok", false))
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DawComponent> (this), stems = end["stems"]]
        {
            if (auto* w = safe.getComponent())
                w->landSplitStems (stems);
        });
        return;
    }

    if (! forceStopAfterCancel())
        setStatus ("stem split failed: " + (end.isObject() ? end["error"].toString() : brain.lastError));
}

void DawComponent::landSplitStems (const juce::var& stems)
{
    namespace te = tracktion::engine;
    auto* edit = getEdit();

    if (edit == nullptr || ! stems.isArray())
        return;

    auto source = separateClipState.createCopy();
    juce::String sourceTrack;

    if (auto* clip = edit->findClipForID (te::EditItemID::fromString (separateClipId)))
    {
        source = clip->state.createCopy();

        if (auto* track = clip->getTrack())
            sourceTrack = track->getName();
    }

    separateClipState = {};
    int landed = 0;

    for (const auto& stem : *stems.getArray())
    {
        const auto file = separation_detail::stemFileInside (projectDir, stem["wav"].toString());

        if (file == juce::File())
            continue;

        juce::var reply (new juce::DynamicObject());
        dropAudioClip (file, {}, 0.0, false, false, &reply);

        if (const auto track = reply["track"].toString(); track.isNotEmpty())
        {
            placeSplitStemLike (track, source);
            ++landed;
        }
    }

    // The edit snapshot follows the edit's version, which the landing moved on.
    if (landed > 0)
        buildTrackUI();

    auto message = juce::String (landed) + " stem track" + (landed == 1 ? "" : "s") + " added";

    if (landed > 0 && sourceTrack.isNotEmpty())
        if (auto* track = trackByExactName (sourceTrack); track != nullptr && ! track->isMuted (false))
        {
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", sourceTrack);
            args->setProperty ("muted", true);

            if ((bool) invokeCommand (dawcmd::idForKey ("track.set_mute"), juce::var (args)).getProperty ("ok", false))
                message << juce::String::fromUTF8 (" \xe2\x80\x94 ") << sourceTrack
                        << " is muted so it does not play under them (M unmutes it to compare)";
        }

    setStatus (message);
    feedStatusLine (message, false);
}

void DawComponent::placeSplitStemLike (const juce::String& trackId, const juce::ValueTree& sourceState)
{
    namespace te = tracktion::engine;
    auto* edit = getEdit();

    if (edit == nullptr || ! sourceState.isValid() || trackId.isEmpty())
        return;

    auto* track = trackById (trackId);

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
    separation_detail::removeTakesAndComps (shaped);

    made->removeFromParent();
    te::insertClipWithState (*track, shaped);
}
