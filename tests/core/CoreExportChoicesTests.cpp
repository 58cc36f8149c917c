// What the export window offers of a headless session and the choices it keeps
// (dawcore::exportchoices): the file name, folder, length, loop and stem tracks of the edit
// with the user's last choices from the preferences; the choices of an export started by
// hand kept as preferences, stored the host's way, and turned into the run's request.
#include "daw/app/Prefs.h"
#include "daw/core/export/ExportChoices.h"
#include "daw/core/export/ExportRun.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/playback/TransportControl.h"

#include <atomic>

namespace core_export_choices_tests
{
    namespace te = tracktion::engine;

    /** A host that stores chosen preferences its own way when `storesPrefs`. */
    struct PrefsHost : qtest::KeepingHost
    {
        bool prefsChosen() override
        {
            ++prefsStores;
            return storesPrefs;
        }

        /** The errands asked for, each answered with `errandStarts`. */
        std::optional<bool> startErrand (const juce::String& name) override
        {
            errandsAsked.add (name);
            return errandStarts;
        }

        /** Runs each errand itself, holding the errand thread until released. */
        bool runErrand (const juce::String&) override
        {
            running = true;
            release.wait (20000);
            running = false;
            return true;
        }

        bool storesPrefs = false;
        int prefsStores = 0;
        bool errandStarts = true;
        juce::StringArray errandsAsked;
        juce::WaitableEvent release;
        std::atomic<bool> running { false };
    };

    class CoreExportChoices : public qtest::SessionTestWith<PrefsHost>
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTestWith<PrefsHost>::SetUp();
            savedPrefs = dawprefs::live();
            dawprefs::live() = {};
        }

        void TearDown() override
        {
            qtest::SessionTestWith<PrefsHost>::TearDown();
            dawprefs::live() = savedPrefs;
        }

        dawprefs::Prefs savedPrefs;
    };
}

using namespace core_export_choices_tests;

TEST_F (CoreExportChoices, TheOfferNamesTheSongItsLoopItsStemTracksAndTheLastChoices)
{
    setTrackCount (4);
    te::getAudioTracks (edit())[1]->setName ("bus:Drums");
    te::getAudioTracks (edit())[2]->setName ("return:Verb");

    auto& prefs = dawprefs::live();
    prefs.exportFormat = "flac";
    prefs.exportBitDepth = 16;
    prefs.exportSampleRate = 48000;
    prefs.exportDither = true;
    prefs.exportNormalise = true;
    prefs.exportNormaliseDb = -0.3;
    prefs.exportTrimSilence = true;
    prefs.exportStems = true;
    prefs.exportFolder = "mixes";

    const struct { double start, end; bool hasLoop; } loops[] = {
        { 2.0, 6.0, true },
        { 1.0, 1.005, false },    // not a loop: 10 ms or less
    };

    for (const auto& loop : loops)
    {
        SCOPED_TRACE (juce::String (loop.start) + ".." + juce::String (loop.end));
        edit().getTransport().setLoopRange ({ te::TimePosition::fromSeconds (loop.start), te::TimePosition::fromSeconds (loop.end) });

        const auto offer = dawcore::exportchoices::offer (*session);
        ASSERT_TRUE (offer.has_value());
        EXPECT_EQ (offer->name, "Song");
        EXPECT_EQ (offer->folder, folder.getChildFile ("mixes").getFullPathName());
        EXPECT_DOUBLE_EQ (offer->editLength, edit().getLength().inSeconds());
        EXPECT_GE (offer->sessionRate, 44100.0);
        EXPECT_EQ (offer->hasLoop, loop.hasLoop);
        EXPECT_NEAR (offer->loopStart, loop.start, 1.0e-9);
        EXPECT_NEAR (offer->loopEnd, loop.end, 1.0e-9);
        EXPECT_EQ (offer->trackCount, 2) << "neither the bus nor the return is a stem";

        EXPECT_EQ (offer->last.format, "flac");
        EXPECT_EQ (offer->last.bitDepth, 16);
        EXPECT_EQ (offer->last.sampleRate, 48000);
        EXPECT_TRUE (offer->last.dither);
        EXPECT_TRUE (offer->last.normalise);
        EXPECT_DOUBLE_EQ (offer->last.normaliseDb, -0.3);
        EXPECT_TRUE (offer->last.trimSilence);
        EXPECT_TRUE (offer->last.stems);
    }

    // A stored folder that leaves the project is offered as the project's bounces.
    prefs.exportFolder = "../elsewhere";
    EXPECT_EQ (dawcore::exportchoices::offer (*session)->folder, folder.getChildFile ("bounces").getFullPathName());
}

