#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <functional>

/*  The duck's face: the SYNC and TRACK keys with the curve's name (and, with a deck, the seats
    of the box's trigger picker and SC AUTO button), one Length of the chosen curve at the
    present Mix with the live position, a four-by-four picker of the sixteen curves, and the
    DUCK, DEPTH and NEXT or LAST HIT readouts. The curve values are the chain engine's own
    (`monitorchain::duckCurveAt`), so the face draws the gain the duck plays. */
namespace devicegraphs
{
    struct DuckFaceLayout
    {
        juce::Rectangle<int> mainPanel, keysRow, syncKey, trackKey, nameSlot, comboSeat, scAutoSeat;
        juce::Rectangle<int> curveArea, picker, column, duckRow, depthRow, hitRow, deck;
        int nameHeight = 0;
        int knobSize = 0;
        int valueHeight = 0;
        int captionHeight = 0;
    };

    DuckFaceLayout duckFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The picker cell (0..15, curve index + 1 is the curve) under a point of a face `faceHeight`
        tall, else -1 (the spacing between cells hits nothing). */
    int duckPickHit (const DuckFaceLayout&, juce::Point<int> p, int faceHeight);

    class DuckFaceGraph : public juce::Component,
                          public KnobFace,
                          public MiniZoomable,
                          public juce::SettableTooltipClient,
                          public FaceZones
    {
    public:
        DuckFaceGraph();

        std::function<void (int)> onCurve;
        std::function<void (int)> onTrigger;

        int curve = 1;
        int division = 1;
        bool trackMode = false;
        int mixHoldTicks = 0;
        int divisionHoldTicks = 0;
        double mix = 1.0;
        double tempoBpm = 120.0;
        bool hero = false;
        bool enabled = true;
        float duckNowDb = 0.0f;
        float phase = -1.0f;
        juce::String keyStem;

        DuckFaceLayout layout() const;
        int pickHit (const DuckFaceLayout&, juce::Point<int> p) const;

        /** The seats the box puts its trigger picker and SC AUTO button on; empty without a deck. */
        juce::Rectangle<int> comboSeat() const { return layout().comboSeat; }
        juce::Rectangle<int> scAutoSeat() const { return layout().scAutoSeat; }

        /** The curve's gain 0..1 at a position in the Length (limited to the End in TRACK mode). */
        double gainAt (double p, int& hint) const;
        double endPhase() const;
        double lengthSeconds() const;

        /** The deepest the curve goes at this Mix, in dB (257 points up to the End). */
        double depthDb() const;

        struct Row
        {
            juce::String caption, value;
        };

        std::array<Row, 3> rowTexts() const;
        static juce::String dbText (double db);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        juce::Array<FaceSlot> faceSlots() const override;
        void setLiveParam (const juce::String& key, double value) override;
        juce::String deckValueFor (const juce::String& key, const juce::String& text) const override;

        /** The chain's settings; Mix and Length are held for a while after a knob edit. */
        void setParams (int newCurve, int newDivision, double newMix, int trigger, bool isEnabled);
        void setKey (const juce::String& stem);

        /** The duck's reduction now (positive dB), the phase in the Length (negative for none)
            and the tempo; repaints the panel and the column only when one moved. */
        void setLive (double duckDb, double newPhase, double tempo);

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

    private:
        FaceFrame frame;

        void paintKeys (juce::Graphics&, const DuckFaceLayout&, float a);
        void paintCurve (juce::Graphics&, const DuckFaceLayout&, float a);
        void paintPicker (juce::Graphics&, const DuckFaceLayout&, float a);
    };
}
