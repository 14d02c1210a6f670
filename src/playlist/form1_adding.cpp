// Adding files through the open dialog and by dropping them, and clearing the list.
#include "app/form1.h"

void Form1::PushButton5_Click() {}
bool Form1::ListView1_OLEDragOver(const QMimeData *) const { return false; }
void Form1::ListView1_OLEDragDrop(const QStringList &) {}
void Form1::PushButton11_Click() {}
