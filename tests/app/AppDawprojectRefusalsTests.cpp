// DAWproject files carrying values no file should: times far past any edit, numbers that are
// no numbers, tempi, keys and versions out of range, a note before its clip, more tracks than
// a project holds, and archives of audio nobody names. Each goes through the window's own
// import and is either refused with a sentence (nothing made) or imported with a sentence
// for what was left out; afterwards the window answers and the project opens again.
#include "tests/support/DawprojectForm.h"

#include "tests/app/AppDawprojectWindow.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"

namespace dawproject_refusals_tests
{
    // Adds up file sizes through all subfolders; folders themselves count for nothing, so an empty
    // folder gives 0. The media test uses the sum to tell what an import put on disk.
    juce::int64 refusalBytesBelow (const juce::File& folder)
    {
        juce::int64 total = 0;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
            total += f.getSize();
        return total;
    }

    /** A track at 120 BPM with one of its things replaced by the case's text. */
    juce::String refusalProject (const juce::String& version, const juce::String& bpm, const juce::String& channelBody, const juce::String& lanes,
                                 const juce::String& afterLanes = {})
    {
        // The arguments go into the text unescaped, so each must already be well-formed XML. The
        // one track has the id t1 and the name Keys: clips must refer to t1, and the expected
        // sentences say Keys. The lanes count in beats, while afterLanes lands beside them inside
        // the arrangement, which is where the marker case puts its Markers.
        return R"(<?xml version="1.0" encoding="UTF-8"?>
<Project version=")" + version + R"(">
  <Application name="Quorvel tests" version="1"/>
  <Transport><Tempo unit="bpm" value=")" + bpm + R"(" id="tempo"/></Transport>
  <Structure>)" + dawproject_form_tests::formTrack ("t1", "Keys", channelBody) + R"(</Structure>
  <Arrangement id="arrangement"><Lanes timeUnit="beats" id="top">)" + lanes + "</Lanes>" + afterLanes + R"(</Arrangement>
</Project>)";
    }
}

// Adds a second window to the base fixture: the inherited w runs the import and only records the
// switch it is asked for, so the imported project is opened here, in a window that lives for one
// call.
class AppDawprojectRefusals : public AppDawprojectWindowTest
{
protected:
    /** Opens the project in a window of its own, paints its arrangement, and answers whether
        the message loop then serves a call within a second. */
    bool opensAndAnswers (const juce::File& project)
    {
        auto window = std::make_unique<DawComponent> (project);
        window->setBounds (0, 0, 1400, 900);
        // A null edit also ends the wait, so a project that fails to load returns false straight
        // away instead of using up the ten seconds.
        qtest::pumpUntil ([&] { return window->getEdit() == nullptr || window->session->loadSettled(); }, 10000);   // the posted settle
        if (window->getEdit() == nullptr)
            return false;

        // Painting into an image runs the drawing code over the imported values without needing
        // the window on a screen.
        juce::Image image (juce::Image::ARGB, 1400, 900, true);
        {
            juce::Graphics g (image);
            window->paintEntireComponent (g, true);
        }

        bool served = false;
        window->repaint();
        juce::MessageManager::callAsync ([&served] { served = true; });
        const bool answered = qtest::pumpUntil ([&] { return served; }, 1000);
        // The window goes before the answer is returned, so a second call for the same project
        // loads it afresh from disk.
        window.reset();
        return answered;
    }
};

using namespace dawproject_form_tests;
using namespace dawproject_refusals_tests;

