// The control-surface paths: a Mackie unit's fader sweep over eight strips of a 400-channel
// session (decode, hook, level command, ride, feedback) against the same level commands run
// straight through the interpreter; and a refresh of the unit and its three extenders on 400
// channels against the same refresh on 8.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/window/DawComponent.h"
#include "tests/support/TempHome.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/MidiInputDevice.h"
#include "engine/devices/MidiOutputDevice.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace surface_bench
{
    namespace te = tracktion::engine;

    // One run is 8 x 128 = 1024 moves. The sweep divides by movesPerStrip - 1, so that constant
    // must stay above 1, and each strip takes a MIDI channel of its own, which limits numStrips to
    // 16.
    constexpr int numChannels = 400, numStrips = 8, movesPerStrip = 128;
    constexpr double frameMs = 1000.0 / 60.0;

    // Names count from T1, not T0. stripLevels and peerSide build the same names from a zero-based
    // strip plus one, so the pattern has to change in all three places together.
    juce::StringArray channelNames (int count)
    {
        juce::StringArray names;

        for (int i = 1; i <= count; ++i)
            names.add ("T" + juce::String (i));

        return names;
    }

    //==============================================================================
    struct Sweep
    {
        // The window's folder lies inside the temporary home, so the home is declared first and
        // released last. The three raw pointers belong to the window's engine and are valid only
        // while w lives.
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
        te::MidiInputDevice* in = nullptr;
        te::MidiOutputDevice* out = nullptr;
        te::ExternalController* mcu = nullptr;
        // wheel and levels run in parallel: entry i of both is the same step, sent as a fader
        // position by surfaceSide and as a level in dB by peerSide.
        std::vector<int> wheel;         // the 14-bit fader values, in order
        std::vector<float> levels;      // the level each value sets
        std::vector<float> surfaceResult, peerResult;
    };

    Sweep& sweep()
    {
        static Sweep s;
        return s;
    }

    /** The level a surface fader value sets: the window's rounding to 0.1 dB. */
    float levelOfWheel (int value)
    {
        // The 14-bit range 0 to 16383 becomes a position from 0 to 1. Position 0 takes the -60 dB
        // floor without a conversion, and anything above 6 dB is held at 6. In between, -23.4567
        // dB becomes -234.567, rounds to -235 and comes back as -23.5 dB.
        const float position = (float) value / 16383.0f;
        const double db = position <= 0.0f ? -60.0 : te::volumeFaderPositionToDB (position);
        return db < -60.0 ? -60.0f : (float) (std::round (juce::jmin (db, 6.0) * 10.0) / 10.0);
    }

    void openSweep()
    {
        auto& s = sweep();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        s.w->stopSessionTimer();
        auto& edit = *s.w->getEdit();
        const auto names = channelNames (numChannels);
        // The tracks must exist before the loop below indexes them by number, up to 399.
        edit.ensureNumberOfAudioTracks (numChannels);

        for (int i = 0; i < numChannels; ++i)
            te::getAudioTracks (edit)[i]->setName (names[i]);

        // stripLevels finds the strips by name in this map and uses the result at once, so T1 to
        // T8 must be in it before either side runs.
        s.w->trackedNodes = dawsession::insertTrackedNodes (edit, names);

        auto& engine = s.w->getEngine();
        // Both virtual devices are created before setControlSurface, which is given them by name.
        s.in = &engine.getDeviceManager().createVirtualMidiDevice ("QSurf In");
        s.out = &engine.getDeviceManager().createVirtualMidiOutputDevice ("QSurf Out");
        s.out->setEnabled (true);
        auto& manager = engine.getExternalControllerManager();
        s.mcu = manager.findController ("QSurf MCU");

        if (s.mcu == nullptr)
            s.mcu = &manager.addController ("QSurf MCU", te::SurfaceKind::mackieMCU);

        if (! dawsession::setControlSurface (engine, "QSurf MCU", true, juce::String ("QSurf In"), juce::String ("QSurf Out")))
            throw std::runtime_error ("the surface could not be bound");

        manager.setCurrentEdit (&edit, &s.w->selectionManager);
        s.w->surfacePresent = true;

        // From -40 dB up to +3 dB: every step changes the level by more than 0.1 dB.
        for (int i = 0; i < movesPerStrip; ++i)
        {
            // Dividing by movesPerStrip - 1 makes the sweep reach both ends: i = 0 gives -40 dB
            // and i = 127 gives +3 dB, with steps of 43 / 127, about 0.34 dB. The level stored for
            // a step is computed back from the rounded 14-bit value, not from db, so it includes
            // the loss of the fader's resolution.
            const double db = -40.0 + 43.0 * i / (movesPerStrip - 1);
            const int value = juce::roundToInt (te::decibelsToVolumeFaderPosition (db) * 16383.0);
            s.wheel.push_back (value);
            s.levels.push_back (levelOfWheel (value));
        }

        // Checks the rounded levels, since two neighbouring steps that fell on the same tenth of a
        // dB would make a move that changes nothing.
        for (size_t i = 1; i < s.levels.size(); ++i)
            if (std::abs (s.levels[i] - s.levels[i - 1]) < 0.1f)
                throw std::runtime_error ("a sweep step moves the level by less than 0.1 dB");
    }

    // Reads where the strips stand now, so each side calls it after its last move and the
    // comparison covers the end levels, not the steps between.
    std::vector<float> stripLevels()
    {
        std::vector<float> result;

        for (int strip = 0; strip < numStrips; ++strip)
            result.push_back (sweep().w->trackedNodes["T" + juce::String (strip + 1)]->getStemGainDb());

        return result;
    }

    void surfaceSide()
    {
        auto& s = sweep();

        // All eight strips take step i before any takes step i + 1, as when eight faders move
        // together. peerSide uses the same order. MIDI channels count from 1, hence strip + 1.
        for (int i = 0; i < movesPerStrip; ++i)
            for (int strip = 0; strip < numStrips; ++strip)
                s.in->handleIncomingMidiMessage (juce::MidiMessage::pitchWheel (strip + 1, s.wheel[(size_t) i]));

        // The queued moves are dispatched here, inside the timed run, before the levels are read.
        // The fader feedback follows, and what the output sent is taken and dropped.
        s.mcu->dispatchPendingMessages();
        s.w->syncSurfaceFaders();
        s.out->takeSentMessages();
        s.surfaceResult = stripLevels();
    }

    void peerSide()
    {
        auto& s = sweep();
        // The key is looked up once per run, so the 1024 commands do not each pay for it.
        const int id = dawcmd::idForKey ("track.set_gain");

        for (int i = 0; i < movesPerStrip; ++i)
            for (int strip = 0; strip < numStrips; ++strip)
            {
                // The var made from this object below holds a reference count on it, so it needs
                // no delete.
                auto* args = new juce::DynamicObject();
                args->setProperty ("track", "T" + juce::String (strip + 1));
                args->setProperty ("gain_db", s.levels[(size_t) i]);
                s.w->invokeCommand (id, juce::var (args));
            }

        s.peerResult = stripLevels();
    }

    const bool sweepRegistered = []
    {
        benchcmp::Comparison c { "surface_fader_sweep_8x128_on_400_channels_vs_same_set_gain_commands",
                                 [] { openSweep(); }, [] { surfaceSide(); }, [] { peerSide(); }, 5 };
        // The window goes before the home because its folder lies in there.
        c.tearDown = [] { sweep().w.reset(); sweep().home.reset(); };
        c.sameResult = []
        {
            auto& s = sweep();
            auto r = benchcmp::SameResult::agree();

            // Each strip must match both the peer and the sweep's last level, so two sides that
            // went wrong in the same way still differ. The size test comes first and keeps the
            // peer's index in range. The tolerance of 0.0001 dB is far below the 0.1 dB grid of
            // the levels.
            for (size_t i = 0; i < s.surfaceResult.size(); ++i)
                if (i >= s.peerResult.size() || std::abs (s.surfaceResult[i] - s.peerResult[i]) > 1.0e-4f
                     || std::abs (s.surfaceResult[i] - s.levels.back()) > 1.0e-4f)
                    r.differ ("strip " + std::to_string (i + 1) + " ends at another level");

            return r.figure ("final_level_db", s.levels.back());
        };
        c.figures = [] (double quorvelMs, double)
        {
            // The run's time is shared among its 1024 moves and set against a 60 Hz frame: a run
            // of 17.07 ms is 0.0167 ms per move, or 0.001 of a frame.
            std::printf ("surface_fader_sweep.frame_fraction_per_move %.6f\n",
                         quorvelMs / (numStrips * movesPerStrip) / frameMs);
        };
        return benchcmp::add (std::move (c));
    }();

    //==============================================================================
    /** A bare engine and edit with this many surface channels, the MCU and its three
        extenders enabled on a virtual output. */
    struct Desk
    {
        // The edit and the selection manager are both built on the engine, so the engine is
        // declared first and goes last.
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        std::unique_ptr<te::SelectionManager> selection;
        te::MidiOutputDevice* out = nullptr;

        void open (int channels, const juce::String& name)
        {
            engine = std::make_unique<te::Engine> (name);
            edit = te::createEmptyEdit (*engine, {});
            edit->ensureNumberOfAudioTracks (channels);
            out = &engine->getDeviceManager().createVirtualMidiOutputDevice ("QSurf Out");
            out->setEnabled (true);
            auto& manager = engine->getExternalControllerManager();
            // The filter is in place before setCurrentEdit hands the edit to the manager.
            manager.channelTrackFilter = [] (const te::Track& t) { return dawsession::isSurfaceChannel (t); };

            // The bound is inclusive: unit 0 is the main unit and the extenders follow from 1, so
            // three extenders make four passes.
            for (int unit = 0; unit <= te::ExternalControllerManager::numMackieExtenders; ++unit)
            {
                const auto kind = unit == 0 ? te::SurfaceKind::mackieMCU : te::SurfaceKind::mackieExtender;
                const auto unitName = te::ExternalControllerManager::getDefaultName (kind, unit);
                auto* c = manager.findController (unitName);

                // A controller already known under the default name is reused. A new one gets unit
                // * 8 as its last argument, so the four units get 0, 8, 16 and 24.
                if (c == nullptr)
                    c = &manager.addController (unitName, kind, unit * 8);

                c->setBackChannelDevice (0, "QSurf Out");
                c->setEnabled (true);
            }

            selection = std::make_unique<te::SelectionManager> (*engine);
            // The manager receives plain pointers while the desk keeps ownership, which is why
            // close detaches the edit before freeing anything.
            manager.setCurrentEdit (edit.get(), selection.get());
        }

        void refresh()
        {
            engine->getExternalControllerManager().refreshAllControllers();
            out->takeSentMessages();
        }

        void close()
        {
            // Detaching needs the edit and the engine alive, so it comes first; then the objects
            // go in the reverse order of their making.
            engine->getExternalControllerManager().detachFromEdit (edit.get());
            selection.reset();
            edit.reset();
            engine.reset();
        }
    };

    struct Desks
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        // Both desks stay open through the whole comparison, each with its own engine and output
        // device, so the equal device names do not meet.
        Desk wide, narrow;
    };

    Desks& desks()
    {
        static Desks d;
        return d;
    }

    // The figure divides by this count, and the x50 in the comparison's name repeats it. A run of
    // 8.33 ms is 0.167 ms per refresh, or 0.01 of a frame.
    constexpr int refreshesPerRun = 50;

    const bool refreshRegistered = []
    {
        benchcmp::Comparison c { "surface_refresh_mcu_and_3_extenders_400_channels_vs_8_channels_x50",
                                 [] { desks().home = std::make_unique<qtest::ScopedTempHome>();
                                      // The temporary home is made before either engine and is
                                      // released after both are closed.
                                      desks().wide.open (numChannels, "QuorvelSurfaceBenchWide");
                                      desks().narrow.open (8, "QuorvelSurfaceBenchNarrow"); },
                                 [] { for (int i = 0; i < refreshesPerRun; ++i) desks().wide.refresh(); },
                                 [] { for (int i = 0; i < refreshesPerRun; ++i) desks().narrow.refresh(); },
                                 5 };
        c.tearDown = [] { desks().wide.close(); desks().narrow.close(); desks().home.reset(); };
        c.budgetOnly = "the two sides refresh different edits: the ratio shows how the refresh grows with the channel count";
        c.figures = [] (double quorvelMs, double)
        {
            std::printf ("surface_refresh_400_channels.frame_fraction %.6f\n", quorvelMs / refreshesPerRun / frameMs);
        };
        return benchcmp::add (std::move (c));
    }();
}
