/*
 * Turns a libplist tree into the bytes of a binary property list in two passes. Flattener first
 * numbers the objects, merges equal strings and gathers the containers' child numbers in one
 * shared list. writeBinaryPlist then writes the objects in that order, noting where each begins,
 * and ends with the offset table and trailer. The passes cannot be merged as they stand, since the
 * width of a reference depends on the final number of objects. The tree is read but not freed, and
 * a node of an unsupported kind ends the write with std::invalid_argument.
 */
#include "welcome-privacy-history/binary_plist_writer.h"

#include <plist/plist.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirl {
namespace {

// One object of the file: a node of the tree, or a string (a dictionary key,
// or a string node written once for all its equal copies).
struct Object {
    // Null marks a string object, whose content is in text; for other objects text stays empty.
    plist_t node = nullptr;
    std::string text;
    // The object's slice of the shared reference list. For a dictionary referenceCount is the
    // number of pairs, so its slice is twice as long.
    std::uint64_t firstReference = 0;
    std::uint64_t referenceCount = 0;
};

// The view points into the node's own memory, so it holds only while the node lives unchanged.
std::string_view stringOf(plist_t node) {
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view();
}

class Flattener {
  public:
    // The root goes in first and so becomes object 0, the number the trailer names as the top.
    explicit Flattener(plist_t root) { add(root); }

    // Numbers every object breadth first, so each container's references
    // are known before any object is written.
    void run() {
        // Expanding a container appends to objects_, so the loop goes by index and rereads the
        // size; an iterator or reference would not survive the growth.
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            plist_t node = objects_[i].node;
            if (!node) continue;
            switch (plist_get_node_type(node)) {
                case PLIST_ARRAY:
                    expandArray(i);
                    break;
                case PLIST_DICT:
                    expandDictionary(i);
                    break;
                default:
                    break;
            }
        }
    }

    const std::vector<Object>& objects() const { return objects_; }
    const std::vector<std::uint64_t>& references() const { return references_; }

  private:
    std::uint64_t add(plist_t node) {
        if (plist_get_node_type(node) == PLIST_STRING) return addString(stringOf(node));
        Object object;
        object.node = node;
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }

    std::uint64_t addString(std::string_view text) {
        // The current size is the number a new string will get. If the text is known, try_emplace
        // keeps the old entry, so a key and an equal string value share one number.
        auto [found, inserted] = strings_.try_emplace(std::string(text), objects_.size());
        if (inserted) {
            Object object;
            object.text = found->first;
            objects_.push_back(std::move(object));
        }
        return found->second;
    }

    void expandArray(std::size_t index) {
        plist_t array = objects_[index].node;
        std::vector<std::uint64_t> children;
        children.reserve(plist_array_get_size(array));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(array, &iter);
        for (plist_t item = nullptr; iter;) {
            plist_array_next_item(array, iter, &item);
            // libplist signals the end of the array with a null item. The iterator is the caller's
            // to free.
            if (!item) break;
            children.push_back(add(item));
        }
        std::free(iter);
        setReferences(index, children, {});
    }

    void expandDictionary(std::size_t index) {
        plist_t dict = objects_[index].node;
        std::vector<std::uint64_t> keys, values;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(dict, &iter);
        while (iter) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(dict, iter, &key, &value);
            // Both pointers are null at the end. The key is an allocated copy, freed on either
            // path once addString has taken its text.
            if (!key || !value) {
                std::free(key);
                break;
            }
            // Keys and values are numbered in turn but collected apart, because the format lists
            // all keys before all values.
            keys.push_back(addString(key));
            std::free(key);
            values.push_back(add(value));
        }
        std::free(iter);
        setReferences(index, keys, values);
    }

    void setReferences(std::size_t index, const std::vector<std::uint64_t>& first,
                       const std::vector<std::uint64_t>& second) {
        // Taken before the inserts, so it is the slice's start. A dictionary of two pairs records
        // a count of 2 and adds four entries.
        objects_[index].firstReference = references_.size();
        objects_[index].referenceCount = first.size();
        references_.insert(references_.end(), first.begin(), first.end());
        references_.insert(references_.end(), second.begin(), second.end());
    }

    std::vector<Object> objects_;
    std::vector<std::uint64_t> references_;
    std::unordered_map<std::string, std::uint64_t> strings_;
};

// The widths are powers of two because an integer's marker stores the exponent, not the width. 256
// takes two bytes and 65536 takes four.
int bytesFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFF) return 4;
    return 8;
}

void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void putInteger(std::string& out, std::uint64_t value) {
    const int bytes = bytesFor(value);
    // For 300 the width is 2 and the exponent 1, giving 11 01 2C.
    out.push_back(static_cast<char>(0x10 | std::countr_zero(static_cast<unsigned>(bytes))));
    putBigEndian(out, value, bytes);
}

