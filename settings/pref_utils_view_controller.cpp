/*
 * Builds the Utilities pane: a sheet that makes the player the default application, and buttons
 * that clear resume positions, history and the thumbnail cache. Each clear button asks first and
 * then hands the work to PrivacyDataCleaner; when that finishes, a block on the main queue shows a
 * confirmation or sets the cache size to zero. The size itself is measured on a worker thread.
 * Size results carry the cacheStatGeneration_ they belong to and are dropped once the counter has
 * moved on or the pane is gone.
 */
#include "settings/pref_utils_view_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/application_commands.h"
#include "foundation/cache_manager.h"
#include "foundation/floating_point_byte_count_formatter.h"
#include "foundation/ui/help_text_label.h"
#include "foundation/ui/utility_alerts.h"
#include "platform/dispatch/main_queue.h"
#include "settings/preference_controls.h"
#include "welcome-privacy-history/privacy_data_cleaner.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
using PreferenceControls::text;

// Hidden explicitly, so that showing the pane does not show the label with it; whenCleared() calls
// show() on it.
QLabel* confirmation(const QString& body) {
    auto* label = new HelpTextLabel(body);
    label->hide();
    return label;
}

}  // namespace

// Sets the two hooks through which the actions talk to the user. Both call window() when they run,
// not now, since the pane need not be in a window yet. Only the first button counts as yes; any
// other response answers false.
PrefUtilsViewController::PrefUtilsViewController() {
    ask = [this](const std::string& key, std::function<void(bool)> answered) {
        Utility::quickAskPanel(
            key, std::nullopt, std::nullopt, std::nullopt, std::nullopt, window(),
            [answered](int response) { answered(response == Utility::kFirstButtonReturn); });
    };
    showRegistrationResult = [this](DefaultApplicationRegistrar::Result result) {
        Utility::showAlert("set_default.success", std::nullopt,
                           std::vector<std::string>{std::to_string(result.successes),
                                                    std::to_string(result.failures)},
                           Utility::AlertStyle::informational, window());
    };
}

// Destroying a std::thread that is still joinable ends the program, so the destructor waits for a
// running measurement.
PrefUtilsViewController::~PrefUtilsViewController() { joinWorker(); }

QString PrefUtilsViewController::preferenceTabTitle() const {
    return text("preference.utilities", "Utilities");
}

QIcon PrefUtilsViewController::preferenceTabImage() const {
    return makeSymbol("wrench.and.screwdriver", "pref_utils");
}

// buildSheet() comes last because the sheet takes the default application section as its parent.
void PrefUtilsViewController::loadView(QWidget&) {
    sectionDefaultAppView_ = buildDefaultAppSection();
    sectionClearCacheView_ = buildClearCacheSection();
    buildSheet();
}

std::vector<QWidget*> PrefUtilsViewController::sectionViews() {
    return {sectionDefaultAppView_, sectionClearCacheView_};
}

// The measurement writes to the size label, so it can start only once loadView() has made it.
void PrefUtilsViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    updateThumbnailCacheStat();
}

QWidget* PrefUtilsViewController::buildDefaultAppSection() {
    PreferenceControls::Section section(text("preference.default_app", "Default application"));
    auto* button =
        new QPushButton(text("preference.set_as_default", "Set MirlPlay as the Default Player…"));
    button->setObjectName("setMirlAsDefaultButton");
    QObject::connect(button, &QPushButton::clicked, [this] { setMirlAsDefaultAction(); });
    section.addRow({}, button);
    return section.widget();
}

QWidget* PrefUtilsViewController::buildClearCacheSection() {
    PreferenceControls::Section section(text("preference.clear", "Stored data"));
    // section is captured by reference, which holds because the helper is used only inside this
    // method. act is copied into the connection and so outlives the call.
    auto addButton = [&section](const QString& title, const char* name, std::function<void()> act,
                                QLabel* label) {
        auto* line = new QWidget();
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto* button = new QPushButton(title);
        button->setObjectName(name);
        QObject::connect(button, &QPushButton::clicked, act);
        row->addWidget(button);
        if (label) row->addWidget(label);
        row->addStretch(1);
        section.addRow({}, line);
    };
    savedPlaybackProgressClearedLabel_ =
        confirmation(text("preference.watch_later_cleared", "Resume positions cleared."));
    playHistoryClearedLabel_ = confirmation(text("preference.history_cleared", "History cleared."));
    thumbCacheSizeLabel_ = new QLabel("…");
    thumbCacheSizeLabel_->setObjectName("thumbCacheSizeLabel");
    addButton(
        text("preference.clear_watch_later", "Clear Resume Positions"), "clearWatchLaterButton",
        [this] { clearWatchLaterBtnAction(); }, savedPlaybackProgressClearedLabel_);
    addButton(
        text("preference.clear_history", "Clear History"), "clearHistoryButton",
        [this] { clearHistoryBtnAction(); }, playHistoryClearedLabel_);
    addButton(
        text("preference.clear_thumbnail_cache", "Clear Thumbnail Cache"), "clearCacheButton",
        [this] { clearCacheBtnAction(); }, thumbCacheSizeLabel_);
    return section.widget();
}

