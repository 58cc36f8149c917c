// Saving a rack preset over one of the same name as the assistant asks for it: the real
// stand-in brain sends the commands during a turn, the window asks the user before the
// existing file is replaced, and the file on the disk is replaced, or kept, byte for byte.
#include "tests/app/AppConfirmButtons.h"
#include "tests/app/AppPluginGuardSupport.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/RackPresets.h"
#include "daw/session/DawBlankTrack.h"
#include "engine/model/PluginManager.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace rack_preset_brain_tests
{
    /** The turn: the chain's name changes (so a new save writes other bytes), then the
        preset "Wide", which exists, is saved again, then one under a new name. */
    inline const char* const turnScript = R"({"methods":{"chat":{"steps":[
        {"daw_request":"rack.chain_set","args":{"rack":"Glue","chain":0,"name":"Later"},"turn":1},
        {"daw_request":"rack.preset_save","args":{"rack":"Glue","name":"Wide"},"turn":1},
        {"daw_request":"rack.preset_save","args":{"rack":"Glue","name":"Narrow"},"turn":1}]}}})";

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }
}

class AppRackPresetBrain : public AppStandInBrainTest
{
protected:
    juce::MemoryBlock saved;

    /** A showing window whose track "Bass" holds the rack "Glue" (QTestGain in a chain
        named "Main"), saved by the user as the preset "Wide"; the turn's script in place. */
    void SetUp() override
    {
        AppStandInBrainTest::SetUp();

        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (tools/test.sh runs the tests under Xvfb)";

        ASSERT_TRUE (script.replaceWithText (rack_preset_brain_tests::turnScript));
        w = plugin_guard_tests::openWindow (folderInHome ("Song"));
        ASSERT_NE (w->getEdit(), nullptr);

        auto d = hosted_test::describeTestPlugin (w->getEngine(), "QTestGain");
        ASSERT_TRUE (d.has_value());
        w->getEngine().getPluginManager().knownPluginList.addType (*d);

        auto* bass = dawsession::addBlankAudioTrack (*w->getEdit(), "Bass", nullptr);
        ASSERT_NE (bass, nullptr);
        w->registerTrackNode (bass);

        for (auto [key, args] : { std::pair { "rack.create", R"({"track":"Bass","name":"Glue","plugins":["QTestGain"]})" },
                                  std::pair { "rack.chain_set", R"({"rack":"Glue","chain":0,"name":"Main"})" },
                                  std::pair { "rack.preset_save", R"({"rack":"Glue","name":"Wide"})" } })
        {
            const auto reply = w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
            ASSERT_TRUE ((bool) reply["ok"]) << key << " -> " << juce::JSON::toString (reply, true);
        }

        saved = rack_preset_brain_tests::bytesOf (wide());
        ASSERT_GT (saved.getSize(), 0u);
        ASSERT_TRUE (saved.toString().contains ("Main"));

        w->addToDesktop (0);
        w->setVisible (true);
        ASSERT_TRUE (w->isShowing());
    }

    juce::File wide() const { return dawrack::presetFile ("Wide"); }

