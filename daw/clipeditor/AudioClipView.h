#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace tracktion::engine { class Edit; class AudioClipBase; }

/** The editor panel of one audio clip, shown in place of the mixer band: the clip's name, a
    picture of what it plays under a time ruler with the playhead, and a column of controls
    (TRANSPOSE and GAIN cells, FOLLOW KEY, MATCH KEY, WARP, LOOP and REVERSE keys). It changes
    nothing itself: every edit leaves through `onEdit` as a key, a value and a gesture flag. It
    re-reads the clip 30 times a second. */
class AudioClipView : public juce::Component,
                      private juce::Timer
{
public:
    AudioClipView (tracktion::engine::Edit&, tracktion::engine::AudioClipBase&);
    ~AudioClipView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A value that is dragged, scrolled into place or typed; it sends through the panel. */
    class ValueCell : public juce::Component,
                      public juce::SettableTooltipClient
    {
    public:
        void init (AudioClipView& owner, const char* label, const char* key, double min, double max, double fineStep,
                   double step, double barRange, std::function<juce::String (double)> format, const juce::String& tooltip);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
        void mouseExit (const juce::MouseEvent&) override   { repaint(); }
        void mouseDoubleClick (const juce::MouseEvent&) override;

        /** Sends one value: the first of a gesture without, every further one with the flag. */
        void send (double v);
        /** Reads the typed value (no number reads as 0), clamps it and sends it. */
        void commitTyping();
        /** Opens the text editor on the value (what a double-click does). */
        void openEditor();

        AudioClipView* owner = nullptr;
        juce::String label, key;
        double minValue = 0, maxValue = 1, fineStep = 0.01, step = 1, barRange = 1, value = 0;
        std::function<juce::String (double)> format;
        bool dragging = false, sentInGesture = false;
        double valueAtPress = 0, lastSent = 0;
        float pressY = 0;
        juce::uint32 lastSentMs = 0;
        std::unique_ptr<juce::TextEditor> editor;

        /** The shortest time between two values sent by one drag. */
        static constexpr juce::uint32 sendIntervalMs = 40;

    private:
        void dropEditor();
        JUCE_DECLARE_WEAK_REFERENCEABLE (ValueCell)
    };

    /** A glass key: a switch that shows the clip's state, or an action key never lit. */
    class Key : public juce::Component,
                public juce::SettableTooltipClient
    {
    public:
        void init (const char* label, juce::Colour colour, bool momentary, const juce::String& tooltip);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
        void mouseExit (const juce::MouseEvent&) override   { pressed = false; repaint(); }

        juce::String label;
        juce::Colour colour;
        bool momentary = false, on = false, pressed = false;
        std::function<void()> onClick;
    };

    /** The panel's left side: the picture of what the clip plays, painted from peaks read
        off the message thread. */
    class WavePane;

    /** Applies one edit through `onEdit` (true while unset), then re-reads the clip soon. */
    bool emit (const juce::String& key, const juce::var& value, bool sameGesture);
    /** Re-reads the clip: cells, keys, the source range, the playhead. */
    void refreshFromClip();
    /** One tick of the 30 Hz timer. */
    void tick()                                      { timerCallback(); }

    static juce::String semitoneText (double v);
    static juce::String decibelText (double v);

    std::function<void()> onClose;
    std::function<bool (const juce::String&, const juce::var&, bool)> onEdit;
    std::function<void()> onMatchKey;
    std::function<juce::Colour()> laneColour;

    tracktion::engine::Edit& edit;
    tracktion::engine::AudioClipBase& clip;

    juce::Rectangle<int> titleRect, pitchCaption, levelCaption, timeCaption;
    int separatorX = 0;
    juce::TextButton closeButton;
    std::unique_ptr<WavePane> wavePane;
    ValueCell transposeCell, gainCell;
    Key warpKey, loopKey, reverseKey, followKey, matchKey;
    juce::Label statusLabel;
    juce::String peaksKey, paintKey;
    int playheadX = -1;

private:
    void timerCallback() override;
    double lastClipSeconds = -1.0, lastClipBeats = -1.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioClipView)
    JUCE_DECLARE_NON_COPYABLE (AudioClipView)
};

class AudioClipView::WavePane : public juce::Component
{
public:
    explicit WavePane (AudioClipView& owner);
    ~WavePane() override;

    void paint (juce::Graphics&) override;

    struct Peaks
    {
        std::array<juce::Array<float>, 2> mins, maxs;
        int channels = 0;
    };

    /** How far the jobs of one pane got: run to their end, stopped as superseded, posted. */
    struct JobCounts
    {
        std::atomic<int> finished { 0 }, stopped { 0 }, posted { 0 };
    };

    /** Starts reading the source range's peaks on the shared pool; the picture is cleared
        until this request's own result arrives. Message thread. */
    void requestPeaks (const juce::File&, double startSeconds, double endSeconds, bool reversed);
    /** Rate, channels, length and bars, joined by "  ·  ". */
    juce::String infoLine() const;
    /** A ruler label: seconds, or minutes and seconds from one minute on. */
    static juce::String timeLabel (double t, double step);
    /** The ruler's tick step for a clip of that length. */
    static double tickStep (double lengthSeconds);
    void drawLane (juce::Graphics&, juce::Rectangle<float>, const juce::Array<float>& mins, const juce::Array<float>& maxs,
                   float gain, juce::Colour) const;

    /** Reads 4096 buckets of min/max per channel (the first two) of the range; `stop` is asked
        before every bucket and ends the reading (false is then answered). */
    static bool readPeaks (const juce::File&, double startSeconds, double endSeconds, bool reversed, Peaks& out,
                           double& sampleRate, int& fileChannels, const std::function<bool()>& stop);

    static constexpr int bucketCount = 4096;
    /** Superseded jobs stop before they start or before their next bucket; off only to
        measure what that saves. */
    static inline std::atomic<bool> stopSupersededJobs { true };

    AudioClipView& owner;
    Peaks peaks;
    int requestSerial = 0;
    bool loading = false;
    double sampleRate = 0.0;
    int fileChannels = 0;
    double clipSeconds = 0.0, clipBeats = 0.0;
    float playheadFraction = -1.0f;
    /** The serial of the newest request, shared with every job of this pane. */
    std::shared_ptr<std::atomic<int>> currentSerial = std::make_shared<std::atomic<int>> (0);
    std::shared_ptr<JobCounts> jobCounts = std::make_shared<JobCounts>();
    /** Results that arrived for an older request and were dropped (message thread). */
    int resultsDropped = 0;

    class PeakJob;

private:
    void takeResult (const Peaks&, int serial, double rate, int channels);

    JUCE_DECLARE_WEAK_REFERENCEABLE (WavePane)
};
