// The transport buttons and the end-of-track poll.
#include "app/form1.h"

void Form1::PushButton1_Click() {}
void Form1::PushButton4_Click() {}
void Form1::PushButton6_Click() {}
void Form1::PushButton7_Click() {}
void Form1::tmrTimer_Timer() {}
void Form1::MusicPlayer_EndOfStream() {}
void Form1::PushButton_MouseMove() {}
