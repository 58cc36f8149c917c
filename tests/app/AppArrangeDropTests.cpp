// Drags over the arrangement (files and the program's own drags) handed to the window's
// callbacks, the drop preview's rows, and the audio boxes' exact-waveform cache.
#include "tests/app/AppArrangeViewFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace app_arrange_drop_tests
{
    /** Every callback of the drop family, recorded as one line each. */
    struct DropLog
    {
        // Holds one entry per callback in the order of the calls, so a joined string checks order
        // and count as well as content.
        juce::StringArray lines;

        // The lambdas keep this log's address, so the log must stay in place for as long as the
        // view can call them. Track names go in brackets, which makes an empty name visible as [].
        void install (ArrangeView& v)
        {
            v.onAudioFileDropped = [this] (const juce::File& f, const juce::String& t, double s)
            { lines.add ("file " + f.getFileName() + " [" + t + "] " + juce::String (s, 3)); };
            v.onDeviceDropped = [this] (const juce::String& d, const juce::String& t) { lines.add ("device " + d + " [" + t + "]"); };
            v.onTrackImportDropped = [this] (const juce::File& f, const juce::String& t)
            { lines.add ("xtrack " + f.getFileName() + " [" + t + "]"); };
            v.onPluginDropped = [this] (const juce::String& p, const juce::String& t) { lines.add ("plugin " + p + " [" + t + "]"); };
            v.onChainDeviceDropped = [this] (const juce::String& d, const juce::String& t, bool copy)
            { lines.add ("chain " + d + " [" + t + "] " + (copy ? "copy" : "move")); };
            v.onInstrumentDropped = [this] (const juce::String& k, const juce::String& t) { lines.add ("instrument " + k + " [" + t + "]"); };
            v.onGrooveDropped = [this] (const juce::String& g, const juce::String& t, int i)
            { lines.add ("groove " + g + " [" + t + "] " + juce::String (i)); };
            // The suffix appears only for a copy, so a plain slot line ends with its time; the
            // chain line names both cases.
            v.onSlotDroppedOnArrangement = [this] (const juce::String& t, int scene, double s, bool copy)
            { lines.add ("slot [" + t + "] " + juce::String (scene) + " " + juce::String (s, 3) + (copy ? " copy" : "")); };
            // Status texts share the list, so a refused drop shows up in the same comparison as an
            // accepted one.
            v.onStatus = [this] (const juce::String& s) { lines.add ("status " + s); };
        }

        // Empties the log as it reads, so each check sees just the calls since the last one. An
        // empty result means that no recorded callback ran.
        juce::String take()
        {
            auto s = lines.joinIntoString (" | ");
            lines.clear();
            return s;
        }
    };
}

class AppArrangeDrop : public AppArrangeViewFixture
{
protected:
    app_arrange_drop_tests::DropLog log;

    /** A view at 120 BPM showing 0 .. 10 s across its 992 px of lanes, on a 1 s grid step. */
    ArrangeView& dropView()
    {
        // The tempo fixes the length of a bar: four beats of 0.5 s put the grid lines at 0, 2, 4 s
        // and so on.
        setBpm (120.0);
        auto& v = makeView (1000, 600);
        // Set after makeView, replacing the span it chose. The visible span is viewLen / zoom, so
        // 10 s over 992 px gives 99.2 px a second.
        v.viewLen = 10.0;
        v.zoom = 1.0;
        v.viewStart = 0.0;
        v.gridFixed = true;
        v.fixedGridIndex = 3;    // one bar: 2 s at 120 BPM in 4/4
        log.install (v);
        return v;
    }

    int laneMiddle (ArrangeView& v, int lane) { return v.laneTop (lane) + v.laneH (lane) / 2; }
    // The length passed here has to match the one the view uses for its own conversions, or the
    // points would land on other times.
    int xOf (ArrangeView& v, double t) { return v.timeToX (t, std::max (v.viewLen, 1.0)); }
};

