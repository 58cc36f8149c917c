// Pictures for the assistant, against the 60 Hz frame: (a) a paste of a 6000 x 4000 PNG
// (decode, scale, encode, write) on the message thread beside the framework's decode of the
// same PNG alone, (b) a picture of a 1480 x 880 session window at scale 2, and (c) preparing
// a 4032 x 3024 JPEG file as the picture worker does.
#include "bench/Compare.h"
#include "daw/snapshot/AgentPictures.h"
#include "daw/window/DawComponent.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <thread>

namespace agent_pictures_bench
{
    // One frame lasts about 16.67 ms. The figures divide by this, so a paste of 50 ms prints as 3
    // frames.
    constexpr double frameMs = 1000.0 / 60.0;

    // Everything the two timed functions, the check and the figures share. setUp fills the inputs,
    // paste and decodeOnly each leave their last result here, and tearDown empties it again.
    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        juce::MemoryBlock png;
        juce::File jpeg;
        std::unique_ptr<DawComponent> window;
        agentpictures::Prepared pasted;
        juce::Image decoded;
    };

    // The static is built at the first call, so registering the comparison at program start
    // creates no window and no pictures.
    State& state()
    {
        static State s;
        return s;
    }

    /** A photo-like picture: smooth gradients with a little noise, so its PNG is large. */
    juce::Image photo (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, false);
        // The fixed seed gives the same noise in each run, so the encoded sizes and the decoding
        // work repeat.
        juce::Random r (11);
        juce::Image::BitmapData px (image, juce::Image::BitmapData::writeOnly);

        // Multiplying before the integer division keeps the gradient: x = 3000 of 6000 gives 127,
        // to which the noise adds 0 to 7.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px.setPixelColour (x, y, juce::Colour ((juce::uint8) ((x * 255) / w + r.nextInt (8)),
                                                       (juce::uint8) ((y * 255) / h + r.nextInt (8)),
                                                       (juce::uint8) (((x + y) * 127) / (w + h) + r.nextInt (8))));
        return image;
    }

    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        {
            // The stream writes straight into s.png and trims it to the written size when it is
            // destroyed, so this scope must end before the block is read.
            juce::MemoryOutputStream out (s.png, false);
            juce::PNGImageFormat().writeImageToStream (photo (6000, 4000), out);
        }
        s.jpeg = s.home->home().getChildFile ("photo.jpg");
        {
            juce::MemoryBlock bytes;
            juce::MemoryOutputStream out (bytes, false);
            juce::JPEGImageFormat().writeImageToStream (photo (4032, 3024), out);
            s.jpeg.replaceWithData (bytes.getData(), bytes.getSize());
        }
        // The paste then finds one PNG without a desktop clipboard. The data function ignores the
        // type asked for and returns the block by value, so a copy of the PNG is part of the timed
        // paste.
        agentpictures::clipboardSeam().types = [] { return juce::StringArray { "image/png" }; };
        agentpictures::clipboardSeam().data = [] (const juce::String&) { return state().png; };

        auto folder = s.home->home().getChildFile ("Song");
        folder.createDirectory();
        s.window = std::make_unique<DawComponent> (folder);
        s.window->stopSessionTimer();
        // The names of the printed snapshot figures repeat this size, so change them together.
        s.window->setSize (1480, 880);
    }

    void paste()
    {
        auto pictures = agentpictures::preparePasteboardNow();
        // An empty list stores a default Prepared, so the check cannot pass on the result of an
        // earlier paste.
        state().pasted = pictures.empty() ? agentpictures::Prepared() : pictures.front();
    }

    void decodeOnly()
    {
        // The stream reads the PNG in place, without a copy, which leaves the decoding as the
        // peer's work.
        juce::MemoryInputStream in (state().png, false);
        state().decoded = juce::PNGImageFormat().decodeImage (in);
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "agent_pictures_paste_6000x4000_png_vs_juce_png_decode", setUp, paste, decodeOnly, 3 };
        c.sameResult = []
        {
            // Both sides run here again, so the check does not depend on which of them was timed
            // last.
            paste();
            decodeOnly();
            auto& s = state();
            auto r = benchcmp::SameResult::agree();
            const auto target = agentpictures::targetSize (s.decoded.getWidth(), s.decoded.getHeight());
            r.figure ("pasted_width", s.pasted.width).figure ("pasted_height", s.pasted.height);

            // A failed decode gives an image of width 0, so the test for 6000 keeps two failures
            // from counting as agreement.
            if (! s.pasted.error.isEmpty() || s.decoded.getWidth() != 6000 || juce::Point<int> (s.pasted.width, s.pasted.height) != target)
                r.differ ("the paste did not give the decoded picture at its target size");

            return r;
        };
        c.figures = [] (double pasteMs, double decodeMs)
        {
            auto& s = state();
            const auto areaMs = benchcmp::medianMs ([&s] { s.window->snapshotArea ("window"); }, 5);
            double fileMs = 0.0;
            std::thread worker ([&] { fileMs = benchcmp::medianMs ([&s] { agentpictures::prepareFile (s.jpeg); }, 3); });
            // The join comes before the printing because the worker writes fileMs through a
            // reference to this stack frame.
            worker.join();
            std::printf ("pictures.paste_6000x4000_png_ms %.3f\n", pasteMs);
            std::printf ("pictures.paste_6000x4000_png_frames %.3f\n", pasteMs / frameMs);
            std::printf ("pictures.juce_png_decode_6000x4000_ms %.3f\n", decodeMs);
            std::printf ("pictures.snapshot_window_1480x880_scale2_ms %.3f\n", areaMs);
            std::printf ("pictures.snapshot_window_1480x880_scale2_frames %.3f\n", areaMs / frameMs);
            std::printf ("pictures.prepare_file_4032x3024_jpeg_worker_ms %.3f\n", fileMs);
            std::printf ("pictures.prepare_file_4032x3024_jpeg_worker_frames %.3f\n", fileMs / frameMs);
        };
        c.tearDown = []
        {
            auto& s = state();
            // The replaced functions read the PNG from the shared state, so they go before it. The
            // window goes before the temporary home, which holds its song folder.
            agentpictures::clipboardSeam() = {};
            s.window.reset();
            s.decoded = {};
            s.png.reset();
            s.home.reset();
        };
        return benchcmp::add (c);
    }();
}
