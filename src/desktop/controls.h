#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QRadioButton;
class QWidget;

// Twips (1/1440 inch) to device-independent pixels at the screen's logical dpi:
// 15 twips per pixel at 96 dpi.
[[nodiscard]] int TwipsToPixels(int twips, double logicalDpi);

// Selects or unselects an option button. Unselecting the selected button of a group leaves
// the group with none selected, as the design-time state of the play-order buttons is.
void SetOptionValue(QRadioButton *button, bool selected);

// The top-left corner that centres something of the given size on an area (a screen's). Should
// it not fit, its top-left corner stays inside the area, so that a window's title bar can
// still be reached.
[[nodiscard]] QPoint CentredTopLeft(const QRect &area, const QSize &size);
