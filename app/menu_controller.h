#pragma once

#include <QObject>
#include <QPointer>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/main_menu_action_handler.h"
#include "app/menu_key_equivalents.h"
#include "foundation/menu_tag.h"
#include "key-bindings/key_mapping.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace mirl {

class AppSession;
class MainWindowController;
class PlayerCore;

// The application's main menu: every item with its action, its tag and
// represented value, titles and check marks refreshed from the active
// player whenever a menu opens, key equivalents from the key bindings, and
// every item switched off during the quit. The menus live in a menu bar of
// their own, and every player window shows them in a bar at its top (or
// the desktop in its global menu bar); their shortcuts act in every player
// window. Main thread.
class MenuController final : public QObject {
  public:
    // What the menu needs of the application beyond the players.
    struct Application {
        std::function<void(bool alternative)> openFile;
        std::function<void(bool alternative)> openURL;
        std::function<void()> newWindow;
        std::function<void()> showPreferences;
        std::function<void()> showAbout;
        std::function<void()> showPrivacyCenter;
        std::function<void()> showHistory;
        std::function<void()> toggleIncognitoMode;
        std::function<void()> quit;
        std::function<std::vector<std::string>()> recentDocuments;
        std::function<void(const std::string& url)> openRecentDocument;
        std::function<void()> clearRecentDocuments;
        // The Help menu. An item whose command is not given is hidden: the
        // guide and the three web links need the maker's page, which a
        // build may not have.
        std::function<void()> showHighlights;
        std::function<void()> openWebsite;
        std::function<void()> dumpDebugInfo;
        // The player of the window in front; none without a player window.
        std::function<PlayerCore*()> keyPlayer;
        std::function<MainWindowController*(PlayerCore&)> windowOf;
        MainMenuActionHandler::Prompts prompts;
    };

    explicit MenuController(Application application);
    ~MenuController() override;

    void bindMenuItems();
    void updateKeyEquivalentsFrom(const std::vector<KeyMapping>& bindings);
    void disableAllMenus();
    void enableAllMenus();
    bool isDisabled() const { return isDisabled_; }
    // Refreshes the menu as it does when it opens.
    void menuWillOpen(QMenu* menu);
    // Makes the shortcuts act in the window.
    void attachTo(QWidget* window);
    // The same for a window without a player (the welcome window): only the
    // application menu's, File and Help commands, so the keys a player
    // binds (space, the arrows) stay with the window's own buttons.
    void attachCommandsTo(QWidget* window);
    // A bar for the top of the window with the same menus: the items are
    // shared, so each acts once and refreshes as its menu opens, whichever
    // bar opened it.
    QMenuBar* makeMenuBar(QWidget& window);

    QMenuBar* menuBar() const { return menuBar_; }
    // The item or menu of the outlet name; none when there is no such item.
    QAction* item(const std::string& outlet) const;
    QMenu* menu(const std::string& outlet) const;
    const MenuOperand* operand(const QAction* action) const;
    std::vector<QAction*> otherKeyBindingItems() const;

  private:
    using Handler = std::function<void(MainMenuActionHandler&, const MenuOperand&)>;
    using WindowHandler = std::function<void(MainWindowController&, const MenuOperand&)>;

    QMenu* addMenu(const std::string& outlet, const std::string& title, QMenu* parent = nullptr);
    QAction* addItem(QMenu* menu, const std::string& outlet, const std::string& title, int tag = 0,
                     const std::string& shortcut = "");
    // An item of a group that shares one action, which its tag tells apart.
    template <typename Tag>
    requires std::is_enum_v<Tag> QAction* addItem(QMenu* menu, const std::string& outlet,
                                                  const std::string& title, Tag tag,
                                                  const std::string& shortcut = "") {
        return addItem(menu, outlet, title, menu_tag::value(tag), shortcut);
    }
    void onTrigger(QAction* action, std::function<void(const MenuOperand&)> run);
    void setPlayerAction(const std::string& outlet, Handler handler);
    void setWindowAction(const std::string& outlet, WindowHandler handler);
    void setAppAction(const std::string& outlet, std::function<void()> run);
    void perform(const MenuOperand& operand, const Handler& handler);
    void bind(QMenu* menu, const std::vector<std::string>& titles,
              const std::vector<std::any>& objects, Handler handler,
              std::function<bool(const MenuOperand&)> checkState);
    void updateOpenMenuItems();
    void updateRecentMenu();
    void updatePlaybackMenu();
    void updateVideoMenu();
    void updateAudioMenu();
    void updateSubMenu();
    void updateTracks(QMenu* menu, PlaybackTrack::TrackType type);
    void updateAudioDevice();
    void updateEnabledState();
    void applyAssignment(QAction* action, const MenuKeyEquivalents::Assignment& assignment);
    void setEnabledInAllMenuItems(QMenu* menu, bool enabled);
    void setEnabledInMenuBar(bool enabled);
    PlayerCore& activePlayer() const;

    Application app_;
    QMenuBar* menuBar_ = nullptr;
    std::map<std::string, QAction*> items_;
    std::map<std::string, QMenu*> menus_;
    std::map<const QAction*, MenuOperand> operands_;
    std::map<QMenu*, std::function<bool(const MenuOperand&)>> menuBindingList_;
    std::map<QMenu*, Handler> listHandlers_;
    std::map<std::string, Handler> playerActions_;
    std::vector<QPointer<QWidget>> attached_;
    std::string stringForOpen_, stringForOpenAlternative_, stringForOpenURL_,
        stringForOpenURLAlternative_;
    bool isDisabled_ = false;
};

}  // namespace mirl
