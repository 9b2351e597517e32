/*
 * Parses a binary property list once, in the constructor, and then answers typed questions about
 * its objects by index. The constructor checks the bytes, the archiver name, the object list and
 * the root in that order and throws at the first that fails. After that, the accessors go through
 * node(), field() and uid(), which turn a bad index, a missing key or a wrong kind into null or
 * none. The parsed tree owns all nodes, and the object list only points into it, so the two must
 * live and die together.
 */
#include "welcome-privacy-history/keyed_unarchiver.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

#include "welcome-privacy-history/binary_plist_check.h"

namespace mirl {
namespace {

// Debian's libplist reaches an array's item by walking the list from its
// start, so every element is read once, in order, through an iterator: a
// lookup by index for each reference made a long history quadratic.
std::vector<plist_t> arrayItems(plist_t array) {
    std::vector<plist_t> items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter iter = nullptr;
    plist_array_new_iter(array, &iter);
    // Without an iterator the array reads as empty.
    if (!iter) return items;
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, iter, &item);
        // A null item marks the end of the array.
        if (!item) break;
        items.push_back(item);
    }
    // The iterator belongs to the caller; the items stay owned by the array.
    free(iter);
    return items;
}

// Accepts null, so the result of a dictionary lookup can be passed in unchecked.
std::optional<std::string> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    // The pointer form: the copying accessor asserts on strings that hold
    // a NUL character, which a damaged file can contain.
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text) return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

void KeyedUnarchiver::PlistDeleter::operator()(void* plist) const {
    plist_free(static_cast<plist_t>(plist));
}

KeyedUnarchiver::KeyedUnarchiver(std::string_view bytes) {
    // The order matters: libplist takes a 32-bit length, so the size is tested before the casts,
    // and the structure check must pass before the bytes reach the parser.
    if (bytes.size() > std::numeric_limits<uint32_t>::max() ||
        !plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size())) ||
        !isSafeBinaryPlist(bytes)) {
        throw KeyedArchiveError(KeyedArchiveError::Code::notAPropertyList);
    }
    plist_t parsed = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    if (!parsed) throw KeyedArchiveError(KeyedArchiveError::Code::notAPropertyList);
    // Ownership is taken before the remaining checks, so the tree is freed when one of them
    // throws.
    plist_.reset(parsed);

    // A missing archiver name, or one that is not a string, reads as none and so differs from the
    // expected text.
    if (plist_get_node_type(parsed) != PLIST_DICT ||
        stringValue(plist_dict_get_item(parsed, "$archiver")) != "NSKeyedArchiver") {
        throw KeyedArchiveError(KeyedArchiveError::Code::notAKeyedArchive);
    }
    plist_t objects = plist_dict_get_item(parsed, "$objects");
    plist_t top = plist_dict_get_item(parsed, "$top");
    if (!objects || plist_get_node_type(objects) != PLIST_ARRAY || !top ||
        plist_get_node_type(top) != PLIST_DICT) {
        throw KeyedArchiveError(KeyedArchiveError::Code::notAKeyedArchive);
    }
    // Must be filled before uid() is called for the root, since uid() measures indexes against
    // this list.
    objects_ = arrayItems(objects);
    plist_t rootNode = plist_dict_get_item(top, "root");
    if (!rootNode || plist_get_node_type(rootNode) != PLIST_UID) {
        throw KeyedArchiveError(KeyedArchiveError::Code::missingRoot);
    }
    // The kind is already known to be a reference, so none here can only mean that the index is
    // out of range. With an empty object list no root is valid.
    std::optional<Ref> rootRef = uid(rootNode);
    if (!rootRef) throw KeyedArchiveError(KeyedArchiveError::Code::badReference);
    root_ = *rootRef;
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

std::size_t KeyedUnarchiver::objectCount() const { return objects_.size(); }

// The pointer is borrowed from the parsed tree and must not be freed.
void* KeyedUnarchiver::node(Ref object) const {
    if (object >= objects_.size()) return nullptr;
    return objects_[object];
}

// Gives an index only if the node is a reference and points into the list: with ten objects, 9
// passes and 10 gives none. Other code may therefore use the result as an index without a further
// check.
std::optional<KeyedUnarchiver::Ref> KeyedUnarchiver::uid(void* value) const {
    if (!value || plist_get_node_type(value) != PLIST_UID) return std::nullopt;
    uint64_t index = 0;
    plist_get_uid_val(value, &index);
    if (index >= objectCount()) return std::nullopt;
    return index;
}

