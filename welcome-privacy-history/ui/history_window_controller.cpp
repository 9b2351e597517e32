/*
 * Builds the history window and connects its widgets to an in-memory snapshot of the history. A
 * reload copies the history on a background task, puts the copy into data_ and rebuilds the
 * outline through showGroups; a search only picks a subset of the snapshot already held. Menu
 * commands work on selectedEntries_, which contextMenuFor fills before the menu opens, while the
 * Delete key and double clicks read the outline directly. Effects outside the window go through
 * dependencies_, so tests can replace them. Callbacks that may outlive the window hold a weak
 * pointer to self_ and do nothing once it has expired.
 */
#include "welcome-privacy-history/ui/history_window_controller.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/notification_names.h"
#include "foundation/ui/utility_alerts.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "welcome-privacy-history/history_controller.h"
#include "welcome-privacy-history/ui/file_revealer.h"
#include "welcome-privacy-history/ui/history_outline_model.h"
#include "welcome-privacy-history/ui/history_progress_delegate.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {

using platform::dispatch::BackgroundTasks;
using platform::dispatch::MainQueue;

namespace {

// The menu items' tags.
constexpr int showInFinderTag = 100;
constexpr int deleteTag = 101;
constexpr int searchFilenameTag = 200;
constexpr int searchFullPathTag = 201;
constexpr int playTag = 300;
constexpr int playInNewWindowTag = 301;

// The keys carry the name "delete_history" that the standard confirmDelete passes to the alert, so
// the constructor registers them before a question can be asked.
void registerTexts() {
    Localization::registerStrings(
        {{"alert.delete_history.title", "Delete from the history?"},
         {"alert.delete_history.message",
          "The chosen entries are removed from the playback history. The files stay where they "
          "are."}});
}

// The tag lives in the action's data, so menu code finds items without relying on their titles or
// positions. A separator has no data and reads as 0, which matches none of the tags.
QAction* taggedAction(QMenu& menu, const QString& title, int tag) {
    QAction* action = menu.addAction(title);
    action->setData(tag);
    return action;
}

}  // namespace

HistoryWindowController::Dependencies HistoryWindowController::Dependencies::standard() {
    return {
        .history = [] { return HistoryController::shared().history(); },
        .remove =
            [](const std::set<std::string>& ids) {
                // The outcome is ignored here: the outline changes only when the update
                // notification leads to a reload.
                HistoryController::shared().remove(ids, [](bool) {});
            },
        .open =
            [](const std::string& url, OpenTarget target) {
                const MediaURL media{media_url::normalized(url)};
                switch (target) {
                    case OpenTarget::active:
                        PlayerCore::active().openURL(media, true);
                        break;
                    case OpenTarget::newPlayer:
                        PlayerCore::newPlayerCore().openURL(media, true);
                        break;
                    case OpenTarget::activeOrNew:
                        PlayerCore::activeOrNew().openURL(media, true);
                        break;
                }
            },
        .reveal = FileRevealer::reveal,
        .confirmDelete =
            [](QWidget* window, std::function<void(bool)> answer) {
                Utility::quickAskPanel("delete_history", std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, window, [answer](int response) {
                                           // Only the first button counts as a yes; every other
                                           // response is passed on as false.
                                           answer(response == Utility::kFirstButtonReturn);
                                       });
            },
        .center = NotificationCenter::defaultCenter(),
    };
}

