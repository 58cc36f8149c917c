#pragma once
// The sampler editor on a sampler of a fresh edit loaded with a generated one-second WAV,
// with every callback captured, its timers driven by calling them, and mouse events from
// the desktop's main mouse source.
#include "tests/support/InstrumentEditorFixture.h"
#include "tests/support/SamplerFixture.h"

#include "daw/instruments/sampleredit/SimplerEditorView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace sampler_editor_test
{
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, clicks, false };
    }

    /** The component painted whole into an image of its size. */
    using instrument_editor_test::painted;

    /** A gesture on one component: press, drags, release, the button held meanwhile. */
    struct Gesture
    {
        juce::Component& c;
        juce::Point<float> at;
        juce::ModifierKeys mods {};

        Gesture& press()
        {
            c.mouseDown (mouseAt (c, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
            return *this;
        }
        Gesture& drag (juce::Point<float> to)
        {
            at = to;
            c.mouseDrag (mouseAt (c, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier)));
            return *this;
        }
        Gesture& release()
        {
            c.mouseUp (mouseAt (c, at, mods));
            return *this;
        }
    };

    using Commit = std::pair<juce::String, juce::var>;
}

class AppSamplerEditorTest : public AppSamplerFixture
{
protected:
    void SetUp() override
    {
        AppSamplerFixture::SetUp();
        kick = writeTone ("kick.wav", 110.0);
        load (kick);
        ASSERT_TRUE (sampler->hasSample());
        edit->getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        view.reset();
        AppSamplerFixture::TearDown();
    }

    /** The editor at a size, its callbacks captured. */
    SimplerEditorView& open (int width = 1000, int height = 420)
    {
        view = std::make_unique<SimplerEditorView> (*edit, *track, *sampler);
        view->setBounds (0, 0, width, height);
        // The window runs the commit as a command that writes the value; here it is written directly.
        view->onCommit = [this] (const juce::String& k, const juce::var& v)
        {
            commits.push_back ({ k, v });
            sampler->setParamByName (k, v);
        };
        view->onSlice = [this] { ++slices; };
        view->onSliceWith = [this] (const juce::var& v) { sliceArgs.push_back (v); };
        view->onPower = [this] (bool on) { powers.push_back (on); };
        view->onClose = [this] { ++closes; };
        return *view;
    }

    /** The sampler's published changes have reached the editor. */
    void tick()   { view->timerTick(); }

    juce::var state() const   { return sampler->getSamplerVar(); }

    juce::File kick;
    std::unique_ptr<SimplerEditorView> view;
    std::vector<sampler_editor_test::Commit> commits;
    std::vector<juce::var> sliceArgs;
    std::vector<bool> powers;
    int slices = 0, closes = 0;
};

// The same fixture under the suite name of the tests that build no window (tests/daw).
using DawSamplerEditorTest = AppSamplerEditorTest;
