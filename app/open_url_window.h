#pragma once

#include <QDialog>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "foundation/url.h"
#include "platform/dispatch/timer.h"
#include "platform/http/network_credentials.h"
#include "platform/keychain/keychain_store.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace mirl {

class OpenURLWindowPasswords;
class PlayerCore;

// The Open URL panel: an address with an optional user name and password,
// opened in a player; also the loading screen of every network open, with
// a Stop button, and the place a failed load comes back to with the
// address in red. One per application, made on first use. The password
// goes to the network layer beside the URL, never inside it. Saved
// passwords come from and go to `keychain`, off the main thread: the saved
// password of an address is looked up once typing has settled on it (or
// the field is left), not at every keystroke. Main thread only.
class OpenURLWindow final : public QDialog {
  public:
    explicit OpenURLWindow(std::shared_ptr<const platform::keychain::KeychainStore> keychain,
                           QWidget* parent = nullptr);
    ~OpenURLWindow() override;

    // How long typing pauses on an address before its saved password is
    // looked up.
    static constexpr platform::dispatch::Clock::Duration addressSettleDelay =
        std::chrono::milliseconds(500);

    // The application's panel, over the desktop's Secret Service.
    static OpenURLWindow& shared();
    // Before the application object goes.
    static void destroyShared();
    static bool exists();

    // Open URL… from the menu: the alternative item opens in the other
    // kind of player than "alwaysOpenInNewWindow" gives.
    void showForMenu(bool isAlternativeAction);
    void resetWindowState();
    void showLoadingScreen(PlayerCore& player);
    // Shows the address again in red with `reason` under it.
    void failedToLoadURL(const std::string& reason);
    // Closes without stopping the player: it loaded, or went on to a page.
    void closeWindow();

    // The panel's parts, for tests.
    QLineEdit* urlField() const { return urlField_; }
    QLineEdit* usernameField() const { return usernameField_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QCheckBox* rememberPasswordCheckBox() const { return rememberPasswordCheckBox_; }
    QLabel* httpPrefixTextField() const { return httpPrefixTextField_; }
    QLabel* errorMessageLabel() const { return errorMessageLabel_; }
    QPushButton* openButton() const { return openButton_; }
    QWidget* overlayView() const { return overlayView_; }
    bool isAlternativeAction() const { return isAlternativeAction_; }
    PlayerCore* playerCore() const { return playerCore_; }
    OpenURLWindowPasswords& passwords() const { return *passwords_; }

    void openBtnAction();
    void cancelBtnAction();
    void stopLoadingBtnAction();

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void controlTextDidChange();
    void addressIsValid(const URL& url);
    void lookUpSettledAddress();
    void showSavedCredential(const std::optional<platform::http::NetworkCredential>& saved);
    void credentialEdited();
    void dropPasswordLookUp();
    void clearFilledCredential();
    void showOverlay(bool shown);
    void setAddressInRed(bool red);

    QLabel* httpPrefixTextField_ = nullptr;
    QLineEdit* urlField_ = nullptr;
    QLineEdit* usernameField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QCheckBox* rememberPasswordCheckBox_ = nullptr;
    QLabel* errorMessageLabel_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QWidget* overlayView_ = nullptr;

    std::shared_ptr<OpenURLWindowPasswords> passwords_;
    // Runs the lookup once typing has paused on an address.
    platform::dispatch::Timer settle_;
    // The address whose saved password is to be looked up once settled.
    std::optional<URL> settlingAddress_;
    // The scheme, host and port last looked up (or about to be): typing
    // within the same address looks nothing up again.
    std::optional<platform::keychain::KeychainQuery> lookedUp_;
    // What the last lookup put in the fields, taken out again when the
    // address moves to another host before the fields were touched.
    std::optional<platform::http::NetworkCredential> filled_;
    bool isAlternativeAction_ = false;
    PlayerCore* playerCore_ = nullptr;
    std::optional<std::string> loadingURL_;
};

}  // namespace mirl
