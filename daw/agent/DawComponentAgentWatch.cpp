// The assistant's work that waits for a moment of its own, run by the session timer: the
// freezes lost at load made again once the project settled, the reference track's listening
// and loading, the answers of asynchronous chats, a rack macro mapped to the control touched
// next, the gain rides of tracks in write mode, the working line and the observation cards.

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChains.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/OutsideText.h"

#include <cmath>

namespace te = tracktion::engine;

namespace agent_watch_detail
{
    constexpr int freezeSettleMs = 450, freezeStemsWaitMs = 20000;
    constexpr juce::uint32 chatLostMs = 120000, drainGapMs = 500;
    constexpr double macroMapSeconds = 600.0;
    constexpr int mostCards = 3;

    bool autobrainOff()
    {
        return tracktion::engine::environmentText ("PELVARON_DAW_NO_AUTOBRAIN", {}).isNotEmpty();
    }

    /** The name a frozen track is shown by. */
    juce::String shownName (const dawsession::FreezeSaid& said)
    {
        return said.name;
    }

    juce::String joinedNames (const std::vector<dawsession::FreezeSaid>& list)
    {
        juce::StringArray names;

        for (const auto& said : list)
            names.add (shownName (said));

        return names.joinIntoString (", ");
    }

    juce::String wasOrWere (int count)
    {
        return count == 1 ? " was" : " were";
    }

    const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94");
}

//==============================================================================
void DawComponent::watchFreezesOwed()
{
    using namespace agent_watch_detail;

    if (freezesLost.empty() || freezesSaid || ! armed)
        return;

    const auto waited = (int) (nowMs() - freezesArrivedAt);

    if (waited < freezeSettleMs || runThread.isThreadRunning() || freezeRendering || exportRunning.load()
         || exportThread.isThreadRunning())
        return;

    // The brain may hold the frozen tracks as stems: its chains say so first, or 20 s pass.
    if (! trackedNodes.empty() && ! isScratch() && ! autobrainOff() && waited < freezeStemsWaitMs && ! brainChainsSeen)
        return;

    freezesSaid = true;
    juce::MessageManager::callAsync ([weak = juce::WeakReference<DawComponent> (this)]
    {
        if (auto* w = weak.get())
            w->refreezeLostAtLoad();
    });
}

void DawComponent::refreezeLostAtLoad()
{
    using namespace agent_watch_detail;

    if (freezesLost.empty() || edit == nullptr)
        return;

    if (freezeRendering || exportRunning.load() || edit->getTransport().isRecording())
    {
        const auto lost = std::exchange (freezesLost, {});
        sayStatus (joinedNames (lost) + wasOrWere ((int) lost.size())
                   + juce::String::fromUTF8 (" frozen when this project was saved and the render is gone \xe2\x80\x94 "
                                             "playing live; freeze again when you are ready"));
        return;
    }

    const auto lost = std::exchange (freezesLost, {});
    auto& undo = edit->getUndoManager();
    undo.dispatchPendingMessages();
    const bool wasChanged = edit->hasChangedSinceSaved();
    const bool couldUndo = undo.canUndo();
    std::vector<dawsession::FreezeSaid> done, failed;
    juce::String error;

    for (const auto& said : lost)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("track", said.name);
        args->setProperty ("on", true);
        const auto reply = invokeCommand (dawcmd::idForKey ("track.freeze"), juce::var (args));

        if ((bool) reply.getProperty ("ok", false))
        {
            done.push_back (said);
        }
        else
        {
            failed.push_back (said);

            if (error.isEmpty())
                error = reply.getProperty ("error", {}).toString();
        }
    }

    // A repair of an unchanged project is no edit of the user's.
    if (! done.empty() && failed.empty() && ! wasChanged && ! couldUndo)
    {
        undo.dispatchPendingMessages();
        undo.clearUndoHistory();
        edit->resetChangedStatus();
    }

    juce::String message;

    if (! done.empty())
        message = "froze " + joinedNames (done) + juce::String::fromUTF8 (" again \xe2\x80\x94 the render was not with the project");

    if (! failed.empty())
        message << (message.isNotEmpty() ? juce::String::fromUTF8 (" \xc2\xb7 ") : juce::String())
                << joinedNames (failed) << wasOrWere ((int) failed.size())
                << " frozen when this project was saved, the render is gone and could not be made again"
                << (error.isNotEmpty() ? " (" + error + ")" : juce::String())
                << juce::String::fromUTF8 (" \xe2\x80\x94 playing live");

    if (message.isEmpty())
        return;

    sayStatus (message);

    if (engineerPanel != nullptr)
        engineerPanel->statusLine (message);
}