TEST_F (AppArrangeDrop, FilesLandOnTheLaneThenOnNewTracksAtOneSnappedTime)
{
    auto& v = dropView();
    ASSERT_GE (v.laneTracks.size(), 2);
    // The text file sits between audio files to show that it is skipped without a callback, while
    // the files after it still arrive.
    const juce::StringArray files { "/tmp/a.WAV", "/tmp/notes.txt", "/tmp/b.flac", "/tmp/c.ogg" };

    // One audio file in the list is enough. In the next check none qualifies: one path has no
    // extension and another ends in .zip.
    EXPECT_TRUE (v.isInterestedInFileDrag (files));
    EXPECT_FALSE (v.isInterestedInFileDrag ({ "/tmp/notes.txt", "/tmp/wav" , "/tmp/x.wav.zip" }));

    // 4.7 s lies between the bar lines at 4 and 6 s and is nearer to 4.
    v.fileDragEnter (files, xOf (v, 4.7), laneMiddle (v, 1));
    EXPECT_TRUE (v.dragHover);
    EXPECT_EQ (v.dropPreviewLane, 1);
    EXPECT_DOUBLE_EQ (v.dropPreviewTime, 4.0) << "snapped to the bar";

    v.filesDropped (files, xOf (v, 4.7), laneMiddle (v, 1));
    // Only the first audio file takes the lane's track; the others carry an empty name. All share
    // the time 4.000 instead of being laid end to end.
    EXPECT_EQ (log.take(), "file a.WAV [Audio 2] 4.000 | file b.flac [] 4.000 | file c.ogg [] 4.000");
    EXPECT_FALSE (v.dragHover);
    EXPECT_EQ (v.dropPreviewLane, -1);
    EXPECT_EQ (v.dropPreviewX, -1);

    // Left of the lane area's margin the time is 0, unsnapped.
    v.filesDropped ({ "/tmp/d.aiff" }, 2, laneMiddle (v, 0));
    // No fileDragEnter comes before this drop, so lane and time come from the drop's own point.
    EXPECT_EQ (log.take(), "file d.aiff [Audio 1] 0.000");
}

TEST_F (AppArrangeDrop, TheProgramsOwnDragsReachTheirCallbacks)
{
    auto* clip = addWave (1, 2.0, 4.0);
    auto& v = dropView();
    v.rebuildClips();
    ASSERT_NE (clip, nullptr);
    // A whole pixel cannot hold 6.0 s exactly at 99.2 px a second; as 6 s is a bar line, snapping
    // brings the logged time back to 6.000.
    const auto onLane0 = juce::Point<int> (xOf (v, 6.0), laneMiddle (v, 0));
    const auto onClip = juce::Point<int> (xOf (v, 3.0), laneMiddle (v, 1));
    // Nothing here creates this folder, yet the import rows report it, while a missing audio file
    // gives no call.
    const auto folder = home().getChildFile ("Other");

    struct Case { juce::String description; juce::Point<int> at; juce::String expected; };
    // The text after the prefix is the payload. An import splits folder and track name at the
    // newline, and without one the name is empty. A slot splits track and scene at the colon;
    // "pelclip:7" has none, so 7 serves as both. An empty expectation marks a drag that is
    // accepted while hovering but whose drop does nothing.
    const std::vector<Case> cases {
        { "pelbrowser:file:" + wav.getFullPathName(), onLane0, "file tone4s.wav [Audio 1] 6.000" },
        { "pelbrowser:file:" + home().getChildFile ("gone.wav").getFullPathName(), onLane0, "" },
        { "pelbrowser:file:relative.wav", onLane0, "" },
        { "pelbrowser:xtrack:" + folder.getFullPathName() + "\nBass", onLane0, "xtrack Other [Bass]" },
        { "pelbrowser:xtrack:" + folder.getFullPathName(), onLane0, "xtrack Other []" },
        { "pelbrowser:device:eq", onLane0, "device eq [Audio 1]" },
        { "pelbrowser:plugin:Reverb", onLane0, "plugin Reverb [Audio 1]" },
        { "pelbrowser:instrument:sampler", onLane0, "instrument sampler [Audio 1]" },
        { "pelbrowser:groove:Swing 16", onClip, "groove Swing 16 [Audio 2] 0" },
        { "pelbrowser:groove:Swing 16", onLane0, "status drop a groove onto a clip" },
        { "peldevice:track:Audio 1:0", onLane0, "chain peldevice:track:Audio 1:0 [Audio 1] move" },
        { "pelclip:Audio 2:3", onLane0, "slot [Audio 2] 3 6.000" },
        { "pelclip:7", onLane0, "slot [7] 7 6.000" },
        { "pelclip::2", onLane0, "" },
        { "pelbrowser:rack:x", onLane0, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description.toStdString());
        // The source component is null, so the result rests on the description and the point
        // alone.
        const juce::DragAndDropTarget::SourceDetails details (c.description, nullptr, c.at);
        EXPECT_TRUE (v.isInterestedInDragSource (details));
        v.itemDragEnter (details);
        EXPECT_TRUE (v.dragHover);
        // No itemDragExit follows, so the drop itself has to clear the hover state and the groove
        // outline.
        v.itemDropped (details);
        EXPECT_EQ (log.take(), c.expected);
        EXPECT_FALSE (v.dragHover);
        EXPECT_TRUE (v.grooveTargetRect.isEmpty());
    }

    EXPECT_FALSE (v.isInterestedInDragSource ({ "something:else", nullptr, onLane0 }));
}

