// The deferred start-up step and the message pump with the global hot keys.
#include "app/form1.h"

void Form1::Timer1_Timer() {}
void Form1::ProcessMessages() {}
void Form1::PostHotKey(int id)
{
    pendingHotKeys_.append(id);
}
