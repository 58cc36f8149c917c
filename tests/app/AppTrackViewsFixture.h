#pragma once

// The window fixture of the track views' tests: "Kick" and "Snare" in the group "Drums"
// (their outputs feed "bus:Drums"), "Bass", the returns "return:A" (bus 1) and "return:B"
// (bus 2) and a VCA "Lead" over "Bass"; the window's track views are built on it, and every
// command the window runs is recorded.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/launcher/LauncherPanel.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/window/DawComponent.h"
#include "tests/app/SessionWindowTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"

#include <vector>

namespace app_track_views
{
    namespace te = tracktion::engine;

    class TrackViewsWindow : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            w = session_window_test::openWithTracks (folderInHome ("Song"),
                                                     { "Kick", "Snare", "Bass", "bus:Drums", "return:A", "return:B" });
            auto& edit = *w->getEdit();

            for (int bus : { 1, 2 })
            {
                auto aux = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
                dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (bus);
                w->trackByExactName (bus == 1 ? "return:A" : "return:B")->pluginList.insertPlugin (aux, 0);
            }

            for (const auto* member : { "Kick", "Snare" })
                w->trackByExactName (member)->getOutput().setOutputToTrack (w->trackByExactName ("bus:Drums"));

            auto vcaArgs = juce::JSON::parse (R"({"name": "Lead", "members": ["Bass"]})");
            w->invokeCommand (dawcmd::idForKey ("vca.create"), vcaArgs);
            w->buildTrackUI();
            qtest::pumpFor (10);   // lets the posted follow-ups of the first build run; the second build is what the tests see
            w->buildTrackUI();

            w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
            {
                seen.add (key + " " + juce::JSON::toString (args, true));
            };
        }

        void TearDown() override
        {
            w.reset();
            qtest::TempHomeTest::TearDown();
        }

        juce::StringArray stripKeys() const
        {
            juce::StringArray keys;

            for (auto* s : w->strips)
                keys.add (s->key);

            return keys;
        }

        ChannelStrip& strip (const juce::String& key)
        {
            if (auto* s = w->stripFor (key))
                return *s;

            ADD_FAILURE() << "no strip " << key;
            return *w->strips.getFirst();
        }

        juce::StringArray takeCommands()
        {
            auto all = seen;
            seen.clear();
            return all;
        }

        std::unique_ptr<DawComponent> w;
        juce::StringArray seen;
    };
}
