// DAWproject files of the shapes other programs write and of the faults they carry, each
// made small in the test and imported through the window's own import: a folder named as
// media, channels without ids, two master channels, folders with their levels and sends,
// submixes feeding submixes, markers inside Lanes, values no device holds, a signature of
// 1e300, more notes than an edit holds and a zip entry whose header lies. Each arrives as
// the file means it (heard in the new project's export where it is audible) or is refused
// with a sentence the new project's window shows.
#include "tests/support/DawprojectForm.h"
#include "tests/app/AppDawprojectWindow.h"

#include "daw/window/ImportReportCard.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "tests/support/PeerMouse.h"

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace dawproject_faults_tests
{
    using namespace dawproject_form_tests;

    /** Ends the test program with a message when the message thread does not come back in
        time: a window that waits for ever would otherwise hang the whole run. */
    class HangWatch
    {
    public:
        explicit HangWatch (const char* what, int seconds = 120)
            : watcher ([this, what, seconds]
              {
                  std::unique_lock<std::mutex> l (lock);
                  if (! done.wait_for (l, std::chrono::seconds (seconds), [this] { return finished; }))
                  {
                      std::fprintf (stderr, "FAILED: the message thread did not come back: %s\n", what);
                      std::fflush (stderr);
                      std::_Exit (3);
                  }
              })
        {
        }

        ~HangWatch()
        {
            {
                std::lock_guard<std::mutex> l (lock);
                finished = true;
            }
            done.notify_all();
            watcher.join();
        }

    private:
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::thread watcher;
    };

    /** A track of the format's shape with an id of its own but a channel without one (as an
        automatic-mixing service writes them), its volume in decibels, with more inside. */
    juce::String idlessTrack (const juce::String& id, const juce::String& name, double dB, const juce::String& channelMore = {},
                              const juce::String& role = "regular", const juce::String& inner = {})
    {
        return "<Track contentType=\"audio\" loaded=\"true\" id=\"" + id + "\" name=\"" + name + "\">"
               "<Channel audioChannels=\"2\" role=\"" + role + "\">" + channelMore
               + "<Volume unit=\"decibel\" value=\"" + juce::String (dB) + "\"/></Channel>" + inner + "</Track>";
    }

    /** A channel with an id, its volume in decibels, routed to a destination (none: the
        master), as a track's own or the structure's. */
    juce::String routedChannel (const juce::String& id, const juce::String& role, double dB, const juce::String& destination,
                                const juce::String& name = {})
    {
        return "<Channel audioChannels=\"2\" role=\"" + role + "\" id=\"" + id + "\""
               + (destination.isNotEmpty() ? " destination=\"" + destination + "\"" : juce::String())
               + (name.isNotEmpty() ? " name=\"" + name + "\"" : juce::String()) + ">"
               + "<Volume unit=\"decibel\" value=\"" + juce::String (dB) + "\"/></Channel>";
    }

    juce::String routedTrack (const juce::String& id, const juce::String& name, const juce::String& channel, const juce::String& inner = {})
    {
        return "<Track contentType=\"audio\" loaded=\"true\" id=\"" + id + "\" name=\"" + name + "\">" + channel + inner + "</Track>";
    }

    /** One second of the archive's tone on a track, at a second in the arrangement (120 BPM). */
    juce::String toneAt (const juce::String& track, double second)
    {
        return "<Clips track=\"" + track + "\">" + formAudioClip (second * 2.0, 2.0, "audio/tone.wav") + "</Clips>";
    }

    /** The chain's entries of a type. */
    int entriesOfType (te::DeviceChainPlugin* chain, const juce::String& type)
    {
        int count = 0;
        const auto entriesVar = chain != nullptr ? chain->getChainVar().getProperty ("entries", {}) : juce::var();
        if (chain != nullptr)
            if (auto* entries = entriesVar.getArray())
                for (const auto& e : *entries)
                    count += e.getProperty ("type", {}).toString() == type ? 1 : 0;
        return count;
    }

    /** An audio clip of the file at a time in beats, named. */
    juce::String faultAudioClip (double time, double duration, const juce::String& path, const juce::String& name)
    {
        return "<Clip time=\"" + juce::String (time) + "\" duration=\"" + juce::String (duration) + "\" playStart=\"0\" name=\"" + name + "\">"
               "<Audio channels=\"1\" sampleRate=\"44100\" duration=\"1\"><File path=\"" + path + "\"/></Audio></Clip>";
    }
}

