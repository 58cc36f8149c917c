// The chain view's 60 Hz frame against what its meters and rack surfaces cost in it: twenty
// level meters of 12 x 300 px in each of the six looks, a rack surface of 8 chains of 10
// devices taking a description whose values changed (the refresh, on every chain-view look)
// and one whose structure changed (the rebuild), and one paint of that surface into an image.
// Each figure is printed in ms and as its share of the 16.7 ms frame (goal: far below 1).
#include "bench/Compare.h"
#include "daw/devices/chainview/RackSurface.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/LevelMeter.h"
#include "daw/mixer/MeterLook.h"

#include <cstdio>

namespace rack_surface_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    constexpr int metersPerLook = 20, repeats = 9;

    // `values` holds two descriptions with one name and different levels, `structures` two with
    // one level and different names. The turn counters say which of a pair was handed over last.
    struct Rig
    {
        RackSurface surface;
        juce::var values[2], structures[2];
        int valueTurn = 0, structureTurn = 0;
        juce::Image meterImage { juce::Image::ARGB, 12 * metersPerLook, 300, true };
        juce::Image surfaceImage;
    };

    // Held by pointer so that tear-down can destroy the component and the images, without leaving
    // them to the end of the program.
    std::unique_ptr<Rig> rig;

    /** 8 chains of 10 devices and 8 mapped macros; `level` and `name` vary the values and the structure. */
    juce::var describe (double level, const juce::String& name)
    {
        juce::Array<juce::var> chains, macros;

        for (int c = 0; c < 8; ++c)
        {
            juce::Array<juce::var> devices;
            for (int d = 0; d < 10; ++d)
            {
                // The raw object is owned by the reference-counting `var` that wraps it when it is
                // added, so nothing here deletes it.
                auto* device = new juce::DynamicObject();
                device->setProperty ("name", "Device " + juce::String (c) + "." + juce::String (d));
                device->setProperty ("slot", d);
                device->setProperty ("kind", d % 2 == 0 ? "device" : "plugin");
                device->setProperty ("device", "eq");
                // Two neighbouring slots share an index: slot 6 is a "device" with index 3, slot 7
                // a "plugin" with the same 3. The entries of kind "device" thus count 0 to 4.
                device->setProperty ("device_index", d / 2);
                devices.add (juce::var (device));
            }

            auto* chain = new juce::DynamicObject();
            chain->setProperty ("name", "Chain " + juce::String (c + 1));
            // Each chain sits one dB below the one before: with `level` -3, chain 0 gets -3 dB and
            // chain 7 gets -10 dB.
            chain->setProperty ("volume_db", level - c);
            chain->setProperty ("pan", c / 10.0 - 0.4);
            chain->setProperty ("mute", c == 3);
            chain->setProperty ("devices", devices);
            chains.add (juce::var (chain));

            auto* target = new juce::DynamicObject();
            target->setProperty ("param_name", "Gain " + juce::String (c));
            target->setProperty ("chain", c);
            target->setProperty ("slot", 0);
            target->setProperty ("param", 1);
            auto* macro = new juce::DynamicObject();
            macro->setProperty ("name", "Macro " + juce::String (c + 1));
            // `level` shifts the macros as well as the volumes: macro 7 gets 0.7 - 0.03 = 0.67 at
            // level -3 and 0.61 at level -9.
            macro->setProperty ("value", 0.1 * c + level / 100.0);
            macro->setProperty ("targets", juce::Array<juce::var> { juce::var (target) });
            macros.add (juce::var (macro));
        }

        auto* rack = new juce::DynamicObject();
        rack->setProperty ("name", name);
        rack->setProperty ("chains", chains);
        rack->setProperty ("macros", macros);
        return juce::var (rack);
    }

    void setUp()
    {
        rig = std::make_unique<Rig>();
        rig->values[0] = describe (-3.0, "Rack");
        rig->values[1] = describe (-9.0, "Rack");
        rig->structures[0] = describe (-3.0, "Rack A");
        rig->structures[1] = describe (-3.0, "Rack B");
        // Comes to 1418 px. The factor 8 matches the number of chains in `describe`, so the two
        // need to change together.
        rig->surface.setBounds (0, 0, 104 + 7 + 8 * 157 + 7 + 44, 300);
        // Leaves the surface on `values[0]` with `valueTurn` at 0, so the first refresh flips to
        // `values[1]` and does bring new values.
        rig->surface.setRack (rig->values[0]);
        // The image takes its width from the surface, so this has to follow `setBounds`.
        rig->surfaceImage = juce::Image (juce::Image::ARGB, rig->surface.getWidth(), 300, true);
    }

    void meters (meterlook::Style look)
    {
        // The look is one shared setting returned by reference. The copy is put back at the end,
        // so the surface is not painted in whichever look was measured last.
        const auto saved = meterlook::current();
        meterlook::current() = look;
        juce::Graphics g (rig->meterImage);

        // The meters stand side by side and fill the image: the last starts at 19 x 12 = 228 and
        // ends at 240. Each one reads 1 dB lower than its neighbour, so they do not all draw the
        // same bar.
        for (int i = 0; i < metersPerLook; ++i)
            drawLevelMeter (g, { i * 12, 0, 12, 300 }, -2.0f - (float) i, -6.0f - (float) i, -9.0f - (float) i, -14.0f - (float) i,
                            -1.0f, juce::Colours::transparentBlack, -1, 0, 6);

        meterlook::current() = saved;
    }

    void refresh()
    {
        // Flips between 0 and 1, so the surface gets a description that differs from the one this
        // function gave it last.
        rig->valueTurn ^= 1;
        rig->surface.setRack (rig->values[rig->valueTurn]);
    }

    void rebuildSurface()
    {
        // "Rack A" and "Rack B" take turns; handing over the same name twice would leave the
        // structure unchanged and time something else.
        rig->structureTurn ^= 1;
        rig->surface.setRack (rig->structures[rig->structureTurn]);
    }

    void paintSurface()
    {
        juce::Graphics g (rig->surfaceImage);
        rig->surface.paintEntireComponent (g, false);
    }

    void wholeFrame()
    {
        // The cast relies on the six looks having the values 0 to 5.
        for (int look = 0; look < 6; ++look)
            meters ((meterlook::Style) look);
        refresh();
        paintSurface();
    }

    void budgetFill()
    {
        juce::Graphics g (rig->surfaceImage);
        g.fillAll (PelPalette::bg);
    }

    void print (const char* figure, double ms)
    {
        std::printf ("rack_surface_and_meters_vs_frame.%s_ms %.4f\n", figure, ms);
        std::printf ("rack_surface_and_meters_vs_frame.%s_share_of_frame %.5f\n", figure, ms / frameMs);
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "rack_surface_and_meters_vs_frame", setUp, wholeFrame, budgetFill, repeats, [] { rig.reset(); } };
        c.budgetOnly = "the meters and the surface are measured against the 60 Hz frame of the chain view; the peer side "
                       "only fills the surface's image, as a floor";
        c.figures = [] (double frameWorkMs, double)
        {
            // The position in this list is the number cast to the look, so its order has to follow
            // that of `meterlook::Style`.
            const char* looks[] = { "phosphor", "solid", "blocks", "dots", "scan", "mono" };

            // The temporary string lives until the whole `print` call ends, so the raw pointer
            // stays valid while `medianMs` runs as the other argument.
            for (int look = 0; look < 6; ++look)
                print ((juce::String ("meters_20x12x300_") + looks[look]).toRawUTF8(),
                       benchcmp::medianMs ([look] { meters ((meterlook::Style) look); }, repeats));

            // Measured before the rebuild, while the surface still holds a description named
            // "Rack". After the rebuild it holds "Rack A" or "Rack B", and the first refresh would
            // change the name as well.
            print ("set_rack_values_only", benchcmp::medianMs (refresh, repeats));
            print ("set_rack_structure_changed", benchcmp::medianMs (rebuildSurface, repeats));
            print ("paint_surface_8x10", benchcmp::medianMs (paintSurface, repeats));
            // Reads the live surface, so the figures have to be printed before tear-down resets
            // `rig`.
            std::printf ("rack_surface_and_meters_vs_frame.columns %d\n", rig->surface.columns.size());
            print ("six_looks_refresh_and_paint", frameWorkMs);
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
