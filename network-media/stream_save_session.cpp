/*
 * Leads a stream save through its asynchronous steps: resolve the HLS plan or probe the length,
 * ask the delegate for a destination, run the download, report the end. The steps are
 * continuations holding a weak reference to lifetime_ and, up to the destination, the ticket of
 * their begin(), so late answers fall away. preparing_ covers the time up to the choice of
 * destination and task_ the time from there to the report; between them they keep a second save
 * out.
 */
#include "network-media/stream_save_session.h"

#include <chrono>
#include <utility>

#include "foundation/url.h"
#include "network-media/hls_download.h"
#include "network-media/stream_download.h"
#include "network-media/stream_download_error.h"
#include "network-media/stream_save_policy.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/http/http_client.h"
#include "platform/media/asset_options.h"

namespace mirl {

namespace {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::Outcome;
namespace http = platform::http;

// A length the container can record first: digits only, and more than
// none.
bool namesALength(const http::HttpResponse& response) {
    const auto length = response.header("Content-Length");
    // "1024" passes, while "0", "000", "12a" and an empty value do not.
    return response.status < 400 && length && !length->empty() &&
           length->find_first_not_of("0123456789") == std::string::npos &&
           length->find_first_not_of('0') != std::string::npos;
}

}  // namespace

StreamSaveSession::StreamSaveSession(StreamSaveSessionDelegate& delegate) : delegate_(delegate) {}

// The members go after this, in reverse order of declaration: lifetime_ expires before task_ is
// destroyed, so a callback run from then on finds the session gone and reports nothing.
StreamSaveSession::~StreamSaveSession() { preparation_.cancel(); }

StreamSaveSession::Headers StreamSaveSession::requestHeaders(
    Headers mediaHeaders, const std::optional<std::string>& referrer,
    const std::optional<std::string>& userAgent, bool asksTheServerItself) {
    // A referrer or user agent given here replaces the media's own header of that name. With no
    // agent given and asksTheServerItself false, the media's own stays.
    if (referrer) mediaHeaders["Referer"] = *referrer;
    if (userAgent) {
        mediaHeaders["User-Agent"] = *userAgent;
    } else if (asksTheServerItself) {
        mediaHeaders["User-Agent"] = platform::media::defaultUserAgent();
    }
    return mediaHeaders;
}

void StreamSaveSession::begin(const std::string& sourceURL, Headers headers) {
    // Until the earlier save has reported its end, its report would find
    // the next one in its place.
    if (preparing_ || task_) return;
    preparing_ = true;
    // Tells this save from one cancelled earlier. If save 1 is cancelled during its probe and save
    // 2 begins, preparing_ is true again, but the late answer still carries ticket 1 and is
    // dropped.
    const std::uint64_t ticket = ++generation_;
    // A new token, because cancel() may have used up the previous one.
    preparation_ = platform::dispatch::CancelToken();
    if (!StreamSavePolicy::isHLSManifest(sourceURL)) return probeLength(sourceURL, headers, ticket);

    delegate_.streamSavePreparing();
    std::weak_ptr<char> alive = lifetime_;
    // The first function works on copies and does not touch the session, so it may outlast it; the
    // second one uses the session and has to check first.
    BackgroundTasks::run(
        [sourceURL, headers, cancel = preparation_] {
            return HLSDownload::resolvePlan(sourceURL, headers, cancel);
        },
        [this, alive, sourceURL, headers, ticket](Outcome<HLSPlan> plan) {
            // The order matters: isCurrent() reads members, which is allowed only once the session
            // is known to exist.
            if (alive.expired() || !isCurrent(ticket)) return;
            // A cancelled save does not get this far, since cancel() clears preparing_, so a
            // failure shown here is a real one.
            if (!plan.succeeded()) return preparationFailed(MediaSaveTask::describe(plan.error()));
            // Each segment can be sized before it is written, so any
            // playlist can go into the container.
            chooseDestination(sourceURL, headers, std::move(plan.value()), true, ticket);
        });
}

void StreamSaveSession::probeLength(const std::string& sourceURL, const Headers& headers,
                                    std::uint64_t ticket) {
    http::HttpRequest request;
    request.url = sourceURL;
    // HEAD asks for the response headers without the body.
    request.method = http::HttpMethod::head;
    request.headers.assign(headers.begin(), headers.end());
    request.timeout = std::chrono::seconds(60);
    std::weak_ptr<char> alive = lifetime_;
    // The client keeps no cookies and no cache, so the probe leaves nothing
    // behind. A probe that fails only withholds encryption: the save itself
    // may still succeed.
    http::HttpClient::shared().fetch(std::move(request), [this, alive, sourceURL, headers, ticket](
                                                             Outcome<http::HttpResponse> response) {
        if (alive.expired() || !isCurrent(ticket)) return;
        // A failed probe still leads to the destination choice, with encryption not allowed.
        const bool knowsLength = response.succeeded() && namesALength(response.value());
        chooseDestination(sourceURL, headers, std::nullopt, knowsLength, ticket);
    });
}

void StreamSaveSession::chooseDestination(const std::string& sourceURL, const Headers& headers,
                                          std::optional<HLSPlan> plan, bool allowEncryption,
                                          std::uint64_t ticket) {
    const auto title = delegate_.streamSaveTitle();
    const auto url = URL::parse(sourceURL);
    // Read before the plan is moved into the continuation below.
    const auto extension = plan ? std::optional(plan->containerExtension) : std::nullopt;
    // A URL that does not parse still gets a name, "video.mp4".
    const auto name = url ? StreamSavePolicy::suggestedFilename(*url, title, extension)
                          : std::string("video.") + StreamSavePolicy::defaultExtension;
    std::weak_ptr<char> alive = lifetime_;
    delegate_.chooseStreamSaveDestination(
        name, allowEncryption,
        [this, alive, sourceURL, headers, plan = std::move(plan), allowEncryption,
         ticket](std::optional<SaveStreamDestination> destination) mutable {
            // Also drops a second answer to the same question, since destinationChosen() clears
            // preparing_ on every path.
            if (alive.expired() || !isCurrent(ticket)) return;
            destinationChosen(sourceURL, headers, std::move(plan), allowEncryption,
                              std::move(destination));
        });
}

void StreamSaveSession::destinationChosen(const std::string& sourceURL, const Headers& headers,
                                          std::optional<HLSPlan> plan, bool allowEncryption,
                                          std::optional<SaveStreamDestination> destination) {
    // No destination means the choice was dismissed: the save ends without a report, and a new one
    // may begin.
    if (!destination) {
        preparing_ = false;
        return;
    }
    // Without a length named first, the container's header could not be
    // written before the stream arrives; whoever asked for a password
    // anyway hears why before anything is fetched.
    if (destination->password && !allowEncryption) {
        return preparationFailed(
            StreamDownloadError(StreamDownloadError::Kind::lengthUnknownForEncryption)
                .description());
    }
    // From here task_ has to block a second begin(), so start() sets it before it calls the
    // delegate.
    preparing_ = false;
    start(sourceURL, headers, std::move(plan), *destination);
}

void StreamSaveSession::start(const std::string& sourceURL, const Headers& headers,
                              std::optional<HLSPlan> plan,
                              const SaveStreamDestination& destination) {
    if (plan) {
        // The playlist read for the panel is not fetched again.
        task_ = std::make_unique<HLSDownload>(std::move(*plan));
    } else {
        task_ = std::make_unique<StreamDownload>();
    }
    delegate_.streamSaveProgressed(0.0);
    std::weak_ptr<char> alive = lifetime_;
    // Both callbacks are set before the task starts, so that no report can be missed.
    task_->onProgress = [this, alive](std::optional<double> fraction) {
        if (!alive.expired()) delegate_.streamSaveProgressed(fraction);
    };
    task_->onFinished = [this, alive](MediaSaveTask::Result result) {
        if (!alive.expired()) finished(std::move(result));
    };
    task_->start(sourceURL, destination.url, headers, destination.password);
}

void StreamSaveSession::finished(MediaSaveTask::Result result) {
    // Cleared before the delegate hears of the end, so a begin() made from within that report is
    // accepted.
    task_.reset();
    if (const auto* saved = std::get_if<std::filesystem::path>(&result)) {
        return delegate_.streamSaved(*saved);
    }
    const auto error = std::get<std::exception_ptr>(result);
    // A cancellation arrives as an exception like a failure does, so it is sorted out first and
    // gets its own report.
    if (MediaSaveTask::isCancellation(error)) return delegate_.streamSaveCancelled();
    delegate_.streamSaveFailed(MediaSaveTask::describe(error));
}

void StreamSaveSession::preparationFailed(const std::string& description) {
    // Cleared before the report, so that the delegate can begin another save from it.
    preparing_ = false;
    delegate_.streamSaveFailed(description);
}

void StreamSaveSession::cancel() {
    preparation_.cancel();
    // Makes isCurrent() false for the outstanding steps, so the delegate hears nothing more of
    // them and a new save may begin at once.
    preparing_ = false;
    // task_ stays set until finished() runs, so begin() is ignored until the cancellation has been
    // reported. A task that is no longer running keeps its own result.
    if (task_ && task_->isRunning()) task_->cancel();
}

}  // namespace mirl
