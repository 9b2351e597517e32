// Every method and property of the MPRIS player object, through the
// running session with the real engine and window (offscreen) on a private
// session bus: a client on a connection of its own asks, and each row checks
// what the request did to the player, and that a change made in the player
// reaches the property and its PropertiesChanged signal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "app/app_session.h"
#include "app/mpris_service.h"
#include "app/mpris_session_actions.h"
#include "app/now_playing_info_manager.h"
#include "app/player_core_now_playing_target.h"
#include "app/remote_command_controller.h"
#include "app/testing/scratch_profile.h"
#include "foundation/media_url.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "foundation/utility_directories.h"
#include "foundation/utility_file_types.h"
#include "foundation/utility_resume_positions.h"
#include "key-bindings/key_mapping.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "subtitles/subtitle_support.h"
#include "window/main_window_controller.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// What the client heard: every PropertiesChanged of the player interface,
// and the Seeked signals.
class SignalLog final : public QObject {
    Q_OBJECT
  public:
    // Only ever appended to. A row notes the size before it acts and later looks from that index
    // on, so an announcement an earlier row caused cannot satisfy it.
    std::vector<QVariantMap> changes;
    std::vector<qlonglong> seeks;

    // The last announced value of a property since `from`, if any.
    std::optional<QVariant> announced(const QString& name, std::size_t from) const {
        std::optional<QVariant> value;
        // Runs to the end instead of stopping at the first match: with {Paused}, {Volume},
        // {Playing} logged from index 0, PlaybackStatus gives Playing. A property that changes
        // twice is thus judged by where it ended up.
        for (std::size_t i = from; i < changes.size(); ++i) {
            if (changes[i].contains(name)) value = changes[i].value(name);
        }
        return value;
    }

  public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        // The subscription is to the whole object, so changes of the root interface arrive here as
        // well and are dropped. The list of names invalidated without a value is ignored: a
        // property counts as announced only when its new value was sent.
        if (interface == playerInterface) changes.push_back(changed);
    }
    void seeked(qlonglong position) { seeks.push_back(position); }
};