//==============================================================================
void DawComponent::watchReferenceListen()
{
    if (! referenceListening || edit == nullptr)
        return;

    // Listening ends quietly, the playhead untouched, when the mix plays again or the
    // browser's player went on to something else.
    const bool stillPlaying = browser != nullptr && referenceCard != nullptr
                              && juce::File::isAbsolutePath (referenceCard->path)
                              && browser->auditioningFile() == juce::File (referenceCard->path);

    if (! edit->getTransport().isPlaying() && stillPlaying)
        return;

    stopReferenceListen (false);
}

void DawComponent::watchReferenceOwed()
{
    if (! referenceOwed || ! armed || edit == nullptr || runThread.isThreadRunning() || exportRunning.load()
         || freezeRendering || agent_watch_detail::autobrainOff())
        return;

    referenceOwed = false;
    const juce::File file (referencePath);

    if (file.existsAsFile())
    {
        if (referenceCard != nullptr)
            referenceCard->setLoading();

        startAction ("reference");
        return;
    }

    auto shown = file.getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    if (home.isNotEmpty() && (shown == home || shown.startsWith (home + "/")))
        shown = "~" + shown.substring (home.length());

    sayStatus ("the project's reference " + file.getFileName() + " is not where it was (" + shown
               + ") - load it again with the reference window");
}

//==============================================================================
void DawComponent::pumpAsyncChats()
{
    using namespace agent_watch_detail;
    const auto now = nowMs();
    const bool linked = brain.isConnected() && ! brain.hasDied();
    bool dropped = false, remain = false;

    {
        const juce::ScopedLock sl (pendingChatLock);

        for (auto it = pendingChats.begin(); it != pendingChats.end();)
        {
            if (! linked || now - it->second > chatLostMs)
            {
                it = pendingChats.erase (it);
                dropped = true;
            }
            else
            {
                ++it;
            }
        }

        remain = ! pendingChats.empty();
    }

    if (dropped && engineerPanel != nullptr)
        engineerPanel->midTurnStatus (juce::String::fromUTF8 ("I lost that answer \xe2\x80\x94 ask again"));

    if (remain && linked && ! runThread.isThreadRunning() && now - lastDrainAt > drainGapMs)
    {
        lastDrainAt = now;
        startAction ("drain_chat");
    }
}

//==============================================================================
void DawComponent::pollRackMacroMap()
{
    if (macroArmIndex < 0 || edit == nullptr)
        return;

    if (nowHiResMs() * 0.001 > macroArm.deadline)
    {
        armRackMacroMap (-1, -1);
        sayStatus ("Macro mapping cancelled (nothing touched)");
        return;
    }

    te::RackType* rack = macroArmedRack();

    if (rack == nullptr)
        return;

    const auto touched = edit->getParameterControlMappings().takePendingLearnParameter();

    if (touched == nullptr)
        return;

    const auto chains = dawrack::deriveChains (*rack);

    for (int l = 0; l < (int) chains.size(); ++l)
    {
        const auto& plugins = chains[(size_t) l].plugins;

        for (int j = 0; j < plugins.size(); ++j)
        {
            auto* plugin = plugins[j];
            const auto params = plugin->getAutomatableParameters();
            const int p = params.indexOf (touched.get());

            if (p < 0)
                continue;

            const int macro = macroArmIndex;
            auto* args = new juce::DynamicObject();
            args->setProperty ("rack", rack->getName());
            args->setProperty ("macro", macro);
            args->setProperty ("chain", l);

            if (dynamic_cast<te::DeviceChainPlugin*> (plugin) != nullptr)
            {
                args->setProperty ("target", touched->paramID);
            }
            else
            {
                args->setProperty ("slot", j);
                args->setProperty ("param", p);
            }

            armRackMacroMap (-1, -1);
            const auto reply = invokeCommand (dawcmd::idForKey ("rack.macro_map"), juce::var (args));

            if ((bool) reply.getProperty ("ok", true))
                sayStatus ("Macro " + juce::String (macro + 1) + juce::String::fromUTF8 (" \xe2\x86\x92 ") + touched->getParameterName());
            else
                sayStatus (reply.getProperty ("error", "Could not map that control").toString());

            return;
        }
    }

    sayStatus (juce::String::fromUTF8 ("That control isn't in this rack \xe2\x80\x94 touch one of its plug-ins"));
}

