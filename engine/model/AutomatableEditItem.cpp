#include "AutomatableEditItem.h"
#include "Edit.h"

namespace tracktion::engine
{

namespace automatable_item_detail
{
    static EditItemID readOrWriteID (Edit& edit, juce::ValueTree v)
    {
        if (! v.isValid())
            return edit.createNewItemID();
        return EditItemID::readOrCreateNewID (edit, v);
    }
}

/** The parameters with curve points, kept between calls. A curve hangs in the item's tree
    from its first point on, so a change of that set always adds or removes a child of the
    tree or of one of its curves: any such change marks the list stale. */
struct AutomatableEditItem::AutomatedParams : private juce::ValueTree::Listener
{
    explicit AutomatedParams (juce::ValueTree& itemState) : tree (itemState)   { tree.addListener (this); }
    ~AutomatedParams() override                                                { tree.removeListener (this); }

    juce::ValueTree& tree;
    juce::Array<AutomatableParameter*> params;
    bool stale = true;

    void note (const juce::ValueTree& parent)   { if (parent == tree || parent.getParent() == tree) stale = true; }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override          { note (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override   { note (parent); }
    void valueTreeRedirected (juce::ValueTree&) override                                   { stale = true; }
};

AutomatableEditItem::AutomatableEditItem (Edit& e, const juce::ValueTree& v)
    : edit (e), itemID (automatable_item_detail::readOrWriteID (e, v)), elementState (v),
      automatedParams (std::make_unique<AutomatedParams> (elementState))
{}

AutomatableEditItem::~AutomatableEditItem() = default;

juce::Array<AutomatableParameter*> AutomatableEditItem::getAutomatableParameters() const
{
    juce::Array<AutomatableParameter*> result;
    for (auto* p : automatableParams)
        result.add (p);
    return result;
}

AutomatableParameter::Ptr AutomatableEditItem::getAutomatableParameter (int index) const
{
    return automatableParams[index];
}

AutomatableParameter::Ptr AutomatableEditItem::getAutomatableParameterByID (const juce::String& paramID) const
{
    for (auto* p : automatableParams)
        if (p->paramID == paramID)
            return p;
    return {};
}

juce::Array<AutomatableParameter*> AutomatableEditItem::getParametersWithAutomationPoints() const
{
    auto& cache = *automatedParams;

    if (cache.stale || ! elementState.isValid())
    {
        cache.params.clearQuick();

        for (auto* p : automatableParams)
            if (p->hasAutomationPoints())
                cache.params.add (p);

        cache.stale = false;
    }

    // A curve may lose its points where the watch does not reach (a curve that an undo
    // has just taken out of the tree): each listed one is asked again.
    juce::Array<AutomatableParameter*> result;

    for (auto* p : cache.params)
        if (p->hasAutomationPoints())
            result.add (p);

    return result;
}

bool AutomatableEditItem::isAutomationNeeded() const
{
    for (auto* p : automatableParams)
        if (p->hasAutomationPoints())
            return true;
    return false;
}

void AutomatableEditItem::updateParameterStreams (TimePosition t)
{
    for (auto* p : automatableParams)
        p->updateToFollowCurve (t);
}

void AutomatableEditItem::addAutomatableParameter (const AutomatableParameter::Ptr& p)
{
    automatableParams.add (p);
    automatedParams->stale = true;
}

void AutomatableEditItem::deleteAutomatableParameters()
{
    automatableParams.clear();
    automatedParams->stale = true;
}

} // namespace tracktion::engine
