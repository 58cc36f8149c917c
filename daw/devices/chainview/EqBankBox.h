#pragma once

#include "daw/devices/chainview/ChainMeters.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/faces/EqGraph.h"

namespace strip_boxes_detail
{
    /** The accent outline of a selected box of the strip. */
    void paintSelection (juce::Graphics&, const juce::Component& box);
}

/** The frame the two band boxes share (the EQ bank and the dynamic EQ): a card with a title
    bar, power and close keys and a delta chip; a press on the title bar (or on the folded
    box) arms a reorder drag along the strip, a click there selects the whole bank, a double
    click folds it (or closes a zoom view). Its body is the face of the subclass. */
class BankBoxFrame : public juce::Component
{
public:
    BankBoxFrame (DeviceChainView& view, const juce::String& type, const juce::String& caption);

    static constexpr int titleHeight = 22;

    DeviceChainView& view;
    /** "eq" or "dynamic_eq". */
    const juce::String type;
    /** The caption of the folded strip and the first word of the title. */
    const juce::String caption;
    bool folded = false;
    bool zoomed = false;
    juce::TextButton powerButton { juce::String::fromUTF8 ("\xe2\x8f\xbb") };
    juce::TextButton removeButton { juce::String::fromUTF8 ("\xc3\x97") };
    /** What the delta chip shows, fed by the view's timer. */
    chainmeters::Ballistics meter;
    /** The delta chip's area in the title bar; empty for none. */
    juce::Rectangle<int> meterArea;
    /** The close key's action. */
    std::function<void()> onRemove;
    /** The reorder drag along the strip: the box's new x while dragging, and its end. */
    std::function<void (int)> onReorderDrag;
    std::function<void()> onReorderDrop;
    bool dragArmed = false, dragging = false;
    int dragStartX = 0;

    int boxWidth() const                                { return folded ? 30 : 400; }
    void setFolded (bool shouldFold);
    /** The number of bands the title counts. */
    virtual int bandCount() const = 0;
    /** The box's face (a child, hidden while folded). */
    virtual juce::Component& faceComponent() = 0;
    /** The spoken zones laid over the face (SpokenFaces.cpp). */
    dawui::SpokenZoneLayer spokenZones;
    /** A mouse button is held on the face: the box is then not refreshed. */
    bool graphHeld()                                    { return faceComponent().isMouseButtonDown (true); }
    /** "EQ  3 bands", "Dyn EQ  1 band". */
    juce::String titleText() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

protected:
    /** Room the title bar keeps free on its right beyond the keys, and what is drawn there. */
    virtual int titleExtraWidth() const                 { return 0; }
    virtual void paintTitleExtra (juce::Graphics&, juce::Rectangle<int>) {}
    /** Places the face in the unfolded box. */
    virtual void layoutFace (int width, int height) = 0;
};

/** All "eq" entries of a chain as one box: one band each on one EQ face, however many and
    wherever they stand; the face's requests become the view's bank edits. */
class DeviceChainView::EqCurveBox : public BankBoxFrame,
                                    public juce::TooltipClient
{
public:
    explicit EqCurveBox (DeviceChainView& view);

    devicegraphs::EqGraph face;
    /** The bands shown, one per "eq" entry in chain order. */
    juce::Array<devicegraphs::EqGraph::Band> bands;
    /** The summed "output_db" of every band but the first. */
    double otherTrims = 0.0;
    /** In how many places of the chain the bank runs, and the tooltip that tells them. */
    int placeCount = 1;
    juce::String placesTooltip;

    /** Takes the chain's entries and the current spectrum into the face. */
    void refresh (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum);
    /** The output readout turned to `total`: the first band's trim takes what the later
        bands leave, within the -12 … 12 dB it can reach, and the face shows the bounded
        total at once. Answers that total. */
    double outputTurned (double total, bool commit);

    int bandCount() const override                      { return bands.size(); }
    juce::Component& faceComponent() override           { return face; }
    juce::String getTooltip() override;

protected:
    int titleExtraWidth() const override;
    void paintTitleExtra (juce::Graphics&, juce::Rectangle<int>) override;
    void layoutFace (int width, int height) override;

private:
    juce::String splitLabel() const;
    static juce::Font splitFont();
};