// Objects that are not dictionaries, such as inline strings, have no fields and give null, as a
// missing key does.
void* KeyedUnarchiver::field(Ref object, const std::string& key) const {
    plist_t dict = node(object);
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
    return plist_dict_get_item(dict, key.c_str());
}

// Only the index counts; the content of object 0 is not looked at.
bool KeyedUnarchiver::isNull(Ref object) const { return object == 0; }

std::optional<std::string> KeyedUnarchiver::className(Ref object) const {
    if (isNull(object)) return std::nullopt;
    std::optional<Ref> classRef = uid(field(object, "$class"));
    // An object cannot be its own class record. The lookup takes a single step and never follows
    // the class of the class, so circular references cannot make it loop.
    if (!classRef || *classRef == object) return std::nullopt;
    return stringValue(field(*classRef, "$classname"));
}

std::optional<std::string> KeyedUnarchiver::string(Ref object) const {
    if (isNull(object)) return std::nullopt;
    plist_t value = node(object);
    if (!value) return std::nullopt;
    if (plist_get_node_type(value) == PLIST_STRING) return stringValue(value);
    std::optional<std::string> name = className(object);
    // An object without a class name compares unequal to both names and is refused here too.
    if (name != "NSString" && name != "NSMutableString") return std::nullopt;
    return stringValue(field(object, "NS.string"));
}

std::optional<std::vector<KeyedUnarchiver::Ref>> KeyedUnarchiver::arrayElements(Ref object) const {
    std::optional<std::string> name = className(object);
    if (name != "NSArray" && name != "NSMutableArray") return std::nullopt;
    plist_t list = field(object, "NS.objects");
    if (!list || plist_get_node_type(list) != PLIST_ARRAY) return std::nullopt;
    std::vector<Ref> elements;
    const std::vector<plist_t> items = arrayItems(list);
    elements.reserve(items.size());
    for (plist_t item : items) {
        std::optional<Ref> element = uid(item);
        // One bad element refuses the whole array, so a caller never gets a shortened list with
        // shifted positions. An empty array gives an empty vector, not none, and references to
        // "$null" are kept.
        if (!element) return std::nullopt;
        elements.push_back(*element);
    }
    return elements;
}

std::optional<std::string> KeyedUnarchiver::url(Ref object) const {
    if (className(object) != "NSURL") return std::nullopt;
    std::optional<Ref> base = uid(field(object, "NS.base"));
    // The text of a URL with a base is only a part of the address, so it is refused. A missing
    // base is accepted like "$null".
    if (base && !isNull(*base)) return std::nullopt;
    std::optional<Ref> relative = uid(field(object, "NS.relative"));
    if (!relative) return std::nullopt;
    return string(*relative);
}

std::optional<double> KeyedUnarchiver::date(Ref object) const {
    if (className(object) != "NSDate") return std::nullopt;
    return real(object, "NS.time");
}

std::optional<KeyedUnarchiver::Ref> KeyedUnarchiver::reference(Ref object,
                                                               const std::string& key) const {
    return uid(field(object, key));
}

// Integers count as flags too: 0 is false and any other number is true. Other kinds give none,
// which keeps an unreadable flag apart from a false one.
std::optional<bool> KeyedUnarchiver::boolean(Ref object, const std::string& key) const {
    plist_t value = field(object, key);
    if (!value) return std::nullopt;
    if (plist_get_node_type(value) == PLIST_BOOLEAN) {
        uint8_t flag = 0;
        plist_get_bool_val(value, &flag);
        return flag != 0;
    }
    if (plist_get_node_type(value) == PLIST_UINT) {
        uint64_t number = 0;
        plist_get_uint_val(value, &number);
        return number != 0;
    }
    return std::nullopt;
}

std::optional<double> KeyedUnarchiver::real(Ref object, const std::string& key) const {
    plist_t value = field(object, key);
    if (!value) return std::nullopt;
    if (plist_get_node_type(value) == PLIST_REAL) {
        double number = 0;
        plist_get_real_val(value, &number);
        return number;
    }
    if (plist_get_node_type(value) == PLIST_UINT) {
        uint64_t number = 0;
        plist_get_uint_val(value, &number);
        // The integer is read as signed, so a value with all 64 bits set becomes -1.0 and not a
        // huge positive number.
        return static_cast<double>(static_cast<int64_t>(number));
    }
    return std::nullopt;
}

// True for a value of any kind, even one that the typed accessors would answer with none.
bool KeyedUnarchiver::hasField(Ref object, const std::string& key) const {
    return field(object, key) != nullptr;
}

}  // namespace mirl