class AppDawprojectFaults : public AppDawprojectWindowTest
{
protected:
    /** The new project opened in a window of its own, as the switch after an import opens it,
        laid out and painted once. */
    std::unique_ptr<DawComponent> openNewWindow (const juce::File& project)
    {
        auto window = std::make_unique<DawComponent> (project);
        window->setBounds (0, 0, 1400, 900);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return window->armed; }, 10000)) << "the posted load settled";

        juce::Image image (juce::Image::ARGB, 1400, 900, true);
        juce::Graphics g (image);
        window->paintEntireComponent (g, true);
        return window;
    }

    /** Whether the message loop serves a posted call within a second. */
    static bool answers()
    {
        bool served = false;
        juce::MessageManager::callAsync ([&served] { served = true; });
        return qtest::pumpUntil ([&] { return served; }, 1000);
    }

    void closeWindow (std::unique_ptr<DawComponent>& window)
    {
        dawsession::agentTurnActiveFlag() = false;
        window.reset();
    }
};

using namespace dawproject_faults_tests;

TEST_F (AppDawprojectFaults, AFolderNamedAsMediaIsRefusedAtImportAndAnEditNamingOneOpensWithTheClipMissing)
{
    // One clip plays audio/d/a.wav, another names the folder audio/d that entry makes.
    const auto xml = formProject (formTrack ("t1", "Keys"),
                                  "<Clips track=\"t1\" id=\"k1\">" + faultAudioClip (0.0, 2.0, "audio/d/a.wav", "Tone")
                                      + faultAudioClip (4.0, 2.0, "audio/d", "Folder") + "</Clips>");
    QTEST_EXPECT_VALID_DAWPROJECT (xml);
    const auto file = formArchive (home().getChildFile ("Folder.dawproject"), xml, { { "audio/d/a.wav", formWav (1.0) } });

    juce::var reply;
    {
        HangWatch watch ("the import of a file naming a folder as media");
        reply = importThroughWindow (file);
    }
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const auto said = "the clip \"Folder\" on Keys plays audio/d, which is a folder, not an audio file; it was left out";
    EXPECT_TRUE (dawproject_window::replyStrings (reply["notes"]).contains (said)) << juce::JSON::toString (reply);

    const juce::File project (reply["project"].toString());
    {
        HangWatch watch ("opening the imported project");
        auto opened = openNewWindow (project);
        ASSERT_NE (opened->getEdit(), nullptr);
        auto* keys = formTrackNamed (*opened->getEdit(), "Keys");
        ASSERT_NE (keys, nullptr);
        ASSERT_EQ (keys->getClips().size(), 1) << "only the clip of the audio file";
        EXPECT_EQ (keys->getClips()[0]->getName(), "Tone");
        EXPECT_TRUE (answers());
        closeWindow (opened);
    }

    // An edit that names a folder, a FIFO and a device as its clips' media (written by hand,
    // or by an older import) opens without waiting and says those clips are missing.
    const auto fifo = home().getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    {
        auto edit = dawsession::loadEditForProject (w->getEngine(), project.getChildFile ("session.tracktionedit"), project, nullptr);
        ASSERT_NE (edit, nullptr);
        auto* keys = formTrackNamed (*edit, "Keys");
        ASSERT_NE (keys, nullptr);
        const std::pair<const char*, juce::File> named[] = { { "Folder", project.getChildFile ("Imported/audio/d") },
                                                             { "Pipe", fifo }, { "Device", juce::File ("/dev/zero") } };
        double at = 4.0;
        for (const auto& [name, media] : named)
        {
            auto clip = keys->insertWaveClip (name, media, { te::TimeRange (te::TimePosition::fromSeconds (at), te::TimeDuration::fromSeconds (1.0)), {} },
                                              te::DeleteExistingClips::no);
            ASSERT_NE (clip, nullptr) << name;
            at += 2.0;
        }
        ASSERT_TRUE (te::EditFileOperations (*edit).saveAs (project.getChildFile ("session.tracktionedit"), true));
    }

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass == 0 ? "opened" : "opened again");
        HangWatch watch ("opening an edit naming a folder, a FIFO and a device as media");
        auto opened = openNewWindow (project);
        ASSERT_NE (opened->getEdit(), nullptr);
        const auto missing = opened->missingMediaNames();
        for (const auto* name : { "d", "pipe.wav", "zero" })
            EXPECT_TRUE (missing.contains (name)) << name << " in " << missing.joinIntoString (", ");
        EXPECT_FALSE (missing.contains ("a.wav")) << "the audio file is there";
        EXPECT_TRUE (answers()) << "the window answers";
        closeWindow (opened);
    }
}