TEST_F (AppDawprojectRefusals, ValuesOutsideReasonAreLeftOutWithASentenceAndTheProjectStillOpens)
{
    // Times, lengths and keys are passed as text, so a value such as "-16.7" or "999" reaches the
    // XML exactly as written, with no number formatting in between.
    const auto note = [] (const char* time, const char* duration, const char* key)
    {
        return juce::String ("<Note time=\"") + time + "\" duration=\"" + duration + "\" channel=\"0\" key=\"" + key + "\" vel=\"0.8\"/>";
    };
    const auto noteClip = [] (const char* time, const char* duration, const juce::String& notes)
    {
        return juce::String ("<Clips track=\"t1\" id=\"k1\"><Clip time=\"") + time + "\" duration=\"" + duration + "\" playStart=\"0\" name=\"Riff\">"
               "<Notes id=\"n1\">" + notes + "</Notes></Clip></Clips>";
    };

    // One row of the table: name also becomes the archive's file name, so it must be unique, and
    // check may be left empty where the sentence alone is the proof.
    struct Case
    {
        const char* name;
        juce::String xml;
        const char* said;               // a sentence the reply's notes hold
        std::function<void (te::Edit&)> check;
    };

    const auto fineNote = note ("0", "1", "60");
    // At 120 BPM a day is 172,800 beats and a week 1,209,600, so 1e12 and 1e300 lie far beyond
    // both limits. The literals with a dash are split right after \x93 because a hex escape
    // swallows every hex digit that follows: unsplit, the 999 or 127 would become part of the
    // escape.
    const std::vector<Case> cases {
        { "far-marker", refusalProject ("1.0", "120", {}, {}, "<Markers id=\"m\"><Marker time=\"1e300\" name=\"Far\"/></Markers>"),
          "the marker \"Far\" at beat 1e300 lies past the last time an edit holds (a week) and was left out",
          [] (te::Edit& e) { EXPECT_EQ (e.getMarkerManager().getMarkers().size(), 0); } },
        { "long-clip", refusalProject ("1.0", "120", {}, noteClip ("0", "1e12", fineNote)),
          "the clip \"Riff\" on Keys lasts 1e12 beats, longer than a day, and was left out",
          [] (te::Edit& e) { EXPECT_EQ (formTrackNamed (e, "Keys")->getClips().size(), 0); } },
        { "nan-volume", refusalProject ("1.0", "120", "<Pan unit=\"normalized\" value=\"INF\" id=\"p1\"/><Volume unit=\"linear\" value=\"NaN\" id=\"v1\"/>", {}),
          "the volume of Keys (\"NaN\") is not a level; it stays at 0.0 dB",
          [] (te::Edit& e)
          {
              auto* chain = formTrackNamed (e, "Keys")->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
              // A NaN is near nothing, so this fails if the file's value got through as well as if
              // the track was turned down.
              EXPECT_NEAR (chain->getStemGainDb(), 0.0, 1.0e-6) << "not silenced";
              EXPECT_NEAR (formTrackNamed (e, "Keys")->getVolumePlugin()->getPan(), 0.0, 1.0e-6);
          } },
        { "inf-pan", refusalProject ("1.0", "120", "<Pan unit=\"normalized\" value=\"-inf\" id=\"p1\"/>", {}),
          "the pan of Keys (\"-inf\") is not a number; it stays centred", {} },
        { "fast-tempo", refusalProject ("1.0", "1000000000", {}, {}),
          juce::CharPointer_UTF8 ("the file's tempo of 1000000000 BPM is outside 20\xe2\x80\x93" "999 BPM; the edit plays at 120 BPM"),
          [] (te::Edit& e) { EXPECT_NEAR (e.tempoSequence.getBpmAt (te::TimePosition()), 120.0, 1.0e-9); } },
        { "high-key", refusalProject ("1.0", "120", {}, noteClip ("0", "4", fineNote + note ("1", "1", "999"))),
          juce::CharPointer_UTF8 ("1 note outside the keys 0\xe2\x80\x93" "127 in the clip \"Riff\" on Keys was left out"),
          [] (te::Edit& e)
          {
              auto* midi = dynamic_cast<te::MidiClip*> (formTrackNamed (e, "Keys")->getClips()[0]);
              ASSERT_NE (midi, nullptr);
              // The count shows that key 999 was dropped and not clamped to 127; the note left
              // over is the one with key 60.
              ASSERT_EQ (midi->getSequence().getNotes().size(), 1);
              EXPECT_EQ (midi->getSequence().getNotes()[0]->getNoteNumber(), 60);
          } },
        { "early-note", refusalProject ("1.0", "120", {}, noteClip ("0", "4", fineNote + note ("-16.7", "1", "62"))),
          "1 note starting before their clip's content or at no time in the clip \"Riff\" on Keys was left out", {} },
        { "banana", refusalProject ("banana", "120", {}, {}),
          "the file's format version \"banana\" is not a version number; it was read as version 1.0", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QTEST_EXPECT_VALID_DAWPROJECT (c.xml);
        const auto file = formArchive (home().getChildFile (juce::String (c.name) + ".dawproject"), c.xml);
        const auto reply = importThroughWindow (file);
        // A refused import ends the whole test here, so the cases after it do not run; the trace
        // names the one that stopped it.
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        const auto notes = dawproject_window::replyStrings (reply["notes"]);
        // The list matches whole entries, so the sentence must be a complete note, word for word;
        // the status line below needs only to contain it.
        EXPECT_TRUE (notes.contains (c.said)) << notes.joinIntoString ("\n");
        EXPECT_TRUE (w->statusText.contains (c.said)) << "on the status line too: " << w->statusText;

        const auto project = juce::File (reply["project"].toString());
        EXPECT_TRUE (opensAndAnswers (project)) << "the window answers with the project open";
        EXPECT_TRUE (opensAndAnswers (project)) << "and again when it is opened once more";

        if (c.check != nullptr)
        {
            // The check reads the edit loaded from the project's file, after both openings, so it
            // sees what was stored and not what a window held in memory.
            auto edit = dawsession::loadEditForProject (w->getEngine(), project.getChildFile ("session.tracktionedit"), project, nullptr);
            ASSERT_NE (edit, nullptr);
            c.check (*edit);
        }
    }
}

TEST_F (AppDawprojectRefusals, MoreTracksThanAProjectHoldsAreRefusedBeforeAnythingIsMade)
{
    juce::String tracks;
    for (int i = 0; i < 10000; ++i)
        tracks << "<Track contentType=\"audio\" id=\"t" << i << "\" name=\"T" << i << "\"/>";

    const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project version=\"1.0\"><Application name=\"Quorvel tests\" version=\"1\"/>"
                     "<Structure>" + tracks + "</Structure></Project>";
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Crowd.dawproject"), xml, { { "audio/a.wav", formWav (0.1) } });

    const auto reply = importThroughWindow (file);
    EXPECT_FALSE ((bool) reply["ok"]);
    // The whole sentence is compared, so both the count found and the limit of 400 are part of
    // what is tested.
    EXPECT_EQ (reply["error"].toString(),
               juce::String::fromUTF8 ("couldn't import Crowd.dawproject \xe2\x80\x94 It holds 10000 tracks; a project holds at most 400. "
                                       "Nothing was imported."));
    EXPECT_FALSE (home().getChildFile ("Crowd").exists()) << "nothing half made";
}

TEST_F (AppDawprojectRefusals, OnlyTheMediaTheProjectNamesAreUnpackedAndWithinTheBudget)
{
    // 50 MB of audio no clip names beside the one second a clip plays.
    juce::MemoryBlock unnamed;
    // The block is 52,428,800 zero bytes, and the archive holds it under two names, in audio and
    // in samples.
    unnamed.setSize (50 * 1024 * 1024, true);
    const auto named = formWav (1.0);
    const auto xml = formProject (formTrack ("t1", "Kick"), "<Clips track=\"t1\" id=\"k1\">" + formAudioClip (0.0, 2.0, "audio/kick.wav") + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Heavy.dawproject"), xml,
                                   { { "audio/kick.wav", named }, { "audio/unnamed.wav", unnamed }, { "samples/loose.wav", unnamed } });

    const auto reply = importThroughWindow (file);
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const auto project = juce::File (reply["project"].toString());
    // The session file is taken off because its size is not media, and 4096 bytes are allowed for
    // other small files. Unpacking even one of the unnamed entries would overshoot that by some 50
    // MB.
    EXPECT_LT (refusalBytesBelow (project) - project.getChildFile ("session.tracktionedit").getSize(), (juce::int64) named.getSize() + 4096)
        << "the folder grows by the named media only";
    EXPECT_TRUE (project.getChildFile ("Imported/audio/kick.wav").existsAsFile());
    EXPECT_FALSE (project.getChildFile ("Imported/audio/unnamed.wav").exists());

    // Named media past the budget: refused before anything is written.
    const juce::ScopedValueSetter<juce::int64> small (dawsession::dawprojectUnpackLimit, (juce::int64) named.getSize() - 1);
    // The limit is now one byte less than the named audio, so that file alone is enough to cause
    // the refusal.
    const auto refused = importThroughWindow (file);
    EXPECT_FALSE ((bool) refused["ok"]);
    // Only the start and the end are compared, since the sizes in between depend on the generated
    // audio.
    EXPECT_TRUE (refused["error"].toString().startsWith (juce::String::fromUTF8 ("couldn't import Heavy.dawproject \xe2\x80\x94 Its media come to ")))
        << refused["error"].toString();
    EXPECT_TRUE (refused["error"].toString().endsWith (" a project may unpack. Nothing was imported."));
    // The first import already took the folder Heavy, so a second project would have shown up
    // under this name.
    EXPECT_FALSE (home().getChildFile ("Heavy 2").exists());
}
