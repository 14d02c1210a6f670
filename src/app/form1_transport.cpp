// The transport buttons: each forwards its command to the transport's one dispatch, as the
// pump does for a hot key or a media-control request; the command carries the button's own
// error report. The captions of the start/stop and pause/resume buttons are the
// transport's.
#include "app/form1.h"
#include "playback/transport.h"

#include <QPushButton>

void Form1::PushButton1_Click()
{
    transport_->Run(TransportCommand::StartStop);
}

void Form1::PushButton4_Click()
{
    transport_->Run(TransportCommand::PauseResume);
}

void Form1::PushButton6_Click()
{
    transport_->Run(TransportCommand::Previous);
}

void Form1::PushButton7_Click()
{
    transport_->Run(TransportCommand::Next);
}

void Form1::ShowTransportCaptions()
{
    PushButton1->setText(transport_->StartStopCaption());
    PushButton4->setText(transport_->PauseResumeCaption());
}

void Form1::PushButton_MouseMove()
{
    if (MousePointer() != Pointer::Busy) {
        setMousePointer(Pointer::Custom);
    }
}
