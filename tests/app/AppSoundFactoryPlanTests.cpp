// sound.render's contract through the session window: the refusals in the assistant's own
// terms, and the bounds that pass. (The plans a valid request becomes are the core's tests.)
#include "tests/app/AppSoundFactoryFixture.h"

#include "daw/commands/interpreter/CommandCall.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/instruments/SynthPatch.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/FourOscPlugin.h"

namespace
{
namespace sfplan
{
    using namespace app_sound_factory_fixture;

    /** n sounds of the preset, each given as the text. */
    juce::String soundsOf (int n, const juce::String& sound)
    {
        juce::StringArray all;

        for (int i = 0; i < n; ++i)
            all.add (sound);

        // The text goes in as it stands, without quotes, so an entry can be any JSON value:
        // soundsOf (2, "5") gives {"sounds": [5, 5]}, two numbers where objects belong.
        return "{\"sounds\": [" + all.joinIntoString (", ") + "]}";
    }

    // A JSON list of n short notes of the same pitch, laid end to end: note i starts at i * 0.01
    // beats and lasts 0.01. Even 513 of them span only 5.13 beats, so a list that is one note too
    // long is refused for its count and not for its length in time.
    juce::String notesOf (int n)
    {
        juce::StringArray all;

        for (int i = 0; i < n; ++i)
            all.add ("{\"pitch\": 60, \"start_beat\": " + juce::String (i * 0.01) + ", \"length_beats\": 0.01}");

        return "[" + all.joinIntoString (", ") + "]";
    }
}

class AppSoundFactoryPlans : public sfplan::SoundFactoryTest
{
protected:
    /** Plans the request the way sound.render does, on the window's factory. */
    juce::String plan (DawComponent& w, const juce::String& args, std::vector<soundfactory::Plan>& plans)
    {
        // The result is the refusal's text, empty when the request passes. Tracks are looked up
        // through the window, which the lambda holds by reference, so the window has to outlive
        // the call.
        return planAsRender (w.getEdit(), w.soundFactoryForRenders(), [&w] (const juce::String& id) { return w.trackById (id); },
                             args, plans);
    }
};
}