void PrefUtilsViewController::buildSheet() {
    setAsDefaultSheet_ = new QDialog(sectionDefaultAppView_);
    setAsDefaultSheet_->setObjectName("setAsDefaultSheet");
    setAsDefaultSheet_->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(setAsDefaultSheet_);
    column->addWidget(new QLabel(
        text("preference.set_default_prompt", "Make MirlPlay the default application for:")));
    setAsDefaultVideoCheckBox_ = new QCheckBox(text("preference.set_default_video", "Video files"));
    // The sheet is built once and reused, so these ticks are only the starting state; a later
    // opening shows what the user left.
    setAsDefaultVideoCheckBox_->setChecked(true);
    setAsDefaultAudioCheckBox_ = new QCheckBox(text("preference.set_default_audio", "Audio files"));
    setAsDefaultAudioCheckBox_->setChecked(true);
    column->addWidget(setAsDefaultVideoCheckBox_);
    column->addWidget(setAsDefaultAudioCheckBox_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(text("general.cancel", "Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, setAsDefaultSheet_, &QDialog::reject);
    auto* ok = new QPushButton(text("general.ok", "OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, [this] { setAsDefaultOKBtnAction(); });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

// joinable() is false for a thread never started or already joined, so calling this repeatedly
// does no harm. It blocks the caller until the worker ends.
void PrefUtilsViewController::joinWorker() {
    if (cacheStatWorker_.joinable()) cacheStatWorker_.join();
}

// Starts a new measurement and outdates earlier ones. Raising the counter first means a result
// already waiting in the main queue no longer matches and is ignored.
void PrefUtilsViewController::updateThumbnailCacheStat() {
    const std::uint64_t generation = ++cacheStatGeneration_;
    thumbCacheSizeLabel_->setText("…");
    // Assigning to a std::thread that is still joinable would end the program, so the previous
    // worker is joined first.
    joinWorker();
    // The worker holds only a weak pointer, and the posted block locks it before touching the
    // pane, as it may run after the pane is gone.
    std::weak_ptr<PrefUtilsViewController*> weak = self_;
    cacheStatWorker_ = std::thread([weak, generation] {
        const std::int64_t size = CacheManager::thumbnailCacheManager().getCacheSize();
        // Widgets may be touched only on the main thread, so the worker posts its result. The
        // counter is compared there too, where the pane's methods change it.
        MainQueue::post([weak, generation, size] {
            auto self = weak.lock();
            if (!self || (*self)->cacheStatGeneration_ != generation) return;
            (*self)->setThumbnailCacheSize(size);
        });
    });
}

void PrefUtilsViewController::setThumbnailCacheSize(std::int64_t bytes) {
    thumbCacheSizeLabel_->setText(
        QString::fromStdString(FloatingPointByteCountFormatter::string(
                                   bytes, FloatingPointByteCountFormatter::PrefixFactor::none, 2,
                                   FloatingPointByteCountFormatter::CountStyle::binary) +
                               "B"));
}

// Schedules the clearing and returns without waiting. With a label, the end of the task shows it;
// a null label stands for the thumbnail cache, whose size is then set to 0. The label pointer is
// used only after the pane has been found alive.
void PrefUtilsViewController::whenCleared(std::uint8_t categories, QLabel* label) {
    const CleanupTask task = PrivacyDataCleaner::shared().scheduleClear({categories});
    std::weak_ptr<PrefUtilsViewController*> weak = self_;
    const std::uint64_t generation = cacheStatGeneration_;
    task.onFinished([weak, label, generation] {
        MainQueue::post([weak, label, generation] {
            auto self = weak.lock();
            if (!self) return;
            if (label) {
                label->show();
            } else if ((*self)->cacheStatGeneration_ == generation) {
                (*self)->setThumbnailCacheSize(0);
            }
        });
    });
}

// Raises the counter before whenCleared() copies it. If a measurement runs as number 1, clearing
// makes it 2: the old size is dropped, and the 0 is shown when the task ends. A further
// measurement would make it 3, and its own result would then count instead of the 0.
void PrefUtilsViewController::clearThumbnailCache() {
    ++cacheStatGeneration_;
    thumbCacheSizeLabel_->setText("…");
    whenCleared(PrivacyDataCleaner::Categories::thumbnails, nullptr);
}

void PrefUtilsViewController::clearWatchLaterBtnAction() {
    ask("clear_watch_later", [this](bool ok) {
        if (ok)
            whenCleared(PrivacyDataCleaner::Categories::resumePositions,
                        savedPlaybackProgressClearedLabel_);
    });
}

// Declining leaves everything untouched. On yes, the playback identity metadata is cleared before
// the history task is scheduled.
void PrefUtilsViewController::clearHistoryBtnAction() {
    ask("clear_history", [this](bool ok) {
        if (!ok) return;
        ApplicationCommands::clearPlaybackIdentityMetadata();
        whenCleared(PrivacyDataCleaner::Categories::history, playHistoryClearedLabel_);
    });
}

void PrefUtilsViewController::clearCacheBtnAction() {
    ask("clear_cache", [this](bool ok) {
        if (ok) clearThumbnailCache();
    });
}

void PrefUtilsViewController::setMirlAsDefaultAction() { setAsDefaultSheet_->open(); }

// Registers the types for the ticked boxes and closes the sheet only after the result has been
// passed on. The registration runs inside this call, hence the wait cursor around it.
void PrefUtilsViewController::setAsDefaultOKBtnAction() {
    const auto types = DefaultApplicationRegistrar::mimeTypes(
        setAsDefaultVideoCheckBox_->isChecked(), setAsDefaultAudioCheckBox_->isChecked());
    // Override cursors form a stack, so each one set needs its own restore; an early return
    // between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto result = DefaultApplicationRegistrar::setAsDefault(types, runner);
    QApplication::restoreOverrideCursor();
    // Calling an empty std::function throws, so a cleared hook simply means that no result is
    // shown.
    if (showRegistrationResult) showRegistrationResult(result);
    setAsDefaultSheet_->accept();
}

}  // namespace mirl
