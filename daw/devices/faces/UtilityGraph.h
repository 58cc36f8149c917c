#pragma once

#include "FaceFramework.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The utility device's face: input and output meter pairs with the peak difference, the
    gain dial whose outer ring is the output level, a vectorscope of the output, the
    correlation bar and number, and the MONO SAFE / PHASE lamp. It has no gestures of its
    own: the device box places the device's knobs and its five toggles on rectangles this face
    lays out; without the box's deck the face draws the gain knob and the toggles itself. */
namespace devicegraphs
{
    struct UtilFaceLayout
    {
        juce::Rectangle<int> leftCard, rightCard;
        juce::Rectangle<int> meterInLeft, meterInRight, meterOutLeft, meterOutRight;
        juce::Rectangle<int> inLabel, outLabel;
        juce::Rectangle<int> chipDc, chipInvertLeft, chipInvertRight, chipMono;
        juce::Rectangle<int> deltaCell, deltaCaption;
        juce::Rectangle<int> dialKnob, gainCell, gainCaption;
        juce::Point<float> dialCentre;
        float discRadius = 0.0f, tickRadius = 0.0f, ringRadius = 0.0f;
        juce::Rectangle<int> widthColumn, balanceColumn, bassColumn;
        juce::Rectangle<int> scope, corrBar, corrCell, chipBassMono, lamp;
        int sizeClass = 0;

        /** The chip of toggle 0 `mono`, 1 `invertLeft`, 2 `invertRight`, 3 `bassMono`, 4 `dcFilter`. */
        juce::Rectangle<int> chip (int toggle) const;
    };

    /** The face's geometry for its bounds; every field 0 when the bounds are too small. */
    UtilFaceLayout utilFaceLayout (juce::Rectangle<int> bounds, bool hero);

    class UtilityGraph : public juce::Component,
                         public KnobFace,
                         public juce::SettableTooltipClient,
                         public FaceZones
    {
    public:
        UtilityGraph();

        double gainDb = 0.0;
        bool mono = false;
        bool invertLeft = false;
        bool invertRight = false;
        bool bassMono = false;
        bool dcFilter = false;
        bool enabled = true;
        bool hero = false;
        float levelsDb[4] { -120.0f, -120.0f, -120.0f, -120.0f };
        float heldDb[4] { -120.0f, -120.0f, -120.0f, -120.0f };
        float corr = 1.0f;
        bool phaseWarn = false;
        int phaseHoldTicks = 0;
        float scopeLeft[256] {};
        float scopeRight[256] {};
        int scopeCount = 0;

        static constexpr int scopePoints = 256;

        /** The label of toggle 0 to 4 ("MONO", "Ø L", "Ø R", "BASS MONO", "DC"). */
        static juce::String toggleLabel (int toggle);

        /** "−6.0" or "+0.0": the sign (U+2212 for minus) and one decimal. */
        static juce::String signedDb (double db);
        juce::String corrText() const;

        /** The peak difference text of the cell: a dash without input above -47 dB. */
        juce::String deltaText() const;

        /** The output ring's colour and the share of the sweep it fills (0 for no ring). */
        juce::Colour ringColour() const;
        float ringFraction() const;

        bool toggleOn (int toggle) const;

        void setHero (bool h);
        void setLevels (float inLeft, float inRight, float outLeft, float outRight);
        void setCorr (float c);

        UtilFaceLayout layout() const;
        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;
        juce::Array<FaceSlot> faceSlots() const override;

        void paint (juce::Graphics&) override;
        void paintDial (juce::Graphics&, const UtilFaceLayout&, float alpha);
        void paintGonio (juce::Graphics&, juce::Rectangle<int> r, bool compact, float alpha);
        void paintCorrBar (juce::Graphics&, juce::Rectangle<int> r, bool compact);
        void paintLamp (juce::Graphics&, juce::Rectangle<int> r, bool compact, float alpha);
    };
}
