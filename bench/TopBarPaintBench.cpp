// Painting the session window's top band (38 px of a 1480-px-wide window: background,
// display, lamps, load meter and the engineer's status text) into an image, against
// filling the same image with the display colour alone. The band is repainted whenever its
// signature changes, which while playing is nearly every 33.3 ms tick: the figure printed
// is the paint's share of one tick (the goal is well below 0.05).
#include "bench/Compare.h"
#include "daw/look/PelPalette.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

namespace top_bar_paint_bench
{
    constexpr int bandWidth = 1480, bandHeight = 38, paintsPerRun = 200;
    constexpr double tickMs = 1000.0 / 30.0;

    std::unique_ptr<DawComponent>& window()
    {
        static std::unique_ptr<DawComponent> w;
        return w;
    }

    juce::Image& bandImage()
    {
        static juce::Image image (juce::Image::ARGB, bandWidth, bandHeight, true);
        return image;
    }

    juce::Image& fillImage()
    {
        static juce::Image image (juce::Image::ARGB, bandWidth, bandHeight, true);
        return image;
    }

    /** A window of the size the figure is asked for, with everything the band shows lit. */
    void setUp()
    {
        static auto folder = qtest::makeTempFolder ("quorvel-top-bar-bench");
        window() = std::make_unique<DawComponent> (folder);

        if (! qtest::pumpUntil ([] { return window()->armed; }, 60000))
            throw std::runtime_error ("the window's start-up did not settle");

        auto& w = *window();
        w.setSize (bandWidth, 880);
        w.resized();
        w.cpuLoad = 0.62f;
        w.cpuPeak = 0.8f;
        w.midiInLamp = true;
        w.clipAmberUntil = juce::Time::getMillisecondCounter() + 600000;
        w.computerKeyboard.setOn (true);
        w.statusText = "audio \xe2\x86\x92 Fake Device @ 48.0 kHz";
        w.statusAt = juce::Time::getMillisecondCounter() + 600000;
    }

    void paintBand()
    {
        for (int i = 0; i < paintsPerRun; ++i)
        {
            juce::Graphics g (bandImage());
            window()->paintTopBar (g);
        }
    }

    void fillBand()
    {
        for (int i = 0; i < paintsPerRun; ++i)
        {
            juce::Graphics g (fillImage());
            g.setColour (PelPalette::lcd);
            g.fillRect (0, 0, bandWidth, bandHeight);
        }
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "top_bar_paint_1480x38_vs_lcd_fill", setUp, paintBand, fillBand, 7 };
        c.sameResult = []
        {
            // Both sides lay the display colour over the band left of the display; the
            // painted band also holds the display (not a plain fill).
            auto r = benchcmp::SameResult::agree();
            const auto painted = bandImage().getPixelAt (200, 18), filled = fillImage().getPixelAt (200, 18);
            r.figure ("background_argb_painted", (double) painted.getARGB());
            r.figure ("background_argb_filled", (double) filled.getARGB());

            if (painted != filled)
                r.differ ("the painted band's background is not the display colour");

            const auto lcdX = window()->lcdArea.getCentreX();

            if (bandImage().getPixelAt (lcdX + 100, 18) == filled && bandImage().getPixelAt (lcdX - 100, 18) == filled
                 && bandImage().getPixelAt (lcdX, 18) == filled)
                r.differ ("the painted band shows no display");

            return r;
        };
        c.figures = [] (double quorvelMs, double peerMs)
        {
            const double paintMs = quorvelMs / paintsPerRun, fillMs = peerMs / paintsPerRun;
            std::printf ("top_bar_paint_1480x38.paint_ms %.4f\n", paintMs);
            std::printf ("top_bar_paint_1480x38.fill_ms %.4f\n", fillMs);
            std::printf ("top_bar_paint_1480x38.tick_fraction %.5f\n", paintMs / tickMs);
        };
        c.tearDown = [] { window().reset(); };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
