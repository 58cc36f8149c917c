// Trimming and moving a clip by command on a headless session, on clips of a real WAV file:
// the trim's refusals and the edges it answers, and what a moved clip cuts away where it
// lands.
#include "daw/session/DawClipOrder.h"
#include "tests/support/CoreClipFixture.h"

namespace te = tracktion::engine;

class CoreClipTrimMove : public qtest::ClipSessionTest {};

TEST_F (CoreClipTrimMove, TrimChecksLengthFileEdgesAndAddressAndAnswersTheNewEdges)
{
    setBpm (120.0);
    addWave (0, 0.0, 4.0);              // clip 0: the whole 4 s file at 0
    addWave (1, 2.0, 4.0, 1.0);         // clip 0 on Audio 2: at 2 s, playing the file from 1 s

    struct Case { const char* args; const char* error; };
    const Case refusals[] = {
        { R"({"track":"Audio 1","clip":0,"start_s":0,"end_s":0.049})",
          "clip.trim: the clip would be 49.0 ms long - a clip is at least 50 ms (start 0.000 s, end 0.049 s)" },
        { R"({"track":"Audio 1","clip":0,"end_s":5})",
          "clip.trim: end_s 5.000 s is past the end of this clip's audio file - its right edge can go to 4.000 s at most "
          "(switch its loop on with clip.loop to make it longer)" },
        { R"({"track":"Audio 2","clip":0,"start_s":0.5})",
          "clip.trim: start_s 0.500 s is before the start of this clip's audio - its left edge can go back to 1.000 s at most "
          "(move the clip with clip.move to place it earlier)" },
        { R"({"track":"Audio 1","clip":1,"end_s":2})", "clip not found" },
        { R"({"track":"Audio 1","clip":0,"start_s":-1})", "clip.trim: start_s is before 0:00" },
        { R"({"track":"Audio 1","clip":0})", "clip.trim needs start_s and / or end_s (the clip's new edges, seconds on the timeline)" },
        { R"({"clip":0,"end_s":2})", "clip.trim needs a track" },
    };

    const int stepsBefore = edit().getUndoManager().getNumActionsInCurrentTransaction();

    for (const auto& c : refusals)
        EXPECT_EQ (errorOf (run ("clip.trim", c.args)), c.error) << c.args;

    EXPECT_EQ (spans (0), "0.000-4.000");
    EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), stepsBefore) << "a refused trim changes nothing";

    // The user's trim answers the new edges; the assistant's only ok.
    auto reply = run ("clip.trim", R"({"track":"Audio 1","clip":0,"start_s":0.5,"end_s":3.25})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "start_s": 0.5, "end_s": 3.25})");
    EXPECT_EQ (undoName(), "trim clip");
    EXPECT_NEAR (track (0).getClips()[0]->getPosition().getOffset().inSeconds(), 0.5, 1e-9) << "the content stays in place";
    EXPECT_EQ (juce::JSON::toString (runAsAgent ("clip.trim", R"({"track":"Audio 1","clip":0,"end_s":3})"), true), R"({"ok": true})");

    // A new start past the old end: the end moves first.
    reply = run ("clip.trim", R"({"track":"Audio 2","clip":0,"start_s":4.2,"end_s":4.9})");
    expectOk (reply);
    EXPECT_EQ (spans (1), "4.200-4.900");
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 4.2);
}

TEST_F (CoreClipTrimMove, MovingAClipCutsAwayWhatItLandsOnByTheMinimumPiece)
{
    struct Case { double bpm; double longStart, longEnd; double movedLength, moveTo; const char* track; };
    // The long clip is added first, then the moved one far away (20 s), then moved.
    const Case cases[] = {
        { 120.0, 0.0, 10.0, 2.0, 4.0,       "0.000-4.000 4.000-6.000 6.000-10.000" },     // middle: split
        { 120.0, 0.0, 10.0, 2.0, 9.0,       "0.000-9.000 9.000-11.000" },                  // tail: trimmed
        { 120.0, 4.0, 5.0,  2.0, 3.98,      "3.980-5.980" },                               // both sides too short: removed
        { 120.0, 0.0, 4.0,  2.0, 4.0000005, "0.000-4.000 4.000-6.000" },                   // only touching
        { 120.0, 0.0, 10.0, 2.0, 0.1,       "0.000-0.100 0.100-2.100 2.100-10.000" },      // 0.1 s stays at 120 BPM
        { 30.0,  0.0, 10.0, 2.0, 0.1,       "0.100-2.100 2.100-10.000" },                  // ... but not at 30 BPM
    };

    for (const auto& c : cases)
    {
        setTrackCount (0);
        setTrackCount (1);
        setBpm (c.bpm);
        addWave (0, c.longStart, c.longEnd, 0.0, "Long");
        addWave (0, 20.0, 20.0 + c.movedLength, 0.0, "Moved");

        expectOk (run ("clip.move", "{\"track\":\"Audio 1\",\"clip\":1,\"start_s\":" + juce::String (c.moveTo, 7) + "}"));
        EXPECT_EQ (qtest::clipSpansByStart (track (0)), c.track) << c.bpm << " BPM, moved to " << c.moveTo;
        EXPECT_EQ (undoName(), "move clip");
    }

    EXPECT_DOUBLE_EQ (dawsession::minimumPieceSeconds (edit(), 0.0), 0.125) << "30 BPM";
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"Audio 1","clip":7,"start_s":1})")), "clip not found");
    EXPECT_EQ (errorOf (run ("clip.move", R"({"clip":0,"start_s":1})")), "clip.move needs a track");
    EXPECT_EQ (errorOf (run ("clip.move", R"({"track":"Audio 1","clip":0,"start_s":-2})")),
               "clip.move: start_s -2 is outside 0..10000000 (seconds on the timeline)");
}