TEST_F (AppArrangeDrop, ThePreviewRowsFollowTheDragKinds)
{
    auto* clip = addWave (1, 2.0, 4.0);
    auto& v = dropView();
    v.rebuildClips();
    ASSERT_NE (clip, nullptr);
    const int lanes = v.laneTracks.size(), ordinary = v.ordinaryLaneCount();
    // Guards the ordinary - 1 index used below.
    ASSERT_GT (ordinary, 0);
    const int below = v.laneTop (ordinary - 1) + v.laneH (ordinary - 1) + 5;

    // A device below the lanes previews the new-track row, as tall as the last ordinary lane.
    const juce::DragAndDropTarget::SourceDetails device ("pelbrowser:device:eq", nullptr, { 300, below });
    v.itemDragEnter (device);
    // One past the last lane index stands for the new-track row. It has no time, hence the
    // negative time and the marker x of -1.
    EXPECT_EQ (v.dropPreviewLane, lanes);
    EXPECT_LT (v.dropPreviewTime, 0.0);
    EXPECT_EQ (v.dropPreviewX, -1);
    const auto band = v.dropMarkerBand();
    EXPECT_EQ (band.getY(), v.laneTop (ordinary - 1) + v.laneH (ordinary - 1));
    // Not an equality, because the band is also cut off at the end of the scrolling region.
    EXPECT_LE (band.getHeight(), v.laneH (ordinary - 1));
    EXPECT_EQ (band.getX(), 4);
    EXPECT_EQ (band.getWidth(), 992);

    // A slot drag previews its own track's lane at the pointer's time; an unknown track keeps it.
    v.itemDragMove ({ "pelclip:Audio 2:1", nullptr, { xOf (v, 8.2), laneMiddle (v, 0) } });
    EXPECT_EQ (v.dropPreviewLane, 1);
    EXPECT_DOUBLE_EQ (v.dropPreviewTime, 8.0);
    EXPECT_EQ (v.dropPreviewX, xOf (v, 8.0));
    v.itemDragMove ({ "pelclip:Nobody:1", nullptr, { xOf (v, 2.0), laneMiddle (v, 0) } });
    EXPECT_EQ (v.dropPreviewLane, 1);
    EXPECT_DOUBLE_EQ (v.dropPreviewTime, 8.0);

    // An import previews the row below the lanes; a groove outlines the clip under it.
    v.itemDragMove ({ "pelbrowser:xtrack:/tmp/p\nBass", nullptr, { 300, laneMiddle (v, 0) } });
    EXPECT_EQ (v.dropPreviewLane, lanes);
    // 3.0 s is inside the clip from 2 to 4 s. The next move, to 7.0 s, is past its end, so the
    // outline must be worked out anew on each move.
    v.itemDragMove ({ "pelbrowser:groove:Swing", nullptr, { xOf (v, 3.0), laneMiddle (v, 1) } });
    EXPECT_EQ (v.grooveTargetRect, v.midiClipRect (*v.clipBoxes[0], std::max (v.viewLen, 1.0)));
    v.itemDragMove ({ "pelbrowser:groove:Swing", nullptr, { xOf (v, 7.0), laneMiddle (v, 1) } });
    EXPECT_TRUE (v.grooveTargetRect.isEmpty());

    // Above the lanes the row is -1; leaving resets every preview value.
    EXPECT_EQ (v.dropRowFor (v.laneTop (0) - 3), -1);
    // These are the first drag's details, not those of the last move: leaving clears the preview
    // all the same.
    v.itemDragExit (device);
    EXPECT_FALSE (v.dragHover);
    EXPECT_EQ (v.dropPreviewLane, -1);
    EXPECT_DOUBLE_EQ (v.dropPreviewTime, -1.0);
    EXPECT_TRUE (v.dropMarkerBand().isEmpty());
}

