#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>

/*  The single-band saturation device's face: the transfer curve at the present drive and
    character with the input's swing on it, the harmonics H2..H7 the curve adds at the input's
    level with their THD, and the IN and predicted OUT meters. The words pick the character,
    the curve card is dragged for drive. The device box writes the fields and feeds the input
    level every tick; edits go out through the callbacks. */
namespace devicegraphs
{
    struct SatDialLayout
    {
        std::array<juce::Rectangle<int>, 4> words;
        juce::Rectangle<int> curveCard;
        juce::Rectangle<int> curveSquare;
        juce::Rectangle<int> harmonicsCard;
        juce::Rectangle<int> thdValue;
        juce::Rectangle<int> thdCaption;
        std::array<juce::Rectangle<int>, 6> bars;
        std::array<juce::Rectangle<int>, 6> barLabels;
        juce::Rectangle<int> inValue;
        juce::Rectangle<int> outValue;
        juce::Rectangle<int> inLadder;
        juce::Rectangle<int> outLadder;
        juce::Rectangle<int> inCaption;
        juce::Rectangle<int> outCaption;
        juce::Rectangle<int> deck;
        float wordFont = 20.0f;
        float captionFont = 20.0f;
        float meterFont = 20.0f;
        float thdFont = 20.0f;
        int deckKnob = 0;
        int deckValueHeight = 0;
        int deckCaptionHeight = 0;
        int tier = 0;
    };

    SatDialLayout satDialLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn);

    /** The bold word font of the saturation faces' character words. */
    juce::Font satWordFont (float height);

    class SatDialFaceGraph : public juce::Component,
                             public KnobFace,
                             public MiniZoomable,
                             public juce::SettableTooltipClient,
                             public FaceZones
    {
    public:
        SatDialFaceGraph();

        float drive = 3.0f;
        float output = 0.0f;
        float mix = 1.0f;
        int character = 0;
        int hoverWord = -1;
        int quietRepaints = 0;
        bool enabled = true;
        bool hero = false;
        bool tape = false;
        bool dragging = false;
        float dragStartY = 0.0f;
        float dragStartDrive = 0.0f;
        juce::Point<float> dragPoint;
        float inputLevel = -120.0f;
        float thd = 0.0f;
        std::array<float, 6> harmonics {};
        int harmonicsKey = -1;
        float harmonicsMix = -1.0f;

        std::function<void (double driveDb, bool final)> onDrive;
        std::function<void (int character)> onCharacter;
        std::function<void (bool)> onTape;

        SatDialLayout layout() const;

        void setLiveParam (const juce::String& key, double value) override;
        juce::Array<FaceSlot> faceSlots() const override;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        juce::String tooltipAt (juce::Point<int> p) const;
        int wordAt (juce::Point<int> p) const;
        static juce::Rectangle<int> meterZone (const SatDialLayout&);

        /** The recompute key of the harmonics at the present drive, character and level. */
        int harmonicsKeyNow() const;

        /** Recomputes the harmonics and the THD when the key or the mix changed; answers
            whether it did. */
        bool refreshHarmonics();
        static juce::String thdText (float ratio);
        float outDb() const;

        /** The input's swing as an amplitude (1e-6 for silence, at most 1). */
        float swingAmplitude() const;

        void paint (juce::Graphics&) override;
        bool hitTest (int x, int y) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        FaceFrame frame;
    };
}
