#include "support/private_sound_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <cmath>
#include <csignal>
#include <cstring>

namespace {

const QString sinkName = QStringLiteral("brisvane_test");
constexpr int rate = 44100;
constexpr int channels = 2;

} // namespace

PrivateSoundServer::PrivateSoundServer()
{
    if (!folder_.isValid()) {
        return;
    }
    const QString socket = folder_.filePath(QStringLiteral("pulse/native"));
    // As root the server must be told that it is a per-user one (--system=false).
    ok_ = run({QStringLiteral("pulseaudio"), QStringLiteral("-n"),
               QStringLiteral("--daemonize=yes"), QStringLiteral("--system=false"),
               QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=yes"),
               QStringLiteral("--log-target=file:") + folder_.filePath(QStringLiteral("log")),
               QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                   .arg(socket),
               // The command line of the server (pacmd), which can drop a client.
               QStringLiteral("--load=module-cli-protocol-unix socket=%1")
                   .arg(folder_.filePath(QStringLiteral("pulse/cli"))),
               QStringLiteral("--load=module-null-sink sink_name=%1 rate=%2 channels=%3")
                   .arg(sinkName)
                   .arg(rate)
                   .arg(channels)});
    if (!ok_) {
        return;
    }
    // The daemon forks before it listens: ask until it answers (bounded).
    ok_ = QTest::qWaitFor(
              [this] {
                  return run({QStringLiteral("pactl"), QStringLiteral("info")});
              },
              10000) &&
          run({QStringLiteral("pactl"), QStringLiteral("set-default-sink"), sinkName});
}

PrivateSoundServer::~PrivateSoundServer()
{
    if (usedInThisProcess_) {
        for (const QString &name : clientEnvironment().keys()) {
            qunsetenv(name.toLocal8Bit().constData());
        }
    }
    if (background_.state() != QProcess::NotRunning) {
        background_.kill();
        background_.waitForFinished(5000);
    }
    QFile pidFile(folder_.filePath(QStringLiteral("pulse/pid")));
    if (pidFile.open(QIODevice::ReadOnly)) {
        const pid_t pid = pidFile.readAll().trimmed().toInt();
        if (pid > 0 && ::kill(pid, SIGTERM) == 0) {
            // Its files go with the folder once it has ended (bounded wait).
            if (!QTest::qWaitFor([pid] { return ::kill(pid, 0) != 0; }, 5000)) {
                qWarning("the private sound server did not end");
            }
        }
    }
}

QHash<QString, QString> PrivateSoundServer::clientEnvironment() const
{
    return {{QStringLiteral("PULSE_SERVER"),
             QStringLiteral("unix:") + folder_.filePath(QStringLiteral("pulse/native"))},
            {QStringLiteral("PULSE_RUNTIME_PATH"), folder_.filePath(QStringLiteral("pulse"))},
            {QStringLiteral("PULSE_STATE_PATH"), folder_.filePath(QStringLiteral("state"))}};
}

QProcessEnvironment PrivateSoundServer::toolEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QHash<QString, QString> own = clientEnvironment();
    for (auto entry = own.cbegin(); entry != own.cend(); ++entry) {
        environment.insert(entry.key(), entry.value());
    }
    return environment;
}

bool PrivateSoundServer::run(const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(arguments.first(), arguments.mid(1));
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

QString PrivateSoundServer::output(const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(arguments.first(), arguments.mid(1));
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QList<int> PrivateSoundServer::playbackStreams() const
{
    // One line per stream, its number first.
    const QString listed = output({QStringLiteral("pactl"), QStringLiteral("list"),
                                   QStringLiteral("short"), QStringLiteral("sink-inputs")});
    QList<int> numbers;
    for (const QString &line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool isNumber = false;
        const int number = line.section(QLatin1Char('\t'), 0, 0).toInt(&isNumber);
        if (isNumber) {
            numbers.append(number);
        }
    }
    return numbers;
}

int PrivateSoundServer::dropClientsOf(qint64 pid) const
{
    // "Client #N" opens each client's entry; its properties name the process.
    const QString listed =
        output({QStringLiteral("pactl"), QStringLiteral("list"), QStringLiteral("clients")});
    const QString ofThePid = QStringLiteral("application.process.id = \"%1\"").arg(pid);
    int dropped = 0;
    for (const QString &entry : listed.split(QStringLiteral("Client #"), Qt::SkipEmptyParts)) {
        const QString number = entry.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (entry.contains(ofThePid) &&
            run({QStringLiteral("pacmd"), QStringLiteral("kill-client"), number})) {
            ++dropped;
        }
    }
    return dropped;
}

bool PrivateSoundServer::startRecorder(QProcess &recorder) const
{
    recorder.setProcessEnvironment(toolEnvironment());
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=") + sinkName + QStringLiteral(".monitor"),
                    QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=%1").arg(rate),
                    QStringLiteral("--channels=%1").arg(channels),
                    QStringLiteral("--latency-msec=20")});
    return recorder.waitForStarted(5000);
}

double PrivateSoundServer::levelOver(int durationMs) const
{
    QProcess recorder;
    if (!startRecorder(recorder)) {
        return -1;
    }
    const qsizetype wanted = qsizetype(rate) * channels * 2 * durationMs / 1000;
    QByteArray recorded;
    const QDeadlineTimer deadline(durationMs + 5000);
    while (recorded.size() < wanted && !deadline.hasExpired() &&
           recorder.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        recorded += recorder.readAllStandardOutput();
    }
    recorder.kill();
    recorder.waitForFinished(5000);
    if (recorded.size() < wanted) {
        return -1;
    }
    double sum = 0;
    const qsizetype samples = wanted / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        qint16 sample = 0;
        std::memcpy(&sample, recorded.constData() + 2 * i, sizeof sample);
        sum += double(sample) * sample;
    }
    return std::sqrt(sum / double(samples)) / 32768.0;
}

bool PrivateSoundServer::startRecording()
{
    recorded_.clear();
    reading_ = QObject::connect(&background_, &QProcess::readyReadStandardOutput, &background_,
                                [this] { recorded_ += background_.readAllStandardOutput(); });
    return startRecorder(background_);
}

qint64 PrivateSoundServer::recordedMs()
{
    recorded_ += background_.readAllStandardOutput();
    return recorded_.size() / (channels * 2) * 1000 / rate;
}

sound_recorder::Recording PrivateSoundServer::stopRecording()
{
    recorded_ += background_.readAllStandardOutput();
    background_.kill();
    background_.waitForFinished(5000);
    QObject::disconnect(reading_);
    sound_recorder::Recording recording;
    recording.rate = rate;
    recording.samples.resize(static_cast<size_t>(recorded_.size() / 2));
    std::memcpy(recording.samples.data(), recorded_.constData(),
                recording.samples.size() * sizeof(qint16));
    recorded_.clear();
    return recording;
}

void PrivateSoundServer::useInThisProcess()
{
    const QHash<QString, QString> own = clientEnvironment();
    for (auto entry = own.cbegin(); entry != own.cend(); ++entry) {
        qputenv(entry.key().toLocal8Bit().constData(), entry.value().toLocal8Bit());
    }
    usedInThisProcess_ = true;
}