// The widgets exist before the first reload is started, because its completion uses model_ and
// outlineView_. The parameter has been moved from by the time the body runs, so the body uses
// dependencies_ instead.
HistoryWindowController::HistoryWindowController(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      self_(std::make_shared<HistoryWindowController*>(this)) {
    MainQueue::assertMainThread("HistoryWindowController");
    registerTexts();
    setWindowTitle(welcomeText("history.title", "Playback History"));
    resize(720, 480);
    buildUI();
    // The last argument puts the callback on the main queue, since reloadData asserts the main
    // thread. A queued block can outlive the window, hence the weak pointer: it does not keep the
    // window alive, it only tells whether it still exists.
    historyUpdateObserver_ = NotificationObserverToken::observe(
        dependencies_.center, notification_names::mirlHistoryUpdated(),
        [weak = std::weak_ptr(self_)](const Notification&) {
            if (const auto self = weak.lock()) (*self)->reloadData();
        },
        [](std::function<void()> block) { MainQueue::post(std::move(block)); });
    reloadData();
}

HistoryWindowController::~HistoryWindowController() = default;

// Widgets, menus, the model and the delegate are owned by their Qt parents, so the raw pointers
// kept as members are never deleted by hand.
void HistoryWindowController::buildUI() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    auto* bar = new QHBoxLayout;
    groupByButton_ = new QComboBox(this);
    groupByButton_->addItem(welcomeText("history.group.last_played", "Last Played"), 0);
    groupByButton_->addItem(welcomeText("history.group.file_location", "File Location"), 1);
    // The signal comes only from a choice by the user, not from setting the index in code. The
    // item's data is passed on rather than its row, so the items could be reordered without
    // changing their meaning.
    connect(groupByButton_, &QComboBox::activated, this,
            [this](int item) { groupByChangedAction(groupByButton_->itemData(item).toInt()); });
    bar->addWidget(groupByButton_);
    bar->addStretch();
    auto* options = new QToolButton(this);
    options->setText(welcomeText("history.search_options", "Search in"));
    options->setPopupMode(QToolButton::InstantPopup);
    searchOptionsMenu_ = new QMenu(options);
    QAction* byName = taggedAction(
        *searchOptionsMenu_, welcomeText("history.search.filename", "Filename"), searchFilenameTag);
    QAction* byPath =
        taggedAction(*searchOptionsMenu_, welcomeText("history.search.full_path", "Full Path"),
                     searchFullPathTag);
    // The initial check mark must agree with the initial value of searchOption_, which is
    // fullPath. No action group keeps the two exclusive: a click toggles the clicked item, then
    // setSearchOption sets both marks again, so clicking the checked item does not leave both
    // unchecked.
    for (QAction* action : {byName, byPath}) action->setCheckable(true);
    byPath->setChecked(true);
    connect(byName, &QAction::triggered, this,
            [this] { setSearchOption(HistoryData::SearchOption::filename); });
    connect(byPath, &QAction::triggered, this,
            [this] { setSearchOption(HistoryData::SearchOption::fullPath); });
    options->setMenu(searchOptionsMenu_);
    bar->addWidget(options);
    searchField_ = new QLineEdit(this);
    searchField_->setClearButtonEnabled(true);
    searchField_->setPlaceholderText(welcomeText("history.search_placeholder", "Search"));
    searchField_->setAccessibleName(welcomeText("history.search", "Search playback history"));
    searchField_->setMinimumWidth(220);
    // Runs at each change of the text, including one made with setText, so there is no separate
    // step to start a search.
    connect(searchField_, &QLineEdit::textChanged, this, [this] { searchFieldAction(); });
    bar->addWidget(searchField_);
    column->addLayout(bar);

    outlineView_ = new QTreeView(this);
    model_ = new HistoryOutlineModel(data_, outlineView_);
    outlineView_->setModel(model_);
    // The view does not take ownership of a delegate; the parent passed to its constructor does.
    outlineView_->setItemDelegateForColumn(HistoryOutlineModel::progress,
                                           new HistoryProgressDelegate(outlineView_));
    outlineView_->setAccessibleName(welcomeText("history.list", "Playback history"));
    outlineView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outlineView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets the view use one height for all rows instead of measuring each of them, which matters
    // for a long history.
    outlineView_->setUniformRowHeights(true);
    outlineView_->setAlternatingRowColors(true);
    outlineView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees key presses before the tree does, so handleKey decides first and the tree
    // gets only what it declines.
    outlineView_->installEventFilter(this);
    QHeaderView* header = outlineView_->header();
    // Otherwise Progress, being last, would stretch as well; the spare width is meant for Filename
    // alone.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(HistoryOutlineModel::filename, QHeaderView::Stretch);
    header->resizeSection(HistoryOutlineModel::time, 80);
    header->resizeSection(HistoryOutlineModel::progress, 180);
    connect(outlineView_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { doubleAction(index); });
    connect(outlineView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position is in viewport coordinates, both for finding the row and for mapping to the
        // screen. popup returns at once, so the menu and selectedEntries_ have to outlast this
        // handler, which is why both are members.
        contextMenuFor(outlineView_->indexAt(at)).popup(outlineView_->viewport()->mapToGlobal(at));
    });
    column->addWidget(outlineView_);

    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName("ContextMenu");
    connect(taggedAction(*contextMenu_, welcomeText("history.menu.play", "Play"), playTag),
            &QAction::triggered, this, [this] { playAction(); });
    connect(taggedAction(*contextMenu_,
                         welcomeText("history.menu.play_new_window", "Play in New Window"),
                         playInNewWindowTag),
            &QAction::triggered, this, [this] { playInNewWindowAction(); });
    connect(taggedAction(*contextMenu_,
                         welcomeText("history.menu.show_in_file_manager", "Show in File Manager"),
                         showInFinderTag),
            &QAction::triggered, this, [this] { showInFinderAction(); });
    contextMenu_->addSeparator();
    connect(taggedAction(*contextMenu_, welcomeText("history.menu.delete", "Delete…"), deleteTag),
            &QAction::triggered, this, [this] { deleteAction(); });
}

