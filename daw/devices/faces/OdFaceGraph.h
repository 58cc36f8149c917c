#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <vector>

/*  The overdrive's face: four glass cards side by side. FOCUS shows the band-pass in front of
    the drive (a flat line while the filter is off), DRIVE the character's transfer curve at
    the present drive with the input's swing and the squash figure, VOICE the character words
    over the tone curve (the voicing and the Tone control as one), OUT the level ladders. With
    a deck each card keeps a knob strip of its own parameters. The device box feeds it every
    tick; edits go out through the callbacks. */
namespace devicegraphs
{
    /** "PEDAL", "SMOOTH", "CRUNCH", "POWER". */
    const juce::StringArray& odCharacterWords();

    struct OdFaceLayout
    {
        std::array<juce::Rectangle<int>, 4> card;   // FOCUS, DRIVE, VOICE, OUT
        std::array<juce::Rectangle<int>, 4> title;
        juce::Rectangle<int> focusGraph;
        juce::Rectangle<int> driveArea;
        juce::Rectangle<int> voiceGraph;
        juce::Rectangle<int> outArea;
        std::array<juce::Rectangle<int>, 4> deck;
        std::array<juce::Rectangle<int>, 4> words;
        juce::Rectangle<int> filterSeat;
        juce::Rectangle<int> driveReadout;
        juce::Rectangle<int> shapeSquare;
        juce::Rectangle<int> inNumber, outNumber, inLabel, outLabel, inLadder, outLadder;
        float wordSize = 8.0f;
        float startWordSize = 8.0f;
        float numberSize = 10.0f;
        float titleSize = 7.5f;
        int knobSize = 0;
        int valueHeight = 0;
        int captionHeight = 0;
    };

    OdFaceLayout odFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown);

    /** A character word's width at a word size. */
    int odWordWidth (const juce::String& word, float size);

    class OdFaceGraph : public juce::Component,
                        public KnobFace,
                        public MiniZoomable,
                        public juce::SettableTooltipClient,
                        public FaceZones
    {
    public:
        enum Drag { noDrag = 0, driveDrag = 1, focusDrag = 2, toneDrag = 3 };

        OdFaceGraph();

        std::function<void (double, bool)> onDrive;
        std::function<void (double, bool)> onFreq;
        std::function<void (double, bool)> onQ;
        std::function<void (double, bool)> onTone;
        std::function<void (bool)> onScope;
        std::function<void (int)> onCharacter;

        double drive = 12.0;
        double freq = 800.0;
        double q = 0.7;
        double tone = 0.5;
        double output = 0.0;
        double mix = 1.0;
        double pressDrive = 12.0, pressFreq = 800.0, pressQ = 0.7, pressTone = 0.5;
        double sampleRate = 48000.0;
        int character = 0;
        int hoveredWord = -1;
        int quietCount = 0;
        bool filterOn = false;
        bool lit = true;
        bool hero = false;
        bool scope = false;
        int drag = noDrag;
        juce::Point<float> pressPos, pointerPos;
        float inPeak = -120.0f, swingLevel = -120.0f, outPeak = -120.0f;

        void setParams (double driveDb, bool filterOn, double freqHz, double q, double tone, double outputDb, double mix,
                        bool enabled);

        /** One tick of the live levels: input, the level at the shaper and output, in dB. */
        void addSample (float inDb, float swingDb, float outDb);

        OdFaceLayout layout() const;
        juce::Rectangle<int> filterSeat() const;

        /** The swing as an amplitude: 1e-6 below -120 dB, held to 6 dB and then to 1. */
        float swingAmplitude() const;

        /** The squash figure in dB at the present swing. */
        float squashDb() const;

        int wordAt (juce::Point<int> p) const;
        juce::String tooltipAt (juce::Point<int> p) const;

        void setLiveParam (const juce::String& key, double value) override;
        juce::Array<FaceSlot> faceSlots() const override;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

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

        float shape (float x) const;

        /** The y values of a curve drawn across a frequency graph, kept while what they were
            computed from stays the same. */
        struct CurveCache
        {
            std::vector<double> key;
            std::vector<float> ys;
        };

        CurveCache focusCurve, voiceCurve;
    };
}
