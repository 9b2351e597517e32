/*
 * Takes a network address and optional credentials, checks the address as it is edited, fills in
 * the password saved for that server and hands the address to a player. An edit goes through
 * controlTextDidChange to addressIsValid, which starts a short timer; when it fires, or the field
 * is left, the keyring is asked and showSavedCredential receives the answer. lookedUp_ holds the
 * server last considered, settlingAddress_ the address still waiting, and filled_ what the panel
 * itself put into the fields. playerCore_ is the player that Stop or closing the window will stop,
 * so clearing it lets a load go on.
 */
#include "app/open_url_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/open_url_window_controller.h"
#include "app/open_url_window_passwords.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/ui/plain_text.h"
#include "foundation/ui/utility_alerts.h"
#include "platform/dispatch/main_queue.h"
#include "platform/keychain/keychain.h"
#include "player/player_core.h"

namespace mirl {

namespace {

using Controller = OpenURLWindowController;
using Credential = platform::http::NetworkCredential;

const QString kInvalidAddressText = QStringLiteral("This address is not a valid URL.");

// Keeps the one shared panel. A widget must not outlive QApplication, so destroyShared has to run
// before the application object goes; a function-local static would otherwise be destroyed only at
// exit.
std::unique_ptr<OpenURLWindow>& instance() {
    static std::unique_ptr<OpenURLWindow> window;
    return window;
}

QString text(const char* key) { return QString::fromStdString(Localization::string(key)); }

// Runs before the constructor's first text() call, which reads these keys. The %@ is filled with
// the keyring error's description.
void registerTexts() {
    Localization::registerStrings({{"alert.open_url.title", "Open URL"},
                                   {"general.username", "Username"},
                                   {"general.password", "Password"},
                                   {"alert.open_url.password_not_saved",
                                    "The password could not be saved in the keyring: %@"}});
}

// Once for each refused save, whenever the keyring's answer comes: the
// player has gone on meanwhile, and the panel may long be closed.
void reportUnsavedPassword(const platform::keychain::KeychainError& error) {
    Utility::showAlert("open_url.password_not_saved", std::nullopt,
                       std::vector<std::string>{error.description()}, Utility::AlertStyle::warning);
}

}  // namespace

// Creates the panel on first use, with the real keyring. References handed out earlier dangle
// after destroyShared, and the next call makes a new panel.
OpenURLWindow& OpenURLWindow::shared() {
    platform::dispatch::MainQueue::assertMainThread("OpenURLWindow.shared");
    if (!instance())
        instance() =
            std::make_unique<OpenURLWindow>(std::make_shared<platform::keychain::Keychain>());
    return *instance();
}

void OpenURLWindow::destroyShared() { instance().reset(); }

bool OpenURLWindow::exists() { return instance() != nullptr; }

OpenURLWindow::OpenURLWindow(std::shared_ptr<const platform::keychain::KeychainStore> keychain,
                             QWidget* parent)
    : QDialog(parent), passwords_(OpenURLWindowPasswords::make(std::move(keychain))) {
    registerTexts();
    setWindowTitle(text("alert.open_url.title"));
    auto* layout = new QVBoxLayout(this);

    auto* urlRow = new QHBoxLayout();
    httpPrefixTextField_ = new QLabel(QStringLiteral("http://"), this);
    httpPrefixTextField_->hide();
    urlField_ = new QLineEdit(this);
    urlField_->setPlaceholderText(QStringLiteral("URL"));
    urlField_->setAccessibleName(text("alert.open_url.title"));
    urlField_->setMinimumWidth(380);
    urlRow->addWidget(httpPrefixTextField_);
    urlRow->addWidget(urlField_, 1);
    layout->addLayout(urlRow);

    auto* credentials = new QFormLayout();
    usernameField_ = new QLineEdit(this);
    usernameField_->setAccessibleName(text("general.username"));
    passwordField_ = new QLineEdit(this);
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setAccessibleName(text("general.password"));
    credentials->addRow(text("general.username"), usernameField_);
    credentials->addRow(text("general.password"), passwordField_);
    layout->addLayout(credentials);
    rememberPasswordCheckBox_ = new QCheckBox(QStringLiteral("Remember password"), this);
    layout->addWidget(rememberPasswordCheckBox_);

    errorMessageLabel_ = new QLabel(kInvalidAddressText, this);
    // The label also shows failure reasons handed to failedToLoadURL, and a QLabel by default
    // renders text that looks like markup.
    showAsPlainText(errorMessageLabel_);
    errorMessageLabel_->setStyleSheet(QStringLiteral("color: #d70015"));
    errorMessageLabel_->hide();
    layout->addWidget(errorMessageLabel_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancelButton = new QPushButton(text("general.cancel"), this);
    openButton_ = new QPushButton(QStringLiteral("Open"), this);
    openButton_->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(openButton_);
    layout->addLayout(buttons);

    // The loading overlay covers the whole panel while a player loads.
    overlayView_ = new QWidget(this);
    // A child widget is see-through by default; the fill hides the form beneath. The overlay is in
    // no layout, so showOverlay has to give it its size.
    overlayView_->setAutoFillBackground(true);
    auto* overlay = new QVBoxLayout(overlayView_);
    auto* spinner = new QProgressBar(overlayView_);
    // An equal minimum and maximum of 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    auto* stopButton = new QPushButton(QStringLiteral("Stop"), overlayView_);
    overlay->addStretch(1);
    overlay->addWidget(spinner);
    overlay->addWidget(stopButton, 0, Qt::AlignHCenter);
    overlay->addStretch(1);
    overlayView_->hide();

    // textEdited reports the user's edits and not setText or clear, so filling or resetting the
    // fields from code does not start validation or count as typing.
    connect(urlField_, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    // Leaving the field (or Return) settles the address at once.
    connect(urlField_, &QLineEdit::editingFinished, this, [this] {
        if (settle_.isActive()) lookUpSettledAddress();
    });
    connect(usernameField_, &QLineEdit::textEdited, this, [this] { credentialEdited(); });
    connect(passwordField_, &QLineEdit::textEdited, this, [this] { credentialEdited(); });
    connect(openButton_, &QPushButton::clicked, this, [this] { openBtnAction(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelBtnAction(); });
    connect(stopButton, &QPushButton::clicked, this, [this] { stopLoadingBtnAction(); });
}

// The fields outlive this part of the panel: the URL field still reports
// losing focus while the dialog underneath takes its widgets down.
OpenURLWindow::~OpenURLWindow() {
    // The handlers use settle_ and passwords_, which are gone by the time the base class deletes
    // the fields.
    for (QLineEdit* field : {urlField_, usernameField_, passwordField_}) field->disconnect(this);
}

void OpenURLWindow::showForMenu(bool isAlternativeAction) {
    Logger::log("Menu - Open URL", Logger::Level::debug);
    isAlternativeAction_ = isAlternativeAction;
    show();
    raise();
    activateWindow();
    resetWindowState();
}

// Returns the panel to an empty form. The lookup is dropped first so that no late answer fills the
// cleared fields, and lookedUp_ is forgotten so that the same address is looked up again next
// time. A player still loading is let go, not stopped.
void OpenURLWindow::resetWindowState() {
    dropPasswordLookUp();
    lookedUp_.reset();
    filled_.reset();
    urlField_->clear();
    usernameField_->clear();
    passwordField_->clear();
    errorMessageLabel_->hide();
    rememberPasswordCheckBox_->setChecked(false);
    httpPrefixTextField_->hide();
    urlField_->setFocus();
    showOverlay(false);
    playerCore_ = nullptr;
    loadingURL_.reset();
}

void OpenURLWindow::setAddressInRed(bool red) {
    urlField_->setStyleSheet(red ? QStringLiteral("color: #d70015") : QString());
}

void OpenURLWindow::showOverlay(bool shown) {
    // Sized anew at each call, since the window may have been resized since the last one.
    overlayView_->setGeometry(rect());
    overlayView_->setVisible(shown);
    if (shown) {
        overlayView_->raise();
        // Keeps keystrokes from reaching a covered field. Taking focus from the address field can
        // emit editingFinished, which would start a lookup if settle_ were still active;
        // openBtnAction and showLoadingScreen therefore drop the lookup before they come here.
        if (QWidget* focused = focusWidget()) focused->clearFocus();
    }
}

void OpenURLWindow::controlTextDidChange() {
    const std::string typed = urlField_->text().toStdString();
    const Controller::Validation validation = Controller::validate(typed);
    // Forgetting lookedUp_ makes an address that becomes valid again count as new, so its password
    // is looked up afresh.
    if (validation.state != Controller::FieldState::valid) {
        dropPasswordLookUp();
        lookedUp_.reset();
    }
    switch (validation.state) {
        case Controller::FieldState::empty:
            errorMessageLabel_->hide();
            httpPrefixTextField_->hide();
            openButton_->setEnabled(true);
            return;
        case Controller::FieldState::valid: {
            errorMessageLabel_->hide();
            setAddressInRed(false);
            openButton_->setEnabled(true);
            // The prefix label is shown when validation says so, and stands in front of the field
            // without changing the typed text.
            httpPrefixTextField_->setVisible(validation.showsPrefix);
            addressIsValid(*validation.url);
            return;
        }
        case Controller::FieldState::invalid:
            setAddressInRed(true);
            errorMessageLabel_->setText(kInvalidAddressText);
            errorMessageLabel_->show();
            httpPrefixTextField_->hide();
            openButton_->setEnabled(false);
            return;
    }
}

// A new scheme, host or port: what was filled in for the last one goes at
// once (it must not be sent to another server), and this one's saved
// password is looked up when typing pauses. Within the same address
// nothing is looked up again.
void OpenURLWindow::addressIsValid(const URL& url) {
    platform::keychain::KeychainQuery query = Controller::savedPasswordQuery(url);
    if (lookedUp_ == query) return;
    lookedUp_ = std::move(query);
    passwords_->forgetLookUp();
    clearFilledCredential();
    settlingAddress_ = url;
    settle_ =
        platform::dispatch::Timer::oneShot(addressSettleDelay, [this] { lookUpSettledAddress(); });
}

void OpenURLWindow::lookUpSettledAddress() {
    settle_.cancel();
    if (!settlingAddress_) return;
    // Taking the address out of settlingAddress_ makes it serve once: a second call, from the
    // timer or from leaving the field, finds nothing and returns.
    const URL address = *std::exchange(settlingAddress_, std::nullopt);
    passwords_->lookUp(address,
                       [this](std::optional<Credential> saved) { showSavedCredential(saved); });
}

// Nothing saved, or a keyring that cannot say, empties both fields.
void OpenURLWindow::showSavedCredential(const std::optional<Credential>& saved) {
    usernameField_->setText(saved ? QString::fromStdString(saved->user) : QString());
    passwordField_->setText(saved ? QString::fromStdString(saved->password) : QString());
    // Remembered so that clearFilledCredential can later tell these values from typed ones; empty
    // when nothing was saved.
    filled_ = saved;
}

// What the user types is theirs: a lookup still to come fills nothing in.
void OpenURLWindow::credentialEdited() {
    dropPasswordLookUp();
    filled_.reset();
}

// Ends a lookup at either stage: still waiting for the typing pause, or already with the keyring.
// It leaves lookedUp_ alone; callers that want the same server looked up again reset that
// themselves.
void OpenURLWindow::dropPasswordLookUp() {
    settle_.cancel();
    settlingAddress_.reset();
    passwords_->forgetLookUp();
}

void OpenURLWindow::clearFilledCredential() {
    if (!filled_) return;
    // Clears the fields only if both still hold exactly what was filled in. With "ann" filled in
    // and another name there now, both fields stay and just the memory of the filling goes.
    if (usernameField_->text().toStdString() == filled_->user &&
        passwordField_->text().toStdString() == filled_->password) {
        usernameField_->clear();
        passwordField_->clear();
    }
    filled_.reset();
}

void OpenURLWindow::openBtnAction() {
    const Controller::GetURLResult result =
        Controller::getURL(urlField_->text().toStdString(), usernameField_->text().toStdString(),
                           passwordField_->text().toStdString());
    // The address is parsed again here together with the credentials; if that fails, the panel
    // stays open with its fields as they are.
    if (!result.url) {
        Utility::showAlert("wrong_url_format");
        return;
    }
    const URL& url = *result.url;
    dropPasswordLookUp();
    // Saving needs the box ticked, a host to save under and a user name. The callback is a free
    // function that holds no pointer to the panel, so an answer may come after the panel is
    // destroyed.
    if (rememberPasswordCheckBox_->isChecked() && url.host() && !usernameField_->text().isEmpty()) {
        passwords_->save(
            url, {usernameField_->text().toStdString(), passwordField_->text().toStdString()},
            reportUnsavedPassword);
    }
    if (result.credential) {
        // Stored under the same string that openURL gets below, and before that call, so the
        // credential is in place when loading begins.
        platform::http::NetworkCredentials::set(url.absoluteString(), *result.credential);
    }
    showOverlay(true);
    playerCore_ = &PlayerCore::activeOrNewForMenuAction(isAlternativeAction_);
    playerCore_->openURL(MediaURL{url.absoluteString()}, true);
    // For likely direct media the panel stays up with its overlay, and Stop can reach the player.
    // Otherwise it closes at once, and closing this way leaves the player running.
    if (!Controller::isLikelyDirectMedia(url)) closeWindow();
}

void OpenURLWindow::closeWindow() {
    dropPasswordLookUp();
    playerCore_ = nullptr;
    showOverlay(false);
    hide();
}

// Cancel and Escape close the panel; a player that is loading goes on in
// its own window.
void OpenURLWindow::cancelBtnAction() { closeWindow(); }

void OpenURLWindow::reject() { closeWindow(); }

// Leaves the fields as they were, so the address can be corrected and opened again.
void OpenURLWindow::stopLoadingBtnAction() {
    if (!playerCore_) return;
    playerCore_->stop();
    showOverlay(false);
}

void OpenURLWindow::closeEvent(QCloseEvent* event) {
    // The window's own close (not Cancel or Escape) stops what it loads.
    if (playerCore_) playerCore_->stop();
    dropPasswordLookUp();
    playerCore_ = nullptr;
    showOverlay(false);
    // The base class calls reject() on a visible dialog, which leads to closeWindow(). That clears
    // playerCore_ without stopping it, so the stop has to come first.
    QDialog::closeEvent(event);
}

// Shows the panel for a load that is already under way, keeping the fields as they are.
// loadingURL_ is set here alone, for failedToLoadURL to put back into the address field.
void OpenURLWindow::showLoadingScreen(PlayerCore& player) {
    dropPasswordLookUp();
    showOverlay(true);
    playerCore_ = &player;
    const std::optional<MediaURL> current = player.currentURL();
    loadingURL_ = current ? std::optional(current->absoluteString()) : std::nullopt;
    show();
    raise();
    activateWindow();
}

// Does nothing once the panel is hidden, for instance after Cancel. setText does not trigger
// validation, so the reason and the red address stay until the user edits the field. Without a
// known address the field is left empty.
void OpenURLWindow::failedToLoadURL(const std::string& reason) {
    if (!isVisible()) return;
    urlField_->setText(QString::fromStdString(loadingURL_.value_or("")));
    errorMessageLabel_->setText(QString::fromStdString(reason));
    errorMessageLabel_->show();
    showOverlay(false);
    setAddressInRed(true);
}

}  // namespace mirl
