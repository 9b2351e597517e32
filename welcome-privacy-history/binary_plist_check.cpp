/*
 * Decides from the bytes alone whether a binary property list may go on to a parser, building none
 * of it. isSafeBinaryPlist fills a Table from the 32-byte trailer and checks its sizes and ranges
 * first, because childrenOf relies on them when it turns an object number into an offset and
 * returns the object's references. The walk then decodes each object reachable from the top once,
 * keeping a mark and a node count for it. Objects the top does not reach are not examined.
 */
#include "welcome-privacy-history/binary_plist_check.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace mirl {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

std::optional<std::uint64_t> readUnsigned(std::string_view bytes, std::size_t at,
                                          std::size_t width) {
    // Testing at against the size first keeps the unsigned subtraction from wrapping. Bytes 01 02
    // read with width 2 give 258.
    if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Table {
    std::string_view bytes;
    std::size_t offsetSize = 0;
    std::size_t refSize = 0;
    std::uint64_t count = 0;
    std::uint64_t top = 0;
    std::uint64_t tableStart = 0;

    // Needs object below count. The caller has checked that count entries fit between tableStart
    // and the trailer, so the position cannot overflow.
    std::optional<std::uint64_t> offsetOf(std::uint64_t object) const {
        auto offset = readUnsigned(
            bytes, static_cast<std::size_t>(tableStart + object * offsetSize), offsetSize);
        if (!offset || *offset < kHeaderSize || *offset >= tableStart) return std::nullopt;
        return offset;
    }
};

// The references an object holds, or none when the object runs outside the
// object area or is malformed.
std::optional<std::vector<std::uint64_t>> childrenOf(const Table& table, std::uint64_t object) {
    auto offset = table.offsetOf(object);
    if (!offset) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(*offset);
    std::size_t end = static_cast<std::size_t>(table.tableStart);
    // Compares by subtraction because from + length could wrap when a file claims a count near
    // 2^64.
    auto fits = [&](std::size_t from, std::uint64_t length) {
        return from <= end && length <= end - from;
    };

    unsigned char marker = static_cast<unsigned char>(table.bytes[at]);
    unsigned type = marker >> 4;
    unsigned info = marker & 0x0F;
    std::size_t next = at + 1;
    std::uint64_t count = info;
    bool counted =
        type == 0x4 || type == 0x5 || type == 0x6 || type == 0xA || type == 0xC || type == 0xD;
    // A low nibble of 15 means the count follows as an integer object: 5F 10 FF is a string of 255
    // characters, with next moved three bytes past the marker.
    if (counted && info == 0x0F) {
        if (!fits(next, 1)) return std::nullopt;
        unsigned char intMarker = static_cast<unsigned char>(table.bytes[next]);
        if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return std::nullopt;
        std::size_t width = std::size_t{1} << (intMarker & 0x0F);
        auto value = readUnsigned(table.bytes, next + 1, width);
        // readUnsigned is bounded by the whole file; fits narrows that to the object area before
        // the offset table.
        if (!value || !fits(next + 1, width)) return std::nullopt;
        count = *value;
        next += 1 + width;
    }

    std::vector<std::uint64_t> children;
    switch (type) {
        case 0x0:
            return children;
        case 0x1:
        case 0x2:
            // The nibble is an exponent: 0x23 is followed by 2^3 = 8 bytes.
            if (info > 4 || !fits(next, std::uint64_t{1} << info)) return std::nullopt;
            return children;
        case 0x3:
            if (!fits(next, 8)) return std::nullopt;
            return children;
        case 0x4:
        case 0x5:
            if (!fits(next, count)) return std::nullopt;
            return children;
        case 0x6:
            // The first test keeps the doubling from wrapping: a count of 2^63 would otherwise
            // become 0 and fit.
            if (count > end || !fits(next, count * 2)) return std::nullopt;
            return children;
        case 0x8:
            if (!fits(next, info + 1)) return std::nullopt;
            return children;
        case 0xA:
        case 0xC:
        case 0xD: {
            // A dictionary stores all its keys, then all its values, so 0xD2 holds four
            // references.
            std::uint64_t refs = type == 0xD ? count * 2 : count;
            // The order matters: count is bounded before refs is trusted, and refs before it is
            // multiplied. The last test also caps the reserve below by the file's size.
            if (count > end || refs > end / table.refSize || !fits(next, refs * table.refSize))
                return std::nullopt;
            children.reserve(static_cast<std::size_t>(refs));
            for (std::uint64_t i = 0; i < refs; ++i) {
                auto child = readUnsigned(
                    table.bytes, next + static_cast<std::size_t>(i) * table.refSize, table.refSize);
                // The walk indexes marks and expanded with these numbers unchecked, so each must
                // be below count here.
                if (!child || *child >= table.count) return std::nullopt;
                children.push_back(*child);
            }
            return children;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

bool isSafeBinaryPlist(std::string_view bytes, BinaryPlistLimits limits) {
    if (bytes.size() < kHeaderSize + kTrailerSize || bytes.substr(0, 7) != "bplist0") return false;
    std::size_t trailer = bytes.size() - kTrailerSize;
    Table table;
    table.bytes = bytes;
    table.offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    table.refSize = static_cast<unsigned char>(bytes[trailer + 7]);
    table.count = *readUnsigned(bytes, trailer + 8, 8);
    table.top = *readUnsigned(bytes, trailer + 16, 8);
    table.tableStart = *readUnsigned(bytes, trailer + 24, 8);
    if (table.offsetSize < 1 || table.offsetSize > 8 || table.refSize < 1 || table.refSize > 8)
        return false;
    if (table.count == 0 || table.top >= table.count) return false;
    if (table.tableStart < kHeaderSize || table.tableStart > trailer) return false;
    // Dividing avoids an overflowing product, and needs the offsetSize check above. It also ties
    // the size of the two vectors below to the size of the file.
    if (table.count > (trailer - table.tableStart) / table.offsetSize) return false;

    // Depth-first walk with an explicit stack. `expanded` holds each finished
    // object's node count in the parsed tree; an object met again while it is
    // still on the stack closes a cycle.
    enum class Mark : std::uint8_t { unseen, onStack, done };
    std::vector<Mark> marks(static_cast<std::size_t>(table.count), Mark::unseen);
    std::vector<std::uint64_t> expanded(static_cast<std::size_t>(table.count), 0);
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t nextChild = 0;
        std::uint64_t nodes = 1;
    };
    std::vector<Frame> stack;
    auto push = [&](std::uint64_t object) {
        auto children = childrenOf(table, object);
        if (!children) return false;
        marks[static_cast<std::size_t>(object)] = Mark::onStack;
        stack.push_back(Frame{object, std::move(*children)});
        // The frame is counted before the test, so with the default limit 32 levels pass and a
        // 33rd is refused.
        return stack.size() <= limits.maximumDepth;
    };
    if (!push(table.top)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.nextChild < frame.children.size()) {
            std::uint64_t child = frame.children[frame.nextChild++];
            Mark mark = marks[static_cast<std::size_t>(child)];
            if (mark == Mark::onStack) return false;
            if (mark == Mark::done) {
                // A shared object is charged by its stored count without a second walk: a
                // three-node subtree referred to twice adds six.
                frame.nodes += expanded[static_cast<std::size_t>(child)];
                if (frame.nodes > limits.maximumExpandedNodes) return false;
                continue;
            }
            // push may reallocate the stack and leave frame dangling, so the loop starts over and
            // fetches it again.
            if (!push(child)) return false;
            continue;
        }
        // Copied out because pop_back destroys the frame they belong to.
        std::uint64_t nodes = frame.nodes;
        std::uint64_t object = frame.object;
        marks[static_cast<std::size_t>(object)] = Mark::done;
        expanded[static_cast<std::size_t>(object)] = nodes;
        stack.pop_back();
        if (!stack.empty()) {
            stack.back().nodes += nodes;
            if (stack.back().nodes > limits.maximumExpandedNodes) return false;
        }
    }
    return true;
}

}  // namespace mirl