TEST_F (AppDawprojectFaults, MixesOfEveryShapeArriveAtTheLevelsTheFileGives)
{
    // Each file plays the tone on a reference track at 0 dB in its first second and on other
    // tracks after it; what each plays is heard in the export at the level the file gives it,
    // against the reference.
    struct Heard { double second; double dB; const char* what; };
    struct Case
    {
        const char* name;
        juce::String structure, lanes;
        std::vector<Heard> heard;
        std::function<void (te::Edit&)> check;
    };

    const auto eq = juce::String ("<Devices><Equalizer deviceRole=\"audioFX\" deviceName=\"EQ\"><Band type=\"bell\">"
                                  "<Freq unit=\"hertz\" value=\"8000\"/><Gain unit=\"decibel\" value=\"3\"/><Q unit=\"linear\" value=\"1\"/>"
                                  "</Band></Equalizer><Compressor deviceRole=\"audioFX\" deviceName=\"Comp\"><Ratio unit=\"linear\" value=\"1\"/>"
                                  "<Threshold unit=\"decibel\" value=\"0\"/></Compressor></Devices>");

    const std::vector<Case> cases {
        { "channel-by-reference",
          // Channels kept beside the tracks, each track naming its own by reference (a shape
          // the schema does not list but writers use): each level on its own track.
          "<Track contentType=\"audio\" loaded=\"true\" id=\"t0\" name=\"Ref\" channel=\"c0\"/>"
          "<Track contentType=\"audio\" loaded=\"true\" id=\"t1\" name=\"Bass\" channel=\"c1\"/>"
              + routedChannel ("c0", "regular", 0.0, "cm") + routedChannel ("c1", "regular", -9.0, "cm")
              + routedChannel ("cm", "master", 0.0, {}, "Master"),
          toneAt ("t0", 0.0) + toneAt ("t1", 2.0),
          { { 2.0, -9.0, "Bass" } },
          [] (te::Edit& e)
          {
              EXPECT_EQ (te::getAudioTracks (e).size(), 2) << "no track of its own for a referenced channel";
          } },
        { "no-ids",
          // No channel has an id: each track's devices stay on its own channel, the master
          // keeps its own 0 dB, the last track its -20 dB.
          idlessTrack ("t0", "Ref", 0.0, eq) + idlessTrack ("t1", "Bass", -6.0, eq) + idlessTrack ("t2", "Keys", -20.0, eq)
              + idlessTrack ("tm", "Master", 0.0, {}, "master"),
          toneAt ("t0", 0.0) + toneAt ("t1", 2.0) + toneAt ("t2", 4.0),
          { { 2.0, -6.0, "Bass" }, { 4.0, -20.0, "Keys" } },
          [] (te::Edit& e)
          {
              for (const auto* name : { "Ref", "Bass", "Keys" })
              {
                  auto* chain = formTrackNamed (e, name)->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
                  EXPECT_EQ (entriesOfType (chain, "eq"), 1) << name << ": its own band, no more";
                  EXPECT_EQ (entriesOfType (chain, "comp"), 1) << name;
              }
              auto* master = e.getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
              ASSERT_NE (master, nullptr);
              EXPECT_NEAR (master->getStemGainDb(), 0.0, 0.01) << "the master's own level";
              EXPECT_EQ (entriesOfType (master, "eq"), 0);
          } },
        { "two-masters",
          // An input with the master's role at -20 dB comes first and routes into Room; the
          // "Stereo Out" everything routes to is the master. Drums feeds All, All the master.
          routedTrack ("tin", "Input 1", routedChannel ("cin", "master", -20.0, "c1"))
              + routedTrack ("t0", "Ref", routedChannel ("c0", "regular", 0.0, "cout"))
              + routedTrack ("t1", "Room", routedChannel ("c1", "regular", -6.0, "cout"))
              + routedTrack ("t2", "Kick", routedChannel ("c2", "regular", 0.0, "cd"))
              + routedTrack ("td", "Drums", routedChannel ("cd", "submix", -3.0, "ca"))
              + routedTrack ("ta", "All", routedChannel ("ca", "submix", -4.0, "cout"))
              + routedChannel ("cout", "master", 0.0, {}, "Stereo Out"),
          toneAt ("t0", 0.0) + toneAt ("t1", 2.0) + toneAt ("t2", 4.0),
          { { 2.0, -6.0, "Room" }, { 4.0, -7.0, "Kick through Drums into All" } },
          [] (te::Edit& e)
          {
              auto* master = e.getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
              ASSERT_NE (master, nullptr);
              EXPECT_NEAR (master->getStemGainDb(), 0.0, 0.01) << "not the input's -20 dB";
              EXPECT_EQ (formTrackNamed (e, "Stereo Out"), nullptr) << "the master is no empty track";
              auto* all = formTrackNamed (e, "bus:All");
              auto* drums = formTrackNamed (e, "bus:Drums");
              ASSERT_NE (all, nullptr);
              ASSERT_NE (drums, nullptr);
              EXPECT_EQ (drums->getOutput().getDestinationTrack(), all) << "a submix into a submix";
              EXPECT_EQ (formTrackNamed (e, "Kick")->getOutput().getDestinationTrack(), drums);
          } },
        { "folders",
          // Drums is a folder at -10 dB holding Kick and the folder Toms at -5 dB, which holds
          // Tom; the folders' own channels are the buses, Drums' with its send to Verb.
          routedTrack ("t0", "Ref", routedChannel ("c0", "regular", 0.0, {}))
              + routedTrack ("tv", "Verb", routedChannel ("cv", "effect", 0.0, {}))
              + routedTrack ("td", "Drums", routedChannel ("cd", "submix", -10.0, {}).replace (
                                                "<Volume", "<Sends><Send destination=\"cv\" type=\"post\"><Volume unit=\"linear\" value=\"0.5\"/>"
                                                           "</Send></Sends><Volume"),
                             routedTrack ("t1", "Kick", routedChannel ("c1", "regular", 0.0, "cd"))
                             + routedTrack ("tt", "Toms", routedChannel ("ct", "submix", -5.0, "cd"),
                                            routedTrack ("t2", "Tom", routedChannel ("c2", "regular", 0.0, "ct")))),
          toneAt ("t0", 0.0) + toneAt ("t1", 2.0) + toneAt ("t2", 4.0),
          // The folder's send at half level after its fader comes back through Verb in phase:
          // what Drums plays is heard half again as loud.
          { { 2.0, -10.0 + 20.0 * std::log10 (1.5), "Kick in Drums, with Drums' send" },
            { 4.0, -15.0 + 20.0 * std::log10 (1.5), "Tom in Toms in Drums, with Drums' send" } },
          [] (te::Edit& e)
          {
              auto* drums = formTrackNamed (e, "bus:Drums");
              auto* toms = formTrackNamed (e, "bus:Toms");
              ASSERT_NE (drums, nullptr);
              ASSERT_NE (toms, nullptr);
              EXPECT_EQ (toms->getOutput().getDestinationTrack(), drums) << "nested as the file nests them";
              EXPECT_EQ (formTrackNamed (e, "Tom")->getOutput().getDestinationTrack(), toms);
              EXPECT_EQ (formTrackNamed (e, "Kick")->getOutput().getDestinationTrack(), drums);
              EXPECT_EQ (formTrackNamed (e, "Drums"), nullptr) << "no child track keeps the folder's level";
              auto* send = drums->pluginList.findFirstPluginOfType<te::AuxSendPlugin>();
              ASSERT_NE (send, nullptr) << "the folder's send is the bus's";
              EXPECT_NEAR (send->getGainDb(), -6.02, 0.01);
              for (const auto* member : { "Kick", "Tom" })
                  EXPECT_EQ (formTrackNamed (e, member)->pluginList.findFirstPluginOfType<te::AuxSendPlugin>(), nullptr) << member;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto xml = formProject (c.structure, c.lanes);
        if (! c.structure.contains ("channel=\""))
            QTEST_EXPECT_VALID_DAWPROJECT (xml);
        const auto file = formArchive (home().getChildFile (juce::String (c.name) + ".dawproject"), xml,
                                       { { "audio/tone.wav", formWav (1.0) } });
        const auto reply = importThroughWindow (file);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

        auto opened = openNewWindow (juce::File (reply["project"].toString()));
        ASSERT_NE (opened->getEdit(), nullptr);
        if (c.check != nullptr)
            c.check (*opened->getEdit());

        double rate = 0.0;
        const auto heard = dawproject_window::exportOf (*opened, rate);
        ASSERT_GT (heard.getNumSamples(), 0);
        const auto reference = dawproject_window::peakBetween (heard, rate, 0.1, 0.9);
        ASSERT_GT (reference, 0.05f) << "the reference is heard";
        EXPECT_NEAR (juce::Decibels::gainToDecibels (reference), juce::Decibels::gainToDecibels (0.5f), 3.1)
            << "the reference at the level of its source, whatever the pan law";

        for (const auto& h : c.heard)
        {
            const auto peak = dawproject_window::peakBetween (heard, rate, h.second + 0.1, h.second + 0.9);
            EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / reference, -200.0f), h.dB, 0.3) << h.what;
        }
        closeWindow (opened);
    }
}

