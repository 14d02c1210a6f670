#include "playback/track_choice.h"

#include "core/app_error.h"
#include "platform/clock_random.h"
#include "platform/file_probe.h"

#include <QFileInfo>
#include <cmath>

double RandomUpTo(ClockRandom &random, int n)
{
    return std::floor(random.nextUniform() * n) + 1.0;
}

int DrawEntry(ClockRandom &random, int count)
{
    return static_cast<int>(RandomUpTo(random, count));
}

int DrawAgainWhileSame(ClockRandom &random, int count, int entry, int lastPlayed)
{
    if (count > 1 && lastPlayed >= 1 && lastPlayed <= count) {
        while (entry == lastPlayed) {
            entry = DrawEntry(random, count);
        }
    }
    return entry;
}

int NextInOrder(int selected, int count, bool goBack)
{
    if (goBack) {
        return selected != 1 ? selected - 1 : count;
    }
    return selected < count ? selected + 1 : 1;
}

bool IsNormalExistingFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) {
        return false;
    }
    return FileProbe::IsRegularFile(path);
}

namespace {

void reseedFromClock(ClockRandom &clock)
{
    clock.seed(clock.secondsSinceMidnight());
}

// "Play randomly". Each part is its own statement under 112: when no entry is selected, the
// read of the entry played last fails once, and the first draw stands.
void chooseAtRandom(ChoiceSteps &steps, ClockRandom &random, int count)
{
    int entry = 1;
    steps.at(112, [&] {
        reseedFromClock(random);
        entry = DrawEntry(random, count);
    });
    if (count > 1) {
        steps.at(112,
                 [&] { entry = DrawAgainWhileSame(random, count, entry, steps.selectedIndex()); });
    }
    steps.at(112, [&] { steps.select(entry); });
}

// "Play in order": a pick from the list plays itself, otherwise one step with wrap-around.
// When no entry is selected, the reads fail one after another.
void chooseInOrder(ChoiceSteps &steps, const ChoiceRules &rules)
{
    steps.reached(120);
    if (rules.pickedFromList) {
        return;
    }
    steps.reached(122);
    const int count = rules.count;
    int selected = 0;
    if (rules.goBack) {
        const bool known = steps.at(124, [&] { selected = steps.selectedIndex(); });
        if (!known || selected != 1) {
            steps.at(126, [&] { steps.select(steps.selectedIndex() - 1); });
        } else {
            steps.at(128, [&] { steps.select(NextInOrder(1, count, true)); });
        }
        return;
    }
    const bool known = steps.at(130, [&] { selected = steps.selectedIndex(); });
    if (!known || selected < count) {
        steps.at(132, [&] { steps.select(steps.selectedIndex() + 1); });
    } else {
        steps.at(134, [&] { steps.select(NextInOrder(count, count, false)); });
    }
}

// Plays back the draw that gives one entry, then draws that give any other.
class ReplayedDraws final : public ClockRandom {
public:
    ReplayedDraws(int entry, int count)
        : entry_(entry)
        , count_(count)
    {
    }
    [[nodiscard]] float secondsSinceMidnight() override { return 0.0F; }
    void seed(float) override {}
    [[nodiscard]] double nextUniform() override
    {
        const int drawn = first_ ? entry_ : entry_ % count_ + 1;
        first_ = false;
        return (drawn - 0.5) / count_;
    }

private:
    int entry_;
    int count_;
    bool first_ = true;
};

} // namespace

bool ChooseEntry(ChoiceSteps &steps, ClockRandom &random, const ChoiceRules &rules)
{
    steps.reached(106);
    if (rules.pickedIndex != 0) {
        steps.at(108, [&] { steps.select(rules.pickedIndex); });
        return true;
    }
    steps.reached(112);
    if (rules.order == PlayOrder::Random) {
        chooseAtRandom(steps, random, rules.count);
        return false;
    }
    steps.reached(118);
    if (rules.order == PlayOrder::InOrder) {
        chooseInOrder(steps, rules);
    }
    // Neither order selected: the selected entry plays again.
    return false;
}

DryChoice::DryChoice(int selected, int count)
    : selected_(selected)
    , count_(count)
{
}

bool DryChoice::at(int, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &) {
        failed_ = true;
    }
    return false;
}

int DryChoice::selectedIndex()
{
    if (selected_ < 1 || selected_ > count_) {
        throw AppError(errors::objectNotSet);
    }
    return selected_;
}

void DryChoice::select(int index)
{
    if (index < 1 || index > count_) {
        throw AppError(errors::indexOutOfBounds);
    }
    selected_ = index;
}

bool WouldChooseAgain(int selected, const ChoiceRules &rules, int entry)
{
    if (entry < 1 || entry > rules.count) {
        return false;
    }
    DryChoice steps(selected, rules.count);
    ReplayedDraws draws(entry, rules.count);
    ChooseEntry(steps, draws, rules);
    return steps.chosen() == entry;
}

void FailedEntries::clear()
{
    paths_.clear();
    unfailed_ = 0;
}

bool FailedEntries::coverList(int count, const std::function<QString(int)> &pathAt)
{
    if (count <= 0 || paths_.isEmpty()) {
        return false;
    }
    // From the entry that had not failed when last looked at, round the list once.
    const int from = unfailed_ >= 1 && unfailed_ <= count ? unfailed_ : 1;
    for (int step = 0; step < count; ++step) {
        const int entry = (from - 1 + step) % count + 1;
        if (!paths_.contains(pathAt(entry))) {
            unfailed_ = entry;
            return false;
        }
    }
    return true;
}