// Builds a running session, the bus service over it and a separate client for each test, all on
// one thread. The thread that sends a request is therefore also the one that has to answer it, so
// every wait in here must keep the event loop turning.
class MprisSurfaceTest : public ::testing::Test {
  protected:
    // The order follows who needs whom: the profile folder and the preferences come before the
    // session, the session before the service whose actions refer to it, and the service before
    // the client, which subscribes under the bus name the service got from start().
    void SetUp() override {
        profile_ = std::make_unique<testing::ScratchProfile>("mirl-mpris-surface");
        scratch_ = profile_->folder();
        // QApplication keeps references to argc and argv for as long as it lives, which here is
        // past the end of this test, so they must be static.
        static int argc = 1;
        static char name[] = "mpris_surface_test";
        static char* argv[] = {name, nullptr};
        // One application for the whole run: the bus connections are the
        // process's and outlive a test.
        if (!QApplication::instance()) new QApplication(argc, argv);
        Preference::registerDefaults();
        Preference::set(platform::defaults::Value(false), Preference::Key::incognitoMode);
        Utility::setResumeStartParser(SubtitleSupport::parseResumeStartSeconds);
        mainQueue_ = std::make_unique<platform::qt::QtMainQueueDriver>();
        testing::ScratchProfile::emptyResumeFolder();
        RemoteCommandController::resetForTesting();
        NowPlayingInfoManager::shared().resetForTesting();

        session_ = std::make_unique<AppSession>(
            AppSession::Options{.quitWhenPlaybackEnds = false, .alertsToStandardError = true});
        session_->onQuit = [this](int status) { quitStatus_ = status; };
        session_->start();
        // Both shared objects now reach target_ through this fixture. The providers must be
        // cleared in TearDown, or the next use of either object would go through a destroyed test.
        NowPlayingInfoManager::shared().setTargetProvider(
            [this]() -> NowPlayingTarget& { return target_; });
        RemoteCommandController::shared().setTargetProvider(
            [this]() -> NowPlayingTarget& { return target_; });
        service_ = std::make_unique<MprisService>(mprisSessionActions(*session_));
        // A fatal failure in SetUp skips the test body but not TearDown, which therefore has to
        // cope with a client_ that was never made.
        ASSERT_TRUE(service_->start()) << "no private session bus";

        // The new connection name makes Qt open a second connection instead of sharing the
        // service's, so requests and signals pass through the bus daemon as they would for another
        // program.
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "mpris-surface-client"));
        ASSERT_TRUE(client_->isConnected());
        // The signal belongs to the standard Properties interface, not to the player's own; which
        // interface changed is its first argument, and the slot sorts by that.
        client_->connect(service_->busName(), path, "org.freedesktop.DBus.Properties",
                         "PropertiesChanged", &signals_,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        client_->connect(service_->busName(), path, playerInterface, "Seeked", &signals_,
                         SLOT(seeked(qlonglong)));
    }

    void TearDown() override {
        // Qt closes a named connection only once no QDBusConnection object refers to it, so the
        // handle is dropped before the disconnect by name. The next test can then open the same
        // name afresh.
        client_.reset();
        QDBusConnection::disconnectFromBus("mpris-surface-client");
        // The service's actions refer to the session and the providers refer to this fixture, so
        // both are taken away while session and players still exist. The main queue and the
        // profile folder go last, after everything that was set up on top of them.
        service_.reset();
        NowPlayingInfoManager::shared().setTargetProvider(nullptr);
        RemoteCommandController::shared().disable();
        RemoteCommandController::shared().setTargetProvider(nullptr);
        session_.reset();
        PlayerCore::resetForTesting();
        mainQueue_.reset();
        profile_.reset();
    }

    fs::path makeClip(const std::string& name, int seconds) {
        return profile_->makeClip(name, seconds);
    }

    // Runs the event loop until `done` holds; false when it never does in
    // a time no working run comes near (a hang, not a timing expectation).
    static bool waitUntil(const std::function<bool()>& done, int limitMilliseconds = 30000) {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the clock, so one that already holds returns without
        // turning the loop. With a condition that is always false the function is a plain pause
        // during which events are still handled.
        while (!done()) {
            if (clock.elapsed() > limitMilliseconds) return false;
            QEventLoop loop;
            // The timer ends the inner loop after about 10 ms even when nothing else happens, so a
            // condition that no event announces, such as the engine's time, is polled as well.
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
    // A few turns of the event loop: what was queued has run.
    static void settle() {
        // Several turns, because a handler run in one turn may itself queue work for the next.
        // Used where a request should have no effect and there is nothing to wait for.
        for (int turn = 0; turn < 5; ++turn) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    // Looked up at each use and not stored, since opening a file may make another player the last
    // active one and resetForTesting() does away with the old ones.
    static PlayerCore& player() { return PlayerCore::lastActive(); }
    static const PlaybackEngine& engine() { return player().playback().engine(); }
    // The cast to a reference throws std::bad_cast if the window is of another type, so a mismatch
    // shows up here and not as a null pointer later.
    static MainWindowController& window() {
        return dynamic_cast<MainWindowController&>(player().mainWindow());
    }

    void openAndWaitForPlaying(const fs::path& clip) {
        session_->openArguments({clip.string()});
        // The list of players is checked first because the other conditions ask the last active
        // one. The bus is asked too: the player can be playing before the service has published
        // it, and the tests count on both agreeing from here on.
        ASSERT_TRUE(waitUntil([&] {
            return !PlayerCore::playerCores().empty() &&
                   player().info().state() == PlayerState::playing &&
                   player().info().currentURL() &&
                   player().info().currentURL()->path() == clip.string() &&
                   get(playerInterface, "PlaybackStatus").toString() == "Playing";
        })) << "the clip never played";
    }

    QDBusMessage send(QDBusMessage message) {
        // The service answers on this same thread, so a plain blocking call would keep it from
        // running until the 10 s limit passed. BlockWithGui handles events while it waits, which
        // also means that the player's state can change during any call.
        return client_->call(message, QDBus::BlockWithGui, 10000);
    }
    // An error or an empty reply gives an invalid QVariant, which reads as an empty string.
    // Callers that compare with a status or a name then fail without a check of their own.
    QVariant get(const QString& interface, const QString& name) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service_->busName(), path, "org.freedesktop.DBus.Properties", "Get");
        message << interface << name;
        const QDBusMessage reply = send(message);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        // The value comes wrapped: the reply's argument holds a QDBusVariant, and that holds the
        // property.
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    // Writes to the player interface only. The reply is returned so that a caller can see a
    // refusal; most rows ignore it and look at what the player did.
    QDBusMessage set(const QString& name, const QVariant& value) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service_->busName(), path, "org.freedesktop.DBus.Properties", "Set");
        // Set takes its third argument as a D-Bus variant. A bare double would be sent with the
        // signature "d" in place of "v" and would not match the method.
        message << playerInterface << name << QVariant::fromValue(QDBusVariant(value));
        return send(message);
    }
    // The C++ type of each argument decides its D-Bus type, so callers pass qlonglong for times
    // and QDBusObjectPath for track ids; a plain int or string would give the call another
    // signature.
    QDBusMessage call(const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(service_->busName(), path, interface, method);
        message.setArguments(arguments);
        return send(message);
    }
    QVariantMap metadata() {
        // A map inside a variant arrives still packed as a QDBusArgument, and toMap() would not
        // open it, so it is unpacked with qdbus_cast.
        return qdbus_cast<QVariantMap>(get(playerInterface, "Metadata").value<QDBusArgument>());
    }
    // The bus counts in microseconds and the engine in seconds: 12'000'000 becomes 12.0.
    double position() { return get(playerInterface, "Position").toLongLong() / 1e6; }

    // The property reads `expected` and the client heard that value
    // announced since the signal count `from`.
    void expectAnnounced(const QString& name, const QVariant& expected, std::size_t from) {
        // Volumes and rates pass through the engine's single precision.
        const auto same = [&](const QVariant& value) {
            // 0.3 in single precision comes back as about 0.30000001, which is within 1e-5 but not
            // equal. The type is compared as well, so an integer 1 does not pass for a rate of
            // 1.0.
            if (expected.typeId() == QMetaType::Double) {
                return value.typeId() == QMetaType::Double &&
                       std::abs(value.toDouble() - expected.toDouble()) < 1e-5;
            }
            return value == expected;
        };
        // `from` has to be taken before the change is made, or a quick signal is missed. The wait
        // goes on until the latest announced value is the expected one, so values passed through
        // on the way do no harm.
        EXPECT_TRUE(waitUntil([&] {
            const std::optional<QVariant> announced = signals_.announced(name, from);
            return announced && same(*announced);
        })) << name.toStdString()
            << " was not announced as " << expected.toString().toStdString();
        // Read once, without waiting: a property that still lags behind its own signal is an
        // error.
        const QVariant value = get(playerInterface, name);
        EXPECT_TRUE(same(value)) << name.toStdString() << " reads "
                                 << value.toString().toStdString();
    }
    // The metadata in a PropertiesChanged signal.
    static QVariantMap announcedMetadata(const QVariant& value) {
        // Depending on how the signal was unpacked, the nested map is either ready to use or still
        // a QDBusArgument; each form needs its own way of reading it.
        if (value.canConvert<QVariantMap>() && value.typeId() == QMetaType::QVariantMap) {
            return value.toMap();
        }
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }

    // The first member made and the last released in TearDown, since the clips, the scratch folder
    // and the session's files depend on it until then.
    std::unique_ptr<testing::ScratchProfile> profile_;
    fs::path scratch_;
    std::unique_ptr<platform::qt::QtMainQueueDriver> mainQueue_;
    std::unique_ptr<AppSession> session_;
    PlayerCoreNowPlayingTarget target_;
    std::unique_ptr<MprisService> service_;
    std::unique_ptr<QDBusConnection> client_;
    SignalLog signals_;
    std::optional<int> quitStatus_;
};

