#pragma once

#include "foundation/notification_center.h"

// The application-wide notification names. Their texts keep their mixed
// capitalisation exactly; other programs' observers never see them, but
// every component of this one matches on them.
namespace mirl::notification_names {

const NotificationName& mirlMainWindowChanged();  // object: Bool
const NotificationName& mirlTracklistChanged();
const NotificationName& mirlVIDChanged();
const NotificationName& mirlAIDChanged();
const NotificationName& mirlSIDChanged();
const NotificationName& mirlMediaTitleChanged();
const NotificationName& mirlVfChanged();
const NotificationName& mirlAfChanged();
const NotificationName& mirlKeyBindingInputChanged();
const NotificationName& mirlFileLoaded();
const NotificationName& mirlHistoryUpdated();
// Never posted on a centre: the main window's own full-screen animation
// hands notifications of this name to its handlers directly.
const NotificationName& mirlLegacyFullScreen();
const NotificationName& mirlGlobalKeyBindingsChanged();
const NotificationName& mirlKeyBindingChanged();
const NotificationName& mirlPlayerStopped();
const NotificationName& mirlPlayerShutdown();
const NotificationName& mirlPlaySliderLoopKnobChanged();
const NotificationName& mirlSecondSubVisibilityChanged();
const NotificationName& mirlSubVisibilityChanged();
const NotificationName& mirlHistoryTaskFinished();
const NotificationName& mirlPrivacyCleanupFinished();
const NotificationName& mirlFullscreenChanged();  // user info "enable": Bool
const NotificationName& mirlSidebarStatusChanged();

// All 23, in their fixed order.
const std::vector<const NotificationName*>& all();

}  // namespace mirl::notification_names
