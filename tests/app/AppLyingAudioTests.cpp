// Audio files whose headers lie (a length past the file's end, a rate the engine does not
// play, no channels, a header cut short) brought in through every door a file comes by: the
// commands, a drop on the arrangement, the browser's "add as track", a launcher pad and the
// brain's import. A clip is as long as the frames the file holds; a file the engine cannot
// play is refused with a sentence that names it. (What the engine takes such a file for is a
// core test: tests/core/CoreLyingAudioTests.cpp.)
#include "tests/app/AppTrackVerbsFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/LyingWav.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/timeline/ArrangeView.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "engine/graph/TrackFreeze.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace
{
    using namespace app_routing;

    using qtest::LyingCase;
    using qtest::lyingCases;

    class AppLyingAudio : public AppTrackVerbsTest
    {
    protected:
        juce::File makeCase (const LyingCase& c, const juce::File& dir) { return qtest::writeLyingCase (c, dir); }

        /** The clips of every lane, as "lane:start-end" in seconds, for "nothing changed". */
        juce::String clipsNow()
        {
            juce::StringArray all;
            for (auto* t : tracktion::engine::getAudioTracks (song.edit()))
                for (auto* clip : t->getClips())
                    all.add (t->getName() + ":" + juce::String (clip->getPosition().getLength().inSeconds(), 4));
            return all.joinIntoString (",");
        }

        /** A command's refusal; empty when it answered ok. */
        static juce::String refusalOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String() : reply["error"].toString();
        }

        double lengthOfClipOn (const juce::String& lane)
        {
            auto* t = song.track (lane);
            return t != nullptr && ! t->getClips().isEmpty() ? t->getClips().getLast()->getPosition().getLength().inSeconds() : -1.0;
        }
    };
}

TEST_F (AppLyingAudio, EveryDoorGivesAClipTheReadableLengthOrRefusesTheFileByName)
{
    ASSERT_NE (window().browser, nullptr);
    ASSERT_NE (window().arrangeView, nullptr);
    juce::StringArray shown;
    window().statusShownForTest = [&shown] (const juce::String& text) { shown.add (text); };
    auto* launcherLane = song.track ("Vox");
    ASSERT_NE (launcherLane, nullptr);
    int made = 0;

    for (const auto& c : lyingCases())
    {
        // Each door gets a copy of its own, so that each makes a lane of its own name.
        const auto project = window().getProjectFolder();

        struct Door
        {
            const char* name;
            std::function<juce::String (const juce::File&)> bring;   // answers the command's refusal, if any
            bool newLane;
        };

        const std::vector<Door> doors {
            { "track.add", [&] (const juce::File& f) { return refusalOf (song.run ("track.add", "{\"path\": " + juce::JSON::toString (f.getFullPathName()) + "}")); }, true },
            { "clip.add", [&] (const juce::File& f) {
                  return refusalOf (song.run ("clip.add", "{\"track\": \"Kick\", \"start_s\": " + juce::String (100 + 10 * made)
                                                          + ", \"path\": " + juce::JSON::toString (f.getFullPathName()) + "}")); }, false },
            { "drop", [&] (const juce::File& f) {
                  // The arrangement's drop lands on the window through its message queue.
                  window().arrangeView->onAudioFileDropped (f, {}, 0.0);
                  EXPECT_TRUE (qtest::pumpUntil ([&] { return shown.joinIntoString ("\n").contains (f.getFileNameWithoutExtension()); }, 10000));
                  return juce::String(); }, true },
            { "browser", [&] (const juce::File& f) { window().browser->onAddFileAsTrack (f); return juce::String(); }, true },
            { "brain import", [&] (const juce::File& f) {
                  auto* answer = new juce::DynamicObject();
                  answer->setProperty ("wav", f.getRelativePathFrom (project));
                  answer->setProperty ("stem_id", f.getFileNameWithoutExtension());
                  window().addImportedStem (juce::var (answer), {});
                  return juce::String(); }, true },
        };

        for (const auto& door : doors)
        {
            const auto dir = project.getChildFile ("lies").getChildFile (door.name);
            const auto file = makeCase (c, dir).getSiblingFile (juce::String (c.name) + juce::String (++made) + ".wav");
            ASSERT_TRUE (makeCase (c, dir).moveFileTo (file));
            const auto lane = file.getFileNameWithoutExtension();
            const auto before = clipsNow();
            shown.clear();
            const auto refusal = door.bring (file);
            const auto where = juce::String (c.name) + " through " + door.name;

            if (c.seconds > 0.0)
            {
                EXPECT_TRUE (refusal.isEmpty()) << where << ": " << refusal;
                EXPECT_NEAR (lengthOfClipOn (door.newLane ? lane : juce::String ("Kick")), c.seconds, 1.0e-6) << where;
                continue;
            }

            EXPECT_EQ (clipsNow(), before) << where << ": nothing is added";
            EXPECT_EQ (song.track (lane), nullptr) << where;

            if (juce::String (door.name).contains ("."))
                EXPECT_EQ (refusal, "couldn't add " + file.getFileName() + " (" + c.problem + ")") << where;
            else
                EXPECT_TRUE (shown.contains ("can't read " + file.getFileName() + " (" + c.problem + ")"))
                    << where << ": " << shown.joinIntoString (" | ");
        }

        // A launcher pad refuses the same files by name.
        const auto padFile = makeCase (c, project.getChildFile ("lies").getChildFile ("pad"));
        const auto padReply = song.run ("slot.set_clip", "{\"track\": \"Vox\", \"scene\": 0, \"source\": "
                                                         + juce::JSON::toString (padFile.getFullPathName()) + "}");

        if (c.seconds > 0.0)
            EXPECT_TRUE ((bool) padReply["ok"]) << c.name << ": " << errorOf (padReply);
        else
            EXPECT_EQ (errorOf (padReply), "couldn't add " + padFile.getFileName() + " (" + c.problem + ")") << c.name;
    }

    window().statusShownForTest = nullptr;
}