TEST_F (AppDawprojectFaults, MarkersInsideLanesAreTheEditsMarkers)
{
    // One list beside the lanes, one inside the top lanes (as converters write it) and one
    // (under the schema's own spelling) inside a track's lanes, in seconds there.
    const auto xml = formProject (formTrack ("t1", "Keys"),
                                  "<Markers><Marker time=\"4\" name=\"Verse\"/><Marker time=\"8\" name=\"Chorus\"/></Markers>"
                                  "<Lanes track=\"t1\" timeUnit=\"seconds\"><markers><Marker time=\"6\" name=\"Bridge\"/></markers></Lanes>",
                                  "<Markers><Marker time=\"16\" name=\"Outro\"/></Markers>");
    const auto reply = importThroughWindow (formArchive (home().getChildFile ("Markers.dawproject"), xml));
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    auto opened = openNewWindow (juce::File (reply["project"].toString()));
    ASSERT_NE (opened->getEdit(), nullptr);
    juce::StringArray found;
    for (auto* marker : opened->getEdit()->getMarkerManager().getMarkers())
        found.add (marker->getName() + "@" + juce::String (marker->getPosition().getStart().inSeconds(), 3));
    EXPECT_EQ (found.joinIntoString ("|"), "Verse@2.000|Chorus@4.000|Bridge@6.000|Outro@8.000");
    closeWindow (opened);
}

