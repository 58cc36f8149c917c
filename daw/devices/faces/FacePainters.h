#pragma once

#include "EqGraph.h"
#include "FaceFramework.h"

#include <vector>

/*  The painters every device face shares: value cells and captions, word chips, glass cards,
    drag tags, grab dots and orbs, level ladders, the frequency grid and spectrum lines, the
    knob deck, and the biquad law faces draw filter curves with. Stateless; every text they
    draw is noted to the current face-text recorder. Where a painter's geometry is fixed, a
    pure helper beside it computes that geometry and the painter draws from it. */
namespace devicegraphs
{
    namespace facecolours
    {
        inline const juce::Colour pale { 0xffe8ecef };
        inline const juce::Colour red { 0xffe5564e };
        inline const juce::Colour amber { 0xffe8913a };
        inline const juce::Colour yellowGreen { 0xff9fcb53 };
        inline const juce::Colour teal { 0xff53dac2 };
        inline const juce::Colour glassCard { 0xd41b1f22 };
        inline const juce::Colour dragTag { 0xf01b1f22 };
        inline const juce::Colour ladderWell { 0xff0a0d0c };
        inline const juce::Colour plotWell { 0xff07090b };
    }

    /** The x of a frequency on the faces' axis: 20 Hz at the left edge, 20 kHz at the right. */
    float freqAxisX (juce::Rectangle<float> area, double hz);

    /** The bold font height of a value cell of that size. */
    float faceCellFontHeight (int width, int height);

    /** How a caption is fitted into its strip: the text kept, its font height and kerning. */
    struct CaptionFit
    {
        juce::String text;
        float height = 8.0f;
        float kerning = 0.1f;
        bool bold = false;

        juce::Font font() const;
    };

    CaptionFit fitFaceCaption (juce::Rectangle<int> area, const juce::String& text);

    /** The tag's rectangle beside a dragged point. */
    juce::Rectangle<float> dragTagArea (juce::Point<float> anchor, const juce::String& text);

    /** The segments of a vertical ladder, top first, with their colours; and the hold mark. */
    struct LadderPicture
    {
        struct Segment
        {
            juce::Rectangle<float> area;
            juce::Colour colour;
        };

        std::vector<Segment> segments;
        juce::Rectangle<float> mark;     // empty without a mark
        juce::Colour markColour;
    };

    LadderPicture ladderPicture (juce::Rectangle<int> area, double level, double hold, double low, double high,
                                 bool reduction, bool enabled);

    /** The level indices a spectrum line runs through and their points. */
    struct SpectrumPoint
    {
        int index;
        juce::Point<float> at;
    };

    std::vector<SpectrumPoint> fineSpectrumPoints (juce::Rectangle<int> area, const juce::Array<float>& levels,
                                                   float topDb, float floorDb);

    /** The labels of the frequency grid and their boxes. */
    struct GridLabel
    {
        juce::String text;
        juce::Rectangle<float> box;
        juce::Justification justification;
    };

    std::vector<GridLabel> freqGridLabels (juce::Rectangle<int> area, bool labelsInside);

    void phosphorText (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, float height,
                       juce::Colour colour, juce::Justification justification);
    void paintFaceCellText (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool active);
    void paintFaceCell (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool active,
                        bool highlighted);
    void paintFaceCaption (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text);
    void paintCompWord (juce::Graphics&, juce::Rectangle<int> area, const juce::String& word, bool on, bool hover,
                        float fontHeight, bool enabled);
    void paintGlassCard (juce::Graphics&, juce::Rectangle<int> area);
    void paintDragTag (juce::Graphics&, juce::Point<float> anchor, const juce::String& text);
    void paintGrabDot (juce::Graphics&, juce::Point<float> centre, juce::Colour colour, float alpha);
    void paintOrb (juce::Graphics&, juce::Point<float> centre, float radius, juce::Colour colour, float alpha);
    void paintLadderV (juce::Graphics&, juce::Rectangle<int> area, double level, double hold, double low,
                       double high, bool reduction, bool enabled);
    void paintFreqGrid (juce::Graphics&, juce::Rectangle<int> area, bool labels, bool labelsInside);
    void paintFineSpectrum (juce::Graphics&, juce::Rectangle<int> area, const juce::Array<float>& levels,
                            float alpha, float topDb, float floorDb, juce::Colour colour);

    void paintFaceSlots (juce::Graphics&, const KnobFace& face, const juce::Array<FaceSlot>& slots, bool enabled);
    void paintFaceSlotBoxes (juce::Graphics&, const KnobFace& face, const juce::Array<FaceSlot>& slots);
    void paintFaceSlotValues (juce::Graphics&, const KnobFace& face, const juce::Array<FaceSlot>& slots,
                              bool enabled);

    /** The normalised biquad of a filter shape ("peak", "low_shelf", "high_shelf", "notch",
        "bandpass", "lpf", "hpf", "lpf2", "hpf2"; any other name is a peaking bell):
        H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). The frequency is held to
        2 Hz … 0.49 of the sample rate and q raised to at least 0.1, for every shape. */
    void eqCoeffs (const juce::String& shape, double sampleRate, double freq, double q, double gainDb, double& b0,
                   double& b1, double& b2, double& a1, double& a2);

    /** The caption and value font heights of `EqGraph::paintFaceCell` for an area height. */
    std::pair<float, float> eqFaceCellFontHeights (int height);
}
