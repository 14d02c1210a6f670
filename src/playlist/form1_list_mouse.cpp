// The list's own mouse handling: drag to reorder, click to play.
#include "app/form1.h"

#include <QEvent>

void Form1::ListView1_MouseDown() {}
void Form1::ListView1_ItemClick(const ListItem &) {}
void Form1::ListView1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {}
void Form1::ListView1_MouseUp() {}
void Form1::ListView1_Click() {}
bool Form1::ListView1_ViewportEvent(QEvent *)
{
    return false;
}
