/*
 * Matches key bindings against the rows of a fixed action table and turns the hits into menu
 * shortcuts. compute walks table() row by row and asks sameKeyAction whether a binding performs
 * the row's action; that comparison reads flags and numbers through the two local helpers. The
 * first usable binding fills the row's place in items and later ones go to others, while a row
 * with no usable binding still gets an entry with an empty key. Nothing is kept between calls
 * except the table, which is built once on first use.
 */
#include "app/menu_key_equivalents.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iterator>

#include "key-bindings/window_commands.h"

namespace mirl {

namespace {

using Range = std::pair<double, double>;

// The whole word as a number in the C locale; leading blanks fail.
std::optional<double> number(const std::string& word) {
    // strtod would skip leading blanks by itself, so they have to be refused before it runs. The
    // empty test comes first because front() needs at least one character.
    if (word.empty() || std::isspace(static_cast<unsigned char>(word.front()))) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an ERANGE left from
    // earlier would make a good number fail.
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    // Parsing stops at the first character that does not fit, so "5x" ends before the end of the
    // word and is refused.
    if (end != word.c_str() + word.size() || errno == ERANGE) return std::nullopt;
    return value;
}

// Empty pieces are dropped: "relative++exact" gives two pieces, and an empty text gives none.
std::vector<std::string> splitAtPlus(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        // When no plus is left, end equals the text size, so start lands one past it and the loop
        // ends.
        start = end + 1;
    }
    return pieces;
}

}  // namespace

