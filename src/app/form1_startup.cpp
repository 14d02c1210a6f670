// Start-up and shutdown of the main window.
#include "app/form1.h"

#include "desktop/sys_tray.h"
#include "playback/cls_music.h"

#include <QCoreApplication>
#include <QTimer>

Form1::Form1(Services services, QWidget *parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    buildDesignSheet();
    wireEvents();
}

Form1::~Form1() = default;

void Form1::Form_Load() {}

void Form1::Form_QueryUnload()
{
    End();
}

void Form1::End()
{
    if (ended_) {
        return;
    }
    ended_ = true;
    Timer1->stop();
    tmrTimer->stop();
    QCoreApplication::exit(0);
}

void Form1::Form_MouseMove()
{
    if (mousePointer_ != Pointer::Busy) {
        setMousePointer(Pointer::Default);
    }
}