void HistoryWindowController::showWindow() {
    MainQueue::assertMainThread("HistoryWindowController::showWindow");
    // Showing a window that is already visible does not bring it forward, so it is raised and
    // activated as well.
    show();
    raise();
    activateWindow();
}

void HistoryWindowController::reloadData() {
    MainQueue::assertMainThread("HistoryWindowController::reloadData");
    // The store holds its lock while it writes its file: the copy is taken
    // (and its texts folded for the search) off the main thread, so the
    // window never waits for the disk.
    const std::uint64_t generation = ++snapshotGeneration_;
    loading_ = true;
    // The background part captures a copy of the history function and not the window, so it can
    // finish even if the window is gone by then.
    BackgroundTasks::run(
        [history = dependencies_.history] { return HistoryData::Snapshot::of(history()); },
        [weak = std::weak_ptr(self_), generation](auto outcome) {
            const auto self = weak.lock();
            // Only the newest request may deliver. If reloads 1 and 2 overlap, the result of 1
            // finds the counter at 2 and is dropped, and loading_ stays true until 2 arrives.
            if (!self || (*self)->snapshotGeneration_ != generation) return;
            HistoryWindowController& window = **self;
            window.loading_ = false;
            // A failed load shows an empty outline rather than keeping the old records.
            window.data_.setSnapshot(outcome.succeeded() ? std::move(outcome.value())
                                                         : HistoryData::Snapshot{});
            window.showGroups(std::nullopt);
            window.adjustTimeColumnMinWidth();
        });
}

// Expects the snapshot to be in place already. An empty optional shows all records, while an empty
// vector shows none. The groups are prepared before the model is reset because the view reads the
// new rows from then on. The reset also clears the view's selection, spans and expanded rows, so
// the last two are set again each time.
void HistoryWindowController::showGroups(const std::optional<std::vector<std::size_t>>& subset) {
    data_.prepare(groupBy_, subset);
    model_->reset();
    for (int row = 0; row < model_->rowCount(); ++row) {
        // A group's title takes the width of the whole row instead of being cut off at the
        // Filename column.
        outlineView_->setFirstColumnSpanned(row, {}, true);
    }
    // Marked expanded one by one while the view waits to lay itself out
    // again: expanding all at once would lay out every row on the spot.
    for (int row = 0; row < model_->rowCount(); ++row) {
        outlineView_->expand(model_->index(row, 0));
    }
}

