// Solo on a return or a group bus while the song plays: the soloed channel is heard alone
// with what feeds it. A soloed return plays its sends' sources through itself only (their
// own dry sound is silent); a soloed bus plays its members; every other track is silent.
// Measured on the blocks the device pulls, against the same sources heard alone before.

#include "tests/app/AppMixerLiveFixture.h"

namespace app_mixer_return_solo
{
    double soloRms (const juce::AudioBuffer<float>& b)
    {
        double sum = 0.0;

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                sum += (double) b.getSample (ch, i) * (double) b.getSample (ch, i);

        return std::sqrt (sum / (double) juce::jmax (1, b.getNumChannels() * b.getNumSamples()));
    }
}

using namespace app_mixer_return_solo;

class AppMixerReturnSolo : public AppMixerLive
{
protected:
    /** Settles the graph after a change and pulls a second of what plays from the next beat. */
    juce::AudioBuffer<float> heardAfterChange()
    {
        // The window's session timer runs between the change and what is heard, as it does live.
        for (int i = 0; i < 3; ++i)
        {
            clock->tick (*w);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        settle();
        fake->processBlock();
        const auto beat = (juce::int64) (lpRate / 2.0);
        const auto nextBeat = (heardPosition() / beat + 1) * beat;

        while (heardPosition() < nextBeat)
            fake->processBlock();

        return pull (48000);
    }

    void solo (const juce::String& key, bool on)
    {
        auto& strip = stripOf (key);
        ASSERT_NE (strip.onSolo, nullptr) << key;
        strip.onSolo (on);
    }
};

TEST_F (AppMixerReturnSolo, ASoloedReturnPlaysItsSendsSourcesThroughItselfOnly)
{
    addTwoPlayingTracks();
    showWindow();
    addBlankReturn();
    playFrom (0.0);

    // The tone alone, dry: what the return must play, 6 dB down, once soloed.
    runOk ("track.set_mute", R"({"track": "B", "muted": true})");
    const double toneAlone = soloRms (heardAfterChange());
    ASSERT_GT (toneAlone, 0.01);

    runOk ("track.set_mute", R"({"track": "B", "muted": false})");
    runOk ("send.set", R"({"source": "A", "return": "fx", "gain_db": -6})");
    const double everything = soloRms (heardAfterChange());
    EXPECT_GT (everything, toneAlone * 1.2) << "the noise, the tone and the return all play";

    solo ("return:fx", true);
    const auto soloed = heardAfterChange();
    EXPECT_NEAR (soloRms (soloed) / toneAlone, std::pow (10.0, -6.0 / 20.0), 0.03)
        << "only the return plays: the tone through its send, without its dry sound and without the noise";
    expectHeardAsRendered ("the soloed return");

    solo ("return:fx", false);
    EXPECT_NEAR (soloRms (heardAfterChange()) / everything, 1.0, 0.03) << "unsoloed, the whole mix plays again";
}

TEST_F (AppMixerReturnSolo, ASoloedBusPlaysItsMembersAndNothingElse)
{
    addTwoPlayingTracks();
    showWindow();
    runOk ("group.create", R"({"stems": ["A"]})");
    juce::String bus;
    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        clock->tick (*w);

        for (auto* t : te::getAudioTracks (edit()))
            if (t->getName().startsWith ("bus:"))
                bus = t->getName();

        return ! w->runThread.isThreadRunning() && bus.isNotEmpty();
    }, 60000)) << w->statusText;
    playFrom (0.0);

    runOk ("track.set_mute", R"({"track": "B", "muted": true})");
    const double membersAlone = soloRms (heardAfterChange());
    ASSERT_GT (membersAlone, 0.01);
    runOk ("track.set_mute", R"({"track": "B", "muted": false})");

    solo (bus, true);
    EXPECT_NEAR (soloRms (heardAfterChange()) / membersAlone, 1.0, 0.03) << "the bus plays its member and B is silent";
    expectHeardAsRendered ("the soloed bus");
}
