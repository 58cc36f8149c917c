/*
 * Builds an EqGraph for a test and turns what it reports into text lines the test can compare.
 * makeFace creates the face and points its callbacks at one shared log; it has to run before node,
 * ev or selectBand, which dereference the face. The facekit helpers call the face's mouse handlers
 * directly, so what a handler reports during the call is already logged when the helper returns.
 */
#pragma once

// The EQ face under test: a face of a given size with every callback logging one line, and
// band builders. The tests play the EQ box: they feed the face through its setters.
#include "daw/devices/faces/EqGraph.h"

#include "tests/support/FaceKit.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace faceeqtest
{
    using devicegraphs::EqGraph;

    inline EqGraph::Band band (int id, const juce::String& shape, double freq, double gain, double q = 1.0,
                               int slope = 6, const juce::String& channel = "stereo", bool enabled = true)
    {
        EqGraph::Band b;
        b.id = id;
        b.shape = shape;
        b.freq = freq;
        b.gain = gain;
        b.q = q;
        b.slope = slope;
        b.channel = channel;
        b.enabled = enabled;
        return b;
    }

    inline juce::Array<EqGraph::RefBand> refs (std::initializer_list<EqGraph::RefBand> list)
    {
        juce::Array<EqGraph::RefBand> out;

        for (const auto& r : list)
            out.add (r);

        return out;
    }

    // Callers put the leading space in the words, so the result joins straight onto the number
    // before it: "enable 2" and " off" give "enable 2 off".
    inline juce::String onOff (bool v, const char* yes, const char* no) { return v ? yes : no; }

    class EqFaceTest : public qtest::TempHomeTest
    {
    protected:
        void TearDown() override
        {
            // The face goes first, so that its destructor still finds the log its callbacks write
            // to and the temporary home.
            face.reset();
            qtest::TempHomeTest::TearDown();
        }

        /** A face with every callback but the zoom request logging into `log`. */
        void makeFace (int w = 1200, int h = 480)
        {
            // A second call in one test starts a new face with an empty log; `applied` keeps what
            // it last received.
            log.clear();
            face = std::make_unique<EqGraph>();
            face->setSize (w, h);
            auto& f = *face;
            // Fixed decimals make the lines exact to compare: onMove (3, 1000.0, -2.5, false) logs
            // "move 3 1000.00 -2.50 step". The precision differs per callback; onAdd writes the
            // frequency with one decimal.
            f.onMove = [this] (int id, double fr, double g, bool c)
            { log.add ("move " + juce::String (id) + " " + juce::String (fr, 2) + " " + juce::String (g, 2) + onOff (c, " final", " step")); };
            f.onQ = [this] (int id, double q, bool c)
            { log.add ("q " + juce::String (id) + " " + juce::String (q, 3) + onOff (c, " final", " step")); };
            f.onAdd = [this] (double fr, double g) { log.add ("add " + juce::String (fr, 1) + " " + juce::String (g, 2)); };
            f.onRemove = [this] (int id) { log.add ("remove " + juce::String (id)); };
            f.onShape = [this] (int id, juce::String s) { log.add ("shape " + juce::String (id) + " " + s); };
            f.onChannel = [this] (int id, juce::String s) { log.add ("channel " + juce::String (id) + " " + s); };
            f.onEnable = [this] (int id, bool on) { log.add ("enable " + juce::String (id) + onOff (on, " on", " off")); };
            f.onSolo = [this] (int id, double fr, double q, bool on)
            { log.add ("solo " + juce::String (id) + " " + juce::String (fr, 1) + " " + juce::String (q, 2) + onOff (on, " on", " off")); };
            f.onApplyMatch = [this] (std::vector<EqGraph::MatchBand> p)
            {
                // The log line holds only the count, so the bands are kept here for tests that
                // check their values.
                applied = p;
                log.add ("apply " + juce::String ((int) p.size()));
            };
            f.onAgentUndo = [this] { log.add ("agentundo"); };
            f.onTakeOver = [this] (int id) { log.add ("takeover " + juce::String (id)); };
            f.onSelect = [this] (int id) { log.add ("select " + juce::String (id)); };
            f.onSlope = [this] (int id, int s) { log.add ("slope " + juce::String (id) + " " + juce::String (s)); };
            f.onOutput = [this] (double v, bool c) { log.add ("output " + juce::String (v, 1) + onOff (c, " final", " step")); };
        }

        // `index` is the position in face->bands, not the id given to band(): a band with id 7
        // stored first is node (0).
        juce::Point<float> node (int index) const { return face->nodePos (face->bands[index]); }

        static juce::Point<float> centre (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }

        juce::MouseEvent ev (juce::Point<float> at, juce::Point<float> down, int clicks = 1, bool dragged = false,
                             juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            return facekit::event (*face, at, down, clicks, dragged, mods);
        }

        /** Selects band `index` by pressing and releasing on its node, then forgets the log. */
        void selectBand (int index)
        {
            // The clear below also drops lines logged before this call, so check those first.
            facekit::click (*face, node (index));
            log.clear();
        }

        facekit::CallLog log;
        std::vector<EqGraph::MatchBand> applied;
        std::unique_ptr<EqGraph> face;
    };
}
