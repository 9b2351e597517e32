/*
 * Turns the platform's list of power supplies into PowerSource snapshots, one for each supply and
 * in the same order.
 */
#include "foundation/power_source.h"

#include "platform/system/power_supplies.h"

namespace mirl {

using platform::system::PowerSupplies;
using platform::system::PowerSupply;

namespace {
// Known kinds get fixed names; the type "other" leaves the switch and keeps the name the supply
// itself reports.
std::string typeName(const PowerSupply& supply) {
    switch (supply.type) {
        case PowerSupply::Type::battery:
            return "InternalBattery";
        case PowerSupply::Type::mains:
            return "AC Power";
        case PowerSupply::Type::usb:
            return "USB";
        case PowerSupply::Type::ups:
            return "UPS";
        case PowerSupply::Type::other:
            break;
    }
    return supply.typeName;
}
}  // namespace

std::vector<PowerSource> PowerSource::getList(const std::filesystem::path& root) {
    std::vector<PowerSource> sources;
    for (const PowerSupply& supply : PowerSupplies(root).list()) {
        PowerSource source;
        source.type = typeName(supply);
        source.isCharging = supply.isCharging;
        source.isCharged = supply.isCharged;
        source.timeToFullyCharge = supply.minutesToFull;
        source.timeToEmpty = supply.minutesToEmpty;
        // The reading is already a percentage, so the maximum is 100. Without a reading both
        // capacities stay unset, which differs from a charge of 0.
        if (supply.capacityPercent) {
            source.maxCapacity = 100;
            source.currentCapacity = supply.capacityPercent;
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace mirl
