#pragma once

// A session window for the preferences and export windows' tests: a generated project with
// one 10-second clip on "Bass" and a loop range of 4 s, the fake audio device (input latency
// 128 and output latency 256 samples at 44100 Hz), the stand-in brain, and fresh live
// preferences.
#include "AppStandInBrainFixture.h"

#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Prefs.h"
#include "daw/look/Alerts.h"
#include "daw/look/TextScale.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/MessageLoop.h"

namespace app_prefs_window_fixture
{
    struct FreshPrefs
    {
        FreshPrefs() : saved (dawprefs::live())   { dawprefs::live() = {}; }
        ~FreshPrefs()                             { dawprefs::live() = saved; }
        dawprefs::Prefs saved;
    };

    inline juce::var storedPrefs()  { return juce::JSON::parse (dawprefs::defaultPrefsFile()); }
}

class AppPrefsWindowTest : public AppStandInBrainTest
{
protected:
    app_prefs_window_fixture::FreshPrefs fresh;
    juce::File wav;
    /** Every status line the window showed, in order (the device watch may say more). */
    juce::StringArray statuses;
    /** Every command the window ran, as "key args". */
    juce::StringArray commands;

    void SetUp() override
    {
        namespace te = tracktion::engine;
        AppStandInBrainTest::SetUp();
        ASSERT_TRUE (script.replaceWithText ("{}"));
        wav = home().getChildFile ("tone10s.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (110.0, 0.5f, 10.0, 44100.0), 44100.0));

        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000));
        w->statusShownForTest = [this] (const juce::String& text) { statuses.add (text); };
        w->onCommandSeen = [this] (const juce::String& key, const juce::var& args)
        {
            commands.add (key + " " + juce::JSON::toString (args, true));
        };
        auto& edit = *w->getEdit();
        edit.ensureNumberOfAudioTracks (1);
        auto& bass = *te::getAudioTracks (edit)[0];
        bass.setName ("Bass");
        bass.insertWaveClip ("Riff", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (10.0) }, {} },
                             te::DeleteExistingClips::no);
        edit.getTransport().setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
        if (w->arrangeView != nullptr)
            w->arrangeView->rebuildClips();

        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = 44100.0;
        o.inputLatencySamples = 128;
        o.outputLatencySamples = 256;
        ASSERT_NE (qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o), nullptr);
    }

    void TearDown() override
    {
        dawalerts::setResponder ({});
        if (w != nullptr)
        {
            if (w->preferencesWindow != nullptr)
                delete w->preferencesWindow.getComponent();
            if (w->exportDialog != nullptr)
                delete w->exportDialog.getComponent();
            if (w->exportThread.isThreadRunning() || w->runThread.isThreadRunning())
            {
                w->exportCancel = true;
                qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning() && ! w->exportThread.isThreadRunning(); }, 60000);
            }
        }
        AppStandInBrainTest::TearDown();
    }

    /** Lets the running errand end (a run that never ends is cancelled first). */
    void finishErrand()
    {
        qtest::pumpUntil ([this] { return received ("run"); }, 30000);
        w->brain.cancelRun();
        ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
    }

    bool received (const juce::String& method, juce::var* params = nullptr)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
            {
                if (params != nullptr)
                    *params = line["params"];
                return true;
            }
        return false;
    }
};

//==============================================================================
/** A session window wired to an application as the program wires it, shown as its main
    window, with the text size at 100 % and the Steel skin. */
class AppPrefsAppTest : public qtest::TempHomeTest
{
protected:
    app_prefs_window_fixture::FreshPrefs fresh;
    std::unique_ptr<PelvaronDawApplication> app;
    std::unique_ptr<DawComponent> w;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        app = std::make_unique<PelvaronDawApplication>();
        app->registerApplicationCommands();
        textscale::set (1.0f);
        app->applyTheme (6, false);
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000));
        app->wireProjectCallbacks (*w);
        app->showWindow (w.get());
    }

    void TearDown() override
    {
        if (w != nullptr && w->preferencesWindow != nullptr)
            delete w->preferencesWindow.getComponent();
        textscale::set (1.0f);
        app->applyTheme (6, false);
        app->showWindow (nullptr);
        app.reset();
        w.reset();
        TempHomeTest::TearDown();
    }
};
