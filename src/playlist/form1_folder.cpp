// "Add All FLAC File(s) In Folder".
#include "app/form1.h"

void Form1::PushButton2_Click() {}
