#pragma once

#include "FaceFrame.h"
#include "FaceFramework.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

/*  The EQ bank's face: every "eq" entry of a chain is one band, and the face shows them all
    at once as a response plot over the live spectrum (20 Hz to 20 kHz, -12 to +12 dB): one
    curve per band and one summed curve per channel mode, drawn through the chain's own filter
    law, numbered nodes with readout cards, a head strip of shape and channel buttons and a
    foot of value cells and toggle words. It hands every edit back through its callbacks and
    writes nothing itself; the EQ box feeds it through the setters. Message thread only.

    The face's code is split by concern: EqGraph.cpp (data, feeding, layout, curve cache and
    the plot), EqGraphGestures.cpp (mouse, band menu, hold, match proposal and scaling) and
    EqGraphReadouts.cpp (head, foot, cards, agent line, reference bars and tooltips). */
namespace devicegraphs
{
    struct EqShapeEntry
    {
        const char* label;
        const char* key;
    };

    /** The eight shapes in menu and head order. */
    inline constexpr EqShapeEntry kEqShapes[8] = { { "Peak", "peak" },          { "Notch", "notch" },
                                                   { "Lo Shelf", "low_shelf" }, { "Hi Shelf", "high_shelf" },
                                                   { "Hi Pass", "hpf" },        { "Lo Pass", "lpf" },
                                                   { "Band Pass", "bandpass" }, { "Tilt", "tilt_shelf" } };

    inline constexpr const char* kEqChannels[5] = { "stereo", "mid", "side", "left", "right" };
    inline constexpr int kEqSlopes[5] = { 6, 12, 24, 48, 96 };

    /** Shapes with a gain of their own: peak and the three shelves. */
    bool bandHasGain (const juce::String& shape);

    /** The cuts: "hpf" and "lpf". */
    bool isCut (const juce::String& shape);

    /** The face's rectangles for its bounds. */
    struct EqFaceLayout
    {
        juce::Rectangle<int> head, plot, foot;
        juce::Rectangle<int> qCell, widthCell, buttonRow, scaleCell, outputCell;
        juce::Rectangle<int> shapeCells[8];
        juce::Rectangle<int> channelCells[5];   // stereo, mid, side, left, right
        float headFont = 8.0f;
        float footFont = 8.0f;
    };

    EqFaceLayout eqFaceLayout (juce::Rectangle<int> bounds);

    /** The foot's words; an empty rectangle is a word that is not shown. */
    struct EqFootLayout
    {
        juce::Rectangle<int> foot, analyzer, hold, piano, midSide, scale, output, ref, match, amount, apply;
    };

    /** A shape's schematic glyph for the band menu, and the 60 x 32 image of it. */
    void paintEqShapeGlyph (juce::Graphics&, const juce::String& shape, juce::Rectangle<float> area, juce::Colour);
    juce::Image eqShapeGlyphImage (const juce::String& shape, juce::Colour);

    /** The head's response glyph of kEqShapes entry i in a unit square (y down), built once. */
    const juce::Path& eqShapeGlyphPath (int index);

