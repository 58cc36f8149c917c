#pragma once

#include "FaceFramework.h"

#include <array>
#include <cstdint>
#include <functional>

/*  The face of the return convolution: a model of the impulse the device convolves with, as
    its settings shape it (space, decay, pre-delay and tone), drawn as a FIELD waterfall with
    tone, decay and pre-delay handles or as a PRINT of the first 100 ms beside the tail; the
    ROOM, HALL and PLATE pads, the live WET box and the true RT60, cutoff, send and wet
    read-outs in the column beside it, over the knob deck. What does not move is painted once
    into a cached picture, and the waterfall into its own half-resolution image. */
namespace devicegraphs
{
    struct IrFaceLayout
    {
        juce::Rectangle<int> screen, column, head, plot, printBox, tailBox, chip, deckStrip, deckArea;
        juce::Rectangle<int> spaceHead, wetBox, spaceCaption;
        std::array<juce::Rectangle<int>, 3> pads;
        std::array<juce::Rectangle<int>, 4> cellValues, cellCaptions;
        int cellCount = 0;
        int deckKnob = 0;
        int sizeClass = 0;
        bool print = false;
        bool roomy = false;
    };

    IrFaceLayout irFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown, bool printView);

    class IrFaceGraph : public juce::Component,
                        public KnobFace,
                        public juce::SettableTooltipClient,
                        public FaceZones
    {
    public:
        IrFaceGraph();
        ~IrFaceGraph() override;

        std::function<void (const juce::String&, double, bool)> onParamEdit;
        std::function<void (int)> onModePick;
        std::function<void (bool)> onViewToggle;

        double decayS = 2.0;
        double preDelayMs = 10.0;
        double tone = 0.5;
        double sampleRate = 48000.0;
        juce::String mode { "hall" };
        bool enabled = true;
        bool hero = false;
        bool printView = false;
        int dragHandle = 0;
        juce::Point<float> dragPos;
        double dragSpanS = 2.0;
        float sendHeldDb = -120.0f;
        float wetHeldDb = -120.0f;
        int silentTicks = 0;
        juce::Image background, waterfall;
        juce::String backgroundKey, waterfallKey;
        /** The part of the background that no setting moves, and its key. */
        juce::Image frame;
        juce::String frameKey;
        /** How many times each cached image was made. */
        int backgroundBuilds = 0, waterfallBuilds = 0;

        void setMode (const juce::String& name);
        void setLive (float sendDb, float wetDb);

        IrFaceLayout layout() const;

        // The model of the impulse.
        double spaceScale() const;
        double trueRt60() const;
        double spanS() const;
        /** The one-pole coefficient and 3 dB point (0 when open) of a tone at a rate. */
        static double coefficientFor (double tone, double sampleRate);
        static double cutoffFor (double tone, double sampleRate);
        /** The one-pole coefficient of the tone. */
        double toneCoefficient() const;
        /** The tone's 3 dB point in Hz, or 0 when it is open (never 3 dB down). */
        double cutoffHz() const;
        bool cutoffOpen() const;
        /** The cutoff where a position is needed: 20 kHz when open, never above it. */
        double cutoffPlaceHz() const;
        /** The one-pole response in dB at a frequency. */
        double responseDb (double hz) const;
        /** The model level in dB at a time after the pre-delay (with the hall's onset). */
        double modelLevelDb (double t) const;
        /** The pad of a mode: 0 room, 1 hall, 2 plate. */
        static int spaceIndexOf (const juce::String& mode);
        static double hashNoise (std::uint32_t seed);

        juce::String cutoffText() const;
        static juce::String secText (double t);
        static juce::String levelText (float db);

        /** The axes of the FIELD plot. */
        struct Axes
        {
            float x0 = 0.0f, Wt = 0.0f, y0 = 0.0f, Hf = 0.0f;
            int B = 26;
        };

        Axes axes (const IrFaceLayout&) const;
        static double freqFraction (double hz);
        juce::Point<float> toneHandle (const IrFaceLayout&) const;
        juce::Point<float> decayHandle (const IrFaceLayout&) const;
        juce::Point<float> preHandle (const IrFaceLayout&) const;
        int handleAt (const IrFaceLayout&, juce::Point<float> p) const;

        juce::String backgroundKeyFor (const IrFaceLayout&, float scale) const;
        juce::String waterfallKeyFor (int width, int height) const;
        juce::String frameKeyFor (const IrFaceLayout&, float scale) const;
        void rebuildBackground (const IrFaceLayout&, float scale);
        void rebuildFrame (const IrFaceLayout&, float scale);
        void rebuildWaterfall (int width, int height);

        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        juce::Array<FaceSlot> faceSlots() const override;

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        void paintField (juce::Graphics&, const IrFaceLayout&, float a);
        void paintPrint (juce::Graphics&, const IrFaceLayout&, float a);
        void paintColumn (juce::Graphics&, const IrFaceLayout&, float a);
        void paintPrintStatic (juce::Graphics&, juce::Rectangle<int> box, float a);
        void paintTailStatic (juce::Graphics&, juce::Rectangle<int> box, float a);
        void paintPadGlyph (juce::Graphics&, juce::Rectangle<int> r, int index, juce::Colour colour) const;
        void paintChip (juce::Graphics&, juce::Rectangle<int> chip, float a) const;
        juce::Path tailPath (juce::Rectangle<float> band) const;

        static void headText (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text,
                              juce::Justification justification, juce::Colour colour, float fontSize);

    private:
        void pickSpace (int index);
        void edit (const juce::String& key, double value, bool commit);
    };
}