// One row per method and property, in an order in which each leaves the
// player as the next expects it: playing the 30 s clip near its start.
TEST_F(MprisSurfaceTest, EveryMethodAndPropertyActsOnThePlayerAndFollowsIt) {
    // Thirty seconds leave room for the rows, which move to about 12, 4, 20 and 2 seconds and let
    // the clip play on in between.
    const fs::path clip = makeClip("surface clip.mp4", 30);
    const fs::path other = makeClip("other clip.mp4", 30);
    openAndWaitForPlaying(clip);

    // The clip pauses by itself at its end: a pause counts as the
    // request's only if it comes while the clip is still well inside.
    const auto pausedByTheRequest = []() -> ::testing::AssertionResult {
        // Called right after the request. If it was sent at 1.2 s, playback going past 6.2 s ends
        // the wait as a failure, long before the clip's own pause at 30 s. The result carries a
        // message, which the caller's ASSERT_TRUE prints.
        const double askedAt = engine().currentTime();
        if (!waitUntil([&] {
                return player().info().state() == PlayerState::paused ||
                       engine().currentTime() > askedAt + 5;
            })) {
            // Reached only when the time limit ran out: the position stood still, yet the player
            // never said it was paused.
            return ::testing::AssertionFailure() << "neither paused nor playing on";
        }
        if (player().info().state() != PlayerState::paused) {
            return ::testing::AssertionFailure() << "still playing at " << engine().currentTime()
                                                 << " s, asked at " << askedAt << " s";
        }
        // The wait ends on the state alone, so a pause may be seen that came from reaching the end
        // or from losing the file. The position and the URL tell these apart from the requested
        // one.
        if (engine().currentTime() > askedAt + 5 || !player().info().currentURL()) {
            return ::testing::AssertionFailure() << "paused only at the clip's end";
        }
        return ::testing::AssertionSuccess();
    };

    // The checks return void because the ASSERT macros leave a function with a plain return. The
    // name labels the failures of its row.
    struct Row {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Row> rows = {
        {"Pause",
         [&] {
             // Well into the clip, so that no pause of the start is taken
             // for the request's.
             ASSERT_TRUE(waitUntil([] { return engine().currentTime() > 1; }));
             const std::size_t from = signals_.changes.size();
             call(playerInterface, "Pause");
             ASSERT_TRUE(pausedByTheRequest());
             const double pausedAt = engine().currentTime();
             // Gives playback up to a second to show that it is still going. The state and the
             // engine's flag are read after that, so a pause that is taken back at once fails as
             // well.
             waitUntil([&] { return engine().currentTime() > pausedAt + 0.5; }, 1000);
             EXPECT_EQ(player().info().state(), PlayerState::paused);
             EXPECT_TRUE(engine().isPausedFlag());
             expectAnnounced("PlaybackStatus", "Paused", from);
         }},
        {"Play",
         [&] {
             const std::size_t from = signals_.changes.size();
             call(playerInterface, "Play");
             ASSERT_TRUE(waitUntil([] { return player().info().state() == PlayerState::playing; }));
             EXPECT_FALSE(engine().isPausedFlag());
             expectAnnounced("PlaybackStatus", "Playing", from);
         }},
        {"PlayPause",
         [&] {
             call(playerInterface, "PlayPause");
             // The second PlayPause means "play" only once the first has taken effect, so the
             // pause is awaited between the two.
             ASSERT_TRUE(pausedByTheRequest());
             call(playerInterface, "PlayPause");
             ASSERT_TRUE(waitUntil([] { return player().info().state() == PlayerState::playing; }));
             EXPECT_EQ(get(playerInterface, "PlaybackStatus"), "Playing");
         }},
        {"PlaybackStatus follows the player",
         [&] {
             const std::size_t from = signals_.changes.size();
             // Goes to the player directly, not over the bus: the service has to notice a change
             // it did not ask for.
             player().pause();
             expectAnnounced("PlaybackStatus", "Paused", from);
             player().resume();
             expectAnnounced("PlaybackStatus", "Playing", from);
         }},
        {"SetPosition and Seeked",
         [&] {
             // The id is read from the metadata because SetPosition names the track it is meant
             // for, and a request for any other track is ignored, as the second half of this row
             // checks.
             const QString track =
                 metadata().value("mpris:trackid").value<QDBusObjectPath>().path();
             const std::size_t seeks = signals_.seeks.size();
             call(playerInterface, "SetPosition",
                  {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(12'000'000)});
             ASSERT_TRUE(waitUntil([] { return std::abs(engine().currentTime() - 12) < 1; }));
             EXPECT_TRUE(waitUntil([&] { return signals_.seeks.size() > seeks; }));
             // The two times are read one after the other while the clip plays, so they may differ
             // by what was played in between.
             EXPECT_NEAR(position(), engine().currentTime(), 1);
             // Another track's id is no request to move.
             call(playerInterface, "SetPosition",
                  {QVariant::fromValue(QDBusObjectPath(track + "0")), qlonglong(2'000'000)});
             settle();
             // The clip plays on from about 12 s; had the request been carried out, the time would
             // be near 2.
             EXPECT_GT(engine().currentTime(), 11);
         }},
        {"Seek",
         [&] {
             const double before = engine().currentTime();
             call(playerInterface, "Seek", {qlonglong(-8'000'000)});
             // The offset is relative and in microseconds. From 12.5 s it leads to 4.5 s, and the
             // check asks for less than 6.5 s, which leaves two seconds for playback going on
             // before the engine is asked.
             ASSERT_TRUE(waitUntil([&] { return engine().currentTime() < before - 6; }))
                 << "from " << before << " to " << engine().currentTime();
             EXPECT_NEAR(position(), engine().currentTime(), 1);
         }},
        {"Position follows a seek in the player",
         [&] {
             const std::size_t seeks = signals_.seeks.size();
             player().seekAbsolute(20);
             ASSERT_TRUE(waitUntil([] { return std::abs(engine().currentTime() - 20) < 1; }));
             EXPECT_TRUE(waitUntil([&] { return signals_.seeks.size() > seeks; }));
             EXPECT_NEAR(position(), engine().currentTime(), 1);
             // Back near the start, so that the rows after this one have most of the clip before
             // them.
             player().seekAbsolute(2);
             ASSERT_TRUE(waitUntil([] { return engine().currentTime() < 4; }));
         }},
        {"LoopStatus set",
         [&] {
             const std::size_t from = signals_.changes.size();
             set("LoopStatus", "Track");
             // The engine is asked first, to show that the request was carried out and not only
             // echoed by the property.
             ASSERT_TRUE(waitUntil([] { return engine().loopFile() == "inf"; }));
             // Once the player loops, the property says so: nothing else
             // needs to happen first.
             settle();
             EXPECT_EQ(get(playerInterface, "LoopStatus"), "Track");
             expectAnnounced("LoopStatus", "Track", from);
             set("LoopStatus", "None");
             ASSERT_TRUE(waitUntil([] { return engine().loopFile() == "no"; }));
             settle();
             expectAnnounced("LoopStatus", "None", from);
             // A loop over a playlist is not offered: nothing changes.
             set("LoopStatus", "Playlist");
             // A refused value sends nothing to wait for, so the queue is given its turns before
             // the engine is checked for no change.
             settle();
             EXPECT_EQ(engine().loopFile(), "no");
         }},
        {"LoopStatus follows the player",
         [&] {
             const std::size_t from = signals_.changes.size();
             player().setLoopMode(PlayerCore::LoopMode::file);
             expectAnnounced("LoopStatus", "Track", from);
             player().setLoopMode(PlayerCore::LoopMode::off);
             expectAnnounced("LoopStatus", "None", from);
         }},
        {"Rate set",
         [&] {
             const std::size_t from = signals_.changes.size();
             set("Rate", 1.5);
             // Exact comparison is right here, as 1.5, 1.75 and 1.0 have exact single precision
             // values. Volumes such as 0.3 do not and are compared with a tolerance.
             ASSERT_TRUE(waitUntil([] { return engine().playbackRate() == 1.5f; }));
             expectAnnounced("Rate", 1.5, from);
         }},
        {"Rate follows a speed key and a pause",
         [&] {
             const std::size_t from = signals_.changes.size();
             // Starts from the 1.5 the previous row left: adding 0.25 makes 1.75. The binding is
             // handled by the window, so the speed changes without the bus or setSpeed() being
             // involved.
             ASSERT_TRUE(window().handleKeyBinding(
                 KeyMapping("Ctrl+UP", "add speed 0.25", false, std::nullopt)));
             ASSERT_TRUE(waitUntil([] { return engine().playbackRate() == 1.75f; }));
             expectAnnounced("Rate", 1.75, from);
             player().pause();
             ASSERT_TRUE(waitUntil([] { return player().info().state() == PlayerState::paused; }));
             settle();
             // Read after the queue has run, so that an update caused by the pause has had its
             // chance to replace the value.
             EXPECT_EQ(get(playerInterface, "Rate"), 1.75) << "paused, the speed stays";
             player().setSpeed(1.5);
             ASSERT_TRUE(waitUntil([] { return engine().playbackRate() == 1.5f; }));
             expectAnnounced("Rate", 1.5, from);
             player().resume();
             // Normal speed again: later rows compare positions with tolerances that assume it.
             player().setSpeed(1);
             expectAnnounced("Rate", 1.0, from);
         }},
        {"Minimum and MaximumRate are speeds the player takes",
         [&] {
             // Paused: at the highest speed the clip would end at once.
             player().pause();
             ASSERT_TRUE(waitUntil([] { return player().info().state() == PlayerState::paused; }));
             for (const char* name : {"MinimumRate", "MaximumRate"}) {
                 // The limits are taken from the service, so the row keeps checking what is
                 // offered when they change. A limit need not be exact in single precision, hence
                 // the tolerance.
                 const double rate = get(playerInterface, name).toDouble();
                 set("Rate", rate);
                 EXPECT_TRUE(waitUntil([&] {
                     return std::abs(engine().playbackRate() - rate) < 1e-4;
                 })) << name
                     << " " << rate << " but the engine plays at " << engine().playbackRate();
             }
             set("Rate", 1.0);
             // The speed is back to normal before playback resumes; otherwise the clip would run
             // on at the limit tried last.
             ASSERT_TRUE(waitUntil([] { return engine().playbackRate() == 1.0f; }));
             player().resume();
             ASSERT_TRUE(waitUntil([] { return player().info().state() == PlayerState::playing; }));
         }},
        {"Volume",
         [&] {
             const std::size_t from = signals_.changes.size();
             set("Volume", 0.3);
             // Three scales meet here: 0.3 on the bus is 30 percent in the player and 0.3 again in
             // the engine. The other way round, 60 in the player has to be announced as 0.6.
             ASSERT_TRUE(waitUntil([] { return std::abs(player().info().volume - 30) < 0.01; }));
             EXPECT_NEAR(engine().volume(), 0.3, 0.01);
             expectAnnounced("Volume", 0.3, from);
             player().setVolume(60, true);
             expectAnnounced("Volume", 0.6, from);
         }},
        {"Shuffle",
         [&] {
             EXPECT_EQ(get(playerInterface, "Shuffle"), false);
             // The property can be read but not written, so the reply itself must be an error and
             // the value must stay as it was.
             EXPECT_EQ(set("Shuffle", true).type(), QDBusMessage::ErrorMessage);
             EXPECT_EQ(get(playerInterface, "Shuffle"), false);
         }},
        {"Metadata",
         [&] {
             const QVariantMap shown = metadata();
             EXPECT_EQ(shown.value("xesam:url").toString().toStdString(),
                       media_url::fileURL(clip.string()));
             EXPECT_EQ(shown.value("xesam:title").toString().toStdString(),
                       player().getMediaTitle(false));
             ASSERT_TRUE(player().info().videoDuration);
             // The length is in microseconds: a clip of 30 s reads about 30'000'000.
             EXPECT_NEAR(shown.value("mpris:length").toLongLong() / 1e6,
                         player().info().videoDuration->second, 0.1);
             // Only the prefix is checked; what follows it is for the service to choose.
             EXPECT_TRUE(shown.value("mpris:trackid")
                             .value<QDBusObjectPath>()
                             .path()
                             .startsWith("/org/mpris/MediaPlayer2/"));
         }},
        {"Can* properties",
         [&] {
             EXPECT_EQ(get(playerInterface, "CanPlay"), true);
             EXPECT_EQ(get(playerInterface, "CanPause"), true);
             EXPECT_EQ(get(playerInterface, "CanSeek"), true);
             EXPECT_EQ(get(playerInterface, "CanControl"), true);
             // One file at a time: there is no next or previous one.
             EXPECT_EQ(get(playerInterface, "CanGoNext"), false);
             EXPECT_EQ(get(playerInterface, "CanGoPrevious"), false);
             EXPECT_EQ(get(rootInterface, "CanQuit"), true);
             EXPECT_EQ(get(rootInterface, "CanRaise"), true);
             EXPECT_EQ(get(rootInterface, "HasTrackList"), false);
         }},
        {"Next and Previous change nothing",
         [&] {
             const double before = engine().currentTime();
             call(playerInterface, "Next");
             call(playerInterface, "Previous");
             settle();
             EXPECT_EQ(player().info().currentURL()->path(), clip.string());
             EXPECT_EQ(player().info().state(), PlayerState::playing);
             // The clip plays on during both calls, so the time may move a little, while file and
             // state must be exactly the same.
             EXPECT_NEAR(engine().currentTime(), before, 1.5);
         }},
        {"Raise",
         [&] {
             QWidget* shown = window().widget();
             ASSERT_NE(shown, nullptr);
             // Hidden first, so that becoming visible can only come from the request.
             shown->hide();
             call(rootInterface, "Raise");
             EXPECT_TRUE(waitUntil([&] { return shown->isVisible(); }));
         }},
        {"Identity and DesktopEntry",
         [&] {
             EXPECT_EQ(get(rootInterface, "Identity"), "MirlPlay");
             const QString entry = get(rootInterface, "DesktopEntry").toString();
             // The property holds the entry's name without a suffix, so "name" is looked up as
             // resources/desktop/name.desktop.in in the source tree.
             EXPECT_TRUE(fs::exists(fs::path(MIRL_SOURCE_DIR) / "resources/desktop" /
                                    (entry.toStdString() + ".desktop.in")))
                 << "no installed desktop entry is named " << entry.toStdString();
         }},
        {"SupportedMimeTypes are files the player takes",
         [&] {
             const QStringList types = get(rootInterface, "SupportedMimeTypes").toStringList();
             EXPECT_FALSE(types.isEmpty());
             const QMimeDatabase database;
             for (const QString& type : types) {
                 // A type the database gives no suffix is named after its own.
                 QStringList suffixes = database.mimeTypeForName(type).suffixes();
                 // For "video/mp4" this adds "mp4" to the suffixes from the database. One playable
                 // suffix is enough for the type to count, since a type may list several.
                 suffixes << type.section('/', 1);
                 EXPECT_TRUE(std::any_of(suffixes.begin(), suffixes.end(),
                                         [](const QString& s) {
                                             return Utility::isPlayableFileExtension(
                                                 s.toLower().toStdString());
                                         }))
                     << type.toStdString() << " (" << suffixes.join(",").toStdString() << ")";
             }
         }},
        {"SupportedUriSchemes",
         [&] {
             // Lists compare equal only in the same order, so a reordering fails here too.
             EXPECT_EQ(get(rootInterface, "SupportedUriSchemes").toStringList(),
                       QStringList({"file", "http", "https", "mirl"}));
         }},
        {"OpenUri with a file and with a mirl link",
         [&] {
             const std::size_t from = signals_.changes.size();
             call(playerInterface, "OpenUri",
                  {QString::fromStdString(media_url::fileURL(other.string()))});
             // All three conditions are needed: the state alone may still be that of the previous
             // clip, and the path alone can be set before playback has begun.
             ASSERT_TRUE(waitUntil([&] {
                 return player().info().currentURL() &&
                        player().info().currentURL()->path() == other.string() &&
                        player().info().state() == PlayerState::playing;
             }));
             // Metadata can be announced more than once during an opening, so the wait is for the
             // latest announcement to name the new file, not for the first one to arrive.
             EXPECT_TRUE(waitUntil([&] {
                 const auto announced = signals_.announced("Metadata", from);
                 return announced && announcedMetadata(*announced).value("xesam:url").toString() ==
                                         QString::fromStdString(media_url::fileURL(other.string()));
             })) << "the new file's metadata was not announced; it reads "
                 << metadata().value("xesam:url").toString().toStdString() << ", announced "
                 << (signals_.announced("Metadata", from)
                         ? announcedMetadata(*signals_.announced("Metadata", from))
                               .value("xesam:url")
                               .toString()
                               .toStdString()
                         : std::string("nothing"));
             // The file URL is encoded as a whole to stand as one query value: a "%20" in it
             // becomes "%2520", so decoding the query once gives back the URL with its own escapes
             // intact. Going back to the first clip shows that the link itself changed the file.
             const QString link = "mirl://open?url=" +
                                  QString::fromUtf8(QUrl::toPercentEncoding(
                                      QString::fromStdString(media_url::fileURL(clip.string()))));
             call(playerInterface, "OpenUri", {link});
             ASSERT_TRUE(waitUntil([&] {
                 return player().info().currentURL() &&
                        player().info().currentURL()->path() == clip.string() &&
                        player().info().state() == PlayerState::playing;
             })) << "the mirl link did not open its file";
         }},
        {"Stop",
         [&] {
             const std::size_t from = signals_.changes.size();
             call(playerInterface, "Stop");
             ASSERT_TRUE(waitUntil([] { return player().info().state() == PlayerState::idle; }));
             expectAnnounced("PlaybackStatus", "Stopped", from);
             // MPRIS reserves this path for "no current track", so a client can tell an idle
             // player from one with a track.
             EXPECT_EQ(metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
                       "/org/mpris/MediaPlayer2/TrackList/NoTrack");
             EXPECT_EQ(position(), 0);
         }},
        {"Quit",
         [&] {
             // Must stay the last row, as a session that is quitting leaves nothing for another
             // row to ask.
             call(rootInterface, "Quit");
             EXPECT_TRUE(waitUntil([&] { return session_->isQuitting(); }));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.check();
        // A failed ASSERT leaves only the row's own function, so it is looked for here. The rows
        // build on each other, and going on from a wrong state would only add misleading failures;
        // failed EXPECTs let the run continue.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A file that is no media, opened after one that plays: the player is left
// without a file, and the media controls say nothing plays.
TEST_F(MprisSurfaceTest, AFailedOpenReadsStopped) {
    // With this off, the second file goes to the player that already plays the clip, which is the
    // case to be tested.
    Preference::set(platform::defaults::Value(false), Preference::Key::alwaysOpenInNewWindow);
    const fs::path clip = makeClip("playing.mp4", 30);
    const fs::path text = scratch_ / "notes.mp4";
    // The name ends like a video's, so it is the content that makes the opening fail. The unnamed
    // stream closes the file at the end of the statement, before anything tries to open it.
    std::ofstream(text) << "These are notes, not a video.\n";
    openAndWaitForPlaying(clip);
    const std::size_t from = signals_.changes.size();
    call(playerInterface, "OpenUri", {QString::fromStdString(media_url::fileURL(text.string()))});
    ASSERT_TRUE(waitUntil([] { return !player().info().currentURL(); }));
    expectAnnounced("PlaybackStatus", "Stopped", from);
    EXPECT_EQ(position(), 0);
}

// On a screen the alert of a failed open is modal: it is shown from a task
// of the main queue and keeps the player, without its file, until it is
// answered. All that time the media controls read Stopped, at a position
// that stands still, for a file named on the command line and for one
// piped in.
TEST_F(MprisSurfaceTest, AFailedOpenReadsStoppedWhileItsAlertIsUp) {
    // The session of the real program on a screen: alerts in windows.
    service_.reset();
    // Where alerts go is fixed when a session is made, so a second one replaces the fixture's. The
    // players are reset in between, so that none is carried over from the first.
    session_.reset();
    PlayerCore::resetForTesting();
    session_ = std::make_unique<AppSession>(
        AppSession::Options{.quitWhenPlaybackEnds = false, .alertsToStandardError = false});
    session_->onQuit = [this](int status) { quitStatus_ = status; };
    session_->start();
    // The client stays as it is: get() asks service_ for its bus name at each call and so reaches
    // the new service.
    service_ = std::make_unique<MprisService>(mprisSessionActions(*session_));
    ASSERT_TRUE(service_->start());

    // Bytes that are no media; few enough to wait in a pipe unread.
    const std::string noise(4096, '\x5a');
    const fs::path damaged = scratch_ / "damaged.mp4";
    std::ofstream(damaged, std::ios::binary) << noise;

    struct Case {
        const char* name;
        bool piped;
    };
    for (const Case& c : {Case{"a damaged file", false}, Case{"a damaged pipe", true}}) {
        SCOPED_TRACE(c.name);
        // Stays -1 unless the standard input is replaced, which tells the code below whether there
        // is anything to restore.
        int savedInput = -1;
        if (c.piped) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ASSERT_EQ(::write(ends[1], noise.data(), noise.size()),
                      static_cast<ssize_t>(noise.size()));
            ::close(ends[1]);
            // Kept under a descriptor of its own, to be put back later. With the write end closed,
            // the reader meets the end of the input after the 4096 bytes instead of waiting for
            // more.
            savedInput = ::dup(STDIN_FILENO);
            ::dup2(ends[0], STDIN_FILENO);
            ::close(ends[0]);
        }
        bool alertUp = false;
        std::string statusWhileUp, laterStatus;
        // Neither starts at the expected 0, so values that were never read cannot pass.
        double before = -1, after = -1;
        const auto status = [&] {
            return get(playerInterface, "PlaybackStatus").toString().toStdString();
        };
        // Set up before the file is opened, as the alert appears during the wait further down. The
        // handler runs while the dialog is up and turns the event loop itself, so the bus is asked
        // in exactly the state under test.
        testing::whenDialogShows([&](QWidget* dialog) {
            // The limit is well under the outer wait's 30 s, so a status that never becomes
            // Stopped is reported by the comparison below and not as a missing alert.
            waitUntil([&] { return status() == "Stopped"; }, 10000);
            statusWhileUp = status();
            before = position();
            // Long enough for playback at any rate to move it.
            waitUntil([] { return false; }, 500);
            after = position();
            laterStatus = status();
            // EXPECT and not ASSERT: leaving the handler early would skip accept() and keep the
            // modal alert open.
            EXPECT_FALSE(player().info().currentURL()) << "the player kept the file";
            EXPECT_TRUE(dialog->isVisible());
            alertUp = true;
            qobject_cast<QMessageBox*>(dialog)->accept();
        });
        session_->openArguments({c.piped ? std::string("-") : damaged.string()});
        const bool alerted = waitUntil([&] { return alertUp; });
        // Comes before the ASSERT below, which would otherwise return with the pipe still in place
        // of the process's standard input.
        if (savedInput >= 0) {
            ::dup2(savedInput, STDIN_FILENO);
            ::close(savedInput);
        }
        ASSERT_TRUE(alerted) << "no alert was shown";
        EXPECT_EQ(statusWhileUp, "Stopped");
        EXPECT_EQ(laterStatus, "Stopped");
        // Both readings must be 0, which checks the value as well as that it stands still over the
        // half second between them.
        EXPECT_EQ(before, 0);
        EXPECT_EQ(after, 0);
        // Stops after a failed EXPECT too, as the second case uses the same session and would
        // start from whatever the first left.
        if (::testing::Test::HasFailure()) return;
    }
}

// The clip loops while LoopStatus is Track, and ends once it is None again.
TEST_F(MprisSurfaceTest, LoopTrackThenNoneLetsTheClipEnd) {
    // Two seconds, so that the end comes soon once the loop is off.
    const fs::path clip = makeClip("short.mp4", 2);
    openAndWaitForPlaying(clip);
    set("LoopStatus", "Track");
    ASSERT_TRUE(waitUntil([] { return engine().loopFile() == "inf"; }));
    settle();
    EXPECT_EQ(get(playerInterface, "LoopStatus"), "Track");
    set("LoopStatus", "None");
    ASSERT_TRUE(waitUntil([] { return engine().loopFile() == "no"; }))
        << "LoopStatus None was not carried out";
    // Pausing at the end and closing the file both count as ending. Which of the two happened is
    // read from the player, and the status on the bus has to match it.
    ASSERT_TRUE(waitUntil([] { return player().info().state() != PlayerState::playing; }))
        << "the clip never ended";
    settle();
    EXPECT_EQ(get(playerInterface, "PlaybackStatus"),
              player().info().state() == PlayerState::paused ? "Paused" : "Stopped");
}

}  // namespace
}  // namespace mirl

#include "mpris_surface_test.moc"
