#pragma once

#include <QUrl>

// Opens a web address or a folder in the desktop's default application. A seam, so that
// tests never launch a browser or a file manager.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Returns false when the desktop refused; callers treat that as the shell's business.
    virtual bool open(const QUrl &url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override;
};
