/*
 * Opens the synth editor in a real window and saves two pictures of it, one of the matrix and one
 * of the preset pane. One pixel just right of the first oscillator's area tells the two states
 * apart: it has the background colour while the pane is closed and another colour once the pane
 * covers it. The second picture reuses the window and the point of the first, so the two must stay
 * in this order.
 */
#include "tests/app/AppInstrumentCommandsSupport.h"

#include "daw/instruments/SynthPresets.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "daw/look/PelPalette.h"
#include "engine/plugins/FourOscPlugin.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestPaths.h"
#include "tests/support/X11.h"

namespace synth_editor_shots_test
{
    namespace te = tracktion::engine;

    class AppSynthEditorShots : public instrument_commands_tests::InstrumentCommandsFixture
    {
    protected:
        // Editor windows go before the base teardown, while the fixture is still whole. The preset
        // refresh comes last, so it runs after whatever the base teardown changes.
        void TearDown() override
        {
            w->editorWindows.clear();
            instrument_commands_tests::InstrumentCommandsFixture::TearDown();
            vessompresets::refresh();
        }

        /** Waits until the window's pixel at a point is (or, with `same` off, is not) the colour
            given, then writes its PNG. */
        void shoot (juce::Component& window, juce::Point<int> at, juce::Colour expected, bool same, const char* fileName)
        {
            auto* peer = window.getPeer();
            // A failed ASSERT leaves only this helper; the calling test carries on.
            ASSERT_NE (peer, nullptr);
            auto id = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
            juce::Image picture;
            EXPECT_TRUE (qtest::pumpUntil ([&]
            {
                // Each try takes a new picture. The size test must come before the pixel read: a
                // picture 300 wide has columns 0 to 299, so at.x may be 299 at most. Alpha is
                // forced to full, so `expected` must be opaque to match.
                picture = qtest::x11::captureWindow (id);
                return picture.isValid() && picture.getWidth() > at.x && picture.getHeight() > at.y
                    && (picture.getPixelAt (at.x, at.y).withAlpha (1.0f) == expected) == same
                    && qtest::x11::holdsMoreThanOneColour (picture, picture.getBounds());
            }, 15000)) << fileName;
            // Runs even when the wait above timed out, so a failing run still tries to leave a
            // picture to look at.
            EXPECT_TRUE (qtest::x11::saveWindowPng (id, qtest::buildDir().getChildFile ("screenshots").getChildFile (fileName)));
        }
    };
}

using namespace synth_editor_shots_test;

TEST_F (AppSynthEditorShots, TheMatrixAndThePresetPane)
{
    runOk ("track.set_instrument", R"({"track": "Keys"})");
    auto* synth = dynamic_cast<te::FourOscPlugin*> (dawsession::trackInstrument (*keys));
    ASSERT_NE (synth, nullptr);

    // Three user presets in two categories.
    for (auto [category, name, description] : { std::tuple { "BASS", "Warm Sub", "a warm round bass" },
                                                std::tuple { "BASS", "Wobble", "warm and moving" },
                                                std::tuple { "LEAD", "Zap", "bright and short" } })
    {
        vessompresets::Meta meta;
        meta.description = description;
        ASSERT_EQ (vessompresets::save (*synth, category, name, false, meta), "") << name;
    }
    vessompresets::refresh();
    juce::String error;
    ASSERT_EQ (vessompresets::apply (*synth, vessompresets::find ("INIT", error), nullptr), "");

    w->openPluginEditor (keys, keys->pluginList.indexOf (synth));
    auto* record = w->findEditorWindow (synth);
    ASSERT_NE (record, nullptr);
    auto* view = dynamic_cast<VessomEditorView*> (record->window->getContentComponent());
    ASSERT_NE (view, nullptr);

    view->matrix.addRoute();
    view->matrix.addRoute();
    ASSERT_EQ (view->matrix.getNumRoutes(), 12);
    // With a right edge of 200 this gives x = 204. The point is in the view's coordinates, yet
    // shoot() reads it from the window's picture, so the view has to start at the window's corner.
    const juce::Point<int> gap { view->oscArea[0].getRight() + 4, view->oscArea[0].getCentreY() };
    shoot (*record->window, gap, PelPalette::bg, true, "synth-editor-2-matrix.png");

    view->setPaneOpen (true);
    view->presetPane.selected = "user";
    view->presetPane.rebuild();
    // "warm" occurs in the name Warm Sub and in Wobble's description, but nowhere in Zap, hence at
    // least two rows below.
    view->presetPane.searchBox.setText ("warm", true);
    ASSERT_GE (view->presetPane.rows.size(), 2);
    // Where the oscillators' gap was, the pane now lies.
    shoot (*record->window, gap, PelPalette::bg, false, "synth-editor-3-presets.png");
}
