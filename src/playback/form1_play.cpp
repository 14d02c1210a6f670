// The choice of the next track and starting it.
#include "app/form1.h"

void Form1::PlayTheFile(bool, bool) {}
void Form1::ScrollToItem(int) {}
