#include "app/command_line.h"

#include "core/log.h"
#include "core/texts.h"

#include <QDir>
#include <QStringDecoder>
#include <cstdio>

namespace {

CommandLine onlyRequest(CommandLine::Request request)
{
    CommandLine line;
    line.request = request;
    return line;
}

// A name as UTF-8, or nothing when its bytes are not valid UTF-8.
std::optional<QString> decodedName(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::vector<QByteArray> ArgumentsOf(int argc, char *argv[])
{
    std::vector<QByteArray> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

CommandLine ParseCommandLine(const std::vector<QByteArray> &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QByteArray &argument : arguments) {
        if (!optionsEnded && argument.startsWith('-') && argument.size() > 1) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                return onlyRequest(CommandLine::Request::ShowHelp);
            } else if (argument == "--version") {
                return onlyRequest(CommandLine::Request::ShowVersion);
            } else {
                CommandLine refused = onlyRequest(CommandLine::Request::Refuse);
                refused.problem =
                    QStringLiteral("unknown option: %1").arg(QString::fromLocal8Bit(argument));
                return refused;
            }
            continue;
        }
        if (const std::optional<QString> name = decodedName(argument)) {
            if (!name->isEmpty()) {
                line.paths.append(*name);
            }
        } else {
            ++line.namesLeftOut;
        }
    }
    return line;
}

QStringList AbsolutePaths(const QStringList &paths)
{
    QStringList absolute;
    for (const QString &path : paths) {
        absolute.append(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    }
    return absolute;
}

void TellNamesLeftOut(const CommandLine &line)
{
    if (line.namesLeftOut > 0) {
        // The program goes on with the names it could read.
        Log::failure() << "brisvane:" << line.namesLeftOut << "name(s) left out: not valid UTF-8.";
    }
}

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: brisvane [OPTION]... [FILE|FOLDER]...\n"
        "Plays a list of audio files (meant for FLAC), at random or in order.\n"
        "\n"
        "Files are added to the list as dropped files are, folders as \"Add All FLAC File(s) In\n"
        "Folder\" scans them, and the first one added is played. When the player is already\n"
        "running, they go to it, and without any it brings its window back.\n"
        "\n"
        "  -h, --help     show this help and end\n"
        "      --version  show the version and end\n");
}

QString CommandLineVersion()
{
    return QStringLiteral("brisvane (%1) %2\n")
        .arg(texts::displayName, QStringLiteral(BRISVANE_VERSION));
}

std::optional<int> AnswerInformationRequest(const std::vector<QByteArray> &arguments)
{
    switch (ParseCommandLine(arguments).request) {
    case CommandLine::Request::ShowHelp:
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Request::ShowVersion:
        std::fputs(CommandLineVersion().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Request::Run:
    case CommandLine::Request::Refuse:
        break;
    }
    return std::nullopt;
}

std::optional<int> RefuseUnknownOption(const std::vector<QByteArray> &arguments)
{
    const CommandLine line = ParseCommandLine(arguments);
    if (line.request != CommandLine::Request::Refuse) {
        return std::nullopt;
    }
    std::fprintf(stderr, "brisvane: %s\nTry 'brisvane --help'.\n",
                 line.problem.toLocal8Bit().constData());
    return 2;
}
