// A tempo change placed at the playhead's bar from the tempo cell's "Change Tempo Here": the
// cell names the bar, and the tempo typed into its editor is the change at that bar (then
// moved by the next one typed in the same bar). What the change does to the bars before and
// after it, measured on a render, is tested headless (tests/core/CoreMidiSoundTests.cpp).

#include "tests/app/AppLivePlaybackFixture.h"

#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

class AppTransportTempoHere : public AppLivePlayback
{
};

TEST_F (AppTransportTempoHere, TheCellsEditorPlacesTheTypedTempoAtThePlayheadsBar)
{
    runOk ("tempo.set", R"({"bpm": 120})");

    // The playhead at bar 9 (16 s at 120 BPM in 4/4), the change typed into the cell's editor.
    transport().setPosition (te::TimePosition::fromSeconds (16.0));
    auto& cell = w->transportBar->tempoCell;
    ASSERT_NE (cell.hereText, nullptr);
    EXPECT_EQ (cell.hereText(), "bar 9");
    cell.openEditor (true);
    ASSERT_NE (cell.editor, nullptr);
    cell.editor->setText ("90", false);
    cell.editor->onReturnKey();
    EXPECT_EQ (w->statusText, "tempo 90 BPM from bar 9");

    auto& sequence = edit().tempoSequence;
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_NEAR (sequence.getTempo (0)->getBpm(), 120.0, 1.0e-9) << "the song's tempo stays";
    EXPECT_NEAR (sequence.getTempo (1)->getStartTime().inSeconds(), 16.0, 1.0e-6);
    EXPECT_NEAR (sequence.getTempo (1)->getBpm(), 90.0, 1.0e-9);

    // A bar with a change moves that change.
    transport().setPosition (te::TimePosition::fromSeconds (16.2));
    cell.openEditor (true);
    cell.editor->setText ("100", false);
    cell.editor->onReturnKey();
    ASSERT_EQ (sequence.getNumTempos(), 2);
    EXPECT_NEAR (sequence.getTempo (1)->getBpm(), 100.0, 1.0e-9);
}
