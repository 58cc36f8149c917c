// The edits inside one audio clip on a headless session: gain, normalise, warp markers and the
// warp-map text, the loop switch and clip effects, and the edits of the session's arrangement
// selection (fades on a time selection, the crop to it and the bare reverse of the selected
// clip). What is heard is checked on rendered samples of the track.
#include "tests/support/CoreClipFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/core/ClipOps.h"
#include "daw/session/DawClipEdits.h"
#include "tests/support/RenderedAudio.h"

#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/StepClip.h"

namespace te = tracktion::engine;

namespace core_audio_clip_edits_tests_detail
{
    /** A host that counts the clip changes whose playback file renders in the background. */
    struct ClipEditsHost : qtest::KeepingHost
    {
        void clipsChanged (const dawcore::ClipChange& change) override
        {
            backgroundRenders += change.rendersInBackground ? 1 : 0;
            KeepingHost::clipsChanged (change);
        }

        int backgroundRenders = 0;
    };

    /** A mono buffer that holds `value` for the first `seconds` and `after` from there on. */
    juce::AudioBuffer<float> twoLevelBuffer (double rate, double total, double seconds, float value, float after)
    {
        juce::AudioBuffer<float> b (2, (int) (rate * total));

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, i < (int) (rate * seconds) ? value : after);

        return b;
    }
}

using namespace core_audio_clip_edits_tests_detail;

class CoreAudioClipEdits : public qtest::ClipSessionTest
{
protected:
    dawcore::SessionHost& hostForSession() override { return clipHost; }

    /** The last status line shown. */
    juce::String lastStatus() const  { return clipHost.lines.isEmpty() ? juce::String() : clipHost.lines[clipHost.lines.size() - 1]; }

    ClipEditsHost clipHost;

    /** The track alone over a range, rendered at 44100 Hz as floats. */
    juce::AudioBuffer<float> renderTrack (int trackIndex, double start, double end)
    {
        return qtest::renderedAudio (edit(), &track (trackIndex), start, end, home().getChildFile ("render.wav"));
    }

    te::AudioClipBase& audioClip (int trackIndex, int index)
    {
        return *dynamic_cast<te::AudioClipBase*> (track (trackIndex).getClips()[index]);
    }

    juce::File writeFile (const juce::String& name, const juce::AudioBuffer<float>& b)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (qtest::audio::write (f, b, 44100.0, 32));
        return f;
    }

    te::Clip* addFileClip (int trackIndex, const juce::File& file, double start, double end, double offset = 0.0)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) },
                                       te::TimeDuration::fromSeconds (offset) };
        return track (trackIndex).insertWaveClip ("File", file, where, te::DeleteExistingClips::no).get();
    }
};

TEST_F (CoreAudioClipEdits, GainIsRangeCheckedJoinsOneGestureAndScalesTheSamples)
{
    addWave (0, 0.0, 4.0);
    EXPECT_EQ (errorOf (run ("clip.gain", R"({"track":"Audio 1","clip":0,"gain_db":30})")),
               "clip.gain: gain_db 30 is outside -60..24");
    EXPECT_EQ (errorOf (run ("clip.gain", R"({"clip":0,"gain_db":3})")), "clip.gain needs a track");

    edit().getUndoManager().beginNewTransaction();
    expectOk (run ("clip.gain", R"({"track":"Audio 1","clip":0,"gain_db":-3})"));
    expectOk (run ("clip.gain", R"({"track":"Audio 1","clip":0,"gain_db":-6.0206,"same_gesture":true})"));
    EXPECT_EQ (undoName(), "clip gain");
    EXPECT_NEAR (audioClip (0, 0).getGainDB(), -6.0206f, 1e-4f);

    const auto heard = renderTrack (0, 0.0, 4.0);
    EXPECT_NEAR (qtest::audio::peak (heard), 0.25f, 0.01f);

    // One undo takes the whole drag back.
    edit().getUndoManager().undo();
    EXPECT_NEAR (audioClip (0, 0).getGainDB(), 0.0f, 1e-6f);
}

