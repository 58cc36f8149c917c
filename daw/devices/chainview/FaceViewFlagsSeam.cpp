// The view's face switches, kept by the view: a face built from now on takes them.
#include "daw/devices/chainview/DeviceChainView.h"

// Stores the view's display switches and nothing more: no setter here reaches a face that already
// exists or asks for a repaint. Values are kept exactly as given, without a range check, so a
// width scope mode of 7 stays 7 and whoever reads the field must narrow it.
void DeviceChainView::setCompScope (bool on)    { compScope = on; }
void DeviceChainView::setGateTape (bool on)     { gateTape = on; }
void DeviceChainView::setMbTapes (bool on)      { mbTapes = on; }
void DeviceChainView::setSatCards (bool on)     { satCards = on; }
void DeviceChainView::setSatTape (bool on)      { satTape = on; }
void DeviceChainView::setClipScope (bool on)    { clipScope = on; }
void DeviceChainView::setOdScope (bool on)      { odScope = on; }
void DeviceChainView::setRevTape (bool on)      { revTape = on; }
void DeviceChainView::setDelayTape (bool on)    { delayTape = on; }
void DeviceChainView::setIrPrint (bool on)      { irPrint = on; }
void DeviceChainView::setWidthScope (int mode)  { widthScope = mode; }

void DeviceChainView::setSpectrogramView (int picture, int under, bool full)
{
    spectrogramPicture = picture;
    spectrogramUnder = under;
    spectrogramFull = full;
}
