#pragma once

#include <QSet>
#include <QString>
#include <functional>

class ClockRandom;

// The decisions of the track choice, without the list control.

// floor(r * n) + 1 for r uniform in [0, 1): a whole number from 1 to n for n >= 1; 1 for 0.
[[nodiscard]] double RandomUpTo(ClockRandom &random, int n);

// RandomUpTo(count) taken as a whole number: 1 to count, uniform; 1 when count is 0.
[[nodiscard]] int DrawEntry(ClockRandom &random, int count);

// The random choice's second half: given a first draw, draws again while it equals lastPlayed
// so that the same entry never plays twice in a row when there is a choice (count > 1).
// lastPlayed 0 means no entry to avoid: the first draw stands.
[[nodiscard]] int DrawAgainWhileSame(ClockRandom &random, int count, int entry, int lastPlayed);

// The in-order move from the selected entry (1-based), wrapping at both ends.
[[nodiscard]] int NextInOrder(int selected, int count, bool goBack);

// A file that can be played: an existing regular file whose name does not begin with "."
// (a hidden file counts as missing). Never blocks, also on a FIFO or a device.
[[nodiscard]] bool IsNormalExistingFile(const QString &path);

// The play order of the option buttons: "Play randomly", "Play in order", or neither selected.
enum class PlayOrder { Random, InOrder, Neither };

// What a choice goes on besides the selected entry.
struct ChoiceRules {
    int count = 0;
    // A pick from the list (1-based; 0 none) wins over the play order.
    int pickedIndex = 0;
    // In order, the selected entry itself plays rather than the one after it.
    bool pickedFromList = false;
    PlayOrder order = PlayOrder::Neither;
    // In order, a step back rather than forward.
    bool goBack = false;
};

// The steps of a choice, each under its statement number. PlayTheFile runs them on the list
// under its error report; the choice made ahead of the end of a track runs them on a copy of
// the selection, where a step that fails means that nothing is chosen ahead.
class ChoiceSteps {
public:
    virtual ~ChoiceSteps() = default;
    // Runs one step; false when it failed.
    virtual bool at(int line, const std::function<void()> &step) = 0;
    virtual void reached(int line) = 0;
    // The selected entry (1-based); throws AppError when none is selected.
    [[nodiscard]] virtual int selectedIndex() = 0;
    // Makes an entry the selected one; throws AppError for an index out of range.
    virtual void select(int index) = 0;
};

// The one set of rules for the choice of the entry to play: a pick from the list, else a
// random entry other than the selected one (the generator reseeded from the clock first), else
// one step in list order with wrap-around, else (neither order) the selected entry again.
// Returns true when the pick was taken (the caller clears it).
bool ChooseEntry(ChoiceSteps &steps, ClockRandom &random, const ChoiceRules &rules);

// The choice run on a copy of the selection: nothing is shown and the list is not touched.
class DryChoice final : public ChoiceSteps {
public:
    // selected: the entry the choice moves on from (0: none is selected).
    DryChoice(int selected, int count);
    bool at(int line, const std::function<void()> &step) override;
    void reached(int) override {}
    [[nodiscard]] int selectedIndex() override;
    void select(int index) override;
    // The entry chosen (the selected one when the choice keeps it); 0 when a step failed.
    [[nodiscard]] int chosen() const { return failed_ ? 0 : selected_; }

private:
    int selected_;
    int count_;
    bool failed_ = false;
};

// Would the rules choose this entry again? For a random choice: is it one that a draw could
// have given (the draws that would give it are replayed).
[[nodiscard]] bool WouldChooseAgain(int selected, const ChoiceRules &rules, int entry);

// The entries whose choice gave no playable track since a track last played, by their paths:
// the end of a track chooses again until every entry of the list is among them, however often
// a random draw gives the same failed entry again.
class FailedEntries {
public:
    void add(const QString &path) { paths_.insert(path); }
    void clear();
    [[nodiscard]] bool contains(const QString &path) const { return paths_.contains(path); }
    // True when the list (count entries; pathAt gives the path of entry 1 .. count) holds
    // entries and every one of them has failed.
    [[nodiscard]] bool coverList(int count, const std::function<QString(int)> &pathAt);

private:
    QSet<QString> paths_;
    // An entry last seen not to have failed: looked at first, so that a long list is not read
    // again after every failure.
    int unfailed_ = 0;
};
