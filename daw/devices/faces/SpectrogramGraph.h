#pragma once

#include "FaceFramework.h"

#include "daw/mixer/LiveMeters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

/*  The spectrogram device's face: a ring of spectrogram columns that the track has played,
    drawn as a flat TAPE waterfall with bar and note rulers, a peak thread and a hover card,
    or as a RIDGE of the last twelve seconds in perspective; a glass rail with the live
    spectrum slice, the peak frequency and note, the band tilt and loudness; a drawer under
    the picture with the eight band histories (BANDS) or the chroma tape and the key (NOTES);
    and in full-picture mode the readouts as glass over the picture. The face changes no
    device parameter: its switches are view choices it reports through callbacks, and its
    owner feeds it the meter's columns and band rows on every tick. It never transforms audio:
    the columns arrive as bytes. Message thread only. */
namespace devicegraphs
{
    /** The major and minor key profiles of the key estimate (tonic first), the published
        probe-tone ratings of Krumhansl and Kessler. */
    namespace keyprofiles
    {
        inline constexpr std::array<double, 12> kMajor { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                         2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
        inline constexpr std::array<double, 12> kMinor { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                         2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };
    }

    class SpectrogramGraph : public juce::Component,
                             public MiniZoomable,
                             public juce::SettableTooltipClient,
                             public FaceZones
    {
    public:
        enum class Picture { tape = 0, ridge = 1 };
        enum class Under { off = 0, bands = 1, notes = 2 };

        static constexpr int kNoBar = (-2147483647 - 1);
        static inline const juce::Colour kFloorCol { 0xff141417 };

        /** The meter's column count, bins, hop and floor: the values the face is built with. */
        static constexpr int kDefaultColumns = LiveMeters::kSgCols;
        static constexpr int kDefaultBins = LiveMeters::kSpecBins;
        static constexpr double kDefaultHopSeconds = LiveMeters::kSgHopS;
        static constexpr float kDefaultFloorDb = LiveMeters::kSgFloorDb;

        /** Columns and bins below 16 are raised to 16. */
        SpectrogramGraph (int columns = kDefaultColumns, int bins = kDefaultBins,
                          double hopSeconds = kDefaultHopSeconds, float floorDb = kDefaultFloorDb);
        ~SpectrogramGraph() override;

        /** The layout of one paint or event. */
        struct Face
        {
            juce::Rectangle<int> pictureArea, drawerArea, railArea, railHead;
            bool wide = false, narrow = false;
        };

        /** The chip rectangles of a layout; empty when absent. */
        struct Zones
        {
            juce::Rectangle<int> enhancedChip, freezeChip, fullChip, pictureChip, ridgeChip, underChip, bandsChip,
                notesChip;
            bool viewChips = false;
        };

        std::function<void (Picture)> onPicture;
        std::function<void (Under)> onUnder;
        std::function<void (bool)> onFull;
        std::function<void (bool)> onEnhanced;
        std::function<void (bool)> onFreeze;

        int columns = 16;
        int bins = 16;
        double hopSeconds = 0.06;
        float floorDb = -84.0f;
        juce::Image image;
        std::vector<juce::uint8> history;
        std::vector<std::uint16_t> peakBin;
        std::vector<std::int32_t> barOf;
        std::vector<float> beatOf;
        std::vector<float> chroma;
        std::vector<float> bassEnergy;
        std::vector<std::int8_t> bassClassOfBin;
        std::vector<float> bandRows;
        std::vector<float> lufsRows;
        float bandTilt = 0.0f;
        bool bandTiltValid = false;
        std::vector<std::int8_t> classOfBin;
        int firstBin = 0;
        float ampOfByte[256] {};
        std::int64_t columnsSeen = 0;
        juce::uint32 colourOfByte[256] {};
        bool frozen = false;
        bool freezeHover = false;
        bool enhanced = true;
        bool enhancedHover = false;
        bool enabled = true;
        bool fullHover = false, pictureHover = false, ridgeHover = false, underHover = false, bandsHover = false,
             notesHover = false;
        bool hero = false;
        Picture picture = Picture::tape;
        Under under = Under::bands;
        bool full = false;
        float slice[44] {};
        float sliceHold[44] {};
        juce::Point<int> cursor { -1, -1 };

        /** Appends `count` columns of `bins` bytes each, with each column's bar and beat (either
            may be null). Nothing while frozen or for no columns. */
        void appendColumns (const juce::uint8* columnBytes, int count, const int* bars, const float* beats);
        void setBandTilt (float dbPerOctave, bool valid);
        void setBandHistory (const float* bands, const float* lufs, int rows);
        void setUnder (Under u);
        void reset();

        double peakHz() const;
        bool hasSlice() const;
        juce::String keyEstimate() const;

        /** The number of valid columns and the slot of the column `back` columns before the
            newest (0 the newest). */
        int validColumns() const;
        int slotBack (int back) const;

        /** " +12" or " -7": the cents of a frequency off its nearest note. */
        static juce::String centsText (double hz);

        /** The name of a BANDS lane (0 to 7 the bands, 8 "LUFS"). */
        static juce::String laneName (int lane);

        Face faceLayout() const;
        Zones zones (const Face&) const;
        juce::String tooltipAt (juce::Point<int> p) const;
        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        void paintTape (juce::Graphics&, const Face&);
        void paintRidge (juce::Graphics&, juce::Rectangle<int> rect);
        void paintWaterfall (juce::Graphics&, juce::Rectangle<int> area);
        void paintFreqLines (juce::Graphics&, juce::Rectangle<int> area, bool minorLines, bool labels);
        void paintNoteRuler (juce::Graphics&, juce::Rectangle<int> ruler, juce::Rectangle<int> area, bool labels);
        void paintPeakThread (juce::Graphics&, juce::Rectangle<int> area);
        void paintRuler (juce::Graphics&, juce::Rectangle<int> strip, juce::Rectangle<int> area);
        void paintCursor (juce::Graphics&, juce::Rectangle<int> area);
        void paintChips (juce::Graphics&, const Zones&, bool overlay);
        void chipCell (juce::Graphics&, juce::Rectangle<int> r, const juce::String& text, bool active, bool hover,
                       juce::Colour colour, float fontSize);
        void paintBareChips (juce::Graphics&);

        void drawerCaption (juce::Graphics&, const Face&, const juce::String& text);
        void paintBands (juce::Graphics&, const Face&);
        void paintNotes (juce::Graphics&, const Face&);
        void paintRail (juce::Graphics&, const Face&);
        void paintHud (juce::Graphics&, const Face&);

        /** The bar ruler strip and waterfall area of the tape picture in a picture area, and
            the note ruler (empty without one). */
        struct TapeAreas
        {
            juce::Rectangle<int> strip, ruler, waterfall;
        };

        TapeAreas tapeAreas (juce::Rectangle<int> picture) const;

        /** What the cursor card reads for a point of the waterfall area: its four lines. */
        juce::StringArray cursorLines (juce::Rectangle<int> area, juce::Point<int> at) const;

    private:
        void buildLut();
        void buildBinTables();
        void analyseColumn (const juce::uint8* column, int slot);
    };
}