TEST_F (CoreAudioClipEdits, NormaliseMeasuresThePlayedRegionMirroredWhenReversed)
{
    addWave (0, 0.0, 4.0);   // the 4 s sine at 0.5
    auto reply = run ("clip.normalize", R"({"track":"Audio 1","clip":0})");
    expectOk (reply);
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "gain_db": 5.0})");
    EXPECT_EQ (undoName(), "clip normalize");
    EXPECT_NEAR (qtest::audio::peak (renderTrack (0, 0.0, 4.0)), std::pow (10.0f, -1.0f / 20.0f), 0.01f);

    const auto silent = writeFile ("silent.wav", qtest::audio::silence (2.0, 44100.0));
    addFileClip (1, silent, 0.0, 2.0);
    EXPECT_EQ (errorOf (run ("clip.normalize", R"({"track":"Audio 2","clip":0})")), "clip not found / not audio / silent");
    EXPECT_EQ (errorOf (run ("clip.normalize", R"({"track":"Audio 1","clip":0,"target_db":3})")),
               "clip.normalize: target_db 3 is outside -60..0");

    // Loud (0.5) only in its first half; the clip plays its first second.
    const auto halves = writeFile ("halves.wav", twoLevelBuffer (44100.0, 4.0, 2.0, 0.5f, 0.1f));
    addFileClip (1, halves, 2.0, 3.0);
    reply = run ("clip.normalize", R"({"track":"Audio 2","clip":1})");
    EXPECT_DOUBLE_EQ ((double) reply["gain_db"], 5.0);

    expectOk (run ("clip.reverse", R"({"track":"Audio 2","clip":1})"));
    EXPECT_TRUE (audioClip (1, 1).isReversed.get());
    EXPECT_EQ (undoName(), "reverse clip");
    reply = run ("clip.normalize", R"({"track":"Audio 2","clip":1})");
    EXPECT_DOUBLE_EQ ((double) reply["gain_db"], 19.0) << "the reversed clip plays the file's last second (0.1)";
}

TEST_F (CoreAudioClipEdits, WarpMarkersLandInsideTheClipAndRefuseReversedClips)
{
    addWave (0, 0.0, 4.0);
    auto& clip = audioClip (0, 0);

    EXPECT_EQ (errorOf (run ("clip.warp_move", R"({"track":"Audio 1","clip":0,"index":0,"warp_s":1})")), "warp marker not found");
    EXPECT_EQ (errorOf (run ("clip.warp_remove", R"({"track":"Audio 1","clip":0})")), "warp marker not found / no warp");
    EXPECT_EQ (errorOf (run ("clip.warp_marker", R"({"track":"Audio 1","clip":0,"source_s":1})")),
               "clip.warp_marker needs source_s and warp_s");

    auto reply = run ("clip.warp_marker", R"({"track":"Audio 1","clip":0,"source_s":1,"warp_s":0})");
    expectOk (reply);
    EXPECT_TRUE (clip.warpTime.get());
    auto& manager = clip.getWarpTimeManager();
    const auto markers = manager.getMarkers();
    const int index = (int) reply["index"];
    ASSERT_TRUE (juce::isPositiveAndBelow (index, markers.size()));
    EXPECT_NEAR (markers[index].warpTime.inSeconds(), manager.getWarpedStart().inSeconds() + 0.001, 1e-9);
    EXPECT_NEAR (markers[index].sourceTime.inSeconds(), 1.0, 1e-9);
    EXPECT_EQ (undoName(), "add warp marker");

    expectOk (run ("clip.warp_move", R"({"track":"Audio 1","clip":0,"index":1,"warp_s":1.5})"));
    EXPECT_EQ (undoName(), "move warp marker");

    // A grooved clip's warp becomes the user's own.
    clip.state.setProperty (dawsession::kGrooveNameProp, "Swing", nullptr);
    clip.state.setProperty (dawsession::kGrooveStrProp, 0.5, nullptr);
    clip.state.setProperty (dawsession::kGrooveBaseProp, "", nullptr);
    clip.state.setProperty (dawsession::kGrooveWarpWasOn, false, nullptr);
    expectOk (run ("clip.warp_marker", R"({"track":"Audio 1","clip":0,"source_s":2,"warp_s":2})"));

    for (auto* id : { &dawsession::kGrooveNameProp, &dawsession::kGrooveStrProp, &dawsession::kGrooveBaseProp,
                      &dawsession::kGrooveWarpWasOn })
        EXPECT_FALSE (clip.state.hasProperty (*id)) << id->toString();

    EXPECT_EQ (lastStatus(), juce::String::fromUTF8 ("groove detached \xe2\x80\x94 this clip's warp is yours now"));

    expectOk (run ("clip.warp_remove", R"({"track":"Audio 1","clip":0,"index":-1})"));
    EXPECT_EQ (manager.getNumMarkers(), 0);
    EXPECT_FALSE (clip.warpTime.get());
    EXPECT_EQ (undoName(), "clear warp");

    expectOk (run ("clip.reverse", R"({"track":"Audio 1","clip":0,"reversed":true})"));
    EXPECT_EQ (errorOf (run ("clip.warp_marker", R"({"track":"Audio 1","clip":0,"source_s":1,"warp_s":0})")),
               "clip.warp_marker: can't add a warp marker to a reversed clip (clip.reverse {reversed: false} first)");
    EXPECT_EQ (errorOf (run ("clip.warp_marker", R"({"track":"Audio 1","clip":4,"source_s":1,"warp_s":0})")),
               "clip not found / not audio");
}

