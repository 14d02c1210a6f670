#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What the program was asked on its command line: brisvane [--help] [--version] [FILE|FOLDER]...
struct CommandLine {
    enum class Request {
        Run,         // start (or hand the paths to the running player)
        ShowHelp,    // print the usage and end
        ShowVersion, // print the version and end
        Refuse,      // an option the program does not know: say so and end
    };
    Request request = Request::Run;
    // Files and folders to add, in the order given.
    QStringList paths;
    // Names left out because they are not valid UTF-8 (the stored list could not keep them).
    int namesLeftOut = 0;
    // For Refuse: what was wrong.
    QString problem;
};

// The arguments after the program's name, as the bytes the system gave them. "--" ends the
// options: everything after it is a path, even when it starts with "-".
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<QByteArray> &arguments);
[[nodiscard]] std::vector<QByteArray> ArgumentsOf(int argc, char *argv[]);

// The paths made absolute against the working folder (the running player that may take them
// has a working folder of its own).
[[nodiscard]] QStringList AbsolutePaths(const QStringList &paths);
// Says on standard error that names were left out, if any were.
void TellNamesLeftOut(const CommandLine &line);

[[nodiscard]] QString CommandLineHelp();
[[nodiscard]] QString CommandLineVersion();

// --help and --version, answered on standard output before anything is opened (a display
// included): the exit status to end with, or none when the program is to start.
[[nodiscard]] std::optional<int> AnswerInformationRequest(const std::vector<QByteArray> &arguments);
// An option the program does not know, said on standard error once the toolkit has taken its
// own options out of the arguments: the exit status to end with, or none.
[[nodiscard]] std::optional<int> RefuseUnknownOption(const std::vector<QByteArray> &arguments);
