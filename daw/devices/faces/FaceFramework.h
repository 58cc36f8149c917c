#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/*  What every device face shares: the small interfaces a face implements, the records that
    cross between a face and its device box, the knob deck's texts and column layouts, and the
    note-value table of the time-based faces. A face draws its device inside the box and hands
    every gesture back through callbacks; it never writes the edit. Message thread only. */
namespace devicegraphs
{
    /** One knob of a face's deck, in face coordinates. An empty value or caption area means
        that cell is not drawn. */
    struct FaceSlot
    {
        juce::String key;
        juce::String caption;
        juce::Rectangle<int> knobArea;
        juce::Rectangle<int> valueArea;
        juce::Rectangle<int> captionArea;
    };

    /** One control of a face for accessibility (copied into a spoken zone). */
    struct FaceControl
    {
        juce::Rectangle<int> area;
        juce::String name;
        juce::String help;
        std::function<void()> press;
        std::function<double()> getValue;
        std::function<void (double)> setValue;
        std::function<double()> step;
        double minimum = 0.0;
        double maximum = 1.0;
    };

    /** Collects the texts a face paints, so that the chain view can read them aloud. */
    struct FaceTextRecorder
    {
        struct Item
        {
            juce::String text;
            juce::Rectangle<int> area;
        };

        std::vector<Item> items;

        /** Adds the trimmed text and its area; empty texts and everything past 600 items are
            ignored. */
        void note (const juce::String& text, juce::Rectangle<int> area);

        /** The recorder in use: null except while a face is painted for speech. */
        static FaceTextRecorder*& current();

        static constexpr int maxItems = 600;
    };

    /** Notes a text to the current recorder, when one is installed. */
    void noteFaceText (const juce::String& text, juce::Rectangle<int> area);

    /** While it lives, the texts painted go to its own recorder instead of the current one: for
        a picture kept in an image, whose texts are noted again at each paint. */
    class FaceTextCapture
    {
    public:
        FaceTextCapture() : outer (FaceTextRecorder::current()) { FaceTextRecorder::current() = &own; }
        ~FaceTextCapture() { FaceTextRecorder::current() = outer; }

        FaceTextCapture (const FaceTextCapture&) = delete;
        FaceTextCapture& operator= (const FaceTextCapture&) = delete;

        std::vector<FaceTextRecorder::Item>& items() { return own.items; }

    private:
        FaceTextRecorder own;
        FaceTextRecorder* outer;
    };

    /** Notes the texts of `items` from `first` up to (not including) `last`. */
    void noteFaceTexts (const std::vector<FaceTextRecorder::Item>& items, size_t first, size_t last);

    juce::String deckBareParam (const juce::String& key);
    juce::String deckCaption (const juce::String& key, const juce::String& caption);
    juce::String deckValue (const juce::String& key, const juce::String& text);

    /** A face that carries a deck of its device's knobs. The device box fills the keys,
        captions and value-text function and places its real knobs on the slots. */
    class KnobFace
    {
    public:
        virtual ~KnobFace() = default;

        /** The deck's slots; none unless `deckOn`. */
        virtual juce::Array<FaceSlot> faceSlots() const = 0;

        /** Called after every deck-knob change with the full key (band or half prefix kept). */
        virtual void setLiveParam (const juce::String& key, double value) { juce::ignoreUnused (key, value); }

        virtual juce::String deckCaptionFor (const juce::String& key, const juce::String& caption) const
        {
            return deckCaption (key, caption);
        }

        virtual juce::String deckValueFor (const juce::String& key, const juce::String& text) const
        {
            return deckValue (key, text);
        }

        juce::StringArray deckKeys;
        juce::StringArray deckCaptions;
        std::function<juce::String (const juce::String&)> deckValueText;
        bool deckOn = false;
        bool ownDeckTexts = false;
    };

    /** The caption of a deck key: its entry in the face's `deckCaptions` at the key's index
        in `deckKeys`, else the key upper-cased. */
    juce::String deckCaptionOfKey (const KnobFace& face, const juce::String& key);

    /** The value text the deck painters show for a slot: `deckValueText` of its key (empty
        when unset), through `deckValueFor` when the face sets `ownDeckTexts`. */
    juce::String deckSlotValueText (const KnobFace& face, const FaceSlot& slot);

    /** The caption the deck painters show for a slot, through `deckCaptionFor` when the face
        sets `ownDeckTexts`. */
    juce::String deckSlotCaptionText (const KnobFace& face, const FaceSlot& slot);

    /** A face with tooltip zones: the tip of the zone under a point, empty for none. */
    class FaceZones
    {
    public:
        virtual ~FaceZones() = default;
        virtual juce::String zoneTipAt (juce::Point<int> p) const = 0;
    };

    /** A face with controls of its own for accessibility. */
    class FaceControls
    {
    public:
        virtual ~FaceControls() = default;
        virtual std::vector<FaceControl> faceControls() = 0;
    };

    /** A face that can ask for the device zoom on a double-click outside its zones. */
    class MiniZoomable
    {
    public:
        std::function<void()> onZoom;
    };

    /** One knob column in a cell: knob at the top, a 2-pixel gap, value cell, caption strip. */
    FaceSlot faceColumn (const juce::String& key, const juce::String& caption, juce::Rectangle<int> cell, int maxKnob,
                         int captionHeight, int valueHeight);

    /** A deck of keys in centred rows of equal cells. Size class 0 to 2 picks the default
        cell, knob, value and caption sizes; 0 or less for a size takes the default. Empty for
        no keys or an area under 20 pixels either way. */
    juce::Array<FaceSlot> faceDeck (const KnobFace& face, const juce::StringArray& keys, juce::Rectangle<int> area,
                                    int sizeClass, int knobSize = 0, int valueHeight = 0, int captionHeight = 0);

    /** A note value of the time-based faces: its name and length in beats (a quarter note is
        one beat). */
    struct DelayNote
    {
        const char* name;
        double beats;
    };

    /** The note values from 1/32 to one bar, shortest first; `count` becomes 14. */
    const DelayNote* delayNotes (int& count);
}