TEST_F (AppSoundFactoryPlans, RefusalsSayInTheAssistantsTermsWhatIsWrong)
{
    // The cases lean on what this window holds: "Audio 1" has no instrument, and "Keys" has one
    // but no clips.
    auto w = openSong();
    auto& edit = *w->getEdit();

    // A track whose instrument is a hosted plug-in the engine knows as an instrument.
    auto* hosted = dawsession::addInstrumentTrack (edit, "Hosted", false);
    ASSERT_NE (hosted, nullptr);
    // The engine's list of known plug-ins is filled in by hand, so no real plug-in has to be
    // installed. The state inserted below carries the same name and path as this entry.
    juce::PluginDescription description;
    description.name = "Big Synth";
    description.fileOrIdentifier = "/nowhere/Big Synth.vst3";
    description.pluginFormatName = "VST3";
    description.isInstrument = true;
    w->getEngine().getPluginManager().knownPluginList.addType (description);
    hosted->pluginList.insertPlugin (hostedState ("Big Synth", description.fileOrIdentifier), 0);
    // Without a hosted instrument found here, the "Hosted" case would not reach the refusal it is
    // meant for.
    ASSERT_NE (dynamic_cast<te::ExternalPlugin*> (dawsession::trackInstrument (*hosted)), nullptr);

    // Refusals of one entry name its place, counted from 1; each such case sends a single sound.
    // Refusals of the whole call carry no number and are written out in full.
    const juce::String p = "sound.render: sound 1: ";
    // 40 beats at 120 bpm last 20 s, well under the 60 s a sound may take. Sixteen of them are an
    // allowed count but add up to 320 s, so only the 300 s limit on the whole call is broken.
    const auto twenty = R"({"preset": "SOFT KEYS", "loop_beats": 40, "bpm": 120})";
    // The refusal lists the fields in this order, and the texts are compared whole, so a new or
    // moved field has to be changed here too.
    const juce::String keyList = "name, preset, patch, track, notes, bpm, loop_beats, start_s, end_s, tail_s, kind";

    struct Case { juce::String args; juce::String error; };
    // Numeric cases sit just past their limit: 17 sounds for 16, 19.9 and 400.1 for a tempo of 20
    // to 400, 513 notes for 512, and 122 beats at 120 bpm, which is 61.0 s for 60. The seventeen
    // sounds are bare numbers, wrong in themselves too, yet the count is what the reply must name:
    // it is checked before the entries are.
    const Case cases[] = {
        { "{}", "sound.render: sounds: [ { preset | patch | track, notes?, ... } ] required" },
        { R"({"sounds": []})", "sound.render: sounds: [ { preset | patch | track, notes?, ... } ] required - one entry a sound, up to 16" },
        { sfplan::soundsOf (17, "5"), "sound.render: 17 sounds in one call: the most is 16 - send them in several calls" },
        { R"({"sounds": [5]})", p + "an object { preset | patch | track, notes?, ... }" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "foo": 1}]})", p + "no field 'foo' (a sound has " + keyList + ")" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "name": 3}]})", p + "name is a name (text)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "track": "Keys"}]})",
          p + "give one source - a preset or a track, not both (a patch may be laid over either)" },
        { R"({"sounds": [{"name": "x"}]})",
          p + "needs a source - preset: a VESSOM preset's name, patch: { set, knobs, routes }, or track: a track's name" },
        { R"({"sounds": [{"track": "Nope"}]})", p + "no track 'Nope'" },
        { R"({"sounds": [{"track": "Audio 1"}]})",
          p + "'Audio 1' has no instrument - a track of audio is already measured by the engine's own tools (analyze_stem, "
              "describe_region); sound.render renders an INSTRUMENT track" },
        { R"({"sounds": [{"track": "Hosted"}]})",
          p + "the instrument on 'Hosted' is a hosted plug-in (Big Synth) - it is not built a second time here; track.bounce prints "
              "that track" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": "120"}]})", p + "bpm is a tempo, 20..400" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 19.9}]})", p + "bpm is a tempo, 20..400" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 400.1}]})", p + "bpm is a tempo, 20..400" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "tail_s": -0.1}]})", p + "tail_s is the most to keep after the last note, 0..30 seconds" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "notes": []}]})",
          p + "notes: [ { pitch, start_beat?, length_beats?, velocity? } ] (leave notes out for one C3)" },
        { "{\"sounds\": [{\"preset\": \"SOFT KEYS\", \"notes\": " + sfplan::notesOf (513) + "}]}",
          p + "513 notes - the most a sound takes is 512" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "notes": [{"pitch": 60.5}]}]})",
          p + "every note needs a pitch (a whole MIDI note number, 0-127)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "notes": [{"pitch": 128}]}]})", p + "pitch 128 is off the keyboard (0-127; 60 is middle C)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "start_s": 1}]})", p + "start_s / end_s are a range of a TRACK's own part" },
        { R"({"sounds": [{"track": "Keys", "start_s": 1}]})", p + "a range of the song is start_s AND end_s, in seconds" },
        { R"({"sounds": [{"track": "Keys"}]})",
          p + "'Keys' has no clips to play - give notes: [ { pitch, ... } ] to hear its instrument" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "loop_beats": 122, "bpm": 120}]})",
          p + "61.0 s - a sound is at most 60 s (a longer stretch of a track is track.bounce, or session.export)" },
        { R"({"sounds": [{"preset": "SOFT KEYS", "kind": ""}]})",
          p + "kind '' is not a kind of sound (" + samplepacks::kindList() + ")" },
        { sfplan::soundsOf (16, twenty), "sound.render: " + juce::String (320.0) + " s of sound in one call: the most is 300 s" },
    };

    for (const auto& c : cases)
    {
        const auto reply = call (*w, c.args);
        // A reply with no "ok" at all also reads as false here, so it is the exact error text
        // below that shows the request was refused for the right reason.
        EXPECT_FALSE ((bool) reply["ok"]) << c.args;
        EXPECT_EQ (reply["error"].toString(), c.error) << c.args;
    }

    // The bounds themselves pass.
    for (const auto* args : { R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 20}]})", R"({"sounds": [{"preset": "SOFT KEYS", "bpm": 400}]})",
                              R"({"sounds": [{"preset": "SOFT KEYS", "tail_s": 0}]})", R"({"sounds": [{"preset": "SOFT KEYS", "tail_s": 30}]})" })
    {
        // Only planned, not sent through the command as the refusals are: an accepted sound.render
        // is answered later, once its render is done. Both ends of the tempo and tail ranges are
        // allowed values.
        std::vector<soundfactory::Plan> plans;
        EXPECT_EQ (plan (*w, args, plans), "") << args;
    }

}