//==============================================================================
void DawComponent::beginWriteRides()
{
    if (edit == nullptr)
        return;

    const double pos = edit->getTransport().getPosition().inSeconds();

    for (const auto& [id, chain] : trackedNodes)
    {
        if (chain == nullptr || id == "master" || rideModeFor (id) != (int) te::AutomationMode::write)
            continue;

        const float value = chain->getStemGainDb();

        if (chain->beginRide ("gain.gain_db", pos, value, value))
            chain->ridePoint ("gain.gain_db", pos, value);
    }
}

//==============================================================================
juce::String DawComponent::workingLineText() const
{
    if (workingPhase.isEmpty())
        return statusText;

    if (workingDetail.isNotEmpty())
        return workingDetail;

    if (statusAt != 0 && nowMs() - statusAt < 5000)
        return statusText;

    if (statusText.startsWith (workingPhase))
        return statusText;

    return workingPhase;
}

//==============================================================================
std::vector<DawComponent::Observation> DawComponent::computeObservations (bool live, float width)
{
    using namespace agent_watch_detail;
    auto cards = brainObservations;

    if (readoutLufsKnown && readoutLufsI > -60.0f && readoutLufsI < -13.0f)
        cards.push_back ({ "About " + juce::String ((int) std::round (-11.0 - (double) readoutLufsI))
                               + " dB of headroom against a streaming target" + dash,
                           "raise it",
                           "Bring the master up toward -11 LUFS integrated, keeping the true peak at or below -1.0 dBTP." });

    if (readoutPeakKnown && readoutTruePeakDbtp > -0.2f)
        cards.push_back ({ "True peak is touching the ceiling" + dash, "tame it",
                           "Pull the master's true peak down to -1.0 dBTP without losing loudness." });

    if (readoutTiltKnown)
    {
        if (readoutTiltDbPerOct < -7.5)
            cards.push_back ({ "The top end reads dark for a modern master" + dash, "open it up",
                               "Gently brighten the master's top end; keep sibilance and harshness controlled." });
        else if (readoutTiltDbPerOct > -0.5)
            cards.push_back ({ "The balance tilts bright" + dash, "smooth it",
                               "Soften the master's top end a touch; keep the mix's clarity." });
    }

    if (live)
    {
        juce::StringArray stacking;

        for (const auto& known : knownTracks)
        {
            auto* chain = nodeForTrack (known.name);

            if (chain == nullptr)
                continue;

            // The chain output's newest band row: its second band spans 60 to 150 Hz.
            const bool sounding = chain->getMeterSnapshot().active;
            const auto rows = chain->readBandHistory (0, 1);

            if (sounding && ! rows.empty() && rows.back().bands[1] > -24.0f)
                stacking.add (known.name);
        }

        if (stacking.size() > 1 && (int) cards.size() < mostCards)
        {
            const auto& a = stacking[0];
            const auto& b = stacking[1];
            cards.push_back ({ a + " and " + b + " are stacking up between 60 and 150 Hz" + dash, "untangle it",
                               "Resolve the low-mid masking between " + a + " and " + b + " in the 60-150 Hz band." });
        }
    }

    if (width >= 0.0f && width < 0.06f && knownTracks.size() > 1 && (int) cards.size() <= 2)
        cards.push_back ({ "The mix is nearly mono" + dash, "widen it",
                           "Add stereo width where it suits the arrangement; keep mono compatibility." });

    if ((int) cards.size() > mostCards)
        cards.resize ((size_t) mostCards);

    return cards;
}
