// Splitting a clip into stems in the session window: the request to the real stand-in brain,
// the stems landed as dropped files land (on new lanes the window shows) shaped like the source
// clip, the source muted, and the line in the Engineer panel's feed. The landing's own rules
// are tested headless (tests/core/CoreSeparationTests.cpp).

#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/app/AppAgentTurnFixture.h"

namespace agent_separation_tests_detail
{
    namespace te = tracktion::engine;

    juce::String utf8s (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace agent_separation_tests_detail;

class AppAgentTurnSeparation : public AppAgentTurnTest
{
protected:
    te::Clip* sourceClip = nullptr;

    /** Opens on the stem "Mix", its clip moved to 0.5 s and cut to 0.6 s, the separation
        inputs set from it, and the stem files written into the project's "stems" folder. */
    void openOnSource (const juce::StringArray& stemNames)
    {
        openWith ({ "Mix" }, 2.0);
        auto& mix = track ("Mix");
        ASSERT_FALSE (mix.getClips().isEmpty());
        sourceClip = mix.getClips().getFirst();
        sourceClip->setStart (te::TimePosition::fromSeconds (0.5), false, true);
        sourceClip->setLength (te::TimeDuration::fromSeconds (0.6), false);

        w->separateSource = folder.getChildFile ("Mix.wav");
        w->separateStems = stemNames.size();
        w->separateClipId = sourceClip->itemID.toString();
        w->separateClipState = sourceClip->state.createCopy();

        ASSERT_TRUE (folder.getChildFile ("stems").createDirectory());

        for (const auto& name : stemNames)
            ASSERT_TRUE (qtest::audio::write (folder.getChildFile ("stems/" + name + ".wav"),
                                              qtest::audio::sine (220.0, 0.25f, 2.0, rate), rate, 32));
    }

    int audioTracks() const     { return te::getAudioTracks (*w->getEdit()).size(); }

    /** The landing's line in the feed (the status line moves on as the stems register). */
    juce::String said() const
    {
        for (const auto* b : qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::status))
            if (b->text.contains ("stem track"))
                return b->text;

        return {};
    }

    te::Clip* firstClipOf (const juce::String& name)
    {
        auto* t = w->trackByExactName (name);
        return t != nullptr && ! t->getClips().isEmpty() ? t->getClips().getFirst() : nullptr;
    }
};

//==============================================================================
TEST_F (AppAgentTurnSeparation, FourStemsLandShapedLikeTheSourceAndTheSourceIsMuted)
{
    scriptWith (R"({"methods": {"separate_track": {"end": {"ok": true, "stems": [
        {"wav": "stems/vocals.wav"}, {"wav": "stems/drums.wav"}, {"wav": "stems/bass.wav"}, {"wav": "stems/other.wav"}]}}}})");
    openOnSource ({ "vocals", "drums", "bass", "other" });
    const int before = audioTracks();

    runErrand ("separate");
    const auto params = paramsOf ("separate_track");
    EXPECT_EQ (params["path"].toString(), folder.getChildFile ("Mix.wav").getFullPathName());
    EXPECT_EQ ((int) params["stems"], 4);

    ASSERT_TRUE (qtest::pumpUntil ([&] { return audioTracks() == before + 4; }, 10000)) << audioTracks();
    EXPECT_EQ (said(), utf8s ("4 stem tracks added \xe2\x80\x94 Mix is muted so it does not play under them (M unmutes it to compare)"));
    EXPECT_TRUE (track ("Mix").isMuted (false));
    EXPECT_FALSE (w->separateClipState.isValid()) << "the landing lets go of the copied state";

    for (auto* name : { "vocals", "drums", "bass", "other" })
    {
        auto* clip = firstClipOf (name);
        ASSERT_NE (clip, nullptr) << name;
        EXPECT_NEAR (clip->getEditTimeRange().getStart().inSeconds(), 0.5, 1.0e-9) << name;
        EXPECT_NEAR (clip->getEditTimeRange().getLength().inSeconds(), 0.6, 1.0e-9) << name;
        EXPECT_NE (clip->itemID, sourceClip->itemID) << name;
        EXPECT_TRUE (clip->state["source"].toString().contains (name)) << "it plays the stem file";
        EXPECT_EQ (w->getEdit()->findClipForID (sourceClip->itemID), sourceClip) << "the source clip stays";
    }
}
