// The view's face switches: each setter keeps its switch in the view (a box built later gives
// it to its new face) and hands it to the faces of its device type that exist now. Only the
// convolution print, the width scope and the spectrogram's switches change what a face draws;
// the other faces keep the switch and paint one picture whatever its value.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/faces/ClipFaceGraph.h"
#include "daw/devices/faces/CompGraph.h"
#include "daw/devices/faces/DelayFaceGraph.h"
#include "daw/devices/faces/GateGraph.h"
#include "daw/devices/faces/IrFaceGraph.h"
#include "daw/devices/faces/MbFaceGraph.h"
#include "daw/devices/faces/OdFaceGraph.h"
#include "daw/devices/faces/RevFaceGraph.h"
#include "daw/devices/faces/SatDialFaceGraph.h"
#include "daw/devices/faces/SatFaceGraph.h"
#include "daw/devices/faces/SpectrogramGraph.h"
#include "daw/devices/faces/WidthGraph.h"

namespace face_view_flags_detail
{
    /** Every face of class Face on a box of the type (and, for a saturation box, of the given
        multiband kind: -1 for either), handed to `apply`. */
    template <typename Face, typename Apply>
    void forEachFace (juce::OwnedArray<DeviceChainView::DeviceBox>& boxes, const char* type, int multiband, Apply&& apply)
    {
        for (auto* box : boxes)
        {
            if (box->type != type || (multiband >= 0 && box->satMultiband != (multiband == 1)))
                continue;

            if (auto* face = dynamic_cast<Face*> (box->face.get()))
                apply (*face);
        }
    }

    /** Sets a switch the face keeps but does not draw. */
    template <typename Face, typename Flag>
    void keepOnFaces (juce::OwnedArray<DeviceChainView::DeviceBox>& boxes, const char* type, int multiband,
                      Flag Face::* flag, Flag value)
    {
        forEachFace<Face> (boxes, type, multiband, [flag, value] (Face& face) { face.*flag = value; });
    }
}

void DeviceChainView::setCompScope (bool on)
{
    compScope = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "comp", -1, &devicegraphs::CompGraph::scopeView, on);
}

void DeviceChainView::setGateTape (bool on)
{
    gateTape = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "gate", -1, &devicegraphs::GateGraph::tapeView, on);
}

void DeviceChainView::setMbTapes (bool on)
{
    mbTapes = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "mb_comp", -1, &devicegraphs::MbFaceGraph::tapes, on);
}

void DeviceChainView::setSatCards (bool on)
{
    satCards = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "saturation", 1, &devicegraphs::SatFaceGraph::cards, on);
}

void DeviceChainView::setSatTape (bool on)
{
    satTape = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "saturation", 0, &devicegraphs::SatDialFaceGraph::tape, on);
}

void DeviceChainView::setClipScope (bool on)
{
    clipScope = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "clip", -1, &devicegraphs::ClipFaceGraph::scopeView, on);
}

void DeviceChainView::setOdScope (bool on)
{
    odScope = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "overdrive", -1, &devicegraphs::OdFaceGraph::scope, on);
}

void DeviceChainView::setRevTape (bool on)
{
    revTape = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "return_reverb", -1, &devicegraphs::RevFaceGraph::tapeView, on);
}

void DeviceChainView::setDelayTape (bool on)
{
    delayTape = on;
    face_view_flags_detail::keepOnFaces (deviceBoxes, "return_delay", -1, &devicegraphs::DelayFaceGraph::tapeView, on);
}

void DeviceChainView::setIrPrint (bool on)
{
    irPrint = on;
    face_view_flags_detail::forEachFace<devicegraphs::IrFaceGraph> (deviceBoxes, "return_convolution", -1, [on] (auto& face)
    {
        if (face.printView != on)
        {
            face.printView = on;
            face.repaint();
        }
    });
}

void DeviceChainView::setWidthScope (int mode)
{
    widthScope = mode;
    const int shown = juce::jlimit (0, 2, mode);
    face_view_flags_detail::forEachFace<devicegraphs::WidthGraph> (deviceBoxes, "width", -1, [shown] (auto& face)
    {
        if (face.scopeMode != shown)
        {
            face.scopeMode = shown;
            face.repaint();
        }
    });
}

void DeviceChainView::setSpectrogramView (int picture, int under, bool full)
{
    using devicegraphs::SpectrogramGraph;

    spectrogramPicture = picture;
    spectrogramUnder = under;
    spectrogramFull = full;

    const auto shownPicture = picture == 1 ? SpectrogramGraph::Picture::ridge : SpectrogramGraph::Picture::tape;
    const auto shownUnder = under == 0 ? SpectrogramGraph::Under::off : under == 2 ? SpectrogramGraph::Under::notes
                                                                                    : SpectrogramGraph::Under::bands;

    face_view_flags_detail::forEachFace<SpectrogramGraph> (deviceBoxes, "spectrogram", -1, [&] (SpectrogramGraph& face)
    {
        bool changed = false;

        if (face.picture != shownPicture)
        {
            face.picture = shownPicture;
            changed = true;
        }

        if (face.under != shownUnder)
        {
            face.setUnder (shownUnder);
            changed = true;
        }

        if (face.full != full)
        {
            face.full = full;
            changed = true;
        }

        if (changed)
            face.repaint();
    });
}