TEST_F (CoreExportChoices, AnExportStartedByHandKeepsItsChoicesAndBecomesTheRunsRequest)
{
    const auto outside = home().getChildFile ("Exports");

    const struct
    {
        juce::File folder;
        juce::String stored;
        bool hostStores;
    } cases[] = {
        { folder, ".", false },
        { folder.getChildFile ("mixes/final"), "mixes/final", true },
        { outside, outside.getFullPathName(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder.getFullPathName());
        host.storesPrefs = c.hostStores;
        const int storesBefore = host.prefsStores;

        dawexport::Settings s;
        s.format = "aiff";
        s.bitDepth = 32;
        s.sampleRate = 96000;
        s.dither = true;
        s.normalise = true;
        s.normaliseDb = -1.5;
        s.trimSilence = true;
        s.stems = true;
        s.loopOnly = true;
        s.folder = c.folder.getFullPathName();
        s.fileName = "Take Two";

        const auto request = dawcore::exportchoices::keep (*session, s);
        EXPECT_EQ (host.prefsStores, storesBefore + 1) << "the host is asked to store them";

        const auto& prefs = dawprefs::live();
        EXPECT_EQ (prefs.exportFolder, c.stored);
        EXPECT_EQ (prefs.exportFormat, "aiff");
        EXPECT_EQ (prefs.exportBitDepth, 32);
        EXPECT_EQ (prefs.exportSampleRate, 96000);
        EXPECT_TRUE (prefs.exportDither);
        EXPECT_TRUE (prefs.exportNormalise);
        EXPECT_DOUBLE_EQ (prefs.exportNormaliseDb, -1.5);
        EXPECT_TRUE (prefs.exportTrimSilence);
        EXPECT_TRUE (prefs.exportStems);

        EXPECT_EQ (request.file, c.folder.getChildFile ("Take Two.aiff").getFullPathName());
        EXPECT_EQ (request.format, "aiff");
        EXPECT_EQ (request.bitDepth, 32);
        EXPECT_DOUBLE_EQ (request.sampleRate, 96000.0);
        EXPECT_TRUE (request.dither && request.normalise && request.trimSilence && request.stems && request.loopOnly);
        EXPECT_DOUBLE_EQ (request.normaliseDb, -1.5);
        EXPECT_FALSE (request.measure);

        // The offer reads back what was kept.
        const auto offer = dawcore::exportchoices::offer (*session);
        EXPECT_EQ (offer->folder, c.folder.getFullPathName());
        EXPECT_EQ (offer->last.format, "aiff");
    }

    // A folder chosen alone is kept the same way.
    host.storesPrefs = false;
    const int storesBefore = host.prefsStores;
    dawcore::exportchoices::keepFolder (*session, folder.getChildFile ("stems"));
    EXPECT_EQ (dawprefs::live().exportFolder, "stems");
    EXPECT_EQ (host.prefsStores, storesBefore + 1);
}

TEST_F (CoreExportChoices, AnExportByHandStartsItsErrandOrSaysWhatHoldsItBack)
{
    using Outcome = dawcore::exportchoices::ByHand::Outcome;
    const auto dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    auto& run = session->exportRun();

    dawexport::Settings s;
    s.format = "flac";
    s.folder = folder.getFullPathName();
    s.fileName = "Mix";

    // Started: the choices become the run's request, its cancel and progress cleared.
    run.cancel = true;
    run.progress = 0.5f;
    auto started = dawcore::exportchoices::startByHand (*session, s);
    EXPECT_EQ (started.outcome, Outcome::started);
    EXPECT_EQ (started.refusal, "");
    EXPECT_EQ (host.errandsAsked, juce::StringArray ("export"));
    EXPECT_EQ (run.request.file, folder.getChildFile ("Mix.flac").getFullPathName());
    EXPECT_FALSE (run.cancel.load());
    EXPECT_EQ (run.progress.load(), 0.0f);

    // The errand thread would not take it, and no errand of the session holds it: refused.
    host.errandStarts = false;
    started = dawcore::exportchoices::startByHand (*session, s);
    EXPECT_EQ (started.outcome, Outcome::refused);
    EXPECT_EQ (started.refusal, "something is still finishing" + dash + "try again in a moment");

    // Another export still rendering: refused before anything is kept or asked.
    host.errandsAsked.clear();
    run.request.file = {};
    const int storesBefore = host.prefsStores;
    run.running = true;
    started = dawcore::exportchoices::startByHand (*session, s);
    run.running = false;
    EXPECT_EQ (started.outcome, Outcome::refused);
    EXPECT_EQ (started.refusal, "an export is still rendering" + dash + "try again in a moment");
    EXPECT_TRUE (host.errandsAsked.isEmpty());
    EXPECT_EQ (run.request.file, "");
    EXPECT_EQ (host.prefsStores, storesBefore) << "nothing stored";

    // One of the session's short errands holds the errand thread: the export waits for it;
    // an assistant's turn is not short, and the export is refused with what holds it.
    struct Held { const char* errand; Outcome outcome; const char* words; };
    const Held held[] = {
        { "readout", Outcome::waits, "the song is still being measured" },
        { "run", Outcome::refused, "the engineer is still working on your last request" },
    };

    for (const auto& h : held)
    {
        SCOPED_TRACE (h.errand);
        host.release.reset();
        ASSERT_TRUE (session->errands().start (h.errand));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return host.running.load(); }, 10000));

        started = dawcore::exportchoices::startByHand (*session, s);
        EXPECT_EQ (started.outcome, h.outcome);
        EXPECT_EQ (started.refusal, juce::String (h.words) + dash + "try again in a moment");

        host.release.signal();
        ASSERT_TRUE (session->errands().stop (10000));
    }
}
