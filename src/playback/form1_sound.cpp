// The volume, balance and speed sliders and the play-order buttons.
#include "app/form1.h"

int Form1::VolumeFromSlider() const { return 0; }
void Form1::Slider1_Change() {}
void Form1::Volume_Scroll() {}
void Form1::Balance_Scroll() {}
void Form1::Speed_Scroll() {}
void Form1::Option1_Click() {}
void Form1::Option2_Click() {}
