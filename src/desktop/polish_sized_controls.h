#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <optional>

// Controls whose text is measured when they are polished (just before the window is first
// shown) instead of when they are made. Measuring text is what loads the fonts, so a window
// built from these controls can be made and filled without them: the fonts are needed only
// when the window is about to be shown, and a caption replaced while the window is filled is
// laid out once. (The program's start-up loads the design's fonts ahead, at a moment when it
// would otherwise wait; see Form1::LoadDesignFonts.)

// A frame (group box) whose caption is laid out when the frame is polished. Until then the
// caption is kept aside: title() reads it and setTitle() replaces it, as for any frame.
class DesignFrame final : public QGroupBox {
    Q_OBJECT
public:
    DesignFrame(const QString &caption, QWidget *parent);

    // These hide QGroupBox's own, so that a caption set before the frame is polished waits.
    [[nodiscard]] QString title() const;
    void setTitle(const QString &caption);

protected:
    bool event(QEvent *event) override;

private:
    std::optional<QString> waitingCaption_;
};

// A label that takes the size of its text (its design geometry's top-left corner stays) when it
// is polished.
class AutoSizeLabel final : public QLabel {
    Q_OBJECT
public:
    AutoSizeLabel(const QString &text, QWidget *parent);

protected:
    bool event(QEvent *event) override;
};
