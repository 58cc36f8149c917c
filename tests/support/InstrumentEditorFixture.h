#pragma once

// An engine edit whose first track holds an arpeggiator and a synth made the way every
// caller makes one, with helpers to drive the instrument editors headless: mouse events
// from the desktop's main mouse source, button clicks, timer ticks and painted images.
#include "daw/instruments/ArpPlugin.h"
#include "daw/instruments/SynthInit.h"
#include "daw/instruments/arpedit/ArpEditorView.h"
#include "daw/instruments/synthedit/VessomEditorView.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/FourOscPlugin.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

#include <gtest/gtest.h>

namespace instrument_editor_test
{
    namespace te = tracktion::engine;

    /** A mouse event at a point of the component, from the desktop's main mouse source. */
    inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p.toFloat(), now, 1, false };
    }

    /** A press and release at the points given (the release may lie elsewhere). */
    inline void pressRelease (juce::Component& c, juce::Point<int> down, juce::Point<int> up)
    {
        c.mouseDown (eventAt (c, down, juce::ModifierKeys::leftButtonModifier));
        c.mouseUp (eventAt (c, up));
    }

    inline void clickAt (juce::Component& c, juce::Point<int> p)   { pressRelease (c, p, p); }

    /** A button's click as the framework delivers it (its click message), run at once. */
    inline void clickButton (juce::Button& b)
    {
        b.triggerClick();
        qtest::runOnMessageThread ([] {});
    }

    /** The component painted whole into an image of its size. */
    inline juce::Image painted (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }

    /** Holds a mouse button down, as far as the editors can tell, for its lifetime. */
    struct HeldButton
    {
        HeldButton()  { juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags (juce::ModifierKeys::leftButtonModifier); }
        ~HeldButton() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons(); }
    };

    class InstrumentEditorTest : public qtest::EditTest
    {
    protected:
        void SetUp() override
        {
            qtest::EditTest::SetUp();
            engine->getPluginManager().createBuiltInType<te::ArpPlugin>();

            auto state = juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ArpPlugin::xmlTypeName, nullptr);
            arp = dynamic_cast<te::ArpPlugin*> (track (0).pluginList.insertPlugin (state, 0).get());
            auto made = dawsession::newSynth (*edit);
            if (made != nullptr)
                track (0).pluginList.insertPlugin (made, 1);
            synth = dynamic_cast<te::FourOscPlugin*> (made.get());
            ASSERT_NE (arp, nullptr);
            ASSERT_NE (synth, nullptr);
            undo().clearUndoHistory();
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            juce::ModifierKeys::currentModifiers = {};
            qtest::EditTest::TearDown();
        }

        juce::UndoManager& undo()       { return edit->getUndoManager(); }

        std::unique_ptr<VessomEditorView> synthEditor()
        {
            auto view = std::make_unique<VessomEditorView> (track (0), *synth);
            view->setBounds (0, 0, 1240, 894);
            return view;
        }

        std::unique_ptr<ArpEditorView> arpEditor()
        {
            auto view = std::make_unique<ArpEditorView> (track (0), *arp);
            view->setBounds (0, 0, 980, 434);
            return view;
        }

        /** Undoes one step. */
        void undoOnce()   { undo().undo(); }

        te::ArpPlugin* arp = nullptr;
        te::FourOscPlugin* synth = nullptr;
    };
}