// The rows live in a function-local static, so the returned reference stays valid and later calls
// do no work. Their order matters outside: compute emits its items in the same order.
const std::vector<MenuKeyEquivalents::Row>& MenuKeyEquivalents::table() {
    const auto plain = [](std::string item, std::vector<std::string> words) {
        return Row{std::move(item), false, std::move(words), false, std::nullopt, std::nullopt};
    };
    // Only the last word may differ from the row here. With a range it may be a number inside the
    // range; without one it must equal the row's number in value, so "1" matches "1.0".
    const auto amount = [](std::string item, std::vector<std::string> words,
                           std::optional<Range> range, std::optional<std::string> suffix) {
        return Row{std::move(item), false, std::move(words), true, range, std::move(suffix)};
    };
    // The window commands' rows first: their table names the item of each.
    static const std::vector<Row> rows = [&] {
        std::vector<Row> all;
        for (const WindowCommand& command : windowCommands()) {
            // Without a menu item there is nothing to put a key on, so such a command gets no row.
            if (command.menuItem.empty()) continue;
            all.push_back(Row{std::string(command.menuItem),
                              true,
                              {std::string(command.word)},
                              false,
                              std::nullopt,
                              std::nullopt});
        }
        // Ranges of rows that share their leading words do not overlap, so a binding serves at
        // most one of them: "multiply speed 1.3" goes to speedUpSlightly and 1.6 to speedUp. In
        // rows with a suffix the last word is also the amount used when no key is bound, so it
        // must stay a number.
        std::vector<Row> playback = {
            plain("cycleAudioTracks", {"cycle", "audio"}),
            plain("cycleSubtitles", {"cycle", "sub"}),
            plain("pause", {"cycle", "pause"}),
            plain("stop", {"stop"}),
            amount("forward", {"seek", "5"}, Range{5, 60}, "seek_forward"),
            amount("backward", {"seek", "-5"}, Range{-60, -5}, "seek_backward"),
            plain("nextFrame", {"frame-step"}),
            plain("previousFrame", {"frame-back-step"}),
            amount("speedUp", {"multiply", "speed", "2.0"}, Range{1.5, 3.0}, "speed_up"),
            amount("speedUpSlightly", {"multiply", "speed", "1.1"}, Range{1.01, 1.49}, "speed_up"),
            amount("speedDown", {"multiply", "speed", "0.5"}, Range{0.0, 0.7}, "speed_down"),
            amount("speedDownSlightly", {"multiply", "speed", "0.9"}, Range{0.71, 0.99},
                   "speed_down"),
            amount("speedReset", {"set", "speed", "1.0"}, std::nullopt, std::nullopt),
            plain("abLoop", {"ab-loop"}),
            plain("fileLoop", {"cycle-values", "loop", "\"inf\"", "\"no\""}),
            amount("halfSize", {"set", "window-scale", "0.5"}, std::nullopt, std::nullopt),
            amount("normalSize", {"set", "window-scale", "1"}, std::nullopt, std::nullopt),
            amount("doubleSize", {"set", "window-scale", "2"}, std::nullopt, std::nullopt),
            plain("fullScreen", {"cycle", "fullscreen"}),
            plain("alwaysOnTop", {"cycle", "ontop"}),
            plain("mute", {"cycle", "mute"}),
            amount("increaseVolume", {"add", "volume", "5"}, Range{5, 10}, "volume_up"),
            amount("decreaseVolume", {"add", "volume", "-5"}, Range{-10, -5}, "volume_down"),
            amount("increaseVolumeSlightly", {"add", "volume", "1"}, Range{1, 2}, "volume_up"),
            amount("decreaseVolumeSlightly", {"add", "volume", "-1"}, Range{-2, -1}, "volume_down"),
            amount("decreaseAudioDelay", {"add", "audio-delay", "-0.5"}, std::nullopt,
                   "audio_delay_down"),
            amount("decreaseAudioDelaySlightly", {"add", "audio-delay", "-0.1"}, std::nullopt,
                   "audio_delay_down"),
            amount("increaseAudioDelay", {"add", "audio-delay", "0.5"}, std::nullopt,
                   "audio_delay_up"),
            amount("increaseAudioDelaySlightly", {"add", "audio-delay", "0.1"}, std::nullopt,
                   "audio_delay_up"),
            amount("resetAudioDelay", {"set", "audio-delay", "0"}, std::nullopt, std::nullopt),
            plain("hideSubtitles", {"cycle", "sub-visibility"}),
            plain("hideSecondSubtitles", {"cycle", "secondary-sub-visibility"}),
            amount("decreaseSubDelay", {"add", "sub-delay", "-0.5"}, std::nullopt,
                   "sub_delay_down"),
            amount("decreaseSubDelaySlightly", {"add", "sub-delay", "-0.1"}, std::nullopt,
                   "sub_delay_down"),
            amount("increaseSubDelay", {"add", "sub-delay", "0.5"}, std::nullopt, "sub_delay_up"),
            amount("increaseSubDelaySlightly", {"add", "sub-delay", "0.1"}, std::nullopt,
                   "sub_delay_up"),
            amount("resetSubDelay", {"set", "sub-delay", "0"}, std::nullopt, std::nullopt),
            amount("increaseTextSize", {"multiply", "sub-scale", "1.1"}, Range{1.01, 1.49},
                   std::nullopt),
            amount("decreaseTextSize", {"multiply", "sub-scale", "0.9"}, Range{0.71, 0.99},
                   std::nullopt),
            amount("resetTextSize", {"set", "sub-scale", "1"}, std::nullopt, std::nullopt),
        };
        all.insert(all.end(), std::make_move_iterator(playback.begin()),
                   std::make_move_iterator(playback.end()));
        return all;
    }();
    return rows;
}