TEST_F (AppDawprojectFaults, ATempoTheFileStatesIsNotMovedByTheProgramsOwnReading)
{
    // A file at 120 BPM (the program's default tempo too), and one that states none: a sure
    // tempo reading of the audio moves the grid only of the second.
    struct Case { const char* name; bool statesTempo; double expected; };
    for (const auto& c : { Case { "Stated", true, 120.0 }, Case { "Unstated", false, 150.0 } })
    {
        SCOPED_TRACE (c.name);
        auto xml = formProject (formTrack ("t1", "Keys"), toneAt ("t1", 0.0));
        if (! c.statesTempo)
            xml = xml.replace ("<Tempo unit=\"bpm\" value=\"120\" id=\"tempo\"/>", "");
        const auto file = formArchive (home().getChildFile (juce::String (c.name) + ".dawproject"), xml, { { "audio/tone.wav", formWav (1.0) } });
        const auto reply = importThroughWindow (file);
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

        auto opened = openNewWindow (juce::File (reply["project"].toString()));
        ASSERT_NE (opened->getEdit(), nullptr);
        opened->applyReadout (juce::JSON::parse (R"({"tempo_bpm": 150, "tempo_confidence": 0.95, "tempo_sure": true})"));
        EXPECT_NEAR (opened->getEdit()->tempoSequence.getTempo (0)->getBpm(), c.expected, 1.0e-9);
        closeWindow (opened);
    }
}

