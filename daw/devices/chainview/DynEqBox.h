#pragma once

#include "daw/devices/chainview/EqBankBox.h"
#include "daw/devices/faces/DynEqGraph.h"

#include <vector>

/** All "dynamic_eq" entries of a chain (at most six) as one box: one band each on one
    dynamic-EQ face, with the bands' live moves smoothed for display. */
class DeviceChainView::DynEqBox : public BankBoxFrame
{
public:
    explicit DynEqBox (DeviceChainView& view);

    devicegraphs::DynEqGraph face;
    /** The band the face shows as selected, and whether a refresh has settled it. */
    int selectedBand = 0;
    bool selectionSettled = false;
    int bands = 0;
    /** The smoothed live gain and detector level of each band (they only grow). */
    std::vector<float> liveGain, liveLevel;

    /** Takes the chain's entries and the current spectrum into the face. */
    void refresh (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum);

    int bandCount() const override                      { return bands; }
    juce::Component& faceComponent() override           { return face; }

protected:
    void layoutFace (int width, int height) override;
};
