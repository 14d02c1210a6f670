// Minimise to the notification area and back.
#include "app/form1.h"

void Form1::Form_Resize() {}
void Form1::cSysTray1_MouseUp(int, int) {}
