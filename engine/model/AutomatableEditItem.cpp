#include "AutomatableEditItem.h"
#include "Edit.h"
#include "PluginIdentifiers.h"

#include <optional>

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

/** The item's one listener to its tree on behalf of its parameters. A change inside an
    "AUTOMATIONCURVE" child (the curve's own properties, its points and theirs, or the
    curve coming or going) goes to the parameters of the curve's id; any other change to
    every parameter, as if each listened to the tree itself. */
struct AutomatableEditItem::ParameterTreeListeners : private juce::ValueTree::Listener
{
    using Listeners = juce::ListenerList<juce::ValueTree::Listener>;

    explicit ParameterTreeListeners (juce::ValueTree& itemState) : tree (itemState)   { tree.addListener (this); }
    ~ParameterTreeListeners() override                                                { tree.removeListener (this); }

    juce::ValueTree& tree;
    Listeners all;
    std::map<juce::String, Listeners> byParamID;   // entries stay once made: a list may be walked while one leaves
    std::vector<AutomatableParameter*> parameters;  // every parameter registered, to be told when the item goes

    /** The id of the curve a tree lies in (the curve itself or below it), if it lies in one
        of the item's curves. */
    std::optional<juce::String> curveIdOf (const juce::ValueTree& v) const
    {
        for (auto t = v; t.isValid() && t != tree; t = t.getParent())
            if (t.hasType (IDs::pluginCurve) && t.getParent() == tree)
                return t[IDs::curveParamID].toString();
        return std::nullopt;
    }

    template <typename Call>
    void callFor (const std::optional<juce::String>& id, Call&& call)
    {
        if (! id)
        {
            all.call (call);
            return;
        }

        if (auto found = byParamID.find (*id); found != byParamID.end())
            found->second.call (call);
    }

    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& p) override
    {
        callFor (v == tree ? std::nullopt : curveIdOf (v), [&] (juce::ValueTree::Listener& l) { l.valueTreePropertyChanged (v, p); });
    }

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override
    {
        callFor (curveIdOf (parent == tree ? child : parent), [&] (juce::ValueTree::Listener& l) { l.valueTreeChildAdded (parent, child); });
    }

    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override
    {
        // A curve leaving the item is no longer below it: its id is read off the curve.
        std::optional<juce::String> id;
        if (parent == tree)
        {
            if (child.hasType (IDs::pluginCurve))
                id = child[IDs::curveParamID].toString();
        }
        else
        {
            id = curveIdOf (parent);
        }

        callFor (id, [&] (juce::ValueTree::Listener& l) { l.valueTreeChildRemoved (parent, child, index); });
    }

    void valueTreeChildOrderChanged (juce::ValueTree& parent, int a, int b) override
    {
        callFor (parent == tree ? std::nullopt : curveIdOf (parent), [&] (juce::ValueTree::Listener& l) { l.valueTreeChildOrderChanged (parent, a, b); });
    }

    void valueTreeParentChanged (juce::ValueTree& v) override
    {
        callFor (v == tree ? std::nullopt : curveIdOf (v), [&] (juce::ValueTree::Listener& l) { l.valueTreeParentChanged (v); });
    }

    void valueTreeRedirected (juce::ValueTree& v) override
    {
        all.call ([&] (juce::ValueTree::Listener& l) { l.valueTreeRedirected (v); });
        for (auto& [id, list] : byParamID)
            list.call ([&] (juce::ValueTree::Listener& l) { l.valueTreeRedirected (v); });
    }
};

AutomatableEditItem::AutomatableEditItem (Edit& e, const juce::ValueTree& v)
    : edit (e), itemID (automatable_item_detail::readOrWriteID (e, v)), elementState (v),
      parameterTreeListeners (std::make_unique<ParameterTreeListeners> (elementState)),
      automatedParams (std::make_unique<AutomatedParams> (elementState))
{
    moves->editCount = e.getValuesMovedCountHandle();
}

void AutomatableEditItem::addParameterTreeListener (AutomatableParameter& param, juce::ValueTree::Listener& l)
{
    parameterTreeListeners->all.add (&l);
    parameterTreeListeners->byParamID[param.paramID].add (&l);
    parameterTreeListeners->parameters.push_back (&param);
}

void AutomatableEditItem::removeParameterTreeListener (AutomatableParameter& param, juce::ValueTree::Listener& l)
{
    parameterTreeListeners->all.remove (&l);
    if (auto found = parameterTreeListeners->byParamID.find (param.paramID); found != parameterTreeListeners->byParamID.end())
        found->second.remove (&l);
    std::erase (parameterTreeListeners->parameters, &param);
}

AutomatableEditItem::~AutomatableEditItem()
{
    // The parameters someone else still holds stop reaching this item. The item's own
    // list lets go of the rest after this, and they find it gone too.
    auto remaining = std::move (parameterTreeListeners->parameters);
    for (auto* p : remaining)
        p->ownerWentAway();
}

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
    noteValuesMoved();
}

void AutomatableEditItem::deleteAutomatableParameters()
{
    automatableParams.clear();
    automatedParams->stale = true;
    noteValuesMoved();
}

} // namespace tracktion::engine