TEST_F (CoreAudioClipEdits, TheWarpMapTextRoundTripsAndAGrooveComesOffToItsBaseMap)
{
    addWave (0, 0.0, 4.0);
    auto& clip = audioClip (0, 0);
    auto& manager = clip.getWarpTimeManager();
    manager.insertMarker ({ te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (0.0) });
    manager.insertMarker ({ te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (2.123456789123) });

    const auto text = dawsession::serializeWarpMap (clip);
    EXPECT_EQ (text, "0.000000000:0.000000000;2.000000000:2.123456789");

    dawsession::restoreWarpMap (clip, "1.5:1.25;junk;" + text + ";2.0000000001:2.1234567891");
    const auto markers = manager.getMarkers();
    ASSERT_EQ (markers.size(), 3) << "the piece without ':' and the near-duplicate add nothing";
    EXPECT_NEAR (markers[1].warpTime.inSeconds(), 1.25, 1e-12);
    EXPECT_NEAR (markers[2].warpTime.inSeconds(), 2.123456789, 1e-12);

    dawsession::restoreWarpMap (clip, {});
    EXPECT_EQ (manager.getNumMarkers(), 0);

    // Without groove properties nothing changes.
    dawsession::restoreWarpMap (clip, text);
    EXPECT_FALSE (dawsession::removeGrooveFromAudioClip (clip, &edit().getUndoManager()));
    EXPECT_EQ (dawsession::serializeWarpMap (clip), text);

    struct Case { bool wasOn; };

    for (const auto c : { Case { false }, Case { true } })
    {
        clip.warpTime = true;
        dawsession::restoreWarpMap (clip, "0.5:0.7");
        clip.state.setProperty (dawsession::kGrooveNameProp, "Swing", nullptr);
        clip.state.setProperty (dawsession::kGrooveStrProp, 1.0, nullptr);
        clip.state.setProperty (dawsession::kGrooveBaseProp, text, nullptr);
        clip.state.setProperty (dawsession::kGrooveWarpWasOn, c.wasOn, nullptr);

        EXPECT_TRUE (dawsession::removeGrooveFromAudioClip (clip, &edit().getUndoManager()));
        EXPECT_EQ (dawsession::serializeWarpMap (clip), text);
        EXPECT_EQ (clip.warpTime.get(), c.wasOn);
        EXPECT_FALSE (clip.state.hasProperty (dawsession::kGrooveNameProp));
        EXPECT_FALSE (clip.state.hasProperty (dawsession::kGrooveBaseProp));
    }
}