TEST_F (AppDawprojectFaults, WhatAnImportLeavesOutStaysInTheNewWindowUntilItsCardIsClosed)
{
    // An EQ band of 1e300 and a signature numerator of 1e300: the export still sounds, the
    // values are held where the device and the bar can hold them, and the new window says so.
    const auto band = juce::String ("<Devices><Equalizer deviceRole=\"audioFX\" deviceName=\"EQ\"><Band type=\"highShelf\">"
                                    "<Freq unit=\"hertz\" value=\"1e300\"/><Gain unit=\"decibel\" value=\"1e300\"/><Q unit=\"linear\" value=\"1e300\"/>"
                                    "</Band></Equalizer></Devices>");
    auto xml = formProject (formTrack ("t1", "Keys", band), toneAt ("t1", 0.0));
    xml = xml.replace ("<TimeSignature numerator=\"4\" denominator=\"4\" id=\"sig\"/>",
                       "<TimeSignature numerator=\"1e300\" denominator=\"4\" id=\"sig\"/>");
    const auto file = formArchive (home().getChildFile ("Values.dawproject"), xml, { { "audio/tone.wav", formWav (1.0) } });
    const auto reply = importThroughWindow (file);
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const auto notes = dawproject_window::replyStrings (reply["notes"]);

    const juce::String said[] = {
        juce::CharPointer_UTF8 ("the gain_db of the eq on Keys (1e+300) is outside the device's -12\xe2\x80\x93" "12; it is at 12"),
        juce::CharPointer_UTF8 ("the freq_hz of the eq on Keys (1e+300) is outside the device's 20\xe2\x80\x93" "20000; it is at 20000"),
        juce::CharPointer_UTF8 ("the file's time signature 1e300/4 is not one a bar can have (1\xe2\x80\x93" "32 over 1, 2, 4, 8, 16 or 32); "
                                "it was left out and the edit is in 4/4"),
    };
    for (const auto& line : said)
        EXPECT_TRUE (notes.contains (line)) << line << "\nin\n" << notes.joinIntoString ("\n");

    const juce::File project (reply["project"].toString());
    auto opened = openNewWindow (project);
    ASSERT_NE (opened->getEdit(), nullptr);
    EXPECT_EQ (opened->getEdit()->tempoSequence.getTimeSig (0)->getNumerator(), 4);

    // The new window: its status line and its card, the whole list.
    auto* card = opened->importReportCard.get();
    ASSERT_NE (card, nullptr) << "the card is shown";
    EXPECT_TRUE (card->isVisible());
    for (const auto& line : notes)
    {
        EXPECT_TRUE (card->getListText().contains (line)) << line;
        EXPECT_TRUE (opened->shownStatusText().contains (line)) << line << "\non the status line: " << opened->shownStatusText();
    }

    // Heard: the shelf sits at the top of the range, where the tone is not.
    double rate = 0.0;
    const auto heard = dawproject_window::exportOf (*opened, rate);
    const auto peak = dawproject_window::peakBetween (heard, rate, 0.1, 0.9);
    EXPECT_GT (peak, 0.2f) << "not silenced";
    EXPECT_LT (peak, 0.75f) << "not blown up";

    // A click elsewhere leaves it; the card's Close lets it go, and it is not shown again.
    opened->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    opened->setVisible (true);
    {
        qtest::PeerMouse mouse (*opened);
        mouse.click (*opened, { 300, 600 });
        qtest::pumpFor (30);   // kept short: the click elsewhere is to close nothing
        ASSERT_NE (opened->importReportCard, nullptr) << "a click elsewhere does not close it";
        EXPECT_TRUE (opened->shownStatusText().contains (said[0]));

        auto& close = opened->importReportCard->getCloseButton();
        mouse.click (close, close.getLocalBounds().getCentre());
        ASSERT_TRUE (qtest::pumpUntil ([&] { return opened->importReportCard == nullptr; }, 5000)) << "closed";
    }
    EXPECT_FALSE (opened->shownStatusText().contains (said[0]));
    opened->removeFromDesktop();
    closeWindow (opened);

    auto again = openNewWindow (project);
    EXPECT_EQ (again->importReportCard, nullptr) << "once closed, it stays closed";
    closeWindow (again);
}