    class EqGraph : public juce::Component,
                    public MiniZoomable,
                    public juce::SettableTooltipClient,
                    public FaceZones
    {
    public:
        struct Band
        {
            int id = 0;
            juce::String shape { "peak" };
            double freq = 1000.0;
            double gain = 0.0;
            double q = 1.0;
            int slope = 6;
            bool enabled = true;
            juce::String channel { "stereo" };
            float glow = 0.0f;
        };

        struct RefBand
        {
            double lo = 20.0, hi = 20000.0, deltaDb = 0.0;
            juce::String name;
        };

        struct ScaleOrig
        {
            int id = 0;
            double gain = 0.0;
        };

        /** A band's curve and its levels at the sums' points (every 2 px), kept while the
            band's settings, the plot and the sample rate stay. */
        struct CachedBandCurve
        {
            int id = 0;
            juce::Path fill, line;
            Band source;
            std::vector<double> sumDb;
        };

        struct CachedChanCurve
        {
            juce::Colour colour;
            juce::Path path;
            int channel = 0;          // entry of kEqChannels
            std::vector<int> terms;   // the ids of its bands, in the order they were summed
        };

        struct FreezePeak
        {
            double freq = 0.0, level = 0.0;
            bool fundamental = false;
        };

        struct Readout
        {
            juce::Rectangle<int> card, freqRow, secondRow, soloCell, slopeCell;
            float rowFonts[2] = { 0.0f, 0.0f };
            float cellFont = 0.0f;
        };

        struct AgentLine
        {
            juce::String text;
            juce::Rectangle<int> tag, textArea, undo;
        };

        /** (freq, gain, q) of each proposed band. */
        struct MatchBand
        {
            double freq = 1000.0, gain = 0.0, q = 1.0;
        };

        EqGraph();
        ~EqGraph() override;

        /** A caption over a large value; nothing for an empty area. */
        static void paintFaceCell (juce::Graphics&, juce::Rectangle<int> area, const juce::String& caption,
                                   const juce::String& value, juce::Colour colour, bool active);

        // The callbacks the EQ box installs; each is called only when set.
        std::function<void (int, double, double, bool)> onMove;
        std::function<void (int, double, bool)> onQ;
        std::function<void (double, double)> onAdd;
        std::function<void (int)> onRemove;
        std::function<void (int, juce::String)> onShape;
        std::function<void (int, juce::String)> onChannel;
        std::function<void (int, bool)> onEnable;
        std::function<void (int, double, double, bool)> onSolo;
        std::function<void (std::vector<MatchBand>)> onApplyMatch;
        std::function<void()> onAgentUndo;
        std::function<void (int)> onTakeOver;
        std::function<void (int)> onSelect;
        std::function<void (int, int)> onSlope;
        std::function<void (double, bool)> onOutput;

        // Feeding.
        void setBands (juce::Array<Band> newBands);
        void setBackdrop (const juce::Array<float>& newSpectrum, const juce::Array<float>& newSideSpectrum);
        void setReferenceBands (const juce::Array<RefBand>& newRefBands);

        /** The band at an array position; the defaults outside the array. */
        Band bandAt (int index) const;

        // Geometry.
        EqFaceLayout layout() const { return eqFaceLayout (getLocalBounds()); }
        juce::Rectangle<int> plotRect() const { return layout().plot; }
        double xToFreq (float x) const;
        double yToGain (float y) const;
        float freqToX (double hz) const;
        float gainToY (double db) const;
        juce::Point<float> nodePos (const Band&) const;

        // The curve cache.
        std::uint64_t computeCurveKey (juce::Rectangle<int> plot) const;
        void rebuildCurveCache (juce::Rectangle<int> plot);
        void updateCurveCache();

        // Gestures.
        int hitNode (juce::Point<float> p) const;
        int indexForOcc (int id) const;
        void takeOver (int id);
        void armSolo (int id);
        void endSolo();
        void cycleSlope (int id);
        void updateCellDrag (const juce::MouseEvent&, bool commit);
        void applyScale (bool commit);
        bool clickOnSpectrum (juce::Point<float> p) const;
        std::vector<MatchBand> matchProposal() const;
        void toggleFreeze();
        void armFreezeToggle();
        void computeFreezePeaks();

        // The band menu: built in one place, its answer applied in another.
        juce::PopupMenu bandMenu (int index) const;
        void applyBandMenuResult (int id, int result);
        static std::function<void (int)> bandMenuAnswer (EqGraph* face, int id);
        void showBandMenu (int index, juce::Point<int> screenPoint);

        // Head, foot, readouts and texts.
        EqFootLayout layoutFoot() const;
        std::array<std::pair<juce::String, juce::String>, 4> footCellTexts() const;
        static juce::String widthValue (const Band&);
        static juce::String gainLabel (double db);
        static juce::String freqLabel (double hz);
        Readout layoutReadout (const Band&, bool isSelected) const;
        bool readoutsFit() const;
        std::vector<int> visibleReadouts() const;
        std::vector<int> bandsByFreq() const;
        bool ghostVisible() const;
        juce::Point<int> hoverInt() const;
        AgentLine layoutAgentLine() const;
        juce::Font agentFont() const;
        juce::String tooltipAt (juce::Point<int> p) const;

        void paintFreezeOverlay (juce::Graphics&, juce::Rectangle<int> plot);
        /** The live or held spectrum, the side spectrum and the hold's marks. */
        void paintSpectra (juce::Graphics&, juce::Rectangle<int> plot);
        /** What goes over the spectra: the grids and keys, the curves, the nodes, the audition
            window and the readout cards, in that order. */
        void paintPlotPicture (juce::Graphics&, juce::Rectangle<int> plot, const std::vector<int>& shownReadouts, int hoveredNode);
        /** The plot picture in its parts, in this order: the grids and keys; the band curves
            (every band's but the one with id `skipId`, or only the one with id `onlyId` when
            that is not -1); the channel sums, nodes, audition window and readout cards. */
        void paintPlotGrids (juce::Graphics&, juce::Rectangle<int> plot);
        void paintBandCurves (juce::Graphics&, int skipId, int onlyId);
        void paintPlotTop (juce::Graphics&, juce::Rectangle<int> plot, const std::vector<int>& shownReadouts, int hoveredNode,
                           bool keepCards = false);
        /** Everything a readout card of the band draws from (`paintReadout`). */
        std::vector<double> readoutKey (const Band&, bool isSelected) const;
        /** The index of the band a node drag moves, drawn apart from the kept layer, or -1. */
        int bandDrawnApart() const;
        /** The key of everything the drag layer (grids, keys and the curves of the bands not
            moving) draws from. */
        std::uint64_t dragLayerKey (juce::Rectangle<int> plot, int movingId) const;
        /** Keys of everything `paintSpectra` and `paintPlotPicture` draw from. */
        std::uint64_t spectraPictureKey (juce::Rectangle<int> plot) const;
        std::uint64_t plotPictureKey (juce::Rectangle<int> plot, const std::vector<int>& shownReadouts, int hoveredNode) const;
        void paintReadout (juce::Graphics&, const Band&, bool isSelected);
        void paintAgentLine (juce::Graphics&, juce::Rectangle<int> plot);
        void paintReference (juce::Graphics&, juce::Rectangle<int> plot);
        void paintHead (juce::Graphics&);
        void paintFoot (juce::Graphics&);

        juce::String getTooltip() override;
        juce::String zoneTipAt (juce::Point<int> p) const override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void visibilityChanged() override;
        void parentHierarchyChanged() override;
        void paint (juce::Graphics&) override;

        /** The most bands the face offers to add to. */
        static constexpr int maxBands = 24;

        std::vector<CachedBandCurve> bandCurves;
        std::vector<CachedChanCurve> chanCurves;
        std::uint64_t curveKey = 0;
        int curveBuilds = 0;        // how many times the cache was brought up to date
        int bandCurvesDrawn = 0;    // how many band curves were drawn through the filter law
        int chanCurvesDrawn = 0;    // how many channel sums were drawn
        juce::Rectangle<int> curvePlot;
        double curveRate = 0.0;

        double sampleRate = 48000.0;
        juce::Array<Band> bands;
        int selected = -1;
        int dragIndex = -1;
        bool dragMoved = false;
        juce::Array<float> spectrum, sideSpectrum;
        bool hideSpectrum = false;
        bool showPiano = false;
        bool showSide = false;
        int agentBand = -1;
        double agentDelta = 0.0;
        juce::Array<RefBand> refBands;
        bool showRef = false;
        bool showMatch = false;
        double matchAmount = 1.0;
        bool amountDrag = false;
        float amountStartY = 0.0f;
        double amountStart = 1.0;
        juce::Point<float> hover { -10000.0f, -10000.0f };
        bool mouseInside = false;
        int soloBand = -1;
        bool scaleDrag = false;
        double scale = 1.0;
        float scaleStartY = 0.0f;
        juce::Array<ScaleOrig> scaleOrig;
        double outputDb = 0.0;
        bool outputDrag = false;
        float outputStartY = 0.0f;
        double outputStart = 0.0;
        int cellDrag = 0;   // 0 none, 1 the selected card's gain row, 2 the Q cell
        float cellStartY = 0.0f;
        double cellStart = 0.0;
        bool frozen = false;
        juce::Array<float> freezeSpectrum;
        juce::Array<FreezePeak> freezePeaks;
        int clickGeneration = 0;

        /** How often the kept screen with its spectra, and the kept layer over them, were
            drawn afresh (their caches' misses). */
        int spectraPictureBuilds() const { return frame.builds; }
        int plotPictureBuilds() const { return plotLayer.builds; }
        /** How often the layer kept while a node is dragged (grids, keys and the curves of the
            bands not moving) was drawn afresh. */
        int dragPictureBuilds() const { return dragLayer.builds; }
        /** How often a readout card kept during a node drag was drawn afresh, over all cards. */
        int cardPictureBuilds() const { return cardBuilds; }

    private:
        FaceFrame frame;
        std::vector<FaceTextRecorder::Item> plotTexts;   // the texts of the kept picture, noted again at each paint
        FaceLayer plotLayer;                               // what goes over the spectra
        std::vector<FaceTextRecorder::Item> spectraTexts;  // the texts of the kept spectra
        FaceLayer dragLayer;                               // what stays while a node is dragged
        std::vector<FaceTextRecorder::Item> dragTexts;     // the texts of that layer

        /** A readout card kept as a picture while a node is dragged, with its texts. */
        struct KeptCard
        {
            FaceLayer layer;
            std::vector<FaceTextRecorder::Item> texts;
        };

        std::map<int, KeptCard> keptCards;                 // by band id
        int cardBuilds = 0;

        bool anyDragRunning() const;
        bool hasQ (const Band&) const;
        int selectedIndex() const { return indexForOcc (selected); }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqGraph)
    };
}
