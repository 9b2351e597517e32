#include "foundation/memory_usage.h"

#include "foundation/double_extensions.h"
#include "foundation/logger.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/main_queue.h"
#include "platform/system/machine_info.h"
#include "platform/system/memory_figures.h"

namespace mirl {

using platform::system::MemoryFigures;

namespace {

const Logger::Subsystem& memorySubsystem() {
    static const Logger::Subsystem& subsystem =
        *new Logger::Subsystem(Logger::makeSubsystem("memory", {"memorychip"}));
    return subsystem;
}

std::string grouped(uint64_t value) {
    return groupedStringUpTo6Decimals(static_cast<double>(value));
}

}  // namespace

MemoryUsage& MemoryUsage::shared() {
    static MemoryUsage& instance = *new MemoryUsage();
    return instance;
}

MemoryUsage::MemoryUsage() {
    fileLoadedObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlFileLoaded(),
        [this](const Notification&) { logUsage("after file loaded"); },
        [](std::function<void()> work) { platform::dispatch::MainQueue::post(std::move(work)); });
}

std::string MemoryUsage::formatLine(const std::optional<std::string>& label, bool includeLocation,
                                    const std::string& function, int line,
                                    std::optional<uint64_t> footprint, uint64_t heap) {
    std::string text;
    if (includeLocation) {
        text += function.substr(0, function.find('(')) + ":" + std::to_string(line) + " ";
    }
    text += "Memory usage";
    if (label) text += " " + *label;
    text += ":";
    if (footprint) text += " footprint " + grouped(*footprint) + " b";
    text += " heap " + grouped(heap) + " b";
    return text;
}

void MemoryUsage::logUsage(const std::optional<std::string>& label, bool includeLocation,
                           const std::string& function, int line) {
    if (!Logger::isEmitting(Logger::Level::debug)) return;
    MemoryFigures figures = MemoryFigures::read();
    if (!figures.residentBytes) {
        Logger::log("Cannot read the resident memory of the process from /proc/self/status",
                    Logger::Level::error, memorySubsystem());
    }
    Logger::log(formatLine(label, includeLocation, function, line, figures.residentBytes,
                           MemoryFigures::heapInUseBytes()),
                Logger::Level::debug, memorySubsystem());
}

namespace {
std::optional<std::string> reported(std::optional<std::string> value, const char* what) {
    if (!value) {
        Logger::log(std::string("The system does not tell ") + what, Logger::Level::warning);
    }
    return value;
}
}  // namespace

std::optional<std::string> Sysctl::getString(const std::string& name) {
    if (name == "hw.model") return reported(platform::system::MachineInfo::model(), "hw.model");
    if (name == "machdep.cpu.brand_string") {
        return reported(platform::system::MachineInfo::processorBrand(),
                        "machdep.cpu.brand_string");
    }
    return reported(std::nullopt, name.c_str());
}

std::optional<std::string> Sysctl::hwModel() const { return getString("hw.model"); }

std::optional<std::string> Sysctl::machineCpuBrandString() const {
    return getString("machdep.cpu.brand_string");
}

}  // namespace mirl
