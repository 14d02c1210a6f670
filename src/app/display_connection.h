#pragma once

#include <QtGlobal>

// Watches the toolkit connect to the display while the application object is made. Where no
// display can be opened (DISPLAY unset, or no server answers there), the toolkit gives up with
// a fatal message about its platform plugins and aborts (status 134); instead the program says
// plainly on standard error that no display could be opened and ends with status 1. The
// toolkit's other messages meanwhile are held back and passed on once it has connected (they
// are part of its failure otherwise). One watch at a time, on the main thread.
class DisplayConnectionWatch {
public:
    DisplayConnectionWatch();
    // Passes the held-back messages on, if connected() has not.
    ~DisplayConnectionWatch();

    DisplayConnectionWatch(const DisplayConnectionWatch &) = delete;
    DisplayConnectionWatch &operator=(const DisplayConnectionWatch &) = delete;

    // The application object exists: the held-back messages are passed on, and messages go
    // their usual way again.
    void connected();

private:
    QtMessageHandler previous_ = nullptr;
    bool watching_ = false;
};

// The line said when no display could be opened, for the DISPLAY value given (null: unset).
[[nodiscard]] QByteArray NoDisplayMessage(const char *display);