TEST_F (CoreAudioClipEdits, LoopingKeepsWhatIsHeardAndSwitchingOffEndsThePass)
{
    addWave (0, 1.0, 3.0, 1.0);   // plays 1..3 s of the 4 s file

    const auto reply = run ("clip.loop", R"({"track":"Audio 1","clip":0,"on":true})");
    auto* fields = reply.getDynamicObject();
    ASSERT_NE (fields, nullptr);
    juce::StringArray names;

    for (auto& p : fields->getProperties())
        names.add (p.name.toString());

    EXPECT_EQ (names.joinIntoString (","), "looping,changed,start_s,length_s,loop_start_s,loop_length_s,note,ok");
    EXPECT_EQ (reply["note"].toString(), "take the clip's right edge further to repeat its loop (clip.trim end_s)");
    EXPECT_TRUE ((bool) reply["changed"]);

    auto& clip = audioClip (0, 0);
    EXPECT_NEAR (clip.getLoopStart().inSeconds(), 1.0, 1e-9);
    EXPECT_NEAR (clip.getLoopLength().inSeconds(), 2.0, 1e-9);
    EXPECT_EQ (spans (0), "1.000-3.000");
    EXPECT_NEAR (clip.getOffset().inSeconds(), 0.0, 1e-9);
    EXPECT_EQ (undoName(), "loop clip");

    EXPECT_FALSE ((bool) run ("clip.loop", R"({"track":"Audio 1","clip":0,"on":true})")["changed"]);

    // Longer, starting half-way into a pass: switching off keeps the rest of that pass.
    clip.setPosition ({ { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (9.0) }, te::TimeDuration::fromSeconds (0.5) });
    expectOk (run ("clip.loop", R"({"track":"Audio 1","clip":0,"on":false})"));
    EXPECT_FALSE (clip.isLooping());
    EXPECT_EQ (spans (0), "1.000-2.500");
    EXPECT_NEAR (clip.getOffset().inSeconds(), 1.5, 1e-9);
    EXPECT_EQ (undoName(), "clip loop off");

    track (1).insertNewClip (te::TrackItem::Type::step, "Steps",
                             te::TimeRange (te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (2.0)));
    EXPECT_EQ (errorOf (run ("clip.loop", R"({"track":"Audio 2","clip":0})")),
               "clip.loop: a step clip repeats its pattern across its whole length already - drag its right edge (or clip.trim) to make it longer");
    EXPECT_EQ (errorOf (run ("clip.loop", R"({"track":"Audio 2","clip":7})")), "clip.loop: clip not found");
    EXPECT_EQ (errorOf (runAsAgent ("clip.loop")), "clip.loop: name the clip - { track, clip, on? }");
    // The bare form loops the clip the arrangement has selected: with none selected, the user
    // is told to select one.
    clipHost.arrangementShown = true;
    clipHost.selectionEdited.found = false;
    EXPECT_EQ (errorOf (run ("clip.loop")), "select a clip to loop first");
}

