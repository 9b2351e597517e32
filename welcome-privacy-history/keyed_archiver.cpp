/*
 * Builds the flat object list of a keyed archive in memory and writes it out as a binary property
 * list. Each encode call appends nodes to one shared list and returns the position as a reference,
 * which later calls store in place of the object itself. Two maps remember the strings and class
 * records already in the list, so repeats share an entry. A caller encodes the parts, then the
 * objects that refer to them, and ends with finish(), which also resets the state for another
 * archive.
 */
#include "welcome-privacy-history/keyed_archiver.h"

#include <plist/plist.h>

#include "welcome-privacy-history/binary_plist_writer.h"

namespace mirl {

// The list owns every node appended to it. The pointer is null only while finish() has handed the
// list to the outer dictionary.
struct KeyedArchiver::Objects {
    plist_t array = plist_new_array();
};

// The "$null" entry must come first, because the null reference is index 0.
KeyedArchiver::KeyedArchiver() : objects_(new Objects) { add(plist_new_string("$null")); }

KeyedArchiver::~KeyedArchiver() {
    if (objects_->array) plist_free(objects_->array);
    delete objects_;
}

// Takes ownership of the node. The size is read before the append, so it is the new node's index:
// with "$null" alone in the list, the next node gets 1.
KeyedArchiver::Ref KeyedArchiver::add(void* node) {
    Ref ref{plist_array_get_size(objects_->array)};
    plist_array_append_item(objects_->array, static_cast<plist_t>(node));
    return ref;
}

KeyedArchiver::Ref KeyedArchiver::encodeString(const std::string& text) {
    if (auto found = strings_.find(text); found != strings_.end()) return found->second;
    Ref ref = add(plist_new_string(text.c_str()));
    strings_.emplace(text, ref);
    return ref;
}

// The list of names must not be empty. Records are looked up by the first name alone, so the chain
// given first for a name serves later calls until finish().
KeyedArchiver::Ref KeyedArchiver::classRecord(const std::vector<std::string>& classes) {
    if (auto found = classes_.find(classes.front()); found != classes_.end()) return found->second;
    plist_t record = plist_new_dict();
    plist_t chain = plist_new_array();
    for (const std::string& name : classes)
        plist_array_append_item(chain, plist_new_string(name.c_str()));
    plist_dict_set_item(record, "$classes", chain);
    plist_dict_set_item(record, "$classname", plist_new_string(classes.front().c_str()));
    Ref ref = add(record);
    classes_.emplace(classes.front(), ref);
    return ref;
}

KeyedArchiver::Ref KeyedArchiver::encodeObject(const std::vector<std::string>& classes,
                                               const Fields& fields) {
    // The object takes its index before its class record, as the platform
    // archiver lays them out.
    plist_t dict = plist_new_dict();
    // The list holds this very node, so fields set after this point still reach the archive.
    Ref ref = add(dict);
    for (const auto& [key, value] : fields) {
        plist_t node = nullptr;
        if (const Ref* reference = std::get_if<Ref>(&value)) {
            node = plist_new_uid(reference->index);
        } else if (const bool* flag = std::get_if<bool>(&value)) {
            node = plist_new_bool(*flag ? 1 : 0);
        } else if (const double* number = std::get_if<double>(&value)) {
            node = plist_new_real(*number);
        } else {
            // The cast keeps the bits of a negative number; KeyedUnarchiver::real casts them back
            // to signed.
            node = plist_new_uint(static_cast<std::uint64_t>(std::get<std::int64_t>(value)));
        }
        plist_dict_set_item(dict, key.c_str(), node);
    }
    plist_dict_set_item(dict, "$class", plist_new_uid(classRecord(classes).index));
    return ref;
}

KeyedArchiver::Ref KeyedArchiver::encodeArray(const std::vector<std::string>& classes,
                                              const std::vector<Ref>& elements) {
    plist_t dict = plist_new_dict();
    Ref ref = add(dict);
    plist_t list = plist_new_array();
    for (Ref element : elements) plist_array_append_item(list, plist_new_uid(element.index));
    plist_dict_set_item(dict, "NS.objects", list);
    plist_dict_set_item(dict, "$class", plist_new_uid(classRecord(classes).index));
    return ref;
}

KeyedArchiver::Ref KeyedArchiver::encodeURL(const std::string& absoluteText) {
    plist_t dict = plist_new_dict();
    Ref ref = add(dict);
    // The text is absolute, so the base is "$null"; KeyedUnarchiver::url refuses any other valid
    // base reference.
    plist_dict_set_item(dict, "NS.base", plist_new_uid(null.index));
    plist_dict_set_item(dict, "NS.relative", plist_new_uid(encodeString(absoluteText).index));
    plist_dict_set_item(dict, "$class", plist_new_uid(classRecord({"NSURL", "NSObject"}).index));
    return ref;
}

KeyedArchiver::Ref KeyedArchiver::encodeDate(double secondsSinceReferenceDate) {
    return encodeObject({"NSDate", "NSObject"}, {{"NS.time", secondsSinceReferenceDate}});
}

std::string KeyedArchiver::finish(Ref root) {
    plist_t top = plist_new_dict();
    plist_t rootDict = plist_new_dict();
    plist_dict_set_item(rootDict, "root", plist_new_uid(root.index));
    plist_dict_set_item(top, "$version", plist_new_uint(100000));
    plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(top, "$top", rootDict);
    plist_dict_set_item(top, "$objects", objects_->array);
    // The outer dictionary owns the list now, and dropping the pointer keeps the destructor from
    // freeing it a second time.
    objects_->array = nullptr;

    std::string result = writeBinaryPlist(top);
    plist_free(top);
    // The maps hold indexes into the old list, so they are emptied along with it. References
    // handed out before this call must not be used in the next archive.
    objects_->array = plist_new_array();
    strings_.clear();
    classes_.clear();
    add(plist_new_string("$null"));
    return result;
}

}  // namespace mirl
