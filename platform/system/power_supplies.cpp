/*
 * Turns a tree of one-value text files into a sorted list of supplies. list() walks the root,
 * drops what is not a folder or belongs to an attached device, and hands each remaining folder to
 * readSupply. That reads its values through readValue and readNumber, where a missing file or a
 * malformed number becomes nullopt, so a bad number blanks a field instead of failing the list.
 */
#include "platform/system/power_supplies.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

namespace mirl::platform::system {

namespace {

std::optional<std::string> readValue(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

std::optional<long long> readNumber(const std::filesystem::path& file) {
    auto text = readValue(file);
    if (!text || text->empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        long long value = std::stoll(*text, &used);
        // The whole text must be the number: "57%" stops after 2 of 3 characters and is refused.
        if (used != text->size()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        // stoll throws when the text does not start with a number or the value overflows.
        return std::nullopt;
    }
}

PowerSupply::Type typeOf(const std::string& name) {
    if (name == "Battery") return PowerSupply::Type::battery;
    if (name == "Mains") return PowerSupply::Type::mains;
    if (name == "UPS") return PowerSupply::Type::ups;
    // Matches at position 0 only, so longer names such as "USB_PD" count as USB too.
    if (name.rfind("USB", 0) == 0) return PowerSupply::Type::usb;
    return PowerSupply::Type::other;
}

// Amounts left and full plus the draw, in energy (µWh, µW) or in charge
// (µAh, µA), whichever the battery reports.
struct Amounts {
    std::optional<long long> now, full, rate;
};

Amounts amountsOf(const std::filesystem::path& folder) {
    Amounts energy{readNumber(folder / "energy_now"), readNumber(folder / "energy_full"),
                   readNumber(folder / "power_now")};
    // Energy is used only when both left and full are there; otherwise all three come from charge,
    // so the two units never mix in one set.
    if (energy.now && energy.full) return energy;
    return {readNumber(folder / "charge_now"), readNumber(folder / "charge_full"),
            readNumber(folder / "current_now")};
}

// The units cancel: 30000000 µWh at 10000000 µW is 3 hours, so 180. A draw of zero gives no
// estimate rather than a division by zero.
std::optional<int> minutes(long long amount, std::optional<long long> rate) {
    if (!rate || *rate <= 0 || amount < 0) return std::nullopt;
    return static_cast<int>(std::lround(static_cast<double>(amount) * 60.0 / *rate));
}

std::optional<int> secondsAsMinutes(std::optional<long long> seconds) {
    if (!seconds || *seconds <= 0) return std::nullopt;
    // Rounds down: 5400 gives 90, 59 gives 0.
    return static_cast<int>(*seconds / 60);
}

PowerSupply readSupply(const std::filesystem::path& folder) {
    PowerSupply supply;
    supply.name = folder.filename().string();
    supply.typeName = readValue(folder / "type").value_or("");
    supply.type = typeOf(supply.typeName);
    if (auto online = readNumber(folder / "online")) supply.online = *online != 0;
    if (auto capacity = readNumber(folder / "capacity")) {
        supply.capacityPercent = static_cast<int>(std::clamp<long long>(*capacity, 0, 100));
    }
    // Other types leave here with the status and time fields absent.
    if (supply.type != PowerSupply::Type::battery) return supply;

    auto status = readValue(folder / "status");
    if (status) {
        supply.isCharging = *status == "Charging";
        supply.isCharged = *status == "Full";
    }
    Amounts amounts = amountsOf(folder);
    supply.minutesToEmpty = secondsAsMinutes(readNumber(folder / "time_to_empty_now"));
    supply.minutesToFull = secondsAsMinutes(readNumber(folder / "time_to_full_now"));
    // An absent status equals neither text, so nothing is derived without knowing the direction.
    if (status == "Discharging" && !supply.minutesToEmpty && amounts.now) {
        supply.minutesToEmpty = minutes(*amounts.now, amounts.rate);
    }
    if (status == "Charging" && !supply.minutesToFull && amounts.now && amounts.full) {
        supply.minutesToFull = minutes(*amounts.full - *amounts.now, amounts.rate);
    }
    // Only when the kernel gave no percentage: 2000000 of 4000000 gives 50. The clamp covers an
    // amount left that exceeds full.
    if (!supply.capacityPercent && amounts.now && amounts.full && *amounts.full > 0) {
        supply.capacityPercent = static_cast<int>(
            std::clamp<long long>(std::llround(100.0 * *amounts.now / *amounts.full), 0, 100));
    }
    return supply;
}

bool powersTheMachine(const std::filesystem::path& folder) {
    // A supply without a scope file counts as the machine's own.
    return readValue(folder / "scope").value_or("System") != "Device";
}

}  // namespace

PowerSupplies::PowerSupplies(std::filesystem::path root) : root_(std::move(root)) {}

std::vector<PowerSupply> PowerSupplies::list() const {
    std::vector<PowerSupply> supplies;
    std::error_code error;
    // With the error code, a missing root yields an empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(root_, error)) {
        // The entries are symbolic links to the device folders.
        if (!std::filesystem::is_directory(entry.path(), error)) continue;
        if (!powersTheMachine(entry.path())) continue;
        supplies.push_back(readSupply(entry.path()));
    }
    // Directory iteration has no specified order, so the sort is what makes the result stable.
    std::sort(supplies.begin(), supplies.end(),
              [](const PowerSupply& a, const PowerSupply& b) { return a.name < b.name; });
    return supplies;
}

}  // namespace mirl::platform::system