TEST_F (CoreAudioClipEdits, ClipEffectsAreAddedByTypeWordAndTheLastOneSwitchesEffectsOff)
{
    addWave (0, 0.0, 4.0);
    auto& clip = audioClip (0, 0);

    expectOk (run ("clip.add_effect", R"({"track":"Audio 1","clip":0,"type":"FILTER "})"));
    auto effects = clip.getClipEffectsState();
    ASSERT_EQ (effects.getNumChildren(), 1);
    const auto filter = effects.getChild (0);
    EXPECT_TRUE (filter.hasType ("EFFECT"));
    EXPECT_EQ (filter["type"].toString(), "filter");
    ASSERT_EQ (filter.getNumChildren(), 1);
    EXPECT_EQ (filter.getChild (0)["type"].toString(), "lowpass");
    EXPECT_EQ (filter.getChild (0)["mode"].toString(), "lowpass");
    EXPECT_FLOAT_EQ ((float) filter.getChild (0)["frequency"], 4000.0f);
    EXPECT_EQ (undoName(), "add clip effect");
    EXPECT_EQ (clipHost.backgroundRenders, 1) << "the views watch for the clip's playback file";

    struct Case { const char* args; const char* error; };
    const Case refusals[] = {
        { R"({"track":"Audio 1","clip":0,"type":"reverse"})", "clip not found / not audio / reversed or warped / unknown type" },
        { R"({"track":"Audio 1","clip":0,"type":"filter","freq_hz":5})", "clip.add_effect: freq_hz 5 is outside 10..22000" },
        { R"({"track":"Audio 1","clip":0})", "clip.add_effect needs a type" },
        { R"({"clip":0,"type":"invert"})", "clip.add_effect needs a track" },
    };

    for (const auto& c : refusals)
        EXPECT_EQ (errorOf (run ("clip.add_effect", c.args)), c.error) << c.args;

    EXPECT_EQ (effects.getNumChildren(), 1) << "refusals leave the clip as it was";

    // The filter's frequency is held to 10..22000 Hz, and highpass makes it a high-pass.
    struct Held { double asked; float stored; };

    for (const auto h : { Held { 5.0, 10.0f }, Held { 30000.0, 22000.0f } })
    {
        ASSERT_TRUE (dawsession::addClipEffect (clip, "filter", h.asked, true));
        const auto plugin = effects.getChild (effects.getNumChildren() - 1).getChild (0);
        EXPECT_FLOAT_EQ ((float) plugin["frequency"], h.stored) << h.asked;
        EXPECT_EQ (plugin["mode"].toString(), "highpass");
        effects.removeChild (effects.getNumChildren() - 1, nullptr);
    }

    expectOk (run ("clip.add_effect", R"({"track":"Audio 1","clip":0,"type":"STEP_VOLUME "})"));
    EXPECT_EQ (effects.getChild (1)["type"].toString(), "stepVolume");

    EXPECT_EQ (errorOf (run ("clip.remove_effect", R"({"track":"Audio 1","clip":0,"index":5})")),
               "clip not found / no effects / index out of range");
    expectOk (run ("clip.remove_effect", R"({"track":"Audio 1","clip":0,"index":0})"));
    expectOk (run ("clip.remove_effect", R"({"track":"Audio 1","clip":0})"));
    EXPECT_FALSE (clip.effectsEnabled());
    EXPECT_EQ (undoName(), "remove clip effect");

    // A reversed or warped wave clip takes no effects.
    for (auto* flag : { &clip.isReversed, &clip.autoTempo, &clip.warpTime })
    {
        *flag = true;
        EXPECT_FALSE (clip.canHaveEffects());
        EXPECT_EQ (errorOf (run ("clip.add_effect", R"({"track":"Audio 1","clip":0,"type":"invert"})")),
                   "clip not found / not audio / reversed or warped / unknown type");
        *flag = false;
    }

    EXPECT_TRUE (clip.canHaveEffects());
}

//==============================================================================
// The bare forms on the session's own selection, where no arrangement shows it.

