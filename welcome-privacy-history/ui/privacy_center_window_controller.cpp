/*
 * Builds the window once in the constructor and from then on only changes label texts and enabled
 * states. refresh() is the hub: it rereads the mode and then either shows the running cleanup or
 * starts a count. A count joins three sources, the history store, the disk folders and the recent
 * documents, and applyCounts() writes them into the rows together. Toggling or clearing passes
 * through beginCleanup() when there is a task to wait for, and the end of that task leads back to
 * refresh(). refreshTask_, refreshGeneration_ and cleanupTask_ decide between them whether a late
 * result may still touch the labels.
 */
#include "welcome-privacy-history/ui/privacy_center_window_controller.h"

#include <QAccessible>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <array>

#include "foundation/notification_names.h"
#include "foundation/ui/bar_symbol_painter.h"
#include "foundation/utility_directories.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/history_controller.h"
#include "welcome-privacy-history/ui/app_delegate_services.h"
#include "welcome-privacy-history/ui/privacy_disk_counts.h"
#include "welcome-privacy-history/ui/toggle_switch.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::CancelToken;
using platform::dispatch::MainQueue;

namespace {

// One row of the window: the localisation key of its title, the English text passed along with
// that key, and the kind that clearRow() switches on.
struct DataCategory {
    const char* titleKey;
    const char* english;
    PrivacyCenterWindowController::Row kind;
};

// The order is a contract. A position here is the key in rowValueLabels_, the index in
// clearButtons_ and the slot in the values array of applyCounts(), and it must equal the Row
// enumerator's number. Thumbnails, for instance, sit at index 2, Row::thumbnails is 2, and
// values[2] holds the thumbnail size. Reordering one of these alone would show a number, or erase
// data, under the wrong title.
constexpr std::array<DataCategory, 4> categories{{
    {"privacy_center.history", "Playback history", PrivacyCenterWindowController::Row::history},
    {"privacy_center.resume", "Resume positions",
     PrivacyCenterWindowController::Row::resumePositions},
    {"privacy_center.thumbnails", "Thumbnail cache",
     PrivacyCenterWindowController::Row::thumbnails},
    {"privacy_center.recents", "Recent files", PrivacyCenterWindowController::Row::recents},
}};

const QString ellipsis = QString::fromUtf8("…");
const QString emDash = QString::fromUtf8("—");

class ShieldView final : public QWidget {
  public:
    explicit ShieldView(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read from the palette at paint time, so the shield follows a change of the
        // highlight colour without being rebuilt.
        BarSymbolPainter::paint(painter, QRectF(rect()), "lock.shield.fill", 30,
                                palette().color(QPalette::Highlight), true);
    }
};

QWidget* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

// What one count run brings back; applied once both parts are in.
struct PrivacyCenterWindowController::Counts {
    // Empty means not yet arrived, which a plain 0 could not express, since 0 is a valid count.
    std::optional<int> history;
    std::optional<PrivacyDiskCounts::Snapshot> disk;
    // Read synchronously before the other two are requested, so it needs no empty state.
    int recents = 0;
};

PrivacyCenterWindowController::Dependencies
PrivacyCenterWindowController::Dependencies::standard() {
    // The mode is a function because it is asked again at each refresh, while the two folders are
    // resolved once, when this object is made.
    return {
        .incognitoMode = [] { return Preference::boolValue(Preference::Key::incognitoMode); },
        .loadedHistoryCount =
            [](std::function<void(int)> completion) {
                HistoryController::shared().loadedHistoryCount(std::move(completion));
            },
        .scheduleClear =
            [](PrivacyDataCleaner::Categories categories) {
                return PrivacyDataCleaner::shared().scheduleClear(categories);
            },
        .resumeFolder = Utility::watchLaterURL(),
        .thumbnailFolder = Utility::thumbnailCacheURL(),
        .center = NotificationCenter::defaultCenter(),
    };
}

// Leaves the window hidden, with an empty status and a dash in each row; showWindow() fills them
// in. self_ holds a pointer to this window, and callbacks keep only a weak reference to it. Once
// the window is destroyed, lock() returns null and a late callback does nothing.
PrivacyCenterWindowController::PrivacyCenterWindowController(AppDelegateServices& services,
                                                             Dependencies dependencies)
    : services_(services),
      dependencies_(std::move(dependencies)),
      self_(std::make_shared<PrivacyCenterWindowController*>(this)) {
    MainQueue::assertMainThread("PrivacyCenterWindowController");
    setWindowTitle(welcomeText("privacy_center.title", "Privacy Center"));
    setMinimumSize(460, 460);
    resize(500, 500);
    buildUI();
    // There may be no screen at all, in which case the position is left to the platform.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // A history change starts a new count, even while the window is hidden. The last argument
    // posts the handler to the main queue, since refreshCounts() writes to labels and must not run
    // on whichever thread sent the notification.
    historyUpdateObserver_ = NotificationObserverToken::observe(
        dependencies_.center, notification_names::mirlHistoryUpdated(),
        [weak = std::weak_ptr(self_)](const Notification&) {
            if (const auto self = weak.lock()) (*self)->refreshCounts();
        },
        [](std::function<void()> block) { MainQueue::post(std::move(block)); });
}

// Only the count is cancelled. A cleanup in progress is left alone, and its completion finds the
// weak reference expired.
PrivacyCenterWindowController::~PrivacyCenterWindowController() {
    if (refreshTask_) refreshTask_->cancel();
}

void PrivacyCenterWindowController::buildUI() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ShieldView(this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(welcomeLabel(welcomeText("privacy_center.mode_title", "Privacy Mode"), 15,
                                   QFont::Bold, this));
    statusLabel_ = welcomeLabel({}, 12, QFont::Normal, this);
    statusLabel_->setForegroundRole(QPalette::PlaceholderText);
    statusLabel_->setAccessibleName(
        welcomeText("privacy_center.mode_status", "Privacy Mode status"));
    titles->addWidget(statusLabel_);
    header->addLayout(titles);
    header->addStretch();
    modeSwitch_ = new ToggleSwitch(this);
    modeSwitch_->setToolTip(welcomeText("privacy_center.mode_title", "Privacy Mode"));
    modeSwitch_->setAccessibleName(modeSwitch_->toolTip());
    // clicked is emitted for a user's click but not for setChecked(), so refresh() can set the
    // switch from the preference without calling toggleMode() again.
    connect(modeSwitch_, &QAbstractButton::clicked, this, [this](bool on) { toggleMode(on); });
    header->addWidget(modeSwitch_);
    column->addLayout(header);
    column->addSpacing(20);
    column->addWidget(separator(this));
    column->addSpacing(16);

    column->addWidget(welcomeLabel(welcomeText("privacy_center.local_data", "Local Data"), 13,
                                   QFont::Bold, this));
    column->addSpacing(10);
    for (std::size_t index = 0; index < categories.size(); ++index) {
        const DataCategory& category = categories[index];
        const QString title = welcomeText(category.titleKey, category.english);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(welcomeLabel(title, 13, QFont::Normal, this));
        row->addStretch();
        QLabel* value = welcomeLabel(emDash, 12, QFont::Normal, this);
        value->setForegroundRole(QPalette::PlaceholderText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fixed-width digits keep the values aligned between rows and steady when a number
        // changes.
        QFont digits = value->font();
        digits.setStyleHint(QFont::Monospace);
        digits.setFamily("monospace");
        value->setFont(digits);
        rowValueLabels_[static_cast<int>(index)] = value;
        row->addWidget(value);
        auto* clear = new QPushButton(welcomeText("privacy_center.clear", "Clear"), this);
        // The four buttons all read "Clear", so the tooltip and the accessible name carry the row
        // title to tell them apart, as in "Clear Playback history".
        const QString clearTip = QString::fromStdString(Localization::format(
            Localization::string("privacy_center.clear_category", std::string("Clear %@")),
            {title.toStdString()}));
        clear->setToolTip(clearTip);
        clear->setAccessibleName(clearTip);
        clear->setAutoDefault(false);
        // The index is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(clear, &QPushButton::clicked, this,
                [this, index] { clearRow(static_cast<int>(index)); });
        clearButtons_.push_back(clear);
        row->addWidget(clear);
        column->addLayout(row);
        column->addSpacing(8);
    }
    column->addSpacing(12);
    column->addWidget(separator(this));
    column->addSpacing(16);

    eraseAllButton_ =
        new QPushButton(welcomeText("privacy_center.erase_all", "Erase All Traces"), this);
    eraseAllButton_->setAutoDefault(false);
    // Works on a copy of the button's own palette, so the red text applies to this button alone.
    QPalette red = eraseAllButton_->palette();
    red.setColor(QPalette::ButtonText, QColor(0xff, 0x3b, 0x30));
    eraseAllButton_->setPalette(red);
    eraseAllButton_->setMinimumHeight(32);
    connect(eraseAllButton_, &QPushButton::clicked, this, [this] { eraseAll(); });
    column->addWidget(eraseAllButton_);
    column->addSpacing(10);
    QLabel* footnote = welcomeLabel(
        welcomeText("privacy_center.footnote",
                    "Erasing removes these traces from this computer. While Privacy Mode is on, "
                    "nothing new is recorded."),
        11, QFont::Normal, this);
    footnote->setWordWrap(true);
    footnote->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(footnote);
    column->addStretch();
}

void PrivacyCenterWindowController::showWindow() {
    MainQueue::assertMainThread("PrivacyCenterWindowController::showWindow");
    // Refreshing before show() means the window never appears with the mode or the counts left
    // from its last use.
    refresh();
    show();
    raise();
    activateWindow();
}

QString PrivacyCenterWindowController::statusText() const { return statusLabel_->text(); }

// at() throws for a row without a label; buildUI() makes one for each Row value, so that cannot
// happen after construction.
QString PrivacyCenterWindowController::valueText(Row row) const {
    return rowValueLabels_.at(static_cast<int>(row))->text();
}

void PrivacyCenterWindowController::setAllValues(const QString& text) {
    for (const auto& [row, label] : rowValueLabels_) label->setText(text);
}

void PrivacyCenterWindowController::announceStatus() {
    QAccessibleEvent event(statusLabel_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

// Takes the mode from the preference, not from the switch, so the switch falls back to the stored
// value if a toggle did not take effect. During a cleanup it stops at the cleaning state, so
// reopening the window then neither enables the controls nor starts a count.
void PrivacyCenterWindowController::refresh() {
    const bool on = dependencies_.incognitoMode();
    modeSwitch_->setChecked(on);
    if (cleanupTask_) {
        showCleaningState();
        return;
    }
    statusLabel_->setText(
        on ? welcomeText("privacy_center.status_on", "On: nothing you play is recorded.")
           : welcomeText("privacy_center.status_off",
                         "Off: history, resume positions and thumbnails are kept."));
    setCleanupControlsEnabled(true);
    refreshCounts();
}

// Starts a count and returns at once. A call during a cleanup is dropped without loss, because the
// end of the cleanup calls refresh(), which counts again. A call during another count replaces it:
// the old token is cancelled and the generation moves on.
void PrivacyCenterWindowController::refreshCounts() {
    if (cleanupTask_) return;
    if (refreshTask_) refreshTask_->cancel();
    const std::uint64_t generation = ++refreshGeneration_;
    setAllValues(ellipsis);
    // Shared by both callbacks, which can finish in either order and after this method has
    // returned.
    auto counts = std::make_shared<Counts>();
    counts->recents = services_.recentDocumentCount();
    CancelToken token;
    refreshTask_ = token;
    // Runs once for each of the two answers. If the history count 12 comes first, disk is still
    // empty and nothing happens; when the disk values follow, both are set and the rows are
    // written in one go.
    const auto arrived = [weak = std::weak_ptr(self_), generation, token, counts] {
        if (!counts->history || !counts->disk) return;
        if (const auto self = weak.lock()) (*self)->applyCounts(generation, token, *counts);
    };
    // The folders are captured by copy, so the background work never reads dependencies_ or the
    // window itself.
    BackgroundTasks::run(
        [token, resume = dependencies_.resumeFolder, thumbs = dependencies_.thumbnailFolder] {
            return PrivacyDiskCounts::load(resume, thumbs, token);
        },
        [counts, arrived](platform::dispatch::Outcome<PrivacyDiskCounts::Snapshot> snapshot) {
            // A failed load still has to fill disk, or arrived() would never pass its check and
            // the rows would keep their ellipsis. Dashes stand in for the two disk values, while
            // history and recents show their real numbers.
            counts->disk = snapshot.succeeded() ? snapshot.value()
                                                : PrivacyDiskCounts::Snapshot{emDash.toStdString(),
                                                                              emDash.toStdString()};
            arrived();
        });
    // The answer is posted to the main queue whatever thread it comes on, so the window is only
    // touched there.
    dependencies_.loadedHistoryCount([counts, arrived](int count) {
        MainQueue::post([counts, arrived, count] {
            counts->history = count;
            arrived();
        });
    });
}

// Expects history and disk to be set, which arrived() has checked. The generation identifies the
// run: if run 4 is still counting when a notification starts run 5, refreshGeneration_ is 5 and
// the result of run 4 is dropped here.
void PrivacyCenterWindowController::applyCounts(std::uint64_t generation, const CancelToken& token,
                                                const Counts& counts) {
    if (token.isCancelled() || generation != refreshGeneration_ || cleanupTask_) return;
    const std::array<QString, 4> values{
        QString::number(*counts.history), QString::fromStdString(counts.disk->resume),
        QString::fromStdString(counts.disk->thumbnails), QString::number(counts.recents)};
    for (std::size_t row = 0; row < values.size(); ++row) {
        if (const auto found = rowValueLabels_.find(static_cast<int>(row));
            found != rowValueLabels_.end()) {
            found->second->setText(values[row]);
        }
    }
    // Reached only by the current run, so an outdated one cannot clear the token of its successor.
    // From here isCounting() is false.
    refreshTask_.reset();
}

// Ends the current count before changing the labels. Raising the generation makes applyCounts()
// reject a result already on its way, which would otherwise replace the ellipsis with numbers from
// before the erase.
void PrivacyCenterWindowController::showCleaningState() {
    if (refreshTask_) refreshTask_->cancel();
    refreshTask_.reset();
    ++refreshGeneration_;
    statusLabel_->setText(welcomeText("privacy_center.cleaning", "Erasing local traces…"));
    announceStatus();
    setAllValues(ellipsis);
    setCleanupControlsEnabled(false);
}

void PrivacyCenterWindowController::setCleanupControlsEnabled(bool enabled) {
    modeSwitch_->setEnabled(enabled);
    for (QPushButton* button : clearButtons_) button->setEnabled(enabled);
    eraseAllButton_->setEnabled(enabled);
}

// Takes over a task that is already scheduled and follows it to its end; it does not start the
// erasing.
void PrivacyCenterWindowController::beginCleanup(CleanupTask task) {
    // The cleaner still runs a task given meanwhile; the window just does
    // not wait for it.
    if (cleanupTask_) return;
    showCleaningState();
    // Set before onFinished() is called, so the completion always finds the task it has to reset.
    cleanupTask_ = task;
    // The completion is posted to the main queue. There the task is reset first, because refresh()
    // would otherwise show the cleaning state again and leave the controls disabled. The
    // announcement comes last so that it follows the final status text.
    task.onFinished([weak = std::weak_ptr(self_)] {
        MainQueue::post([weak] {
            const auto self = weak.lock();
            if (!self) return;
            (*self)->cleanupTask_.reset();
            (*self)->refresh();
            (*self)->announceStatus();
        });
    });
}

void PrivacyCenterWindowController::toggleMode(bool on) {
    // A returned task means there are traces to erase, and its completion will refresh the window.
    // Without one the change is already done and the window is refreshed directly.
    if (const auto task = services_.setPrivacyMode(on)) {
        beginCleanup(*task);
    } else {
        refresh();
    }
}

// Ignored while a cleanup is running, and for a row outside 0 to 3, so the array access below
// stays in range.
void PrivacyCenterWindowController::clearRow(int row) {
    if (cleanupTask_) return;
    if (row < 0 || row >= static_cast<int>(categories.size())) return;
    using Categories = PrivacyDataCleaner::Categories;
    switch (categories[static_cast<std::size_t>(row)].kind) {
        case Row::history:
            // History has a second part besides the stored records: the playback metadata held by
            // the services, which is cleared before the cleaner is scheduled.
            services_.clearPlaybackIdentityMetadata();
            beginCleanup(dependencies_.scheduleClear({Categories::history}));
            break;
        case Row::resumePositions:
            beginCleanup(dependencies_.scheduleClear({Categories::resumePositions}));
            break;
        case Row::thumbnails:
            beginCleanup(dependencies_.scheduleClear({Categories::thumbnails}));
            break;
        case Row::recents:
            // Yields no task to wait for, so the window stays usable and is just refreshed.
            services_.clearRecentDocuments();
            refresh();
            break;
    }
}

// Returns as soon as the question is open; the answer arrives through finished. eraseAllAlert_
// doubles as the guard against a second question, so it must become null again whichever way the
// first one ends.
void PrivacyCenterWindowController::eraseAll() {
    if (eraseAllAlert_) return;
    eraseAllAlert_ = new QMessageBox(
        QMessageBox::Warning,
        welcomeText("privacy_center.erase_confirm.title", "Erase all local traces?"),
        welcomeText("privacy_center.erase_confirm.message",
                    "The playback history, resume positions, thumbnail cache and recent files "
                    "are removed from this computer. This cannot be undone."),
        QMessageBox::NoButton, this);
    QPushButton* erase = eraseAllAlert_->addButton(
        welcomeText("privacy_center.erase_confirm.erase", "Erase"), QMessageBox::DestructiveRole);
    QPushButton* cancel = eraseAllAlert_->addButton(
        welcomeText("privacy_center.erase_confirm.cancel", "Cancel"), QMessageBox::RejectRole);
    eraseAllAlert_->setDefaultButton(erase);
    eraseAllAlert_->setEscapeButton(cancel);
    eraseAllAlert_->setWindowModality(Qt::WindowModal);
    // The box deletes itself after closing, so the handler below must drop the pointer or it would
    // dangle.
    eraseAllAlert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(eraseAllAlert_, &QMessageBox::finished, this, [this, erase] {
        // Read before the pointer is cleared. Compared by button, so Cancel and Escape both count
        // as a refusal.
        const bool confirmed = eraseAllAlert_->clickedButton() == erase;
        eraseAllAlert_ = nullptr;
        // Tested again because a cleanup may have begun while the question was open.
        if (!confirmed || cleanupTask_) return;
        services_.clearPlaybackIdentityMetadata();
        beginCleanup(dependencies_.scheduleClear({PrivacyDataCleaner::Categories::all}));
    });
    eraseAllAlert_->open();
}

}  // namespace mirl
