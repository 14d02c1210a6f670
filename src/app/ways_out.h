#pragma once

class Form1;
class QGuiApplication;
class TerminationSignals;

// Every way the program is asked to end stores the list, and a volume that waits to be stored:
// a termination signal ends the window as its close does, the desktop session's end stores
// without leaving (it may still be cancelled), and the end of the event loop stores what is
// left.
void StoreTheListOnEveryWayOut(QGuiApplication &app, TerminationSignals &signals, Form1 &form);
