// What the edit keeps of how the project was shown, written and read back on a session with
// no window: the folded groups (only those whose bus is still there) and devices, the
// arrangement's span and start (kept only when they make sense) and the reference's file.
#include "daw/app/StoredIds.h"
#include "daw/core/project/StoredView.h"

#include "tests/support/CoreSessionFixture.h"

namespace core_stored_view_tests
{
    class CoreProjectStoredView : public qtest::SessionTest
    {
    };
}

using namespace core_stored_view_tests;

TEST_F (CoreProjectStoredView, TheViewWrittenIsReadBackAsItCanStillBeShown)
{
    setTrackCount (2);
    tracktion::engine::getAudioTracks (edit())[1]->setName ("bus:Drums");

    dawcore::storedview::write (edit(), { "Drums", "Gone", "Drums" }, { "Vox/eq", "Vox/eq", "master/limiter" }, std::pair { 12.5, 3.0 });
    EXPECT_EQ (edit().state[storedids::view].toString(),
               R"({"folded_groups": ["Drums", "Gone", "Drums"], "folded_devices": ["Vox/eq", "Vox/eq", "master/limiter"], "span_s": 12.5, "scroll_s": 3.0})");

    auto kept = dawcore::storedview::read (*session);
    EXPECT_EQ (kept.foldedGroups, juce::StringArray ("Drums")) << "a group whose bus went away stays unfolded; each once";
    EXPECT_EQ (kept.foldedDevices, juce::StringArray ("Vox/eq", "master/limiter"));
    EXPECT_EQ (kept.spanSeconds, 12.5);
    EXPECT_EQ (kept.scrollSeconds, 3.0);
    EXPECT_TRUE (kept.referencePath.isEmpty());

    // The same view again leaves the edit as it is; with no arrangement shown no span is kept.
    edit().resetChangedStatus();
    dawcore::storedview::write (edit(), { "Drums", "Gone", "Drums" }, { "Vox/eq", "Vox/eq", "master/limiter" }, std::pair { 12.5, 3.0 });
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    dawcore::storedview::write (edit(), {}, {}, std::nullopt);
    EXPECT_EQ (edit().state[storedids::view].toString(), R"({"folded_groups": [], "folded_devices": []})");
    kept = dawcore::storedview::read (*session);
    EXPECT_EQ (kept.spanSeconds, 0.0);
    EXPECT_EQ (kept.scrollSeconds, 0.0);

    // A span or start that makes no sense is not kept; a broken text keeps nothing.
    struct Case { const char* text; double span, scroll; };
    const Case cases[] = {
        { R"({"span_s": 0.05, "scroll_s": -1})", 0.0, 0.0 },
        { R"({"span_s": 0.06, "scroll_s": 0.5})", 0.06, 0.5 },
        { R"({"span_s": "wide", "scroll_s": 0})", 0.0, 0.0 },
        { R"({"span_s": -3, "scroll_s": 0})", 0.0, 0.0 },
        { "not json", 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        edit().state.setProperty (storedids::view, c.text, nullptr);
        kept = dawcore::storedview::read (*session);
        EXPECT_EQ (kept.spanSeconds, c.span) << c.text;
        EXPECT_EQ (kept.scrollSeconds, c.scroll) << c.text;
        EXPECT_TRUE (kept.foldedGroups.isEmpty() && kept.foldedDevices.isEmpty()) << c.text;
    }

    // The reference's file: a relative path is taken from the project folder.
    for (const auto& [stored, expected] : { std::pair { juce::String ("refs/mix.wav"), folder.getChildFile ("refs/mix.wav").getFullPathName() },
                                            std::pair { home().getChildFile ("elsewhere.wav").getFullPathName(),
                                                        home().getChildFile ("elsewhere.wav").getFullPathName() } })
    {
        edit().state.setProperty (storedids::referencePath, stored, nullptr);
        EXPECT_EQ (dawcore::storedview::read (*session).referencePath, expected) << stored;
    }
}
