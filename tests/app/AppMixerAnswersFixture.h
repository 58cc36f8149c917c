#pragma once

// The window fixture of the mixer answers' tests: "Kick", "Snare", "Bass" (a MIDI track),
// the group bus "bus:Drums" over Kick and Snare, the returns "return:A" (bus 1) and
// "return:B" (bus 2), a send from Kick to A, the master and a VCA strip "Lead"; one strip
// per node, answered by the window (the window's rebuild makes them; the VCA strip, whose
// folder the edit lacks, is made here); every command the window runs is recorded.
#include "daw/app/StoredIds.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginCache.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace app_mixer_answers
{
    namespace te = tracktion::engine;

    /** One command the window ran: its key and its arguments as JSON. */
    struct SeenCommand
    {
        juce::String key, args;
    };

    /** A window on "Kick", "Snare", "Bass", the bus "bus:Drums" and the returns "return:A"
        and "return:B", with one strip per node, the master and a VCA "Lead", each answered
        by the window. Every command the window runs is recorded. */
    class MixerAnswersWindow : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"),
                                                     { "Kick", "Snare", "Bass", "bus:Drums", "return:A", "return:B" });
            auto& edit = *w->getEdit();
            w->trackByExactName ("Bass")->state.setProperty (storedids::trackKind, "midi", nullptr);

            for (int bus : { 1, 2 })
            {
                auto aux = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
                dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (bus);
                w->trackByExactName (bus == 1 ? "return:A" : "return:B")->pluginList.insertPlugin (aux, 0);
            }

            auto send = edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            kickSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            kickSend->setBusNumber (1);
            kickSend->setGainDb (-12.0f);
            w->trackByExactName ("Kick")->pluginList.insertPlugin (send, 0);

            for (const auto* member : { "Kick", "Snare" })
                w->trackByExactName (member)->getOutput().setOutputToTrack (w->trackByExactName ("bus:Drums"));

            w->buildTrackUI();
            w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
            {
                seen.push_back ({ key, juce::JSON::toString (args, true) });
            };

            for (const auto* name : { "Kick", "Snare", "Bass", "bus:Drums", "return:A", "return:B" })
                addStrip (name);

            addStrip ("master");
            addStrip ("vca:Lead");
        }

        void TearDown() override
        {
            w.reset();
            qtest::TempHomeTest::TearDown();
        }

        /** The window's strip of that key; one made and answered here for a key the
            window's rebuild gives no strip (a VCA without its folder). */
        ChannelStrip& addStrip (const juce::String& key)
        {
            if (auto* made = w->stripFor (key))
                return *made;

            auto* t = w->trackByExactName (key);
            const auto found = w->trackedNodes.find (key);
            auto* chain = found != w->trackedNodes.end() ? found->second : nullptr;
            auto* s = w->strips.add (new ChannelStrip (t, key, key.fromFirstOccurrenceOf (":", false, false).isEmpty() ? key
                                                                : key.fromFirstOccurrenceOf (":", false, false),
                                                       t != nullptr ? t->getVolumePlugin() : nullptr, t != nullptr,
                                                       PelPalette::accent, chain));
            w->installStripAnswers (*s);
            w->mixerWall.addAndMakeVisible (*s);
            s->setBounds (0, 0, ChannelStrip::stripWidth (s->widthMode, false), 520);
            return *s;
        }

        ChannelStrip& strip (const juce::String& key)
        {
            for (auto* s : w->strips)
                if (s->key == key)
                    return *s;

            ADD_FAILURE() << "no strip " << key;
            return *w->strips.getFirst();
        }

        te::DeviceChainPlugin* chainOf (const juce::String& key)
        {
            const auto found = w->trackedNodes.find (key);
            return found != w->trackedNodes.end() ? found->second : nullptr;
        }

        juce::String lastCommand() const
        {
            return seen.empty() ? juce::String() : seen.back().key + " " + seen.back().args;
        }

        /** The keys of the commands run since the last call, with their arguments. */
        juce::StringArray takeCommands()
        {
            juce::StringArray all;
            for (const auto& c : seen)
                all.add (c.key + " " + c.args);
            seen.clear();
            return all;
        }

        std::unique_ptr<DawComponent> w;
        std::vector<SeenCommand> seen;
        te::AuxSendPlugin* kickSend = nullptr;
    };

    inline juce::String joined (const juce::StringArray& keys)   { return keys.joinIntoString (","); }
}

