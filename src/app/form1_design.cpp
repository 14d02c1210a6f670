// The main window's design sheet: every control with its design name, kind, container,
// geometry (in twips, converted at the screen's logical dpi), caption, font and initial
// properties, and the wiring of the controls' events to the window's handlers. Nothing is
// laid out again when the window changes size.
#include "app/form1.h"
#include "core/texts.h"

#include "desktop/controls.h"
#include "desktop/sys_tray.h"
#include "playback/transport.h"
#include "playlist/playlist.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

namespace {

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

double logicalDpi(const QWidget *widget)
{
    const QScreen *screen = widget->screen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

void place(QWidget *widget, Twips twips, double dpi)
{
    widget->setGeometry(TwipsToPixels(twips.left, dpi), TwipsToPixels(twips.top, dpi),
                        TwipsToPixels(twips.width, dpi), TwipsToPixels(twips.height, dpi));
}

// The design's two fonts: the window's own (taken by the list, the frames and the labels) and
// the buttons'.
constexpr double windowPointSize = 9;
constexpr double buttonPointSize = 11.25;

QFont designFont(double pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

void whiteBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

struct SliderDesign {
    int minimum;
    int maximum;
    int smallChange;
    int largeChange;
    int tickFrequency;
    QSlider::TickPosition ticks;
    int value;
};

QSlider *makeSlider(QWidget *container, const QString &name, SliderDesign design)
{
    auto *slider = new QSlider(Qt::Horizontal, container);
    slider->setObjectName(name);
    slider->setRange(design.minimum, design.maximum);
    slider->setSingleStep(design.smallChange);
    slider->setPageStep(design.largeChange);
    slider->setTickInterval(design.tickFrequency);
    slider->setTickPosition(design.ticks);
    slider->setValue(design.value);
    return slider;
}

} // namespace

void Form1::LoadDesignFonts()
{
    // Measuring a text loads the font and readies its shaping.
    for (const double pointSize : {windowPointSize, buttonPointSize}) {
        const QFontMetrics metrics(designFont(pointSize));
        static_cast<void>(metrics.horizontalAdvance(QStringLiteral("Volume:")));
    }
}

QLabel *Form1::Label1(int index) const
{
    return label1_.at(static_cast<std::size_t>(index - 2));
}

void Form1::buildDesignSheet()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    whiteBackground(this);
    setFont(designFont(windowPointSize));
    setMouseTracking(true);
    const double dpi = logicalDpi(this);
    resize(TwipsToPixels(8040, dpi), TwipsToPixels(6990, dpi));
    CentreOnScreen();

    // Created in tab order, so that keyboard focus moves as designed (tab index 0 first).
    ListView1 = new ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setFont(designFont(windowPointSize));
    ListView1->setToolTip(QStringLiteral(
        "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
        "of window to reveal full names."));
    place(ListView1, {120, 120, 7800, 2535}, dpi);
    showPlaylist();

    auto makeButton = [&](const QString &name, const QString &caption, Twips twips) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFont(designFont(buttonPointSize));
        whiteBackground(button);
        button->setMouseTracking(true);
        // A move over a button is the button's own: the button ignores it, and passed on to
        // the window it would put the arrow back over the hand at once.
        button->setAttribute(Qt::WA_NoMousePropagation);
        place(button, twips, dpi);
        return button;
    };
    PushButton5 = makeButton(QStringLiteral("PushButton5"), QStringLiteral("Add FLAC File(s)"),
                             {120, 2750, 3840, 405});
    PushButton2 =
        makeButton(QStringLiteral("PushButton2"), QStringLiteral("Add All FLAC File(s) In Folder"),
                   {4080, 2750, 3840, 405});
    PushButton1 =
        makeButton(QStringLiteral("PushButton1"), texts::startCaption, {120, 3770, 7800, 405});
    PushButton11 = makeButton(QStringLiteral("PushButton11"), QStringLiteral("Clear List"),
                              {120, 3260, 3840, 405});
    PushButton3 = makeButton(QStringLiteral("PushButton3"),
                             QStringLiteral("Load Sample/Example Files"), {4080, 3260, 3840, 405});

    auto makeFrame = [&](const QString &name, const QString &caption, Twips twips) {
        auto *frame = new QGroupBox(caption, this);
        frame->setObjectName(name);
        whiteBackground(frame);
        frame->setMouseTracking(true);
        place(frame, twips, dpi);
        return frame;
    };
    Frame1 = makeFrame(QStringLiteral("Frame1"), QStringLiteral("Random Option"),
                       {120, 5250, 7800, 705});
    Frame2 =
        makeFrame(QStringLiteral("Frame2"), QStringLiteral("Settings"), {120, 8400, 7800, 2265});

    Volume = makeSlider(Frame2, QStringLiteral("Volume"),
                        {0, 10000, 5000, 10000, 10000, QSlider::TicksBothSides, 10000});
    place(Volume, {945, 160, 6660, 630}, dpi);
    Balance = makeSlider(Frame2, QStringLiteral("Balance"),
                         {-10000, 10000, 1000, 2000, 2000, QSlider::TicksBothSides, 0});
    place(Balance, {945, 855, 6660, 630}, dpi);
    Speed = makeSlider(Frame2, QStringLiteral("Speed"),
                       {0, 100, 1, 2, 10, QSlider::TicksBothSides, 50});
    place(Speed, {945, 1530, 6660, 630}, dpi);

