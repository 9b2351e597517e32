/*
 * Holds one record of the playback history and converts it to and from a keyed archive object. A
 * new record derives its name and identity from the normalized URL, while decode() restores the
 * stored values through the second constructor. encode() and decode() must agree on the field keys
 * and on dates counted from 2001, which the helpers convert to and from the system clock. The
 * resume position is not archived: decode() asks the caller's lookup for it, using the stored
 * identity.
 */
#include "welcome-privacy-history/playback_history.h"

#include <cmath>

#include "foundation/media_url.h"
#include "foundation/utility_resume_positions.h"

namespace mirl {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, the reference date of archived dates.
constexpr std::int64_t kReferenceDateOffset = 978307200;

// Whole seconds and the nanoseconds within them are converted apart, so that
// a date read back from the file is the date that was written.
double secondsSinceReferenceDate(PlaybackHistory::Date date) {
    using namespace std::chrono;
    nanoseconds since1970 = duration_cast<nanoseconds>(date.time_since_epoch());
    // Rounding down, not toward zero, keeps the fraction from being negative before 1970: a
    // quarter second before it gives whole -1 and fraction 0.75.
    seconds whole = floor<seconds>(since1970);
    nanoseconds fraction = since1970 - whole;
    // Half a second before 2001 has 978307199 whole seconds, so the sum is -1 + 0.5 = -0.5.
    return static_cast<double>(whole.count() - kReferenceDateOffset) +
           static_cast<double>(fraction.count()) / 1e9;
}

// Whole seconds since 1970 that the clock holds, with a second to spare for
// the fraction: it counts nanoseconds in 64 bits, about 292 years either side.
constexpr std::int64_t kLatestSecond =
    std::chrono::floor<std::chrono::seconds>(PlaybackHistory::Date::duration::max()).count() - 1;
// Rounds toward zero and then steps one second inward, mirroring the upper limit.
constexpr std::int64_t kEarliestSecond =
    std::chrono::ceil<std::chrono::seconds>(PlaybackHistory::Date::duration::min()).count() + 1;

std::optional<PlaybackHistory::Date> dateFromReference(double secondsSinceReference) {
    using namespace std::chrono;
    // Infinity and NaN stay what they are through floor() and are caught below. The range test has
    // to come before the cast to an integer, which is undefined for a value that does not fit.
    double whole = std::floor(secondsSinceReference);
    double wholeSince1970 = whole + static_cast<double>(kReferenceDateOffset);
    // A date the clock cannot hold is a damaged record, not a date.
    if (!std::isfinite(whole) || wholeSince1970 > static_cast<double>(kLatestSecond) ||
        wholeSince1970 < static_cast<double>(kEarliestSecond))
        return std::nullopt;
    // Rounds to the nearest nanosecond, which may come to a full second; the spare second in the
    // limits leaves room for that. For 123.5 the parts are 978307323 seconds and 500000000
    // nanoseconds.
    auto fraction = static_cast<std::int64_t>(std::llround((secondsSinceReference - whole) * 1e9));
    nanoseconds since1970 =
        seconds(static_cast<std::int64_t>(wholeSince1970)) + nanoseconds(fraction);
    return PlaybackHistory::Date(duration_cast<system_clock::duration>(since1970));
}

// A resume-state identity as this program writes it. Anything else read from
// a file must not name a resume-position file: it could lead the lookup out
// of the resume-position folder.
bool isIdentity(const std::string& md5) {
    // Exactly 32 lowercase hexadecimal digits pass, so separators, dots and capital letters are
    // all refused.
    if (md5.size() != 32) return false;
    for (char c : md5) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

// Members are initialized in the order the class declares them, so url_ must be declared before
// name_ and resumeStateMd5_, which read it. A new record counts as played, is dated now and has no
// resume progress.
PlaybackHistory::PlaybackHistory(const std::string& url, double durationSeconds,
                                 std::optional<std::string> name)
    : url_(media_url::normalized(url)),
      name_(name ? std::move(*name) : media_url::lastPathComponent(url_)),
      resumeStateMd5_(identity(url_)),
      played_(true),
      addedDate_(std::chrono::system_clock::now()),
      duration_(durationSeconds) {}

// Takes the values as they were stored, without normalizing the URL or working out the identity
// again.
PlaybackHistory::PlaybackHistory(std::string url, std::string name, std::string resumeStateMd5,
                                 bool played, Date addedDate, VideoTime duration,
                                 std::optional<VideoTime> resumeProgress)
    : url_(std::move(url)),
      name_(std::move(name)),
      resumeStateMd5_(std::move(resumeStateMd5)),
      played_(played),
      addedDate_(addedDate),
      duration_(duration),
      resumeProgress_(resumeProgress) {}

// Hashes the path alone, so addresses that differ only in scheme, host or query share one
// identity, and "/a.mkv" matches its file URL.
std::string PlaybackHistory::identity(const std::string& url) {
    return Utility::mirlResumeMd5(media_url::path(media_url::normalized(url)));
}

KeyedArchiver::Ref PlaybackHistory::encode(KeyedArchiver& archiver) const {
    // The parts are archived first because the record's fields can hold only references to them.
    // Those references are valid in this archiver alone.
    KeyedArchiver::Ref urlRef = archiver.encodeURL(url_);
    KeyedArchiver::Ref nameRef = archiver.encodeString(name_);
    KeyedArchiver::Ref md5Ref = archiver.encodeString(resumeStateMd5_);
    KeyedArchiver::Ref dateRef = archiver.encodeDate(secondsSinceReferenceDate(addedDate_));
    return archiver.encodeObject({archivedClassName, "NSObject"},
                                 {
                                     {"MirlPHUrl", urlRef},
                                     {"MirlPHNme", nameRef},
                                     {"MirlPHResumeStateMd5", md5Ref},
                                     {"MirlPHPlayed", played_},
                                     {"MirlPHDate", dateRef},
                                     {"MirlPHDuration", duration_.second},
                                 });
}

// URL, name, identity and date are required, and a record lacking one of them, or holding it in
// the wrong kind, gives none. The other fields have defaults.
std::optional<PlaybackHistory> PlaybackHistory::decode(const KeyedUnarchiver& archive,
                                                       KeyedUnarchiver::Ref object,
                                                       const ResumeProgressLookup& lookup) {
    if (archive.className(object) != archivedClassName) return std::nullopt;
    auto objectAt = [&](const char* key) { return archive.reference(object, key); };

    std::optional<KeyedUnarchiver::Ref> urlRef = objectAt("MirlPHUrl");
    std::optional<std::string> url = urlRef ? archive.url(*urlRef) : std::nullopt;
    if (!url) return std::nullopt;
    std::optional<KeyedUnarchiver::Ref> nameRef = objectAt("MirlPHNme");
    std::optional<std::string> name = nameRef ? archive.string(*nameRef) : std::nullopt;
    if (!name) return std::nullopt;
    std::optional<KeyedUnarchiver::Ref> md5Ref = objectAt("MirlPHResumeStateMd5");
    std::optional<std::string> md5 = md5Ref ? archive.string(*md5Ref) : std::nullopt;
    if (!md5) return std::nullopt;
    std::optional<KeyedUnarchiver::Ref> dateRef = objectAt("MirlPHDate");
    std::optional<double> dateSeconds = dateRef ? archive.date(*dateRef) : std::nullopt;
    // A date outside the clock's range ends up as none too and drops the record.
    std::optional<Date> date = dateSeconds ? dateFromReference(*dateSeconds) : std::nullopt;
    if (!date) return std::nullopt;

    // A missing or unreadable flag means not played, and a missing duration means 0 seconds.
    bool played = archive.boolean(object, "MirlPHPlayed").value_or(false);
    double seconds = archive.real(object, "MirlPHDuration").value_or(0);
    // The lookup may be unset. A stored identity of the wrong form keeps the record but is never
    // passed to the lookup, so the progress is none.
    std::optional<VideoTime> progress = lookup && isIdentity(*md5) ? lookup(*md5) : std::nullopt;
    return PlaybackHistory(std::move(*url), std::move(*name), std::move(*md5), played, *date,
                           VideoTime(seconds), progress);
}

}  // namespace mirl
