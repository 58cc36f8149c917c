// Double-clicks on a session window's arrangement, as mouse events with a click count of
// two: the tempo lane's points, the lane area's clip editors and new MIDI clips, the
// overview's fit and the section band.
#include "tests/app/AppArrangeGestureFixture.h"

#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TempoSetting.h"

// Sends synthetic double-clicks straight to the arrangement view of a session window and checks
// what each area does with them. The fixture fixes the view to 20 s and equal lanes, so a time and
// a lane name can be turned into a pixel to click. Results are read back from the edit, from the
// commands the window reports, and from the clips passed to the open callbacks. After clips, lanes
// or zoom change, the layout has to be applied again before the next position is computed.
class AppArrangeDoubleClick : public AppClipFixture
{
protected:
    // `opened` fills only after installOpeners(); `commands` holds one line per command: the key,
    // a space, then its arguments as single-line JSON.
    juce::StringArray opened, commands;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        setTrackCount (3);
        setBpm (120.0);
        track (1).setName ("Keys");
        // This property, not the name "Keys", is set to make the lane a MIDI lane; tracks 0 and 2
        // stay without it.
        track (1).state.setProperty ("qorTrackKind", "midi", nullptr);
        w->setSize (1600, 1100);
        w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
        {
            commands.add (key + " " + juce::JSON::toString (args, true));
        };
        layoutView();
    }

    /** 20 s across the lanes, lanes of 60 px, snapping on a 2 s bar. */
    void layoutView()
    {
        auto& v = view();
        v.rebuildClips();
        // Must equal the 20.0 that x() passes to timeToX, or clicks land at other times than the
        // tests name.
        v.viewLen = 20.0;
        v.viewLenSet = true;
        v.zoom = 1.0;
        v.viewStart = 0.0;
        v.snapOn = true;
        v.gridFixed = true;
        v.fixedGridIndex = 3;
        for (auto& h : w->laneLayout.heights)
            h = 60;
        v.resized();
    }

    int x (double t)        { return view().timeToX (t, 20.0); }
    int lane (const juce::String& name) { return view().laneNames.indexOf (name); }
    // 10 px above the lane's lower edge: in a 60 px lane that is 50 px down, well below a clip's
    // title band.
    juce::Point<int> in (const juce::String& name, double t) { return { x (t), view().laneTop (lane (name)) + view().laneH (lane (name)) - 10 }; }

    // Delivers only the double-click, with no press before it, so flags that a press would set or
    // clear keep the value the test gave them.
    void doubleClick (juce::Point<int> at)
    {
        arrange_gesture_support::Pointer p { view(), at, juce::Time::getCurrentTime() };
        view().mouseDoubleClick (p.make (at, {}, false, 2));
    }

    void installOpeners()
    {
        view().onOpenMidiClip = [this] (te::MidiClip* c) { opened.add ("midi " + c->getName()); };
        view().onOpenStepClip = [this] (te::StepClip* c) { opened.add ("step " + c->getName()); };
        view().onOpenAudioClip = [this] (te::AudioClipBase* c) { opened.add ("audio " + c->getName()); };
    }
};

TEST_F (AppArrangeDoubleClick, TempoPointsGoOnlyPastTheFirstAndNeverRightAfterAnAdd)
{
    auto& v = view();
    auto& seq = edit().tempoSequence;
    seq.insertTempo (te::BeatPosition::fromBeats (16.0), 120.0, 0.0f);   // 8 s
    v.setTempoLaneShown (true);
    v.resized();
    // Works out y at each call, so it follows the tempo points as they change. The dereference
    // needs a line to exist there, hence the lane is shown and laid out first.
    const auto onLine = [&] (double t) { return juce::Point<int> (x (t), *v.tempoLineYAt (x (t))); };

    // Proves the position hits point 0; otherwise an unchanged count could merely mean the click
    // missed.
    ASSERT_EQ (v.tempoPointAt (onLine (0.0)), 0);
    doubleClick (onLine (0.0));
    EXPECT_EQ (seq.getNumTempos(), 2) << "the first tempo stays";

    ASSERT_EQ (v.tempoPointAt (onLine (8.0)), 1);
    doubleClick (onLine (8.0));
    EXPECT_EQ (seq.getNumTempos(), 1);
    EXPECT_EQ (undoName(), "remove tempo change");

    // The first click of a double-click adds the point; the double-click adds no second one.
    arrange_gesture_support::Pointer p { v, {}, {} };
    p.press (onLine (12.0));
    p.release (onLine (12.0));
    ASSERT_EQ (seq.getNumTempos(), 2);
    // The second press comes with a click count of two.
    v.mouseDown (p.make (onLine (12.0), arrange_gesture_support::Pointer::held ({}), false, 2));
    doubleClick (onLine (12.0));
    p.release (onLine (12.0));
    EXPECT_EQ (seq.getNumTempos(), 2) << "neither added nor removed";
    EXPECT_FALSE (v.tempoPointJustAdded);
}

