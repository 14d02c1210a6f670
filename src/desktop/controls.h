#pragma once

class QRadioButton;
class QWidget;

// Twips (1/1440 inch) to device-independent pixels at the screen's logical dpi:
// 15 twips per pixel at 96 dpi.
[[nodiscard]] int TwipsToPixels(int twips, double logicalDpi);

// Selects or unselects an option button. Unselecting the selected button of a group leaves
// the group with none selected, as the design-time state of the play-order buttons is.
void SetOptionValue(QRadioButton *button, bool selected);
