#pragma once

#include "daw/core/export/ExportFolders.h"
#include "daw/export/ExportStems.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <bitset>
#include <functional>
#include <memory>

/** The export window's content: the file's name and folder, format, depth, rate, range and
    options, a live summary with the size estimate, the start with its overwrite check, and
    the progress and outcome of the run. It knows nothing of the edit: the window gives it
    what it shows and what it may ask for. */
namespace dawexport
{
    /** What the panel shows, filled by the window. */
    struct PanelData
    {
        juce::String name;
        juce::String folder;                // full path
        double editLength = 0.0;
        double sessionRate = 44100.0;
        bool mp3Available = true;
        bool hasLoop = false;
        double loopStart = 0.0, loopEnd = 0.0;
        int trackCount = 0;
        juce::String format { "wav" };
        int bitDepth = 24;
        int sampleRate = 0;                 // 0: the session's
        bool dither = false;
        bool normalise = false;
        double normaliseDb = -1.0;
        bool trimSilence = false;
        bool stems = false;
    };

    /** What the panel asks of the window; each may be empty. */
    struct Callbacks
    {
        std::function<void()> chooseFolder;
        std::function<void (const Settings&)> start;
        std::function<void()> cancel;
        std::function<float()> progress;
        std::function<void (const juce::File&)> reveal;
        std::function<void()> close;
    };

    namespace detail
    {
        /** A row of mutually exclusive segments. */
        class SegRow : public juce::Component, public juce::SettableTooltipClient
        {
        public:
            SegRow (const juce::StringArray& options, int selected);

            void paint (juce::Graphics&) override;
            void mouseMove (const juce::MouseEvent&) override;
            void mouseExit (const juce::MouseEvent&) override;
            void mouseDown (const juce::MouseEvent&) override;

            /** The segment's bounds: x round(W/n × j), width round(W/n) − 3, full height. */
            juce::Rectangle<int> segmentBounds (int index) const;
            /** The segment under x, -1 outside. */
            int indexAt (int x) const;

            juce::StringArray options;
            int selected = 0;
            std::bitset<8> disabled;
            std::function<void (int)> onChange;
            int hovered = -1;
        };

        /** A folder path that opens the chooser when clicked; a long path shows its end. */
        class PathLabel : public juce::Component
        {
        public:
            void paint (juce::Graphics&) override;
            void mouseEnter (const juce::MouseEvent&) override;
            void mouseDown (const juce::MouseEvent&) override;
            void enablementChanged() override;

            /** The text as painted in that width: its front dropped, "…" in front, while longer
                than 12 characters and wider than the space. */
            static juce::String shownText (const juce::String& text, const juce::Font& font, float space);

            juce::String text;
            std::function<void()> onClick;
        };
    }

    class ExportPanel : public juce::Component, public juce::Timer
    {
    public:
        enum Stage { settings = 0, rendering = 1, done = 2, failed = 3 };

        ExportPanel (PanelData data, Callbacks callbacks);
        ~ExportPanel() override;

        void applyStage();
        void applyConstraints();
        Settings currentSettings() const;
        static juce::File targetFile (const Settings&);
        juce::String stemsHintText() const;
        void rightAction();
        void leftAction();

        /** "that file exists", "its stems folder exists", or empty. */
        juce::String overwriteWarning (const Settings&) const;
        /** The key an overwrite is armed for: the target's path, "+stems" with stems. */
        static juce::String armKey (const Settings&);
        /** The well's stage-0 summary: length, rate, depth and the size estimate. */
        juce::String summaryText() const;
        juce::String chosenFormat() const;

        static juce::String sanitize (const juce::String& text);
        static juce::String rateLabel (double rate);
        static juce::String lengthLabel (double seconds);
        static juce::String sizeLabel (double bytes);

        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;
        /** Paints the well into its rectangle. */
        void paintWell (juce::Graphics&) const;

        PanelData data;
        Callbacks callbacks;
        int stage = settings;
        float progressShown = 0.0f;
        juce::String message;
        juce::File resultFile;
        juce::Rectangle<int> well;
        juce::StringArray formatKeys;
        juce::String armedTarget;

        juce::TextEditor nameEditor;
        std::unique_ptr<juce::TextEditor> normaliseField;
        detail::PathLabel pathLabel;
        juce::TextButton chooseButton, leftButton, rightButton;
        detail::SegRow formatRow, depthRow;
        std::unique_ptr<detail::SegRow> rangeRow;
        std::unique_ptr<juce::ComboBox> rateCombo;
        std::unique_ptr<juce::ToggleButton> ditherToggle, normaliseToggle, trimToggle, stemsToggle;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (ExportPanel)
    };
}