    /** Waits for the question of that request, checks its words and that nothing is
        saved while it waits, then presses the button. */
    void answer (int request, const juce::String& label)
    {
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->openConfirmations.count (request) > 0
                                                    && w->openConfirmations[request].getComponent() != nullptr; }, 20000))
            << "no question for request " << request;
        auto* alert = w->openConfirmations[request].getComponent();
        EXPECT_EQ (alert->getTitle(), "Confirm");
        EXPECT_EQ (alert->getDescription(), "The agent wants to save rack preset \"Wide\".\n\n"
                                            "rack: Glue\nname: Wide\n\n"
                                            "This replaces the preset already saved under that name.\n\n"
                                            "This is not covered by undo.");
        EXPECT_TRUE (rack_preset_brain_tests::bytesOf (wide()) == saved) << "nothing is saved before the user answers";

        auto* button = confirm_buttons::labelled (*alert, label);
        ASSERT_NE (button, nullptr) << label;
        button->triggerClick();
    }

    void finishTurn()
    {
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
        qtest::pumpUntil ([this] { return w->openConfirmations.empty() && ! dawsession::agentTurnActiveFlag().load(); }, 10000);
        EXPECT_TRUE (w->openConfirmations.empty());
        EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());
    }

    /** The requests the window acknowledged before answering: the ones it asked the user about. */
    juce::Array<int> acknowledged()
    {
        juce::Array<int> acks;
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_ack"))
                acks.add ((int) line["daw_ack"]);
        return acks;
    }

    /** The files in the preset folder: the presets and nothing left over from a write. */
    juce::StringArray presetFolderFiles()
    {
        juce::StringArray names;
        for (auto& f : dawrack::presetDir().findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        names.sortNatural();
        return names;
    }

    juce::String replyText (int request) { return juce::JSON::toString (replyTo (request), true); }

    /** Whether the window's reply to that request says it was done. */
    ::testing::AssertionResult succeeded (int request)
    {
        const auto reply = replyTo (request);
        if ((bool) reply["ok"] && ! reply.hasProperty ("error"))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "request " << request << " -> " << replyText (request);
    }
};

TEST_F (AppRackPresetBrain, DoItReplacesTheSavedPresetWithTheRackAsItIsNow)
{
    ASSERT_TRUE (w->startAction ("chat"));
    answer (2, "Do it");
    finishTurn();

    EXPECT_TRUE (succeeded (1));
    EXPECT_TRUE (succeeded (2));
    EXPECT_TRUE (succeeded (3)) << "a new name is saved without asking";
    EXPECT_EQ (acknowledged(), juce::Array<int> ({ 2 })) << "only the save over an existing preset asked the user";

    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Saved rack preset \"Narrow\" \xe2\x80\x94 it's in the browser's Plug-Ins tab"));
    EXPECT_EQ (juce::JSON::toString (w->buildEditSnapshot (true)["rack_presets"], true), R"(["Narrow", "Wide"])");

    // The file holds exactly what saving the rack as it stands now writes.
    auto glue = w->getEdit()->getRackList().getTypes().getFirst();
    ASSERT_NE (glue, nullptr);
    ASSERT_TRUE (dawrack::savePreset (*glue, "Reference"));
    const auto replaced = rack_preset_brain_tests::bytesOf (wide());
    EXPECT_TRUE (replaced == rack_preset_brain_tests::bytesOf (dawrack::presetFile ("Reference")));
    EXPECT_TRUE (replaced != saved);
    EXPECT_TRUE (replaced.toString().contains ("Later"));
    EXPECT_FALSE (replaced.toString().contains ("Main"));
    EXPECT_TRUE (rack_preset_brain_tests::bytesOf (dawrack::presetFile ("Narrow")) == replaced);
    EXPECT_EQ (presetFolderFiles(), juce::StringArray ({ "Narrow.qrack", "Reference.qrack", "Wide.qrack" }));
}

TEST_F (AppRackPresetBrain, CancelKeepsTheSavedPresetByteForByte)
{
    ASSERT_TRUE (w->startAction ("chat"));
    answer (2, "Cancel");
    finishTurn();

    EXPECT_TRUE (succeeded (1));
    EXPECT_EQ (replyText (2), R"({"ok": false, "error": "the user declined"})");
    EXPECT_TRUE (succeeded (3)) << "the turn goes on after a refusal";
    EXPECT_EQ (acknowledged(), juce::Array<int> ({ 2 }));

    EXPECT_TRUE (rack_preset_brain_tests::bytesOf (wide()) == saved) << "the preset is kept byte for byte";
    EXPECT_TRUE (rack_preset_brain_tests::bytesOf (dawrack::presetFile ("Narrow")).toString().contains ("Later"));
    EXPECT_EQ (presetFolderFiles(), juce::StringArray ({ "Narrow.qrack", "Wide.qrack" }));
}
