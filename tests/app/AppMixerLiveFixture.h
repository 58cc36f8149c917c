#pragma once

// The live mixer fixture: a shown session window playing into the fake device with the
// shipped brain (which builds returns), its session timer ticked on the test's clock while
// the blocks are pulled, and the strips and their controls looked up afresh when used.

#include "daw/agent/SharedBrain.h"
#include "daw/look/KnobBehaviour.h"
#include "daw/mixer/ChannelStrip.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppLivePlaybackFixture.h"
#include "tests/app/AppSessionTimerClock.h"

namespace app_mixer_live
{
    /** Types a text into a control's type-in box and presses Return, as a double-click opens it. */
    inline void typeInto (juce::Slider& control, const juce::String& text)
    {
        hw::KnobTypeInContent box (control);
        box.getEditor().setText (text, false);
        box.getEditor().onReturnKey();
    }
}

using namespace app_mixer_live;

class AppMixerLive : public AppLivePlayback
{
protected:
    std::unique_ptr<AppSessionTimerClock> clock;

    void SetUp() override
    {
        AppLivePlayback::SetUp();
        SharedBrain::instance().discard();
        noBrain->set (qtest::standInBrain().getFullPathName());     // the shipped brain plans the return
        ASSERT_TRUE (w->ensureBrain());
        clock = std::make_unique<AppSessionTimerClock>();
    }

    void TearDown() override
    {
        if (w != nullptr)
            qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000);

        AppLivePlayback::TearDown();
        clock.reset();
        SharedBrain::instance().discard();
    }

    void showWindow()
    {
        w->setBounds (0, 0, 1600, 1000);
        w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        w->setVisible (true);
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->trackHeads != nullptr && w->trackHeads->isShowing(); }, 30000));
    }

    /** Plays on for the given seconds of audio, the session timer ticking a thirtieth of a
        second of the test's clock per 1600 samples pulled and the messages running between. */
    void playOn (double seconds)
    {
        const auto until = heardPosition() + (juce::int64) (seconds * lpRate);

        while (heardPosition() < until)
        {
            clock->tick (*w);
            pull (1600);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    ChannelStrip& stripOf (const juce::String& key)
    {
        qtest::pumpUntil ([&] { clock->tick (*w); return w->stripFor (key) != nullptr; }, 10000);
        auto* s = w->stripFor (key);
        EXPECT_NE (s, nullptr) << key;
        return *s;
    }

    /** The send knob of the strip into that return. */
    juce::Slider* sendKnobOf (ChannelStrip& strip, const juce::String& returnId)
    {
        qtest::pumpUntil ([&] { clock->tick (*w); return strip.sendTargets.contains (returnId); }, 10000);
        const auto index = strip.sendTargets.indexOf (returnId);
        return index >= 0 && index < strip.sendKnobs.size() ? strip.sendKnobs[index] : nullptr;
    }

    /** Adds a blank return through the brain and waits until the window has it. */
    void addBlankReturn()
    {
        runOk ("return.add", R"({"kind": "blank"})");
        ASSERT_TRUE (qtest::pumpUntil ([this] { clock->tick (*w); return ! w->runThread.isThreadRunning()
                                                                      && w->trackByExactName ("return:fx") != nullptr; }, 60000))
            << w->statusText;
    }

    float sendDbOf (const juce::String& name)
    {
        if (auto* t = w->trackByExactName (name))
            if (auto* send = t->pluginList.findFirstPluginOfType<te::AuxSendPlugin>())
                return send->getGainDb();

        return -100.0f;
    }
};