TEST_F (AppArrangeDoubleClick, EmptyMidiLaneSpaceGetsAClipAtTheSnappedTime)
{
    // A MIDI lane asks midi.add_clip for a default-length clip; an audio lane makes none.
    struct Case { juce::String lane; bool snap; double t; double start; };
    // A start of -1 marks a lane where no clip may appear. With 2 s bars 4.3 snaps to 4.0, while
    // 9.5 lies off the grid and so shows that snapping is really off.
    const std::vector<Case> cases { { "Keys", true, 4.3, 4.0 }, { "Keys", false, 9.5, 9.5 }, { "Audio 1", true, 4.3, -1.0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.lane.toStdString());
        commands.clear();
        // Set for each case because layoutView() at the end of the loop turns snapping on again.
        view().snapOn = c.snap;
        const auto at = in (c.lane, c.t);
        // The click falls on a whole pixel, so its time can differ slightly from c.t; the
        // unsnapped case compares with this time to stay within 1e-6.
        const double exact = view().xToTime (at.x, 20.0);
        doubleClick (at);
        juce::StringArray adds;
        // Other commands may be recorded too; the trailing space matches the whole key, and
        // cutting at the first space leaves the JSON.
        for (auto& line : commands)
            if (line.startsWith ("midi.add_clip "))
                adds.add (line.fromFirstOccurrenceOf (" ", false, false));

        if (c.start < 0.0)
        {
            EXPECT_TRUE (adds.isEmpty()) << adds.joinIntoString ("|");
        }
        else
        {
            ASSERT_EQ (adds.size(), 1);
            const auto args = juce::JSON::parse (adds[0]);
            EXPECT_EQ (args["track"].toString(), c.lane);
            EXPECT_NEAR ((double) args["start_s"], c.snap ? c.start : exact, 1e-6);
            EXPECT_NEAR ((double) args["length_s"], 2.0, 1e-9) << "240 / 120 BPM";
        }

        layoutView();
    }

    // The two Keys cases leave clips at about 4.0 to 6.0 s and 9.5 to 11.5 s, which do not
    // overlap.
    ASSERT_EQ (track (1).getClips().size(), 2);
    EXPECT_NEAR (track (1).getClips()[0]->getPosition().getLength().inSeconds(), 2.0, 1e-6);
    EXPECT_EQ (track (0).getClips().size(), 0);
}

TEST_F (AppArrangeDoubleClick, ClipsOpenTheirEditorsEvenOnAFrozenLaneButNotAfterAnAutomationPress)
{
    auto* wave = addWave (2, 2.0, 5.0, 0.0, "Loop");
    auto keys = track (1).insertMIDIClip ("Riff", { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (4.0) });
    auto* steps = track (1).insertNewClip (te::TrackItem::Type::step, "Beat", { te::TimePosition::fromSeconds (10.0), te::TimePosition::fromSeconds (12.0) });
    ASSERT_NE (wave, nullptr);
    ASSERT_NE (steps, nullptr);
    track (2).setFrozen (true, te::FreezeType::individualFreeze);
    // Lays out again so the view has boxes for the clips just inserted.
    layoutView();
    installOpeners();

    doubleClick (in ("Keys", 3.0));
    doubleClick (in ("Keys", 11.0));
    doubleClick (in ("Audio 3", 3.0));
    EXPECT_EQ (opened.joinIntoString ("|"), "midi Riff|step Beat|audio Loop");

    opened.clear();
    // Set by hand, as doubleClick() sends no press; the same click opened the clip a moment ago,
    // so only the flag makes the difference.
    view().pressStartedAutoEdit = true;
    doubleClick (in ("Audio 3", 3.0));
    EXPECT_TRUE (opened.isEmpty());
    view().pressStartedAutoEdit = false;
    // No double-click on a clip fell through to adding a MIDI clip, not even on the Keys lane.
    EXPECT_TRUE (commands.isEmpty()) << commands.joinIntoString ("|");
}

TEST_F (AppArrangeDoubleClick, TheOverviewFitsAndTheSectionBandNamesOrAdds)
{
    auto& v = view();
    // Zoom 6 and 300 px lanes take the view out of both fits, so the later checks can only pass
    // through the double-click.
    v.zoom = 6.0;
    for (auto& h : w->laneLayout.heights)
        h = 300;
    v.resized();
    ASSERT_FALSE (v.fitWidthActive());
    ASSERT_FALSE (w->isHeightFitted());

    doubleClick ({ v.getWidth() / 2, 12 });   // the overview, wherever the docked panels leave the view
    EXPECT_TRUE (v.fitWidthActive());
    EXPECT_TRUE (w->isHeightFitted()) << "scroll " << w->laneLayout.scroll << " top " << w->laneLayout.lanesTop << " bottom "
                                      << w->laneLayout.lanesBottom << " ordinary " << w->laneLayout.ordinarySum() << " pinned "
                                      << w->laneLayout.pinnedCount << " lanes " << w->laneLayout.numLanes();

    layoutView();
    auto* arranger = edit().ensureArrangerTrack();
    arranger->insertNewClip (te::TrackItem::Type::arranger, "Intro", { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (4.0) });
    // The section band gets its height once the arranger clip exists, so the layout is repeated
    // before sectionH() is used.
    layoutView();
    ASSERT_GT (v.sectionH(), 0);

    // The band starts at y 32, so this is its middle; 2 s lies inside Intro, which runs from 0 to
    // 4 s.
    doubleClick ({ x (2.0), 32 + v.sectionH() / 2 });
    ASSERT_NE (v.renameEditor, nullptr);
    EXPECT_EQ (v.renameEditor->getText(), "Intro");
    v.renameEditor.reset();

    // Playhead and click differ on purpose: the new section must start at the playhead's 10 s, not
    // at the clicked 12 s.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (10.0));
    doubleClick ({ x (12.0), 32 + v.sectionH() / 2 });
    EXPECT_EQ (arranger->getClips().size(), 2);
    EXPECT_NEAR (arranger->getClips().getLast()->getPosition().getStart().inSeconds(), 10.0, 1e-6);
}
