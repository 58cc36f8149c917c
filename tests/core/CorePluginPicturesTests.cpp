// Which plug-in a device box's picture may be taken of, on a headless session: the built-in
// synth of the channel's chain, none while the preferences turn pictures off or the key is
// quarantined, and none of another device or a slot the chain does not have.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProgramEngine.h"

#include "daw/app/Prefs.h"
#include "daw/core/PluginPictures.h"
#include "daw/session/DawEngineBehaviour.h"

#include "engine/model/PluginCache.h"
#include "engine/plugins/FourOscPlugin.h"

namespace core_plugin_pictures_tests
{
    namespace te = tracktion::engine;

    class CorePluginPictures : public qtest::SessionTest
    {
    protected:
        std::unique_ptr<te::Engine> makeEngine() override { return qtest::programEngine(); }

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            if (HasFatalFailure())
                return;

            savedPrefs = dawprefs::live();
            setTrackCount (1);
            auto& track = *te::getAudioTracks (edit())[0];
            track.setName ("Keys");
            synth = edit().getPluginCache().createNewPlugin (te::FourOscPlugin::xmlTypeName, {});
            filter = edit().getPluginCache().createNewPlugin ("lowpass", {});
            ASSERT_NE (synth, nullptr);
            ASSERT_NE (filter, nullptr);
            track.pluginList.insertPlugin (synth, 0);
            track.pluginList.insertPlugin (filter, 1);
        }

        void TearDown() override
        {
            dawprefs::live() = savedPrefs;

            if (auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine->getEngineBehaviour()))
                behaviour->quarantined.clear();

            synth = nullptr;
            filter = nullptr;
            qtest::SessionTest::TearDown();
        }

        int indexOf (te::Plugin& plugin) { return te::getAudioTracks (edit())[0]->pluginList.indexOf (&plugin); }

        te::Plugin* target (const juce::String& channel, int index) { return dawcore::pluginpictures::target (*session, channel, index, key); }

        const juce::String key { "Synth (4OSC)" };
        te::Plugin::Ptr synth, filter;
        dawprefs::Prefs savedPrefs;
    };
}

using namespace core_plugin_pictures_tests;

TEST_F (CorePluginPictures, OnlyTheSynthAtItsSlotIsPicturedWhilePicturesAreOnAndItIsTrusted)
{
    const int at = indexOf (*synth);
    ASSERT_GE (at, 0);
    EXPECT_EQ (target ("Keys", at), synth.get());

    // Another device, a slot the chain has not, a channel that is not there.
    EXPECT_EQ (target ("Keys", indexOf (*filter)), nullptr);
    EXPECT_EQ (target ("Keys", 99), nullptr);
    EXPECT_EQ (target ("Keys", -1), nullptr);
    EXPECT_EQ (target ("Drums", at), nullptr);

    // Pictures turned off in the preferences.
    dawprefs::live().plugin_previews = false;
    EXPECT_EQ (target ("Keys", at), nullptr);
    dawprefs::live().plugin_previews = true;

    // A quarantined key.
    auto& behaviour = dynamic_cast<dawsession::DawEngineBehaviour&> (engine->getEngineBehaviour());
    behaviour.quarantined.add (key);
    EXPECT_EQ (target ("Keys", at), nullptr);
    behaviour.quarantined.clear();
    EXPECT_EQ (target ("Keys", at), synth.get());
}