// The words come by value because seek flags are stripped from the copy before it is compared with
// the row.
MenuKeyEquivalents::Match MenuKeyEquivalents::sameKeyAction(
    std::vector<std::string> words, const std::vector<std::string>& row, bool compareLastNumber,
    const std::optional<std::pair<double, double>>& range) {
    Match result;
    if (!words.empty() && words.front() == "seek" && !row.empty() && row.front() == "seek" &&
        words.size() > 2) {
        const std::string flags = words.back();
        if (words.size() == 4) {
            words[2] = words[2] + "+" + words[3];
            words.pop_back();
        }
        auto pieces = splitAtPlus(flags);
        if (auto found = std::find(pieces.begin(), pieces.end(), "relative"); found != pieces.end())
            pieces.erase(found);
        if (auto found = std::find(pieces.begin(), pieces.end(), "exact"); found != pieces.end()) {
            pieces.erase(found);
            result.seekOption = Preference::SeekOption::exact;
        }
        // Once "relative" and "exact" are taken out and nothing is left, the flag word goes too,
        // so "seek 5 relative+exact" shrinks to "seek 5" and can match a two-word row. A flag such
        // as "keyframes" stays, and the size check below then rejects the binding.
        if (pieces.empty()) words.pop_back();
    }
    // Equal sizes keep std::equal below from reading past the row, and a non-empty list makes
    // end() - 1 and back() valid.
    if (words.empty() || words.size() != row.size()) return {};
    if (!compareLastNumber) {
        result.matched = words == row;
        // A row compared word for word carries no amount, so it reports no seek option either.
        result.seekOption.reset();
        return result;
    }
    if (!std::equal(words.begin(), words.end() - 1, row.begin())) return {};
    const auto bindingNumber = number(words.back());
    const auto rowNumber = number(row.back());
    if (!bindingNumber || !rowNumber) return {};
    // Both ends of a range belong to it: 0.7 is still speedDown, and 0.71 is already
    // speedDownSlightly.
    result.matched = range ? *bindingNumber >= range->first && *bindingNumber <= range->second
                           : *bindingNumber == *rowNumber;
    // Set even when the number missed the range, so a value alone does not prove a match.
    result.value = bindingNumber;
    return result;
}

// Rows form the outer loop, so items gets exactly one entry per row, and others is ordered by row
// first and by binding second. Among bindings of one action, the earlier one wins the item.
MenuKeyEquivalents::Result MenuKeyEquivalents::compute(const std::vector<KeyMapping>& bindings,
                                                       const std::vector<std::string>& alternates) {
    Result result;
    for (const Row& row : table()) {
        bool served = false;
        for (const KeyMapping& binding : bindings) {
            // The same word can be bound both as an application command and as a playback command;
            // only the kind the row stands for counts.
            if (binding.isMirlCommand() != row.isMirlCommand) continue;
            const Match match =
                sameKeyAction(binding.action(), row.actionWords, row.compareLastNumber, row.range);
            if (!match.matched) continue;
            const auto key =
                KeyCodeHelper::macOSKeyEquivalent(binding.normalizedPlaybackKey(), false);
            // A key without a menu equivalent leaves served unset, so the next binding of the
            // action can still give the item its shortcut.
            if (!key) continue;
            Assignment assignment{row.item, key->key, key->modifiers, row.titleSuffix,
                                  std::nullopt};
            // A row without a suffix passes on no amount although a number was compared:
            // resetAudioDelay matches on 0, yet its assignment stays without one.
            if (match.value && row.titleSuffix) {
                assignment.amount = Amount{*match.value, match.seekOption};
            }
            (served ? result.others : result.items).push_back(std::move(assignment));
            // Must follow the push above, which reads the flag to choose between items and others.
            served = true;
        }
        if (served) continue;
        // Comparing the row with itself reads its own last word as a number, so an unbound forward
        // gets 5.
        const Match own =
            sameKeyAction(row.actionWords, row.actionWords, row.compareLastNumber, row.range);
        Assignment assignment{row.item, "", KeyModifierFlags{}, row.titleSuffix, std::nullopt};
        if (std::find(alternates.begin(), alternates.end(), row.item) != alternates.end())
            assignment.modifiers = KeyModifierFlags(KeyModifierFlags::option);
        if (own.value && row.titleSuffix) assignment.amount = Amount{*own.value, std::nullopt};
        result.items.push_back(std::move(assignment));
    }
    return result;
}

}  // namespace mirl