// Only ever widens: after a change from folders back to days the wider column stays, and a width
// the user has enlarged is kept.
void HistoryWindowController::adjustTimeColumnMinWidth() {
    QHeaderView* header = outlineView_->header();
    const int minimum = HistoryData::timeColumnMinWidth(groupBy_);
    const int current = header->sectionSize(HistoryOutlineModel::time);
    if (current >= minimum) return;
    // The Filename column stretches, so it gives up the width itself.
    header->resizeSection(HistoryOutlineModel::time, minimum);
    Logger::log("History Time column widened to " + std::to_string(minimum),
                Logger::Level::verbose);
}

// Clearing the field takes a fresh snapshot, while a typed text is matched at once against the
// snapshot in hand. A reload still under way replaces these results with the whole list when it
// arrives.
void HistoryWindowController::searchFieldAction() {
    const std::string text = searchField_->text().toStdString();
    if (text.empty()) {
        reloadData();
        return;
    }
    showGroups(data_.search(text, searchOption_));
}

void HistoryWindowController::groupByChangedAction(int tag) {
    // Takes effect on the outline only when the new snapshot arrives; until then the old groups
    // stay visible. The reload shows the whole list, so a search in progress is dropped although
    // its text stays in the field.
    groupBy_ = HistoryData::sortOption(tag);
    reloadData();
}

void HistoryWindowController::setSearchOption(HistoryData::SearchOption option) {
    // The results follow at the next search.
    searchOption_ = option;
    // Both marks are written, not just the chosen one, because nothing else clears the other.
    for (QAction* action : searchOptionsMenu_->actions()) {
        const int tag = action->data().toInt();
        action->setChecked(option == HistoryData::SearchOption::filename
                               ? tag == searchFilenameTag
                               : tag == searchFullPathTag);
    }
}

std::vector<PlaybackHistory> HistoryWindowController::recordsOfRows(
    const QModelIndexList& rows) const {
    // In outline order: by group, then by row within it.
    const auto position = [](const QModelIndex& index) {
        // A group row gets -1 as its second number and so sorts ahead of its own records: (0, -1),
        // (0, 0), (0, 1), then (1, -1).
        return index.parent().isValid() ? std::pair(index.parent().row(), index.row())
                                        : std::pair(index.row(), -1);
    };
    QModelIndexList ordered = rows;
    std::sort(ordered.begin(), ordered.end(), [&](const QModelIndex& a, const QModelIndex& b) {
        return position(a) < position(b);
    });
    std::vector<PlaybackHistory> records;
    for (const QModelIndex& row : ordered) {
        // Group rows yield no record and drop out, so a selected group does not stand for its
        // records. The records are copied, which lets the result outlive a reload that replaces
        // the snapshot.
        if (const PlaybackHistory* record = model_->record(row)) records.push_back(*record);
    }
    return records;
}

// Fills selectedEntries_ and updates the menu items, so it has to run before any menu action.
QMenu& HistoryWindowController::contextMenuFor(const QModelIndex& clicked) {
    const QModelIndexList selected = outlineView_->selectionModel()->selectedRows();
    if (!clicked.isValid()) {
        selectedEntries_.clear();
    } else {
        // selectedRows lists indexes of column 0; a click in the Time or Progress column would
        // never be found among them unless mapped to that column first.
        const QModelIndex row = clicked.siblingAtColumn(0);
        // As in file managers, a click inside the selection acts on all of it, and a click outside
        // acts on the clicked row alone without changing the selection.
        selectedEntries_ = selected.contains(row) ? recordsOfRows(selected) : recordsOfRows({row});
    }
    validateMenuItems();
    return *contextMenu_;
}