TEST_F (CoreAudioClipEdits, FadesOnTheSelectionRunFromEachClipsEdgesToTheSelections)
{
    addWave (0, 0.0, 4.0);
    addWave (1, 1.5, 2.5);
    session->arrangeSelection().time = { true, 1.0, 3.0, 0, 1 };
    expectOk (run ("clip.fade"));

    auto& outer = audioClip (0, 0);
    EXPECT_NEAR (outer.getFadeIn().inSeconds(), 1.0, 1e-9);
    EXPECT_NEAR (outer.getFadeOut().inSeconds(), 1.0, 1e-9);

    // The selection covers both sides of the inner clip: they keep 10 ms.
    auto& inner = audioClip (1, 0);
    EXPECT_NEAR (inner.getFadeIn().inSeconds(), 0.01, 1e-9);
    EXPECT_NEAR (inner.getFadeOut().inSeconds(), 0.01, 1e-9);
    EXPECT_EQ (undoName(), "create fades");

    // With no time selection the selected clip's fades become at least 10 ms; nothing
    // selected, the assistant is told how to name the clip.
    session->arrangeSelection().time = {};
    EXPECT_EQ (errorOf (runAsAgent ("clip.fade")), "clip.fade: nothing is selected to fade - name the clip: { track, clip, fade_in_s?, fade_out_s? }");
    outer.setFadeIn (te::TimeDuration());
    session->arrangeSelection().clips.select (&outer);
    expectOk (run ("clip.fade"));
    EXPECT_NEAR (outer.getFadeIn().inSeconds(), 0.01, 1e-9);
    EXPECT_NEAR (outer.getFadeOut().inSeconds(), 1.0, 1e-9) << "a longer fade stays";
}

TEST_F (CoreAudioClipEdits, CropCutsClipsBackToTheRange)
{
    addWave (0, 0.0, 3.0);
    addWave (0, 2.0, 5.0);
    addWave (0, 7.0, 11.0);

    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Audio 1","start_s":8,"end_s":4})")), "clip.crop: end_s must be after start_s");
    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Audio 1","start_s":20,"end_s":30})")), "no clip in that range");
    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Nowhere","start_s":1,"end_s":2})")), "no such track: Nowhere");
    EXPECT_EQ (errorOf (run ("clip.crop", R"({"track":"Audio 1","start_s":1})")), "clip.crop: end_s is missing (seconds on the timeline)");

    expectOk (run ("clip.crop", R"({"track":"Audio 1","start_s":4,"end_s":8})"));
    EXPECT_EQ (spans (0), "0.000-3.000 4.000-5.000 7.000-8.000");
    EXPECT_EQ (undoName(), "crop clips");
    EXPECT_NEAR (track (0).getClips()[1]->getOffset().inSeconds(), 2.0, 1e-9) << "the cropped clip plays on from where it was";

    // The bare form crops to the selection; with nothing selected the assistant is told how to name it.
    EXPECT_EQ (errorOf (runAsAgent ("clip.crop")), "clip.crop: nothing is highlighted to crop to - name it: { track, start_s, end_s }");
    session->arrangeSelection().time = { true, 0.5, 2.5, 0, 0 };
    expectOk (run ("clip.crop"));
    EXPECT_EQ (spans (0), "0.500-2.500 4.000-5.000 7.000-8.000");
    EXPECT_FALSE (session->arrangeSelection().time.active) << "the crop used the selection up";
}

TEST_F (CoreAudioClipEdits, TheBareReverseFlipsTheSelectedClipAndTakesItsGrooveOff)
{
    addWave (0, 0.0, 4.0);
    EXPECT_EQ (errorOf (runAsAgent ("clip.reverse")), "clip.reverse: no audio clip is selected - name it: { track, clip, reversed? }");

    auto* clip = &audioClip (0, 0);
    clip->state.setProperty (dawsession::kGrooveNameProp, "Swing", nullptr);
    clip->state.setProperty (dawsession::kGrooveBaseProp, "", nullptr);
    session->arrangeSelection().clips.select (clip);
    expectOk (run ("clip.reverse"));
    EXPECT_TRUE (clip->isReversed.get());
    EXPECT_FALSE (clip->state.hasProperty (dawsession::kGrooveNameProp));
    EXPECT_EQ (lastStatus(), "groove off (a reversed clip renders instead of warping)");
    EXPECT_EQ (session->arrangeSelection().clips.first (edit()), clip) << "the clip stays selected";

    expectOk (run ("clip.reverse"));
    EXPECT_FALSE (clip->isReversed.get());
}