TEST_F (AppLyingAudio, AFreezeOfAFileClaimingAGigabyteRendersWhatIsThereAndASaveMeanwhileIsWritten)
{
    const auto file = makeCase (lyingCases().front(), folderInHome ("lies"));
    ASSERT_EQ (refusalOf (song.run ("track.add", "{\"path\": " + juce::JSON::toString (file.getFullPathName()) + "}")), "");
    auto* lane = song.track ("claims1GB");
    ASSERT_NE (lane, nullptr);
    EXPECT_NEAR (lengthOfClipOn ("claims1GB"), 4.0, 1.0e-6);

    // The save is asked for while the freeze renders: it lands on the window's queue, which
    // the render's wait keeps serving.
    juce::var saved;
    bool savedWhileRendering = false;
    juce::Component::SafePointer<DawComponent> w (&window());
    juce::MessageManager::callAsync ([w, &saved, &savedWhileRendering]
    {
        if (w == nullptr)
            return;

        savedWhileRendering = w->getSession().rendering();
        saved = w->invokeCommand (dawcmd::idForKey ("session.save"), juce::var (new juce::DynamicObject()));
    });

    const auto frozen = song.run ("track.freeze", R"({"track": "claims1GB"})");
    EXPECT_EQ (refusalOf (frozen), "");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! saved.isVoid(); }, 10000));
    EXPECT_TRUE (savedWhileRendering) << "the save ran while the freeze rendered";
    EXPECT_EQ (refusalOf (saved), "") << juce::JSON::toString (saved);
    EXPECT_TRUE (window().getProjectFolder().getChildFile ("session.tracktionedit").loadFileAsString().contains ("claims1GB"));

    // The freeze file holds the 4 s there are, not the 6 087 s the header claims.
    const auto freezeFile = tracktion::engine::track_freeze::getFreezeFile (*song.track ("claims1GB"));
    ASSERT_TRUE (freezeFile.existsAsFile());
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (freezeFile.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto seconds = (double) reader->lengthInSamples / reader->sampleRate;
    EXPECT_GT (seconds, 3.9);
    EXPECT_LE (seconds, 4.0 + 0.1) << "no more than the file holds";
    EXPECT_LT (freezeFile.getSize(), (juce::int64) 8 * 1024 * 1024);
}

TEST_F (AppLyingAudio, AFreezeShowsHowFarItHasComeAndEscOnItsVeilCancelsItLeavingTheTrackAsItWas)
{
    window().setVisible (true);
    window().setSize (1200, 800);
    window().addToDesktop (0);
    ASSERT_TRUE (window().isShowing());

    const auto tone = folderInHome ("long").getChildFile ("Long.wav");
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.5f, 120.0, 48000.0), 48000.0, 16));
    ASSERT_EQ (refusalOf (song.run ("track.add", "{\"path\": " + juce::JSON::toString (tone.getFullPathName()) + "}")), "");
    ASSERT_NE (song.track ("Long"), nullptr);

    // Once the status line has said a tenth is done, Esc is pressed on the veil.
    juce::StringArray shown;
    int veilPercent = -1;
    bool escaped = false;
    juce::Component::SafePointer<DawComponent> w (&window());
    window().statusShownForTest = [&, w] (const juce::String& text)
    {
        shown.add (text);

        const auto caption = juce::String::fromUTF8 ("Freezing Long\xe2\x80\xa6 ");

        if (escaped || ! text.startsWith (caption) || text.fromFirstOccurrenceOf (caption, false, false).getIntValue() < 10)
            return;

        escaped = true;
        juce::MessageManager::callAsync ([w, &veilPercent]
        {
            if (w == nullptr)
                return;

            for (auto* child : w->getChildren())
                if (auto* veil = dynamic_cast<DawComponent::FreezeVeil*> (child))
                {
                    veilPercent = veil->getPercent();
                    veil->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                }
        });
    };

    const auto reply = song.run ("track.freeze", R"({"track": "Long"})");
    window().statusShownForTest = nullptr;

    EXPECT_TRUE (escaped) << shown.joinIntoString (" | ");
    EXPECT_GE (veilPercent, 10) << "the veil shows how far the render has come";
    EXPECT_EQ (refusalOf (reply), "the freeze of Long was cancelled");
    EXPECT_FALSE (song.track ("Long")->isFrozen (tracktion::engine::FreezeType::anyFreeze));
    EXPECT_FALSE (tracktion::engine::track_freeze::getFreezeFile (*song.track ("Long")).existsAsFile());
    EXPECT_FALSE (window().getSession().rendering());
    EXPECT_TRUE (window().statusText.contains ("cancelled")) << window().statusText;

    // A freeze let run to its end is frozen.
    EXPECT_EQ (refusalOf (song.run ("track.freeze", R"({"track": "Long"})")), "");
    EXPECT_TRUE (song.track ("Long")->isFrozen (tracktion::engine::FreezeType::anyFreeze));
}
