#pragma once

// A session window for DAWproject imports as the user makes them: the import the menu item
// runs (its command), the switch to the new project it posts, and the project's export read
// back from its file.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "tests/support/DawprojectForm.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace dawproject_window
{
    /** What the open project's export plays ("session.export" as WAV), read back from its file. */
    inline juce::AudioBuffer<float> exportOf (DawComponent& w, double& rate)
    {
        auto got = std::make_shared<juce::var>();
        w.exportReply = [got] (const juce::var& r) { *got = r; };
        w.exportReplyRequest = 7;
        const auto started = w.invokeCommand (dawcmd::idForKey ("session.export"), juce::JSON::parse (R"({"format":"wav"})"));
        EXPECT_TRUE ((bool) started["ok"]) << juce::JSON::toString (started);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! got->isVoid() && ! w.exportThread.isThreadRunning(); }, 120000));
        w.exportReply = nullptr;

        auto heard = qtest::audio::read (w.getProjectFolder().getChildFile ("bounces/export.wav"), &rate);
        EXPECT_GT (heard.getNumSamples(), 0) << juce::JSON::toString (*got);
        return heard;
    }

    using dawproject_form_tests::peakBetween;
    using dawproject_form_tests::replyStrings;
}

class AppDawprojectWindowTest : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    /** The projects the window was asked to switch to. */
    juce::StringArray switched;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->onOpenProject = [this] (const juce::String& dir) { switched.add (dir); };
        w->onPickProject = [this] (const juce::String& dir, const juce::String&) { switched.add (dir); };
    }

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        w.reset();
        TempHomeTest::TearDown();
    }

    /** The reply of the window's import of the file (the command the menu item runs), once
        the errand an earlier opening started has ended, as a user would meet it. */
    juce::var importThroughWindow (const juce::File& file)
    {
        qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000);
        auto* args = new juce::DynamicObject();
        args->setProperty ("path", file.getFullPathName());
        return w->invokeCommand (dawcmd::idForKey ("project.import_dawproject"), juce::var (args));
    }
};
