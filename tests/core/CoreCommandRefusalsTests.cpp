// Refusals and lookups the command cases share, on a session with no window: the render
// door and the inputs while a take or an export runs among them.
#include "daw/core/ChannelOps.h"
#include "daw/core/FreezeOps.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/Session.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawFreezeRefusal.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_command_refusals_detail
{
    namespace te = tracktion::engine;

    class CoreCommandRefusals : public qtest::SessionTest
    {
    protected:
        /** The session's tracks get these names, in order. */
        void nameTracks (const juce::StringArray& names)
        {
            edit().ensureNumberOfAudioTracks (names.size());

            for (int i = 0; i < names.size(); ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);
        }

        te::AudioTrack* track (int index) { return te::getAudioTracks (edit())[index]; }

        static juce::String u8 (const char* text) { return juce::String::fromUTF8 (text); }
    };
}

using namespace core_command_refusals_detail;

TEST_F (CoreCommandRefusals, NoChannelPointsAtTheBusOrReturnOfThatName)
{
    nameTracks ({ "Drums", "bus:x", "return:x", "return:fx" });

    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "x",     "no track x (a bus is addressed as bus:x)" },
        { "fx",    "no track fx (a return is addressed as return:fx)" },
        { "nope",  "no track nope" },
        { "X",     "no track X" },
    };

    for (auto& c : cases)
        EXPECT_EQ (session->noChannel (c.name), c.text) << c.name;

    // The exact lookup the freeze refusals use, and the one of a colour.
    EXPECT_EQ (session->tracks().trackByExactName ("Drums"), track (0));
    EXPECT_EQ (session->tracks().trackByExactName ("drums"), nullptr) << "names are exact";
    EXPECT_EQ (session->tracks().colourableTrackByName ("Drums"), track (0));
    EXPECT_EQ (session->tracks().colourableTrackByName ("bus:x"), nullptr) << "hidden routing tracks are never found by name";
}

TEST_F (CoreCommandRefusals, FrozenRefusalsNameTheFrozenTrack)
{
    nameTracks ({ "Bass", "Group", "Keys" });
    auto* bass = track (0);
    auto* group = track (1);
    bass->getOutput().setOutputToTrack (group);
    const auto refusalFor = [this] (const char* id) { return dawcore::channelops::frozenRefusalFor (*session, id, "an edit"); };

    EXPECT_EQ (refusalFor ("Bass"), "");
    EXPECT_EQ (refusalFor ("Nobody"), "");

    group->setFrozen (true, te::FreezeType::groupFreeze);
    const auto tail = u8 (" \xe2\x80\x94 it plays its freeze file, so an edit would change what is exported and nothing you "
                          "hear. Unfreeze it first");
    EXPECT_EQ (refusalFor ("Bass"), "Bass plays into Group, which is frozen" + tail + " - the freeze key on its header");
    EXPECT_EQ (refusalFor ("Group"), "Group is frozen" + tail + " - the freeze key on its header");

    session->turns().active() = true;
    EXPECT_EQ (refusalFor ("Group"), "Group is frozen" + tail + " (track.freeze {track: \"Group\", on: false})");
    session->turns().active() = false;

    // A track routed into another cannot be frozen itself, even into an ordinary track.
    EXPECT_FALSE (dawsession::canFreezeTrack (bass));
    EXPECT_TRUE (dawsession::canFreezeTrack (track (2)));
    EXPECT_FALSE (dawsession::canFreezeTrack (nullptr));
}

TEST_F (CoreCommandRefusals, QuarantineIsReadAfreshInAnyCase)
{
    const auto file = dawguard::quarantineFile (dawguard::defaultPaths());
    file.getParentDirectory().createDirectory();

    EXPECT_EQ (dawcore::hostedplugins::quarantinedRefusal ("Crashy"), "");
    file.replaceWithText ("[\"Crashy Synth\"]");
    EXPECT_EQ (dawcore::hostedplugins::quarantinedRefusal ("crashy SYNTH"),
               u8 ("'crashy SYNTH' is quarantined after a crash \xe2\x80\x94 use plugin.trust to re-enable"));
    EXPECT_EQ (dawcore::hostedplugins::quarantinedRefusal (""), "");

    file.replaceWithText ("[]");
    EXPECT_EQ (dawcore::hostedplugins::quarantinedRefusal ("Crashy Synth"), "") << "trusted a moment ago";
}

TEST_F (CoreCommandRefusals, TheRenderDoorPrefersTheTakeOverTheExportAndTheInputsWaitForTheTake)
{
    nameTracks ({ "A" });
    EXPECT_EQ (dawcore::freezeops::renderDoorRefusal (*session), "");

    {
        te::Edit::ScopedRenderStatus rendering (edit(), false);
        EXPECT_EQ (dawcore::freezeops::renderDoorRefusal (*session), u8 ("another render is using this project \xe2\x80\x94 try again when it has finished"));
    }

    session->exportRun().running = true;
    EXPECT_EQ (dawcore::freezeops::renderDoorRefusal (*session), u8 ("an export is rendering this project \xe2\x80\x94 try again when it has finished"));
    host.taking = true;
    EXPECT_EQ (dawcore::freezeops::renderDoorRefusal (*session), "stop recording first - this would throw away the take in progress");
    EXPECT_EQ (dawcore::channelops::noInputsWhy (*session), "stop recording first - this would throw away the take in progress");

    // Once the take ends the inputs may open; the line says what is missing then.
    host.taking = false;
    session->exportRun().running = false;
    EXPECT_EQ (dawcore::channelops::noInputsWhy (*session), "no audio input (grant mic permission)");
    EXPECT_EQ (dawcore::freezeops::renderDoorRefusal (*session), "");
}

TEST_F (CoreCommandRefusals, TheInputsOpenOnceForTheSessionAndATakeLeavesThemAlone)
{
    // While a take records, the inputs are left alone: nothing is opened and nothing is noted.
    host.taking = true;
    EXPECT_FALSE (dawcore::channelops::ensureInputs (*session));
    EXPECT_FALSE (session->inputsOpened());

    // Inputs the session opened before stay open: asked again, even during a take, they are
    // not opened afresh.
    session->inputsOpened() = true;
    EXPECT_TRUE (dawcore::channelops::ensureInputs (*session));
    host.taking = false;
    EXPECT_TRUE (dawcore::channelops::openInputsOnce (*session));

    // A host that opens the inputs its own way answers for them.
    session->inputsOpened() = false;
    host.inputsOpen = false;
    EXPECT_FALSE (dawcore::channelops::ensureInputs (*session));
    host.inputsOpen = true;
    EXPECT_TRUE (dawcore::channelops::ensureInputs (*session));
    EXPECT_FALSE (session->inputsOpened()) << "the host's inputs are the host's";
}