TEST_F (AppDawprojectFaults, FilesPastWhatAnEditHoldsAreRefusedBeforeAnythingIsWritten)
{
    // More notes than an edit holds, in one clip.
    std::string notes;
    notes.reserve (600 * 1000 * 64);
    for (int i = 0; i < 600 * 1000; ++i)
        notes += "<Note time=\"" + std::to_string (i % 1000) + "\" duration=\"0.1\" channel=\"0\" key=\"60\" vel=\"0.8\"/>";
    const auto xml = formProject (formTrack ("t1", "Keys", {}, "notes"),
                                  "<Clips track=\"t1\"><Clip time=\"0\" duration=\"4000\" name=\"Riff\"><Notes>"
                                      + juce::String (notes) + "</Notes></Clip></Clips>");
    const auto file = formArchive (home().getChildFile ("Notes.dawproject"), xml);
    const auto reply = importThroughWindow (file);
    EXPECT_FALSE ((bool) reply["ok"]);
    const auto refusal = juce::String::fromUTF8 ("couldn't import Notes.dawproject \xe2\x80\x94 It holds 600000 notes; a project holds at most 500000. "
                                                 "Nothing was imported.");
    EXPECT_EQ (reply["error"].toString(), refusal) << juce::JSON::toString (reply);
    EXPECT_FALSE (home().getChildFile ("Notes").exists()) << "nothing written";
}

TEST_F (AppDawprojectFaults, AZipEntryWhoseHeaderLiesIsStoppedAtOnce)
{
    // The tone's entry says it holds 4 000 bytes (its local header and the archive's list
    // both); it inflates to 8 MB.
    juce::MemoryBlock big (8 * 1024 * 1024, true);
    const auto xml = formProject (formTrack ("t1", "Keys"), toneAt ("t1", 0.0));
    const auto file = formArchive (home().getChildFile ("Lie.dawproject"), xml, { { "audio/tone.wav", big } });

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    int patched = 0;
    for (size_t i = 0; i + 46 < data.getSize(); ++i)
    {
        const bool local = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4;
        const bool central = bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2;
        if (! (local || central))
            continue;
        const auto nameAt = i + (local ? 30 : 46);
        const auto nameLength = (size_t) (bytes[i + (local ? 26 : 28)] | (bytes[i + (local ? 27 : 29)] << 8));
        if (nameAt + nameLength > data.getSize() || juce::String::fromUTF8 ((const char*) bytes + nameAt, (int) nameLength) != "audio/tone.wav")
            continue;
        const auto sizeAt = i + (local ? 22 : 24);
        const juce::uint32 lie = 4000;
        std::memcpy (bytes + sizeAt, &lie, 4);
        ++patched;
    }
    ASSERT_EQ (patched, 2);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    const auto reply = importThroughWindow (file);
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const juce::File project (reply["project"].toString());
    const auto written = project.getChildFile ("Imported/audio/tone.wav");
    EXPECT_FALSE (written.exists()) << "nothing of it is kept";
    juce::int64 below = 0;
    for (const auto& f : project.findChildFiles (juce::File::findFiles, true))
        below += f.getSize();
    EXPECT_LT (below, 1024 * 1024) << "no more than its header said was written";

    const auto skipped = dawproject_window::replyStrings (reply["skipped_entries"]);
    EXPECT_TRUE (skipped.contains ("audio/tone.wav (it holds more than the 3.9 KB its header says)")) << skipped.joinIntoString ("\n");

    auto opened = openNewWindow (project);
    ASSERT_NE (opened->importReportCard, nullptr);
    EXPECT_TRUE (opened->importReportCard->getListText().contains ("not unpacked: audio/tone.wav (it holds more than"));
    closeWindow (opened);
}