void putMarker(std::string& out, std::uint8_t kind, std::uint64_t count) {
    // A nibble of 15 is reserved for a count that follows, so an array of 14 starts with AE and
    // one of 15 with AF 10 0F.
    if (count < 15) {
        out.push_back(static_cast<char>(kind | count));
    } else {
        out.push_back(static_cast<char>(kind | 0x0F));
        putInteger(out, count);
    }
}

// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD, as the
// reader would make of it.
std::vector<char16_t> utf16(std::string_view text) {
    std::vector<char16_t> units;
    // Enough for any input: no sequence yields more units than it has bytes.
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        // These defaults stand unless a whole sequence proves valid, so a bad lead uses up one
        // byte and decoding resumes at the next: C3 41 gives U+FFFD and then A.
        char32_t code = 0xFFFD;
        int used = 1;
        if (length == 1) {
            code = lead;
        } else if (length > 1 && i + length <= text.size()) {
            // Keeps the lead's payload bits, four for a length of 3: E2 82 AC starts from 2 and
            // ends as 0x20AC.
            char32_t value = lead & (0xFF >> (length + 1));
            bool valid = true;
            for (int k = 1; k < length && valid; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                value = (value << 6) | (next & 0x3F);
            }
            // Indexed by length, to refuse overlong forms: C0 80 decodes to 0, below 0x80, and
            // becomes two U+FFFD.
            static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (valid && value >= smallest[length] && value <= 0x10FFFF &&
                (value < 0xD800 || value > 0xDFFF)) {
                code = value;
                used = length;
            }
        }
        if (code >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper and lower ten bits
            // give D83D and DE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 | (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += used;
    }
    return units;
}

void putString(std::string& out, std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        putMarker(out, 0x50, text.size());
        out.append(text);
        return;
    }
    const std::vector<char16_t> units = utf16(text);
    // The count is in 16-bit units, not bytes: C3 A9 is written as 61 00 E9.
    putMarker(out, 0x60, units.size());
    for (char16_t unit : units) putBigEndian(out, unit, 2);
}

void putScalar(std::string& out, plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t flag = 0;
            plist_get_bool_val(node, &flag);
            out.push_back(flag ? '\x09' : '\x08');
            return;
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            putInteger(out, value);
            return;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            out.push_back('\x23');
            putBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
            return;
        }
        case PLIST_UID: {
            std::uint64_t value = 0;
            plist_get_uid_val(node, &value);
            // Readers take a UID of at most four bytes; an archive's
            // references never need more.
            if (value > 0xFFFFFFFF) throw std::invalid_argument("a UID past four bytes");
            const int bytes = bytesFor(value);
            // The low nibble is the width less one, unlike an integer's exponent: 300 gives 81 01
            // 2C.
            out.push_back(static_cast<char>(0x80 | (bytes - 1)));
            putBigEndian(out, value, bytes);
            return;
        }
        default:
            throw std::invalid_argument("a property-list node of a kind the writer does not write");
    }
}

}  // namespace

std::string writeBinaryPlist(void* root) {
    Flattener flattener(static_cast<plist_t>(root));
    flattener.run();
    const std::vector<Object>& objects = flattener.objects();
    const std::vector<std::uint64_t>& references = flattener.references();
    // The width comes from the count, one above the highest number, so 256 objects already take
    // two bytes each.
    const int referenceSize = bytesFor(objects.size());

    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects.size());
    for (const Object& object : objects) {
        // Recorded before the object's first byte; entry n of the table must belong to object n.
        offsets.push_back(out.size());
        if (!object.node) {
            putString(out, object.text);
            continue;
        }
        const plist_type type = plist_get_node_type(object.node);
        if (type != PLIST_ARRAY && type != PLIST_DICT) {
            putScalar(out, object.node);
            continue;
        }
        putMarker(out, type == PLIST_ARRAY ? 0xA0 : 0xD0, object.referenceCount);
        const std::uint64_t count =
            type == PLIST_ARRAY ? object.referenceCount : 2 * object.referenceCount;
        for (std::uint64_t k = 0; k < count; ++k)
            putBigEndian(out, references[object.firstReference + k], referenceSize);
    }

    const std::uint64_t tableOffset = out.size();
    // Each object starts before the table, so a width that holds the table's offset holds them
    // all.
    const int offsetSize = bytesFor(tableOffset);
    for (std::uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);
    // The trailer must come to exactly 32 bytes, since readers find it from the end: six zeros,
    // two widths and three eight-byte numbers.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(referenceSize));
    putBigEndian(out, objects.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, tableOffset, 8);
    return out;
}

}  // namespace mirl
