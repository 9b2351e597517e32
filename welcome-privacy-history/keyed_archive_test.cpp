/*
 * Checks the keyed archive writer and reader against each other and against hand-built property
 * lists. The round trip encodes with KeyedArchiver and reads the bytes back with KeyedUnarchiver.
 * The other archive tests build libplist trees by hand, because KeyedArchiver has no call for
 * producing broken layouts; the helpers turn such a tree into bytes and catch the error code.
 * Faults in the outer layout are expected to throw from the constructor, while faults deeper in
 * the object list must let construction succeed and show up as none from an accessor.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include "welcome-privacy-history/keyed_archiver.h"
#include "welcome-privacy-history/keyed_unarchiver.h"

namespace mirl {
namespace {

using Code = KeyedArchiveError::Code;

// Takes ownership of the tree: it is freed here, so a caller must not touch the node afterwards.
// The bytes are copied into the string before libplist's buffer is released.
std::string binary(plist_t root) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

// {"$archiver": archiver, "$top": {"root": UID(root)}, "$objects": objects}
std::string archive(plist_t objects, uint64_t root = 1, const char* archiver = "NSKeyedArchiver") {
    plist_t top = plist_new_dict();
    plist_t rootDict = plist_new_dict();
    plist_dict_set_item(rootDict, "root", plist_new_uid(root));
    plist_dict_set_item(top, "$archiver", plist_new_string(archiver));
    plist_dict_set_item(top, "$top", rootDict);
    // The dictionary now owns the object list, so freeing the top node in binary() frees the list
    // and every object in it.
    plist_dict_set_item(top, "$objects", objects);
    return binary(top);
}

// Builds the record that "$class" points to, with the name inline and a chain of that name
// followed by NSObject. The caller must append it at the index its objects refer to.
plist_t classRecord(const char* name) {
    plist_t record = plist_new_dict();
    plist_dict_set_item(record, "$classname", plist_new_string(name));
    plist_t chain = plist_new_array();
    plist_array_append_item(chain, plist_new_string(name));
    plist_array_append_item(chain, plist_new_string("NSObject"));
    plist_dict_set_item(record, "$classes", chain);
    return record;
}

// Returns the code the constructor throws. If nothing is thrown, the recorded failure fails the
// test even when the caller happens to expect the placeholder code returned at the end.
Code errorOf(const std::string& bytes) {
    try {
        KeyedUnarchiver archive(bytes);
    } catch (const KeyedArchiveError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no error";
    return Code::notAPropertyList;
}

TEST(KeyedArchiveTest, RoundTripsObjectsOfEveryKind) {
    KeyedArchiver archiver;
    auto name = archiver.encodeString("clip.mkv");
    auto again = archiver.encodeString("clip.mkv");
    // Equal texts share one entry in the object list, so the second call returns the first
    // reference.
    EXPECT_EQ(name, again);
    auto url = archiver.encodeURL("file:///tmp/clip.mkv");
    auto date = archiver.encodeDate(123.5);
    auto item = archiver.encodeObject({"Mirl.Item", "NSObject"}, {{"name", name},
                                                                  {"url", url},
                                                                  {"date", date},
                                                                  {"flag", true},
                                                                  {"seconds", 2.25},
                                                                  {"count", std::int64_t{7}}});
    // The same reference is used twice, which makes two elements that point at one stored object.
    auto array = archiver.encodeArray({"NSArray", "NSObject"}, {item, item});
    std::string bytes = archiver.finish(array);

    KeyedUnarchiver archive(bytes);
    // Index 0 is the "$null" entry that the archiver adds before anything else, and it must not
    // read as the text "$null".
    EXPECT_TRUE(archive.isNull(0));
    EXPECT_EQ(archive.string(0), std::nullopt);
    auto elements = archive.arrayElements(archive.root());
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 2u);
    auto object = (*elements)[0];
    EXPECT_EQ(archive.className(object), std::optional<std::string>("Mirl.Item"));
    EXPECT_EQ(archive.string(*archive.reference(object, "name")),
              std::optional<std::string>("clip.mkv"));
    EXPECT_EQ(archive.url(*archive.reference(object, "url")),
              std::optional<std::string>("file:///tmp/clip.mkv"));
    EXPECT_EQ(archive.date(*archive.reference(object, "date")), std::optional<double>(123.5));
    EXPECT_EQ(archive.boolean(object, "flag"), std::optional<bool>(true));
    EXPECT_EQ(archive.real(object, "seconds"), std::optional<double>(2.25));
    // The count was written as an integer, and real() accepts integers too, so 7 comes back as
    // 7.0.
    EXPECT_EQ(archive.real(object, "count"), std::optional<double>(7));
    EXPECT_EQ(archive.boolean(object, "missing"), std::nullopt);
    // Kinds are checked: a string is no URL, a date is no string.
    EXPECT_EQ(archive.url(*archive.reference(object, "name")), std::nullopt);
    EXPECT_EQ(archive.string(*archive.reference(object, "date")), std::nullopt);
    // The object exists and is a dictionary, but its class name is not one of the array classes.
    EXPECT_EQ(archive.arrayElements(object), std::nullopt);
}

TEST(KeyedArchiveTest, RefusesWhatIsNoKeyedArchive) {
    EXPECT_EQ(errorOf(""), Code::notAPropertyList);
    // A bare header with no content behind it must be refused as well as empty input.
    EXPECT_EQ(errorOf("bplist00"), Code::notAPropertyList);
    EXPECT_EQ(errorOf("<?xml version=\"1.0\"?><plist><dict/></plist>"), Code::notAPropertyList);
    EXPECT_EQ(errorOf(std::string(64, '\xff')), Code::notAPropertyList);
    EXPECT_EQ(errorOf(binary(plist_new_array())), Code::notAKeyedArchive);
    // The root index 0 lies outside the empty object list too, but the archiver name is checked
    // first, so the code is notAKeyedArchive and not badReference.
    EXPECT_EQ(errorOf(archive(plist_new_array(), 0, "Other")), Code::notAKeyedArchive);
    plist_t noTop = plist_new_dict();
    plist_dict_set_item(noTop, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(noTop, "$objects", plist_new_array());
    EXPECT_EQ(errorOf(binary(noTop)), Code::notAKeyedArchive);

    // An empty "$top" is still a dictionary, so it passes the check of kinds and fails only at the
    // search for "root".
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(top, "$top", plist_new_dict());
    plist_dict_set_item(top, "$objects", plist_new_array());
    EXPECT_EQ(errorOf(binary(top)), Code::missingRoot);

    // With a single object the only valid index is 0, so a root of 5 points outside the list.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    EXPECT_EQ(errorOf(archive(objects, 5)), Code::badReference);
}

// The default root of 1 is within the list, so the constructor accepts this archive and each fault
// is met only when its object is read. The numbers in the comments below are positions in the
// object list, so inserting an object shifts the references after it.
TEST(KeyedArchiveTest, BadReferencesAndKindsDecodeToNothing) {
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    // 1: an array whose elements point outside the objects.
    plist_t array = plist_new_dict();
    plist_t list = plist_new_array();
    // The finished list holds ten objects, 0 to 9, so 99 is out of range. The one bad element
    // makes the whole array decode to none.
    plist_array_append_item(list, plist_new_uid(99));
    plist_dict_set_item(array, "NS.objects", list);
    plist_dict_set_item(array, "$class", plist_new_uid(2));
    plist_array_append_item(objects, array);
    plist_array_append_item(objects, classRecord("NSArray"));
    // 3: an object that is its own class record.
    plist_t selfClass = plist_new_dict();
    plist_dict_set_item(selfClass, "$class", plist_new_uid(3));
    // The class name is present, so className() can give none here only because it refuses an
    // object that is its own class.
    plist_dict_set_item(selfClass, "$classname", plist_new_string("NSURL"));
    plist_array_append_item(objects, selfClass);
    // 4: a URL whose relative part is a number; 5: a URL with a base.
    plist_t badURL = plist_new_dict();
    // The number 4 would be a valid index, but it is stored as an integer and not as a reference,
    // so it must not be followed.
    plist_dict_set_item(badURL, "NS.relative", plist_new_uint(4));
    plist_dict_set_item(badURL, "NS.base", plist_new_uid(0));
    plist_dict_set_item(badURL, "$class", plist_new_uid(6));
    plist_array_append_item(objects, badURL);
    plist_t based = plist_new_dict();
    // The relative part is a good reference to "x.mkv"; the base, which is not "$null", is what
    // gets this URL refused.
    plist_dict_set_item(based, "NS.relative", plist_new_uid(7));
    plist_dict_set_item(based, "NS.base", plist_new_uid(7));
    plist_dict_set_item(based, "$class", plist_new_uid(6));
    plist_array_append_item(objects, based);
    plist_array_append_item(objects, classRecord("NSURL"));
    plist_array_append_item(objects, plist_new_string("x.mkv"));
    // 8: an NSMutableString record.
    plist_t mutableString = plist_new_dict();
    // The text sits directly in the record and not behind a reference, which is how string() looks
    // for it.
    plist_dict_set_item(mutableString, "NS.string", plist_new_string("held"));
    plist_dict_set_item(mutableString, "$class", plist_new_uid(9));
    plist_array_append_item(objects, mutableString);
    plist_array_append_item(objects, classRecord("NSMutableString"));

    std::string bytes = archive(objects);
    KeyedUnarchiver unarchiver(bytes);
    auto& archive = unarchiver;
    EXPECT_EQ(archive.arrayElements(1), std::nullopt);
    EXPECT_EQ(archive.className(3), std::nullopt);
    EXPECT_EQ(archive.url(3), std::nullopt);
    EXPECT_EQ(archive.url(4), std::nullopt);
    EXPECT_EQ(archive.url(5), std::nullopt);
    EXPECT_EQ(archive.string(8), std::optional<std::string>("held"));
    // An index past the end must give none from the accessors and must not read outside the list.
    EXPECT_EQ(archive.string(1000), std::nullopt);
    EXPECT_EQ(archive.className(1000), std::nullopt);
    EXPECT_EQ(archive.reference(1000, "x"), std::nullopt);
}

TEST(KeyedArchiveTest, ErrorsDescribeThemselves) {
    // Equality compares the stored code alone, so two separately built errors with one code are
    // equal.
    EXPECT_EQ(KeyedArchiveError(Code::notAPropertyList), KeyedArchiveError(Code::notAPropertyList));
    EXPECT_NE(KeyedArchiveError(Code::notAPropertyList), KeyedArchiveError(Code::badReference));
    EXPECT_FALSE(KeyedArchiveError(Code::missingRoot).description().empty());
}

}  // namespace
}  // namespace mirl
