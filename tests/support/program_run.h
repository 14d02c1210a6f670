#pragma once

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

// How a test runs the real program: with its settings under a folder of the test's own, on the
// offscreen platform unless the suite watches its windows on the test's X server ("xcb").
struct ProgramRun {
    explicit ProgramRun(QString settingsFolder)
        : configHome(std::move(settingsFolder))
    {
    }

    QString configHome;
    // The toolkit's platform; empty: the program chooses, as it does when a desktop starts it.
    QString platform = QStringLiteral("offscreen");
    // Further environment; an empty value removes the variable.
    QHash<QString, QString> environment;
    // The program's own arguments.
    QStringList arguments;
    // A command that runs the program in its turn (nohup), or none.
    QString launcher;
    // Standard error is read by the test instead of passed on to the test's own.
    bool captureErrors = false;
    // The program joins the test's own session bus (a suite run under dbus-run-session has a
    // private one). Otherwise it gets an address where no bus answers and runs alone: programs
    // of suites that run side by side never take one another for the running player.
    bool onTheTestsBus = false;
};

// A run on the test's X server (the xcb platform), or on the display given (":N").
[[nodiscard]] ProgramRun X11ProgramRun(const QString &settingsFolder,
                                       const QString &display = QString());

// Starts the program as the run describes; wait for it with program.waitForStarted().
void StartProgram(QProcess &program, const ProgramRun &run);

// The build's program folder: the folder of the player's executable, where the build puts the
// program's data files (pointers, artwork, sample tracks).
[[nodiscard]] QString BuiltProgramFolder();

// The settings file of a program started with the configuration folder.
[[nodiscard]] QString ProgramSettingsPath(const QString &configHome);

// Stores the list for a program started with the configuration folder, to be played in list
// order.
void StoreListPlayedInOrder(const QString &configHome, const QStringList &list);

// Gives the run an address where no system bus answers: nothing the program asks of the
// system's services (logind) reaches the machine's own.
void WithoutSystemBus(ProgramRun &run);

// A private X server (Xvfb) without a window manager, on a display number of its own, for as
// long as the object lives.
class BareXServer {
public:
    explicit BareXServer(const QString &screen = QStringLiteral("1280x1024x24"));
    ~BareXServer();
    BareXServer(const BareXServer &) = delete;
    BareXServer &operator=(const BareXServer &) = delete;

    // ":N", or empty when the server did not start.
    [[nodiscard]] const QString &display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};