void HistoryWindowController::validateMenuItems() {
    bool anyFile = false;
    for (const PlaybackHistory& record : selectedEntries_) {
        // One local file that is not missing is enough to enable the item; showInFinderAction then
        // leaves out the records that fail this same test.
        anyFile = anyFile || (HistoryData::filePath(record) && !HistoryData::isMissingFile(record));
    }
    for (QAction* action : contextMenu_->actions()) {
        const int tag = action->data().toInt();
        if (tag == showInFinderTag) {
            action->setEnabled(anyFile);
        } else if (tag == deleteTag || tag == playTag || tag == playInNewWindowTag) {
            action->setEnabled(!selectedEntries_.empty());
        }
    }
}

void HistoryWindowController::playAction() {
    if (selectedEntries_.empty()) return;
    // Of several chosen records only the topmost in the outline is played, as recordsOfRows sorted
    // them.
    dependencies_.open(selectedEntries_.front().url(), OpenTarget::active);
}

void HistoryWindowController::playInNewWindowAction() {
    if (selectedEntries_.empty()) return;
    dependencies_.open(selectedEntries_.front().url(), OpenTarget::newPlayer);
}

void HistoryWindowController::doubleAction(const QModelIndex& index) {
    // A group row has no record, so a double click on it opens nothing.
    if (const PlaybackHistory* record = model_->record(index)) {
        dependencies_.open(record->url(), OpenTarget::activeOrNew);
    }
}

void HistoryWindowController::showInFinderAction() {
    std::vector<std::string> paths;
    for (const PlaybackHistory& record : selectedEntries_) {
        const auto path = HistoryData::filePath(record);
        if (path && !HistoryData::isMissingFile(record)) paths.push_back(*path);
    }
    if (!paths.empty()) dependencies_.reveal(paths);
}

void HistoryWindowController::deleteAction() { removeAfterConfirmation(selectedEntries_); }

// Takes its own copy of the records, so another context menu opened while the question is pending
// cannot change what gets deleted. With no records, for example when only group rows are selected,
// no question is asked.
void HistoryWindowController::removeAfterConfirmation(std::vector<PlaybackHistory> records) {
    if (records.empty()) return;
    dependencies_.confirmDelete(
        this, [weak = std::weak_ptr(self_), records = std::move(records)](bool confirmed) {
            const auto self = weak.lock();
            // The answer may come after the window is gone, and then nothing is removed, even on a
            // yes.
            if (!self || !confirmed) return;
            std::set<std::string> ids;
            for (const PlaybackHistory& record : records) ids.insert(record.resumeStateMd5());
            // The window changes when the store announces the change.
            (*self)->dependencies_.remove(ids);
        });
}

bool HistoryWindowController::handleKey(QKeyEvent& event) {
    // Leaves out other flags such as the one for the keypad, so Delete on the keypad counts as a
    // plain Delete.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() &
        (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier) {
        if (event.key() == Qt::Key_F) {
            searchField_->setFocus(Qt::ShortcutFocusReason);
        } else if (event.key() == Qt::Key_A) {
            outlineView_->selectAll();
        }
        // Every key pressed with Ctrl alone ends here, handled or not, so the tree never acts on
        // it. Ctrl with Shift fails the comparison above and goes on to the tree.
        return true;
    }
    if (modifiers == Qt::NoModifier &&
        (event.key() == Qt::Key_Delete || event.key() == Qt::Key_Backspace)) {
        // Uses the live selection and not selectedEntries_, which may still hold the rows of an
        // earlier context menu.
        removeAfterConfirmation(recordsOfRows(outlineView_->selectionModel()->selectedRows()));
        return true;
    }
    return false;
}

// Only key presses sent to the outline are taken; in the search field Delete and Backspace go on
// editing the text. Returning true keeps the event from the tree.
bool HistoryWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outlineView_ && event->type() == QEvent::KeyPress) {
        return handleKey(*static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace mirl
