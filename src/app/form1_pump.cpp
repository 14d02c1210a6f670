// The deferred start-up step: the global hot keys registered, the window shown, the pump
// entered.
#include "app/form1.h"

#include "app/hot_key_table.h"
#include "app/message_pump.h"
#include "core/error_report.h"
#include "platform/hot_keys.h"
#include "playback/transport.h"

#include <QTimer>
#include <vector>

namespace {

// After the window is shown: long enough for the start-up to be over, short of a user's first
// request.
constexpr int prepareToPlayAfterMs = 500;

} // namespace

void Form1::Timer1_Timer()
{
    // This step runs once. Stopped here, the timer can neither tick again inside the pump's
    // nested event processing nor keep waking the idle program every 10 ms.
    Timer1->stop();
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("Timer1_Timer"));
    report.at(100, [&] { pump_->Begin(); });
    if (!hotKeys_) {
        hotKeys_ = services_.hotKeys([this](int id) { pump_->PostHotKey(id); });
    }
    // The five names go to the server together; each statement below then takes its answer.
    std::vector<QByteArray> atomNames;
    for (const HotKeyDesign &design : hotKeyTable) {
        atomNames.emplace_back(design.atomName);
    }
    hotKeys_->expectAtoms(atomNames);
    for (std::size_t i = 0; i < hotKeyTable.size(); ++i) {
        report.at(102 + 2 * static_cast<int>(i),
                  [&] { pump_->setHotKeyId(i, hotKeys_->addAtom(hotKeyTable[i].atomName)); });
    }
    for (std::size_t i = 0; i < hotKeyTable.size(); ++i) {
        // A combination that another program holds already stays unregistered, silently.
        report.at(112 + 2 * static_cast<int>(i), [&] {
            hotKeys_->registerHotKey(pump_->HotKeyId()[i], hotKeyModifiers,
                                     hotKeyTable[i].virtualKey);
        });
    }
    // Persistent drawing: Qt widgets always paint through the window's back buffer and
    // repaint from it, so there is nothing to switch on.
    report.reached(122);
    report.at(124, [&] { show(); });
    // The first track is made ready to play once the window is up, before the user asks.
    QTimer::singleShot(prepareToPlayAfterMs, transport_.get(), &Transport::PrepareToPlay);
    report.at(126, [&] { pump_->Run(); });
}