TEST_F (AppArrangeDrop, AudioExtensionsAreTestedWithoutCase)
{
    // A bare "wav" passes although it has no dot, and in "a.wav.txt" only the last extension
    // counts.
    const std::vector<std::pair<juce::String, bool>> table {
        { "a.wav", true }, { "a.AIF", true }, { "a.aiff", true }, { "a.Flac", true }, { "a.mp3", true },
        { "a.ogg", true }, { "a.mid", false }, { "a.wav.txt", false }, { "wav", true }, { "", false },
    };
    for (auto& [path, audio] : table)
        EXPECT_EQ (ArrangeView::looksLikeAudio (path), audio) << path;
}

TEST_F (AppArrangeDrop, AudioBoxesKeepTheirReaderAndTwelveSlices)
{
    addWave (0, 0.0, 4.0);
    auto& v = makeView (1000, 600);
    ASSERT_EQ (v.clipBoxes.size(), 1);
    auto& box = *v.clipBoxes[0];
    EXPECT_NE (v.formatManager.findFormatForFileExtension ("wav"), nullptr) << "the basic formats";
    EXPECT_EQ (box.reader, nullptr) << "opened only at first use";

    // A 220 Hz sine of 0.5: a column spanning whole periods reaches both peaks, from 0.
    const auto* first = box.sliceFor (v.formatManager, 1.0, 1.1, 10);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (box.reader, nullptr);
    ASSERT_EQ (first->mins.size(), 10u);
    EXPECT_NEAR (first->maxs[3], 0.5f, 0.01f);
    EXPECT_NEAR (first->mins[3], -0.5f, 0.01f);

    // The same range and width is the kept slice; twelve more overwrite the oldest in turn.
    EXPECT_EQ (box.sliceFor (v.formatManager, 1.0, 1.1, 10), first);
    EXPECT_EQ (box.slices.size(), 1u);
    // Widths 11 to 21 fill slots 1 to 11 beside width 10 in slot 0. Width 22 finds all twelve
    // taken, overwrites slot 0 and leaves the cursor at 1. From then on the pointer in first no
    // longer stands for the width-10 slice.
    for (int i = 1; i <= 12; ++i)
        ASSERT_NE (box.sliceFor (v.formatManager, 1.0, 1.1, 10 + i), nullptr);
    EXPECT_EQ (box.slices.size(), 12u);
    EXPECT_EQ (box.sliceCursor, 1);
    EXPECT_EQ (box.slices[0].width, 22) << "the oldest slot was reused";

    // No width, a range past the file's end, or a gone file give nothing.
    EXPECT_EQ (box.sliceFor (v.formatManager, 1.0, 1.1, 0), nullptr);
    // The file is 4 s long, so nothing of 5 to 6 s can be read.
    EXPECT_EQ (box.sliceFor (v.formatManager, 5.0, 6.0, 10), nullptr);
    v.releaseEdit();
    EXPECT_EQ (box.reader, nullptr);
    // The reader was released just before, so openReader has to go to the new path, where there is
    // no file.
    box.file = home().getChildFile ("gone.wav");
    EXPECT_EQ (box.openReader (v.formatManager), nullptr);
}
