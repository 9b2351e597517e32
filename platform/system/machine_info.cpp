/*
 * Builds descriptive strings from small text files, treating a file that cannot be read like an
 * empty one, so both lookups end in nullopt instead of an error.
 */
#include "platform/system/machine_info.h"

#include <fstream>

namespace mirl::platform::system {

namespace {

std::string trimmed(std::string text) {
    const char* blanks = " \t\r\n";
    // For text of blanks alone the search gives npos, and erasing npos characters empties the
    // string.
    text.erase(0, text.find_first_not_of(blanks));
    std::size_t end = text.find_last_not_of(blanks);
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return trimmed(line);
}

}  // namespace

std::optional<std::string> MachineInfo::model(const std::filesystem::path& dmiRoot) {
    std::string vendor = firstLine(dmiRoot / "sys_vendor");
    std::string product = firstLine(dmiRoot / "product_name");
    std::string text = vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> MachineInfo::processorBrand(const std::filesystem::path& cpuinfo) {
    std::ifstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t colon = line.find(':');
        // Keys are padded with a tab before the colon, hence the trim; only the first colon
        // splits, so a brand may contain others.
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "model name") {
            continue;
        }
        std::string brand = trimmed(line.substr(colon + 1));
        if (!brand.empty()) return brand;
    }
    return std::nullopt;
}

}  // namespace mirl::platform::system