    const std::array<std::pair<QString, Twips>, 3> settingsLabels{{
        {QStringLiteral("Volume:"), {135, 383, 690, 225}},
        {QStringLiteral("Balance:"), {135, 1065, 735, 225}},
        {QStringLiteral("Speed:"), {135, 1740, 585, 225}},
    }};
    for (std::size_t i = 0; i < settingsLabels.size(); ++i) {
        auto *label = new QLabel(settingsLabels[i].first, Frame2);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i + 2));
        place(label, settingsLabels[i].second, dpi);
        label->adjustSize();
        label1_[i] = label;
    }

    PushButton4 =
        makeButton(QStringLiteral("PushButton4"), texts::pauseCaption, {120, 4280, 7800, 405});
    PushButton6 =
        makeButton(QStringLiteral("PushButton6"), texts::previousCaption, {120, 4790, 3840, 405});
    PushButton7 =
        makeButton(QStringLiteral("PushButton7"), texts::nextCaption, {4080, 4790, 3840, 405});

    Option1 = new QRadioButton(QStringLiteral("Play randomly"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    place(Option1, {240, 300, 1695, 255}, dpi);
    Option2 = new QRadioButton(QStringLiteral("Play in order"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    place(Option2, {2280, 300, 1695, 255}, dpi);

    Frame3 = makeFrame(QStringLiteral("Frame3"), QStringLiteral("Volume Control"),
                       {120, 6015, 7800, 855});
    Slider1 =
        makeSlider(Frame3, QStringLiteral("Slider1"), {0, 100, 1, 5, 1, QSlider::TicksBelow, 0});
    place(Slider1, {540, 300, 6555, 315}, dpi);
    Label3 = new QLabel(QStringLiteral("Max."), Frame3);
    Label3->setObjectName(QStringLiteral("Label3"));
    place(Label3, {7170, 345, 405, 225}, dpi);
    Label3->adjustSize();
    Label2 = new QLabel(QStringLiteral("Min."), Frame3);
    Label2->setObjectName(QStringLiteral("Label2"));
    place(Label2, {150, 360, 375, 195}, dpi);
    Label2->adjustSize();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    cSysTray1 = new cSysTray(this);
    cSysTray1->setObjectName(QStringLiteral("cSysTray1"));
}

void Form1::wireEvents()
{
    connect(PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
    connect(PushButton11, &QPushButton::clicked, this, &Form1::PushButton11_Click);

    connect(Slider1, &QSlider::valueChanged, this, &Form1::Slider1_Change);
    connect(Volume, &QSlider::valueChanged, this, &Form1::Volume_Scroll);
    connect(Balance, &QSlider::valueChanged, this, &Form1::Balance_Scroll);
    connect(Speed, &QSlider::valueChanged, this, &Form1::Speed_Scroll);
    // Only the button that becomes selected runs its handler.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Option1_Click();
        }
        if (on || !Option2->isChecked()) {
            transport_->ListChanged();
        }
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            Option2_Click();
        }
        if (on || !Option1->isChecked()) {
            transport_->ListChanged();
        }
    });
    // The track chosen ahead of the end of the current one follows the list, its selection
    // and the play order.
    connect(playlist_.get(), &Playlist::entriesChanged, transport_.get(), &Transport::ListChanged);
    connect(&playlist_->selection(), &QItemSelectionModel::selectionChanged, transport_.get(),
            &Transport::ListChanged);
    connect(transport_.get(), &Transport::CaptionsChanged, this, &Form1::ShowTransportCaptions);

    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(cSysTray1, &cSysTray::MouseUp, this, &Form1::cSysTray1_MouseUp);

    for (QPushButton *button : {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5,
                                PushButton6, PushButton7, PushButton11}) {
        button->installEventFilter(this);
    }
    for (QGroupBox *frame : {Frame1, Frame2, Frame3}) {
        frame->installEventFilter(this);
    }
    ListView1->viewport()->installEventFilter(this);
    ListView1->viewport()->setMouseTracking(true);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
}

// ListView1 shows the playlist's entries and selection, and scrolls for it.
void Form1::showPlaylist()
{
    ListView1->ShowEntries(&playlist_->entries(), &playlist_->selection());
    playlist_->SetView(
        {.scrollToTop = [this](int index) { ListView1->ScrollToTop(index); },
         .ensureVisible = [this](int index) { ListView1->ListItems().Item(index).EnsureVisible(); },
         .takeFocus = [this] { ListView1->setFocus(); },
         .shown = [this] { return isVisible(); }});
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1->viewport()) {
        return ListView1_ViewportEvent(event);
    }
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        if (qobject_cast<QPushButton *>(watched) != nullptr) {
            PushButton_MouseMove();
        } else if (qobject_cast<QGroupBox *>(watched) != nullptr) {
            Form_MouseMove();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void Form1::CentreOnScreen()
{
    const QScreen *display = screen();
    if (display == nullptr) {
        return;
    }
    // A window's position is that of its frame; before the window is first shown the frame is
    // not known yet, and the client area itself is centred.
    move(CentredTopLeft(display->availableGeometry(), frameGeometry().size()));
}

void Form1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager has put its frame around the window: centred again with it, once.
    // Without a window manager there is no frame, and the client area stays centred.
    if (centringAwaitsFrame_ && isVisible() && frameGeometry().size() != size()) {
        centringAwaitsFrame_ = false;
        CentreOnScreen();
    }
}

void Form1::closeEvent(QCloseEvent *event)
{
    // Every close request, whatever its source, ends the program: the shutdown sequence
    // stores the list and ends from here.
    Form_QueryUnload();
    event->accept();
}

void Form1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

void Form1::setMousePointer(Pointer pointer)
{
    mousePointer_ = pointer;
    switch (pointer) {
    case Pointer::Default:
        unsetCursor();
        break;
    case Pointer::Busy:
        setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        if (MouseIcon) {
            setCursor(*MouseIcon);
        } else {
            unsetCursor();
        }
        break;
    }
}