TEST_F (AppDawprojectFaults, AnExportLongerThanItsMusicSaysWhatMakesItLongNotThatTheDiskIsFull)
{
    // A clip of a year is left out; one of twenty hours (a second of tone, then nothing)
    // stays. The export of the new project names that clip, not a full disk.
    const auto xml = formProject (formTrack ("t1", "Keys"),
                                  "<Clips track=\"t1\">" + faultAudioClip (0.0, 2.0 * 3600.0 * 24.0 * 365.0, "audio/tone.wav", "Year")
                                      + faultAudioClip (0.0, 2.0 * 3600.0 * 20.0, "audio/tone.wav", "Long") + "</Clips>");
    const auto reply = importThroughWindow (formArchive (home().getChildFile ("Long.dawproject"), xml, { { "audio/tone.wav", formWav (1.0) } }));
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE (dawproject_window::replyStrings (reply["notes"]).contains ("the clip \"Year\" on Keys lasts 6.3072e+07 beats, longer than a day, and was left out"))
        << juce::JSON::toString (reply["notes"]);

    auto opened = openNewWindow (juce::File (reply["project"].toString()));
    ASSERT_NE (opened->getEdit(), nullptr);

    // A disk with a gigabyte free: far less than twenty hours of sound take.
    const auto saved = dawsession::g_freeBytesQuery;
    dawsession::g_freeBytesQuery = [] (const juce::File&) { return (juce::int64) 1 << 30; };
    auto got = std::make_shared<juce::var>();
    opened->exportReply = [got] (const juce::var& r) { *got = r; };
    opened->exportReplyRequest = 7;
    const auto started = opened->invokeCommand (dawcmd::idForKey ("session.export"), juce::JSON::parse (R"({"format":"wav"})"));
    juce::String said = started["error"].toString();
    if ((bool) started["ok"])
    {
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! got->isVoid() && ! opened->exportThread.isThreadRunning(); }, 60000));
        said = (*got)["error"].toString();
    }
    dawsession::g_freeBytesQuery = saved;
    opened->exportReply = nullptr;

    EXPECT_TRUE (said.contains ("this render runs 20.0 hours, to the end of the clip \"Long\" (from 0.0 s to 72000.0 s)")) << said;
    EXPECT_FALSE (said.contains ("disk is full")) << said;
    closeWindow (opened);
}

TEST_F (AppDawprojectFaults, MediaBesideTheFileThatAreNoFilesAreNotCopied)
{
    // The file names a FIFO and a folder beside itself as external media: neither is opened
    // (a FIFO without a writer would hold the window for ever), both are said.
    const auto beside = home().getChildFile ("Beside");
    ASSERT_TRUE (beside.createDirectory().wasOk());
    ASSERT_EQ (::mkfifo (beside.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (beside.getChildFile ("room.wav").createDirectory().wasOk());

    const auto xml = formProject (formTrack ("t1", "Keys"), "<Clips track=\"t1\">" + formAudioClip (0.0, 2.0, "pipe.wav", true)
                                                                + formAudioClip (4.0, 2.0, "room.wav", true) + "</Clips>");
    const auto file = formArchive (beside.getChildFile ("External.dawproject"), xml);

    juce::var reply;
    {
        HangWatch watch ("the import of a file naming a FIFO beside it");
        reply = importThroughWindow (file);
    }
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    const auto refused = dawproject_window::replyStrings (reply["refused_media"]);
    EXPECT_TRUE (refused.contains ("pipe.wav (it is a pipe (FIFO), not an audio file)")) << juce::JSON::toString (reply);
    EXPECT_FALSE (juce::File (reply["project"].toString()).getChildFile ("Imported/external/pipe.wav").exists());
}
