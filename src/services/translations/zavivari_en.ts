<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="ok">
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="open">
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message id="runnerMenuOpen">
        <source>Open ZaviVari</source>
        <translation>Open ZaviVari</translation>
    </message>
    <message id="runnerMenuQuit">
        <source>Quit ZaviVari</source>
        <translation>Quit ZaviVari</translation>
    </message>
    <message id="runnerMenuUnread">
        <source>Unread: %1</source>
        <translation>Unread: %1</translation>
    </message>
    <message id="quickChatSwitcherTitle">
        <source>Go to chat</source>
        <translation>Go to chat</translation>
    </message>
    <message id="quickChatSwitcherNoChats">
        <source>No chats found</source>
        <translation>No chats found</translation>
    </message>
    <message id="macAppSettingsTitle">
        <source>App on Mac</source>
        <translation>App on Mac</translation>
    </message>
    <message id="macOpenAtLogin">
        <source>Open at login</source>
        <translation>Open at login</translation>
    </message>
    <message id="macMenuBarIcon">
        <source>Show icon in menu bar</source>
        <translation>Show icon in menu bar</translation>
    </message>
    <message id="macLoginChangeFailed">
        <source>macOS could not change this. Try again in System Settings.</source>
        <translation>macOS could not change this. Try again in System Settings.</translation>
    </message>
    <message id="macMenuBarChangeFailed">
        <source>Could not change the menu bar icon. Try again.</source>
        <translation>Could not change the menu bar icon. Try again.</translation>
    </message>
    <message id="macStateReadFailed">
        <source>Could not read Mac settings. Try opening this page again.</source>
        <translation>Could not read Mac settings. Try opening this page again.</translation>
    </message>
    <message id="macLoginNeedsApproval">
        <source>Allow ZaviVari in Login Items in System Settings.</source>
        <translation>Allow ZaviVari in Login Items in System Settings.</translation>
    </message>
    <message id="macLoginUnsupported">
        <source>Open at login requires macOS 13 or later.</source>
        <translation>Open at login requires macOS 13 or later.</translation>
    </message>
    <message id="loading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="initErrorTitle">
        <source>An error occured while init the app</source>
        <translation>An error occured while init the app</translation>
    </message>
    <message id="initErrorBody">
        <source>Your session is lost. Please report this error to the developers at %1. The error message is: %2</source>
        <translation>Your session is lost. Please report this error to the developers at %1. The error message is: %2</translation>
    </message>
    <message id="databaseOptimizingTitle">
        <source>Database is optimized</source>
        <translation>Database is optimized</translation>
    </message>
    <message id="databaseOptimizingBody">
        <source>Please wait. This may take a moment.</source>
        <translation>Please wait. This may take a moment.</translation>
    </message>
    <message id="startupErrorTitle">
        <source>The app could not start</source>
        <translation>The app could not start</translation>
    </message>
    <message id="startupErrorUnlockAdvice">
        <source>Unlock this phone to open your chats. The app tries again by itself when you come back to it.</source>
        <translation>Unlock this phone to open your chats. The app tries again by itself when you come back to it.</translation>
    </message>
    <message id="startupErrorAdvice">
        <source>Try again. If it keeps happening, copy the error details and send them to the team that looks after ZaviVari.</source>
        <translation>Try again. If it keeps happening, copy the error details and send them to the team that looks after ZaviVari.</translation>
    </message>
    <message id="tryAgain">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="copyErrorDetails">
        <source>Copy error details</source>
        <translation>Copy error details</translation>
    </message>
    <message id="errorDetailsCopied">
        <source>Error details copied</source>
        <translation>Error details copied</translation>
    </message>
    <message id="somethingWentWrong">
        <source>Something went wrong</source>
        <translation>Something went wrong</translation>
    </message>
    <message id="copyDetails">
        <source>Copy details</source>
        <translation>Copy details</translation>
    </message>
    <message id="uiaEnterPassword">
        <source>Please enter your password</source>
        <translation>Please enter your password</translation>
    </message>
    <message id="uiaFollowWebsite">
        <source>Please follow the instructions on the website and tap on next.</source>
        <translation>Please follow the instructions on the website and tap on next.</translation>
    </message>
    <message id="displayNameDialogTitle">
        <source>Name your coworkers will see</source>
        <translation>Name your coworkers will see</translation>
    </message>
    <message id="displayNameDialogSave">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="actionFailed">
        <source>Couldn't complete this. Try again.</source>
        <translation>Couldn't complete this. Try again.</translation>
    </message>
    <message id="sourceCode">
        <source>Source code</source>
        <translation>Source code</translation>
    </message>
    <message id="fileTooLarge">
        <source>Unable to send! The server only supports attachments up to %1.</source>
        <translation>Unable to send! The server only supports attachments up to %1.</translation>
    </message>
    <message id="partnerNotSignedIn">
        <source>The other party is currently not logged in and therefore cannot receive messages!</source>
        <translation>The other party is currently not logged in and therefore cannot receive messages!</translation>
    </message>
    <message id="tooManyRequests">
        <source>Too many requests. Please try again later!</source>
        <translation>Too many requests. Please try again later!</translation>
    </message>
    <message id="noPermission">
        <source>No permission</source>
        <translation>No permission</translation>
    </message>
    <message id="unableToJoinChat">
        <source>Unable to join chat. Maybe the other party has already closed the conversation.</source>
        <translation>Unable to join chat. Maybe the other party has already closed the conversation.</translation>
    </message>
    <message id="serverErrorMessage">
        <source>The server has replied with an error message: %1</source>
        <translation>The server has replied with an error message: %1</translation>
    </message>
    <message id="processCanceled">
        <source>The process was canceled.</source>
        <translation>The process was canceled.</translation>
    </message>
    <message id="noConnectionToServer">
        <source>No connection to the server</source>
        <translation>No connection to the server</translation>
    </message>
    <message id="unexpectedError">
        <source>Unfortunately, an unexpected error has occurred: %1</source>
        <translation>Unfortunately, an unexpected error has occurred: %1</translation>
    </message>
    <message id="cantOpenUri">
        <source>Can't open the URI %1</source>
        <translation>Can't open the URI %1</translation>
    </message>
    <message id="openLinkInBrowser">
        <source>Open link in browser</source>
        <translation>Open link in browser</translation>
    </message>
    <message id="sessionEndedSignInAgain">
        <source>Your session has ended. Please sign in again.</source>
        <translation>Your session has ended. Please sign in again.</translation>
    </message>
    <message id="escrowUnlockedOldMessages">
        <source>Unlocked old messages for %1 on a new device</source>
        <translation>Unlocked old messages for %1 on a new device</translation>
    </message>
    <message id="lockedHistoryLocked">
        <source>Old messages on this device are locked</source>
        <translation>Old messages on this device are locked</translation>
    </message>
    <message id="lockedHistoryRetrying">
        <source>Message key setup needs another try</source>
        <translation>Message key setup needs another try</translation>
    </message>
    <message id="escrowPanelWaiting">
        <source>Asking your company to unlock old messages on this device…</source>
        <translation>Asking your company to unlock old messages on this device…</translation>
    </message>
    <message id="escrowPanelRestoring">
        <source>Unlocking old messages…</source>
        <translation>Unlocking old messages…</translation>
    </message>
    <message id="signedOut">
        <source>Signed out</source>
        <translation>Signed out</translation>
    </message>
    <message id="homeTabContacts">
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message id="homeTabCalls">
        <source>Calls</source>
        <translation>Calls</translation>
    </message>
    <message id="homeTabChats">
        <source>Chats</source>
        <translation>Chats</translation>
    </message>
    <message id="homeTabSettings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="selectChatToStartMessaging">
        <source>Select a chat to start messaging</source>
        <translation>Select a chat to start messaging</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="unlockTheApp">
        <source>Unlock the app</source>
        <translation>Unlock the app</translation>
    </message>
    <message id="signInInvalidPhone">
        <source>Invalid mobile number</source>
        <translation>Invalid mobile number</translation>
    </message>
    <message id="signInNotRegistered">
        <source>No account for this number. Contact your admin.</source>
        <translation>No account for this number. Contact your admin.</translation>
    </message>
    <message id="signInIncorrectCodeOneLeft">
        <source>Incorrect code. 1 attempt left.</source>
        <translation>Incorrect code. 1 attempt left.</translation>
    </message>
    <message id="signInIncorrectCodeAttemptsLeft">
        <source>Incorrect code. %1 attempts left.</source>
        <translation>Incorrect code. %1 attempts left.</translation>
    </message>
    <message id="signInCodeExpired">
        <source>Code expired. Get a new code.</source>
        <translation>Code expired. Get a new code.</translation>
    </message>
    <message id="signInNoAttemptsLeft">
        <source>No attempts left. Get a new code.</source>
        <translation>No attempts left. Get a new code.</translation>
    </message>
    <message id="signInTryAgainInSeconds">
        <source>Try again in %1 s</source>
        <translation>Try again in %1 s</translation>
    </message>
    <message id="signInSmsFailed">
        <source>SMS not sent. Try again.</source>
        <translation>SMS not sent. Try again.</translation>
    </message>
    <message id="signInCannotConnect">
        <source>Cannot connect. Check your connection and try again.</source>
        <translation>Cannot connect. Check your connection and try again.</translation>
    </message>
    <message id="signInAccountLimitReached">
        <source>Account limit reached: this device keeps at most 3 signed-in accounts. Sign one out first.</source>
        <translation>Account limit reached: this device keeps at most 3 signed-in accounts. Sign one out first.</translation>
    </message>
    <message id="signInRequestAlreadyDecided">
        <source>This sign-in request has already been decided.</source>
        <translation>This sign-in request has already been decided.</translation>
    </message>
    <message id="signInUserMismatch">
        <source>The server signed in a different account than this code is for. Try again.</source>
        <translation>The server signed in a different account than this code is for. Try again.</translation>
    </message>
    <message id="accountsTitle">
        <source>Accounts</source>
        <translation>Accounts</translation>
    </message>
    <message id="signInAddAccount">
        <source>Add account</source>
        <translation>Add account</translation>
    </message>
    <message id="signInEnterCode">
        <source>Enter code</source>
        <translation>Enter code</translation>
    </message>
    <message id="signInWithQrCode">
        <source>Log in with a QR code</source>
        <translation>Log in with a QR code</translation>
    </message>
    <message id="signInUseRegisteredNumber">
        <source>Use the number registered with your company</source>
        <translation>Use the number registered with your company</translation>
    </message>
    <message id="signInCodeOnOtherDevice">
        <source>Check ZaviVari on your other device for the code</source>
        <translation>Check ZaviVari on your other device for the code</translation>
    </message>
    <message id="signInCodeSentTo">
        <source>6-digit code sent to %1</source>
        <translation>6-digit code sent to %1</translation>
    </message>
    <message id="signInMethodId">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="signInPhoneNumber">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="signInPrivacy">
        <source>Privacy</source>
        <translation>Privacy</translation>
    </message>
    <message id="signInGetCode">
        <source>Get code</source>
        <translation>Get code</translation>
    </message>
    <message id="signInLogin">
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message id="signInResendCode">
        <source>Resend code</source>
        <translation>Resend code</translation>
    </message>
    <message id="signInResendCodeIn">
        <source>Resend code in %1 s</source>
        <translation>Resend code in %1 s</translation>
    </message>
    <message id="signInChangeNumber">
        <source>Change number</source>
        <translation>Change number</translation>
    </message>
    <message id="signInWaitingForApproval">
        <source>Waiting for approval</source>
        <translation>Waiting for approval</translation>
    </message>
    <message id="signInWaitingForOwner">
        <source>Waiting for the app owner to approve your sign-in</source>
        <translation>Waiting for the app owner to approve your sign-in</translation>
    </message>
    <message id="signInDenied">
        <source>Sign-in denied</source>
        <translation>Sign-in denied</translation>
    </message>
    <message id="signInRequestExpired">
        <source>Request expired</source>
        <translation>Request expired</translation>
    </message>
    <message id="signInHaveAdminCode">
        <source>Enter a one-time code from your admin</source>
        <translation>Enter a one-time code from your admin</translation>
    </message>
    <message id="signInCodeLabel">
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message id="signInIdCodeHelp">
        <source>The 12-character sign-in code from your admin</source>
        <translation>The 12-character sign-in code from your admin</translation>
    </message>
    <message id="signInCodeNotLatin">
        <source>The code has only English letters and digits. Switch the keyboard to English first.</source>
        <translation>The code has only English letters and digits. Switch the keyboard to English first.</translation>
    </message>
    <message id="signInCodeFull">
        <source>The code has 12 characters; it is complete.</source>
        <translation>The code has 12 characters; it is complete.</translation>
    </message>
    <message id="signInWrongIdOrCode">
        <source>Wrong ID or code</source>
        <translation>Wrong ID or code</translation>
    </message>
    <message id="signInTooManyAttemptsWait">
        <source>Too many attempts. Wait %1 minutes</source>
        <translation>Too many attempts. Wait %1 minutes</translation>
    </message>
    <message id="signInTryAgainInMinutes">
        <source>Try again in %1 minutes</source>
        <translation>Try again in %1 minutes</translation>
    </message>
    <message id="signInQrInvalid">
        <source>Invalid or expired QR code</source>
        <translation>Invalid or expired QR code</translation>
    </message>
    <message id="signInQrExpired">
        <source>QR code expired</source>
        <translation>QR code expired</translation>
    </message>
    <message id="signInQrTooManyAttempts">
        <source>Too many attempts. Try again later</source>
        <translation>Too many attempts. Try again later</translation>
    </message>
    <message id="signInQrTapForNewCode">
        <source>Tap to show a new code</source>
        <translation>Tap to show a new code</translation>
    </message>
    <message id="signInQrCreateNewCode">
        <source>Create new code</source>
        <translation>Create new code</translation>
    </message>
    <message id="signInQrStepOpenApp">
        <source>Open ZaviVari on your phone</source>
        <translation>Open ZaviVari on your phone</translation>
    </message>
    <message id="signInQrStepSettings">
        <source>Go to Settings &gt; Active sessions &gt; Link a computer</source>
        <translation>Go to Settings &gt; Active sessions &gt; Link a computer</translation>
    </message>
    <message id="signInQrStepScan">
        <source>Scan this code with your phone</source>
        <translation>Scan this code with your phone</translation>
    </message>
    <message id="back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="newMessage">
        <source>New message</source>
        <translation>New message</translation>
    </message>
    <message id="addContact">
        <source>Add contact</source>
        <translation>Add contact</translation>
    </message>
    <message id="myQrCode">
        <source>My QR code</source>
        <translation>My QR code</translation>
    </message>
    <message id="edit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="setNewPhoto">
        <source>Set new photo</source>
        <translation>Set new photo</translation>
    </message>
    <message id="chatMenuSearchMembers">
        <source>Search members</source>
        <translation>Search members</translation>
    </message>
    <message id="more">
        <source>More</source>
        <translation>More</translation>
    </message>
    <message id="copy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="profileUsername">
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message id="profilePhoneNumber">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="profileStatus">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="loadingOldMessages">
        <source>Loading old messages…</source>
        <translation>Loading old messages…</translation>
    </message>
    <message id="serviceLoginCodeTitle">
        <source>Login code</source>
        <translation>Login code</translation>
    </message>
    <message id="serviceLoginCodeUse">
        <source>Use this code on the device you are signing in on</source>
        <translation>Use this code on the device you are signing in on</translation>
    </message>
    <message id="serviceLoginCodeNeverTell">
        <source>Never tell anyone this code. If you did not ask for it, do nothing.</source>
        <translation>Never tell anyone this code. If you did not ask for it, do nothing.</translation>
    </message>
    <message id="serviceNewSignInTitle">
        <source>New sign-in</source>
        <translation>New sign-in</translation>
    </message>
    <message id="serviceSignInsBefore">
        <source>Sign-ins before this one: %1</source>
        <translation>Sign-ins before this one: %1</translation>
    </message>
    <message id="serviceNotYouAdvice">
        <source>If this was not you, remove that device and tell an admin.</source>
        <translation>If this was not you, remove that device and tell an admin.</translation>
    </message>
    <message id="serviceSeeDevices">
        <source>See devices</source>
        <translation>See devices</translation>
    </message>
    <message id="chatListPeople">
        <source>People</source>
        <translation>People</translation>
    </message>
    <message id="chatListTitle">
        <source>Chats</source>
        <translation>Chats</translation>
    </message>
    <message id="chatListAllChats">
        <source>All chats</source>
        <translation>All chats</translation>
    </message>
    <message id="chatListDirect">
        <source>Direct</source>
        <translation>Direct</translation>
    </message>
    <message id="chatListGroups">
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message id="chatListTelegramLoading">
        <source>Loading chats from Telegram…</source>
        <translation>Loading chats from Telegram…</translation>
    </message>
    <message id="chatListTelegramChatsFound">
        <source>%1 chats found</source>
        <translation>%1 chats found</translation>
    </message>
    <message id="chatListTelegramAll">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="chatListTelegramPrivate">
        <source>Private</source>
        <translation>Private</translation>
    </message>
    <message id="chatListTelegramGroups">
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message id="chatListTelegramChannels">
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message id="contactsNewContact">
        <source>New contact</source>
        <translation>New contact</translation>
    </message>
    <message id="chatListTelegramEmpty">
        <source>Connect Telegram to see your Telegram chats here.</source>
        <translation>Connect Telegram to see your Telegram chats here.</translation>
    </message>
    <message id="telegramFileGone">
        <source>This file is no longer kept. Open it in Telegram.</source>
        <translation>This file is no longer kept. Open it in Telegram.</translation>
    </message>
    <message id="chatListUnread">
        <source>Unread</source>
        <translation>Unread</translation>
    </message>
    <message id="chatListArchivedChats">
        <source>Archived chats</source>
        <translation>Archived chats</translation>
    </message>
    <message id="chatListSavedMessages">
        <source>Saved Messages</source>
        <translation>Saved Messages</translation>
    </message>
    <message id="chatListMessagesSection">
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message id="chatListNothingFound">
        <source>Nothing found</source>
        <translation>Nothing found</translation>
    </message>
    <message id="chatListSearchMore">
        <source>Search more</source>
        <translation>Search more</translation>
    </message>
    <message id="chatListEditFolder">
        <source>Edit folder</source>
        <translation>Edit folder</translation>
    </message>
    <message id="chatListNoMessagesYet">
        <source>No messages yet</source>
        <translation>No messages yet</translation>
    </message>
    <message id="chatListWaitingForServer">
        <source>Waiting for server...</source>
        <translation>Waiting for server...</translation>
    </message>
    <message id="chatListSynchronizing">
        <source>Synchronizing… Please wait.</source>
        <translation>Synchronizing… Please wait.</translation>
    </message>
    <message id="chatListSynchronizingProgress">
        <source> Synchronizing… (%1%)</source>
        <translation> Synchronizing… (%1%)</translation>
    </message>
    <message id="chatListSearchChats">
        <source>Search chats</source>
        <translation>Search chats</translation>
    </message>
    <message id="chatListNoChatsInFolder">
        <source>No chats in this folder</source>
        <translation>No chats in this folder</translation>
    </message>
    <message id="chatListNewChat">
        <source>New chat</source>
        <translation>New chat</translation>
    </message>
    <message id="chatListNewGroup">
        <source>New group</source>
        <translation>New group</translation>
    </message>
    <message id="chatListMessageAColleague">
        <source>Message a colleague</source>
        <translation>Message a colleague</translation>
    </message>
    <message id="chatListDraft">
        <source>Draft</source>
        <translation>Draft</translation>
    </message>
    <message id="chatListAcceptInvite">
        <source>Accept</source>
        <translation>Accept</translation>
    </message>
    <message id="chatListDeclineInvite">
        <source>Decline invitation</source>
        <translation>Decline invitation</translation>
    </message>
    <message id="chatListPinned">
        <source>Pinned</source>
        <translation>Pinned</translation>
    </message>
    <message id="chatListThread">
        <source>Thread</source>
        <translation>Thread</translation>
    </message>
    <message id="chatListOnline">
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message id="chatListPartnerTyping">
        <source>is typing</source>
        <translation>is typing</translation>
    </message>
    <message id="chatListOneTyping">
        <source>%1 is typing…</source>
        <translation>%1 is typing…</translation>
    </message>
    <message id="chatListTwoTyping">
        <source>%1 and %2 are typing…</source>
        <translation>%1 and %2 are typing…</translation>
    </message>
    <message id="chatListManyTyping">
        <source>%1 and %2 others are typing…</source>
        <translation>%1 and %2 others are typing…</translation>
    </message>
    <message id="chatListMutedUntil">
        <source>Muted until %1</source>
        <translation>Muted until %1</translation>
    </message>
    <message id="chatListMutedUntilTomorrow">
        <source>Muted until tomorrow %1</source>
        <translation>Muted until tomorrow %1</translation>
    </message>
    <message id="chatListMessageUnavailable">
        <source>Message unavailable</source>
        <translation>Message unavailable</translation>
    </message>
    <message id="chatListChatUpdated">
        <source>Chat updated</source>
        <translation>Chat updated</translation>
    </message>
    <message id="chatListGroupInvite">
        <source>📨 Group chat invite</source>
        <translation>📨 Group chat invite</translation>
    </message>
    <message id="chatListNewChatRequest">
        <source>📩 New chat request</source>
        <translation>📩 New chat request</translation>
    </message>
    <message id="chatListBanned">
        <source>You have been banned from this chat</source>
        <translation>You have been banned from this chat</translation>
    </message>
    <message id="messageTableCut">
        <source>The table is too large to show whole; it is shown cut.</source>
        <translation>The table is too large to show whole; it is shown cut.</translation>
    </message>
    <message id="messageEdited">
        <source>(edited)</source>
        <translation>(edited)</translation>
    </message>
    <message id="messageNotSent">
        <source>Could not be sent</source>
        <translation>Could not be sent</translation>
    </message>
    <message id="messageTryToSendAgain">
        <source>Try to send again</source>
        <translation>Try to send again</translation>
    </message>
    <message id="messageDelete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="messageMoreEvents">
        <source>More events</source>
        <translation>More events</translation>
    </message>
    <message id="messageShowMore">
        <source>Show more</source>
        <translation>Show more</translation>
    </message>
    <message id="messageShowLess">
        <source>Show less</source>
        <translation>Show less</translation>
    </message>
    <message id="messageUnavailableRetry">
        <source>Message unavailable. Tap to retry</source>
        <translation>Message unavailable. Tap to retry</translation>
    </message>
    <message id="messageStartedACall">
        <source> started a call</source>
        <translation> started a call</translation>
    </message>
    <message id="messageSelect">
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message id="messageForwardedFrom">
        <source>Forwarded from</source>
        <translation>Forwarded from</translation>
    </message>
    <message id="chatLoadMore">
        <source>Load more…</source>
        <translation>Load more…</translation>
    </message>
    <message id="chatWriteMessage">
        <source>Write a message…</source>
        <translation>Write a message…</translation>
    </message>
    <message id="chatAddCaption">
        <source>Add a caption…</source>
        <translation>Add a caption…</translation>
    </message>
    <message id="chatSend">
        <source>Send</source>
        <translation>Send</translation>
    </message>
    <message id="chatEditCaption">
        <source>Edit caption</source>
        <translation>Edit caption</translation>
    </message>
    <message id="chatReplyingTo">
        <source>Reply to</source>
        <translation>Reply to</translation>
    </message>
    <message id="chatGoToMention">
        <source>Go to the next mention</source>
        <translation>Go to the next mention</translation>
    </message>
    <message id="chatGoToLatest">
        <source>Go to the latest messages</source>
        <translation>Go to the latest messages</translation>
    </message>
    <message id="chatFile">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="chatEmoji">
        <source>Emojis</source>
        <translation>Emojis</translation>
    </message>
    <message id="chatSelectMessages">
        <source>Select messages</source>
        <translation>Select messages</translation>
    </message>
    <message id="chatEvents">
        <source>%1 events</source>
        <translation>%1 events</translation>
    </message>
    <message id="chatUnreadMessages">
        <source>Unread messages</source>
        <translation>Unread messages</translation>
    </message>
    <message id="chatUnableToLoadTimeline">
        <source>Unable to load timeline</source>
        <translation>Unable to load timeline</translation>
    </message>
    <message id="chatToday">
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message id="chatYesterday">
        <source>Yesterday</source>
        <translation>Yesterday</translation>
    </message>
    <message id="chatUnknownUser">
        <source>User</source>
        <translation>User</translation>
    </message>
    <message id="chatOnlyAdminsCanPost">
        <source>Only admins can post in this chat</source>
        <translation>Only admins can post in this chat</translation>
    </message>
    <message id="chatEncryptionNotReady">
        <source>Encryption is not ready on this device yet, so you cannot write in this chat</source>
        <translation>Encryption is not ready on this device yet, so you cannot write in this chat</translation>
    </message>
    <message id="chatRoomReplaced">
        <source>This chat has been replaced and takes no more messages</source>
        <translation>This chat has been replaced and takes no more messages</translation>
    </message>
    <message id="chatEnterNewChat">
        <source>Enter new chat</source>
        <translation>Enter new chat</translation>
    </message>
    <message id="chatPartnerLeftLeave">
        <source>Leave</source>
        <translation>Leave</translation>
    </message>
    <message id="chatReopenChat">
        <source>Reopen chat</source>
        <translation>Reopen chat</translation>
    </message>
    <message id="chatNotParticipating">
        <source>You are no longer participating in this chat</source>
        <translation>You are no longer participating in this chat</translation>
    </message>
    <message id="chatPhotoOrVideo">
        <source>Photo or video</source>
        <translation>Photo or video</translation>
    </message>
    <message id="chatPoll">
        <source>Poll</source>
        <translation>Poll</translation>
    </message>
    <message id="chatReportCase">
        <source>Report a case</source>
        <translation>Report a case</translation>
    </message>
    <message id="chatSeenBy">
        <source>Seen by %1</source>
        <translation>Seen by %1</translation>
    </message>
    <message id="chatJumpToDate">
        <source>Jump to date</source>
        <translation>Jump to date</translation>
    </message>
    <message id="chatJump">
        <source>Jump</source>
        <translation>Jump</translation>
    </message>
    <message id="chatJumpToLastRead">
        <source>Jump to last read message</source>
        <translation>Jump to last read message</translation>
    </message>
    <message id="chatMessageHint">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="chatPageOops">
        <source>Oops, something went wrong…</source>
        <translation>Oops, something went wrong…</translation>
    </message>
    <message id="chatHeaderOnline">
        <source>Online</source>
        <translation>Online</translation>
    </message>
    <message id="chatHeaderLastSeenRecently">
        <source>last seen recently</source>
        <translation>last seen recently</translation>
    </message>
    <message id="chatHeaderLastActive">
        <source>Last active: %1</source>
        <translation>Last active: %1</translation>
    </message>
    <message id="developerBadge">
        <source>Developer</source>
        <translation>Developer</translation>
    </message>
    <message id="chatHeaderMembers">
        <source>%1 members</source>
        <translation>%1 members</translation>
    </message>
    <message id="chatHeaderMembersOnline">
        <source>%1 members, %2 online</source>
        <translation>%1 members, %2 online</translation>
    </message>
    <message id="chatNoMessagesFromDate">
        <source>No messages from this date</source>
        <translation>No messages from this date</translation>
    </message>
    <message id="chatJumpToDateFailed">
        <source>Couldn't jump to date. Try again</source>
        <translation>Couldn't jump to date. Try again</translation>
    </message>
    <message id="chatNothingFound">
        <source>Nothing found</source>
        <translation>Nothing found</translation>
    </message>
    <message id="messageActionReply">
        <source>Reply</source>
        <translation>Reply</translation>
    </message>
    <message id="messageActionCopyText">
        <source>Copy text</source>
        <translation>Copy text</translation>
    </message>
    <message id="messageActionPin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="messageActionUnpin">
        <source>Unpin</source>
        <translation>Unpin</translation>
    </message>
    <message id="messageActionForward">
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message id="stickerSearchHint">
        <source>Search stickers</source>
        <translation>Search stickers</translation>
    </message>
    <message id="stickerNoneFound">
        <source>No emotes found. 😕</source>
        <translation>No emotes found. 😕</translation>
    </message>
    <message id="stickerDiscover">
        <source>Discover</source>
        <translation>Discover</translation>
    </message>
    <message id="emojiPanelEmojis">
        <source>Emojis</source>
        <translation>Emojis</translation>
    </message>
    <message id="emojiPanelStickers">
        <source>Stickers</source>
        <translation>Stickers</translation>
    </message>
    <message id="emojiCategoryRecent">
        <source>Recently used</source>
        <translation>Recently used</translation>
    </message>
    <message id="emojiCategorySmileys">
        <source>Smileys &amp; People</source>
        <translation>Smileys &amp; People</translation>
    </message>
    <message id="emojiCategoryAnimals">
        <source>Animals &amp; Nature</source>
        <translation>Animals &amp; Nature</translation>
    </message>
    <message id="emojiCategoryFood">
        <source>Food &amp; Drink</source>
        <translation>Food &amp; Drink</translation>
    </message>
    <message id="emojiCategoryActivities">
        <source>Activities</source>
        <translation>Activities</translation>
    </message>
    <message id="emojiCategoryTravel">
        <source>Travel &amp; Places</source>
        <translation>Travel &amp; Places</translation>
    </message>
    <message id="emojiCategoryObjects">
        <source>Objects</source>
        <translation>Objects</translation>
    </message>
    <message id="emojiCategorySymbols">
        <source>Symbols</source>
        <translation>Symbols</translation>
    </message>
    <message id="emojiCategoryFlags">
        <source>Flags</source>
        <translation>Flags</translation>
    </message>
    <message id="emojiSearchHint">
        <source>Search emoji</source>
        <translation>Search emoji</translation>
    </message>
    <message id="emojiRecentHint">
        <source>Recently-used emotes will appear here...</source>
        <translation>Recently-used emotes will appear here...</translation>
    </message>
    <message id="forwardOneParticipant">
        <source>1 participant</source>
        <translation>1 participant</translation>
    </message>
    <message id="forwardParticipants">
        <source>%1 participants</source>
        <translation>%1 participants</translation>
    </message>
    <message id="forwardOneMessageQuestion">
        <source>Forward one message?</source>
        <translation>Forward one message?</translation>
    </message>
    <message id="forwardMessagesQuestion">
        <source>Forward %1 messages?</source>
        <translation>Forward %1 messages?</translation>
    </message>
    <message id="forwardShareTitle">
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message id="messageActionSeenCount">
        <source>%1 seen</source>
        <translation>%1 seen</translation>
    </message>
    <message id="messageActionReport">
        <source>Report</source>
        <translation>Report</translation>
    </message>
    <message id="messageActionMoreReactions">
        <source>More reactions</source>
        <translation>More reactions</translation>
    </message>
    <message id="messageSeenByTitle">
        <source>Seen by</source>
        <translation>Seen by</translation>
    </message>
    <message id="reportMessageTitle">
        <source>Report this message</source>
        <translation>Report this message</translation>
    </message>
    <message id="reportMessageExplanation">
        <source>Your company's admins will see this message and your reason.</source>
        <translation>Your company's admins will see this message and your reason.</translation>
    </message>
    <message id="reportMessageReasonHint">
        <source>Reason (optional)</source>
        <translation>Reason (optional)</translation>
    </message>
    <message id="reportMessageOk">
        <source>Report</source>
        <translation>Report</translation>
    </message>
    <message id="reportMessageSent">
        <source>Report sent. The admins will review this message.</source>
        <translation>Report sent. The admins will review this message.</translation>
    </message>
    <message id="fileSavedAt">
        <source>File has been saved at %1</source>
        <translation>File has been saved at %1</translation>
    </message>
    <message id="messageActionSaveFile">
        <source>Save file</source>
        <translation>Save file</translation>
    </message>
    <message id="messageUnpinQuestion">
        <source>Are you sure to permanently unpin the event?</source>
        <translation>Are you sure to permanently unpin the event?</translation>
    </message>
    <message id="chatDeleteMessageTitle">
        <source>Delete message?</source>
        <translation>Delete message?</translation>
    </message>
    <message id="chatDeleteMessagesTitle">
        <source>Delete %1 messages?</source>
        <translation>Delete %1 messages?</translation>
    </message>
    <message id="chatDeleteForMeAnd">
        <source>Delete for me and %1</source>
        <translation>Delete for me and %1</translation>
    </message>
    <message id="chatDeleteForAllMembers">
        <source>Delete for all members</source>
        <translation>Delete for all members</translation>
    </message>
    <message id="databaseEncryptionUnsupported">
        <source>Database encryption is not supported on this platform</source>
        <translation>Database encryption is not supported on this platform</translation>
    </message>
    <message id="chatEmptyWas">
        <source>Empty chat (was %1)</source>
        <translation>Empty chat (was %1)</translation>
    </message>
    <message id="chatGroupWith">
        <source>Group with %1</source>
        <translation>Group with %1</translation>
    </message>
    <message id="chatEmpty">
        <source>Empty chat</source>
        <translation>Empty chat</translation>
    </message>
    <message id="eventSentSticker">
        <source>😊 %1 sent a sticker</source>
        <translation>😊 %1 sent a sticker</translation>
    </message>
    <message id="eventRedacted">
        <source>%1 redacted an event</source>
        <translation>%1 redacted an event</translation>
    </message>
    <message id="eventRemovedBy">
        <source>Removed by %1</source>
        <translation>Removed by %1</translation>
    </message>
    <message id="eventRedactedBy">
        <source>Redacted by %1</source>
        <translation>Redacted by %1</translation>
    </message>
    <message id="eventSendingCanceled">
        <source>Sending canceled</source>
        <translation>Sending canceled</translation>
    </message>
    <message id="eventOfUnknownType">
        <source>User sent a %1 event</source>
        <translation>User sent a %1 event</translation>
    </message>
    <message id="historyCleared">
        <source>%1 cleared the chat</source>
        <translation>%1 cleared the chat</translation>
    </message>
    <message id="eventChangedRoomAliases">
        <source>%1 changed the room aliases</source>
        <translation>%1 changed the room aliases</translation>
    </message>
    <message id="eventChangedInvitationLink">
        <source>%1 changed the invitation link</source>
        <translation>%1 changed the invitation link</translation>
    </message>
    <message id="eventCreatedChat">
        <source>💬 %1 created the chat</source>
        <translation>💬 %1 created the chat</translation>
    </message>
    <message id="eventRoomUpgraded">
        <source>Room has been upgraded</source>
        <translation>Room has been upgraded</translation>
    </message>
    <message id="eventChangedJoinRules">
        <source>%1 changed the join rules</source>
        <translation>%1 changed the join rules</translation>
    </message>
    <message id="eventChangedJoinRulesTo">
        <source>%1 changed the join rules to: %2</source>
        <translation>%1 changed the join rules to: %2</translation>
    </message>
    <message id="joinRulePublic">
        <source>Anyone can join</source>
        <translation>Anyone can join</translation>
    </message>
    <message id="joinRuleInvite">
        <source>Invited users only</source>
        <translation>Invited users only</translation>
    </message>
    <message id="eventChangedChatPermissions">
        <source>%1 changed the chat permissions</source>
        <translation>%1 changed the chat permissions</translation>
    </message>
    <message id="eventChangedChatName">
        <source>%1 changed the chat name</source>
        <translation>%1 changed the chat name</translation>
    </message>
    <message id="eventChangedChatDescription">
        <source>%1 changed the chat description</source>
        <translation>%1 changed the chat description</translation>
    </message>
    <message id="eventChangedChatAvatar">
        <source>%1 changed the chat avatar</source>
        <translation>%1 changed the chat avatar</translation>
    </message>
    <message id="eventChangedGuestAccess">
        <source>%1 changed the guest access rules</source>
        <translation>%1 changed the guest access rules</translation>
    </message>
    <message id="eventChangedGuestAccessTo">
        <source>%1 changed the guest access rules to: %2</source>
        <translation>%1 changed the guest access rules to: %2</translation>
    </message>
    <message id="guestAccessCanJoin">
        <source>Guests can join</source>
        <translation>Guests can join</translation>
    </message>
    <message id="guestAccessForbidden">
        <source>Guests are forbidden</source>
        <translation>Guests are forbidden</translation>
    </message>
    <message id="eventChangedHistoryVisibility">
        <source>%1 changed the history visibility</source>
        <translation>%1 changed the history visibility</translation>
    </message>
    <message id="eventChangedHistoryVisibilityTo">
        <source>%1 changed the history visibility to: %2</source>
        <translation>%1 changed the history visibility to: %2</translation>
    </message>
    <message id="historyVisibilityInvited">
        <source>From the invitation</source>
        <translation>From the invitation</translation>
    </message>
    <message id="historyVisibilityJoined">
        <source>From joining</source>
        <translation>From joining</translation>
    </message>
    <message id="historyVisibilityShared">
        <source>Visible for all participants</source>
        <translation>Visible for all participants</translation>
    </message>
    <message id="historyVisibilityWorldReadable">
        <source>Visible for everyone</source>
        <translation>Visible for everyone</translation>
    </message>
    <message id="eventActivatedEncryption">
        <source>🔐 %1 activated end to end encryption</source>
        <translation>🔐 %1 activated end to end encryption</translation>
    </message>
    <message id="eventAnsweredCall">
        <source>%1 answered the call</source>
        <translation>%1 answered the call</translation>
    </message>
    <message id="eventEndedCall">
        <source>%1 ended the call</source>
        <translation>%1 ended the call</translation>
    </message>
    <message id="eventStartedCall">
        <source>%1 started a call</source>
        <translation>%1 started a call</translation>
    </message>
    <message id="eventSentCallInformation">
        <source>%1 sent call information</source>
        <translation>%1 sent call information</translation>
    </message>
    <message id="eventReacted">
        <source>%1 reacted with %2</source>
        <translation>%1 reacted with %2</translation>
    </message>
    <message id="eventStartedPoll">
        <source>%1 started a poll</source>
        <translation>%1 started a poll</translation>
    </message>
    <message id="eventPollEnded">
        <source>Poll has been ended</source>
        <translation>Poll has been ended</translation>
    </message>
    <message id="memberChangedAvatar">
        <source>%1 changed their avatar</source>
        <translation>%1 changed their avatar</translation>
    </message>
    <message id="memberChangedDisplayName">
        <source>%1 changed their displayname to: '%2'</source>
        <translation>%1 changed their displayname to: '%2'</translation>
    </message>
    <message id="memberYouJoined">
        <source>You joined the chat</source>
        <translation>You joined the chat</translation>
    </message>
    <message id="memberJoined">
        <source>👋 %1 joined the chat</source>
        <translation>👋 %1 joined the chat</translation>
    </message>
    <message id="memberAcceptedInvitation">
        <source>👍 %1 accepted the invitation</source>
        <translation>👍 %1 accepted the invitation</translation>
    </message>
    <message id="memberYouRejectedInvitation">
        <source>You rejected the invitation</source>
        <translation>You rejected the invitation</translation>
    </message>
    <message id="memberRejectedInvitation">
        <source>%1 rejected the invitation</source>
        <translation>%1 rejected the invitation</translation>
    </message>
    <message id="memberYouWithdrewInvitation">
        <source>You have withdrawn the invitation for %1</source>
        <translation>You have withdrawn the invitation for %1</translation>
    </message>
    <message id="memberWithdrewInvitation">
        <source>%1 has withdrawn the invitation for %2</source>
        <translation>%1 has withdrawn the invitation for %2</translation>
    </message>
    <message id="memberLeft">
        <source>🚪 %1 left the chat</source>
        <translation>🚪 %1 left the chat</translation>
    </message>
    <message id="memberYouKicked">
        <source>👞 You kicked %1</source>
        <translation>👞 You kicked %1</translation>
    </message>
    <message id="memberKicked">
        <source>👞 %1 kicked %2</source>
        <translation>👞 %1 kicked %2</translation>
    </message>
    <message id="memberYouInvited">
        <source>📩 You invited %1</source>
        <translation>📩 You invited %1</translation>
    </message>
    <message id="memberInvitedYou">
        <source>📩 You have been invited by %1</source>
        <translation>📩 You have been invited by %1</translation>
    </message>
    <message id="memberInvited">
        <source>📩 %1 invited %2</source>
        <translation>📩 %1 invited %2</translation>
    </message>
    <message id="memberYouBanned">
        <source>You banned %1</source>
        <translation>You banned %1</translation>
    </message>
    <message id="memberBanned">
        <source>%1 banned %2</source>
        <translation>%1 banned %2</translation>
    </message>
    <message id="memberYouUnbanned">
        <source>You unbanned %1</source>
        <translation>You unbanned %1</translation>
    </message>
    <message id="memberUnbanned">
        <source>%1 unbanned %2</source>
        <translation>%1 unbanned %2</translation>
    </message>
    <message id="memberKnocked">
        <source>🚪 %1 has knocked</source>
        <translation>🚪 %1 has knocked</translation>
    </message>
    <message id="decryptionChannelCorrupted">
        <source>The encryption has been corrupted.</source>
        <translation>The encryption has been corrupted.</translation>
    </message>
    <message id="decryptionNotEnabled">
        <source>Encryption is not enabled.</source>
        <translation>Encryption is not enabled.</translation>
    </message>
    <message id="decryptionUnknownAlgorithm">
        <source>Unknown encryption algorithm.</source>
        <translation>Unknown encryption algorithm.</translation>
    </message>
    <message id="decryptionNoSessionKey">
        <source>This message is not readable yet.</source>
        <translation>This message is not readable yet.</translation>
    </message>
    <message id="messageSentPicture">
        <source>🖼️ %1 sent a picture</source>
        <translation>🖼️ %1 sent a picture</translation>
    </message>
    <message id="messageSentFile">
        <source>📁 %1 sent a file</source>
        <translation>📁 %1 sent a file</translation>
    </message>
    <message id="messageSentAudio">
        <source>🎤 %1 sent an audio</source>
        <translation>🎤 %1 sent an audio</translation>
    </message>
    <message id="messageVoiceFrom">
        <source>🎙️ %1 - Voice message from %2</source>
        <translation>🎙️ %1 - Voice message from %2</translation>
    </message>
    <message id="messageSentVideo">
        <source>🎥 %1 sent a video</source>
        <translation>🎥 %1 sent a video</translation>
    </message>
    <message id="messageSharedLocation">
        <source>%1 shared their location</source>
        <translation>%1 shared their location</translation>
    </message>
    <message id="messageIncomingCall">
        <source>Incoming call from %1</source>
        <translation>Incoming call from %1</translation>
    </message>
    <message id="messageCouldNotDecrypt">
        <source>Could not decrypt message: %1</source>
        <translation>Could not decrypt message: %1</translation>
    </message>
    <message id="sendFileTitleFiles">
        <source>%1 Files</source>
        <translation>%1 Files</translation>
    </message>
    <message id="sendFileTitleMedia">
        <source>%1 Media</source>
        <translation>%1 Media</translation>
    </message>
    <message id="sendFileTooLarge">
        <source>%1: File too large. Limit: %2</source>
        <translation>%1: File too large. Limit: %2</translation>
    </message>
    <message id="sendFileCaptionHint">
        <source>Add a caption…</source>
        <translation>Add a caption…</translation>
    </message>
    <message id="sendFileCompressed">
        <source>Send compressed</source>
        <translation>Send compressed</translation>
    </message>
    <message id="sendFileUncompressed">
        <source>Send without compression</source>
        <translation>Send without compression</translation>
    </message>
    <message id="sendFileCalculatingSize">
        <source>Calculating file size...</source>
        <translation>Calculating file size...</translation>
    </message>
    <message id="sendFileSizeUnknown">
        <source>Oops, something went wrong…</source>
        <translation>Oops, something went wrong…</translation>
    </message>
    <message id="chatDropOnlyLocalFiles">
        <source>Only files saved on this computer can be dropped here. Save it first, or use the attach button.</source>
        <translation>Only files saved on this computer can be dropped here. Save it first, or use the attach button.</translation>
    </message>
    <message id="mediaCompressing">
        <source>Compressing…</source>
        <translation>Compressing…</translation>
    </message>
    <message id="eventOwnUser">
        <source>You</source>
        <translation>You</translation>
    </message>
    <message id="callStartedGroupVideo">
        <source>Started a group video call</source>
        <translation>Started a group video call</translation>
    </message>
    <message id="callStartedGroup">
        <source>Started a group call</source>
        <translation>Started a group call</translation>
    </message>
    <message id="callVideoNoAnswer">
        <source>Video call · No answer</source>
        <translation>Video call · No answer</translation>
    </message>
    <message id="callNoAnswer">
        <source>No answer</source>
        <translation>No answer</translation>
    </message>
    <message id="callPageLoading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="callPageJoin">
        <source>Join call</source>
        <translation>Join call</translation>
    </message>
    <message id="callPageStart">
        <source>Start call</source>
        <translation>Start call</translation>
    </message>
    <message id="callPageDeclined">
        <source>Declined</source>
        <translation>Declined</translation>
    </message>
    <message id="callPageCalling">
        <source>Calling…</source>
        <translation>Calling…</translation>
    </message>
    <message id="callPageWeakConnection">
        <source>Weak connection</source>
        <translation>Weak connection</translation>
    </message>
    <message id="callPageCallLost">
        <source>Call lost. Reconnecting</source>
        <translation>Call lost. Reconnecting</translation>
    </message>
    <message id="callPageReconnecting">
        <source>Reconnecting…</source>
        <translation>Reconnecting…</translation>
    </message>
    <message id="callPageActiveMembers">
        <source>%1 active call members</source>
        <translation>%1 active call members</translation>
    </message>
    <message id="callPageCouldNotConnect">
        <source>Could not connect. Try again</source>
        <translation>Could not connect. Try again</translation>
    </message>
    <message id="callPageOpenSettings">
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message id="callPageToggleMicrophone">
        <source>Toggle microphone</source>
        <translation>Toggle microphone</translation>
    </message>
    <message id="callPageToggleCamera">
        <source>Toggle camera</source>
        <translation>Toggle camera</translation>
    </message>
    <message id="callPageStopScreenShare">
        <source>Stop screensharing</source>
        <translation>Stop screensharing</translation>
    </message>
    <message id="callPageStartScreenShare">
        <source>Start screensharing</source>
        <translation>Start screensharing</translation>
    </message>
    <message id="callPageLowerHand">
        <source>Lower hand</source>
        <translation>Lower hand</translation>
    </message>
    <message id="callPageRaiseHand">
        <source>Raise hand</source>
        <translation>Raise hand</translation>
    </message>
    <message id="callPageHangUp">
        <source>Hang up</source>
        <translation>Hang up</translation>
    </message>
    <message id="callPageSelectCamera">
        <source>Select camera</source>
        <translation>Select camera</translation>
    </message>
    <message id="callPageSelectMicrophone">
        <source>Select microphone</source>
        <translation>Select microphone</translation>
    </message>
    <message id="callPageSelectSpeaker">
        <source>Select speaker</source>
        <translation>Select speaker</translation>
    </message>
    <message id="callPageCannotConnectAudio">
        <source>Cannot connect audio</source>
        <translation>Cannot connect audio</translation>
    </message>
    <message id="callCancelledVideo">
        <source>Cancelled video call</source>
        <translation>Cancelled video call</translation>
    </message>
    <message id="callCancelled">
        <source>Cancelled call</source>
        <translation>Cancelled call</translation>
    </message>
    <message id="callMissedVideo">
        <source>Missed video call</source>
        <translation>Missed video call</translation>
    </message>
    <message id="callMissed">
        <source>Missed call</source>
        <translation>Missed call</translation>
    </message>
    <message id="callOutgoingVideo">
        <source>Outgoing video call</source>
        <translation>Outgoing video call</translation>
    </message>
    <message id="callOutgoing">
        <source>Outgoing call</source>
        <translation>Outgoing call</translation>
    </message>
    <message id="callIncomingVideo">
        <source>Incoming video call</source>
        <translation>Incoming video call</translation>
    </message>
    <message id="callIncoming">
        <source>Incoming call</source>
        <translation>Incoming call</translation>
    </message>
    <message id="callDecline">
        <source>Decline</source>
        <translation>Decline</translation>
    </message>
    <message id="callAnswer">
        <source>Answer</source>
        <translation>Answer</translation>
    </message>
    <message id="callAnswerVideo">
        <source>Answer with video</source>
        <translation>Answer with video</translation>
    </message>
    <message id="callRingBanner">
        <source>%1 is calling</source>
        <translation>%1 is calling</translation>
    </message>
    <message id="callEndAndAnswer">
        <source>End &amp; answer</source>
        <translation>End &amp; answer</translation>
    </message>
    <message id="callRemovedNotice">
        <source>You were removed from the call</source>
        <translation>You were removed from the call</translation>
    </message>
    <message id="callWindowHangUp">
        <source>Hang up</source>
        <translation>Hang up</translation>
    </message>
    <message id="callDurationSeconds">
        <source>%1 sec</source>
        <translation>%1 sec</translation>
    </message>
    <message id="callDurationMinutes">
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message id="callDurationHours">
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message id="pollOneVote">
        <source>One vote</source>
        <translation>One vote</translation>
    </message>
    <message id="pollVotes">
        <source>%1 votes</source>
        <translation>%1 votes</translation>
    </message>
    <message id="pollEnd">
        <source>End poll</source>
        <translation>End poll</translation>
    </message>
    <message id="pollAnswersVisibleWhenEnded">
        <source>Answers will be visible when poll has ended</source>
        <translation>Answers will be visible when poll has ended</translation>
    </message>
    <message id="pollUnparsable">
        <source>Unable to parse poll event...</source>
        <translation>Unable to parse poll event...</translation>
    </message>
    <message id="pollStart">
        <source>Start poll</source>
        <translation>Start poll</translation>
    </message>
    <message id="pollQuestion">
        <source>Poll question</source>
        <translation>Poll question</translation>
    </message>
    <message id="pollAnswerOption">
        <source>Answer option</source>
        <translation>Answer option</translation>
    </message>
    <message id="pollAddAnswerOption">
        <source>Add answer option</source>
        <translation>Add answer option</translation>
    </message>
    <message id="pollAnswersVisible">
        <source>Answers visible</source>
        <translation>Answers visible</translation>
    </message>
    <message id="pollAllowMultipleAnswers">
        <source>Allow multiple answers</source>
        <translation>Allow multiple answers</translation>
    </message>
    <message id="checkForUpdates">
        <source>Check for updates</source>
        <translation>Check for updates</translation>
    </message>
    <message id="updateRequiredTitle">
        <source>Update required</source>
        <translation>Update required</translation>
    </message>
    <message id="updateAvailableTitle">
        <source>Update available</source>
        <translation>Update available</translation>
    </message>
    <message id="updateRequiredSubtitle">
        <source>Update ZaviVari to continue</source>
        <translation>Update ZaviVari to continue</translation>
    </message>
    <message id="updateWhatsNew">
        <source>What's new</source>
        <translation>What's new</translation>
    </message>
    <message id="updateLater">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="updateAction">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="updateDownloading">
        <source>Downloading… %1%</source>
        <translation>Downloading… %1%</translation>
    </message>
    <message id="updateInstalling">
        <source>Installing…</source>
        <translation>Installing…</translation>
    </message>
    <message id="updateRestarting">
        <source>Restarting ZaviVari…</source>
        <translation>Restarting ZaviVari…</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed. Try again or download manually.</source>
        <translation>Update failed. Try again or download manually.</translation>
    </message>
    <message id="updateVerifyFailed">
        <source>The update file failed verification and was deleted.</source>
        <translation>The update file failed verification and was deleted.</translation>
    </message>
    <message id="updateDownloadManually">
        <source>Download manually</source>
        <translation>Download manually</translation>
    </message>
    <message id="updateBannerText">
        <source>ZaviVari %1 is available</source>
        <translation>ZaviVari %1 is available</translation>
    </message>
    <message id="updateCheckFailed">
        <source>Could not check for updates.</source>
        <translation>Could not check for updates.</translation>
    </message>
    <message id="updateCannotSelfUpdate">
        <source>Version %1 is out, but this device cannot update itself from the app yet. Ask your administrator to install it.</source>
        <translation>Version %1 is out, but this device cannot update itself from the app yet. Ask your administrator to install it.</translation>
    </message>
    <message id="updateUpToDate">
        <source>Up to date · %1</source>
        <translation>Up to date · %1</translation>
    </message>
    <message id="aboutApp">
        <source>About ZaviVari</source>
        <translation>About ZaviVari</translation>
    </message>
    <message id="notificationMarkAsRead">
        <source>Mark as read</source>
        <translation>Mark as read</translation>
    </message>
    <message id="notificationMute">
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message id="notificationEnterCall">
        <source>Join call</source>
        <translation>Join call</translation>
    </message>
    <message id="notificationGroupCall">
        <source>Group call</source>
        <translation>Group call</translation>
    </message>
    <message id="chatVoiceCall">
        <source>Voice call</source>
        <translation>Voice call</translation>
    </message>
    <message id="chatUnmute">
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message id="chatMuteChat">
        <source>Mute chat</source>
        <translation>Mute chat</translation>
    </message>
    <message id="chatUserInfo">
        <source>User info</source>
        <translation>User info</translation>
    </message>
    <message id="chatGroupInfo">
        <source>Group info</source>
        <translation>Group info</translation>
    </message>
    <message id="chatClearChat">
        <source>Clear chat</source>
        <translation>Clear chat</translation>
    </message>
    <message id="chatDeleteChat">
        <source>Delete chat</source>
        <translation>Delete chat</translation>
    </message>
    <message id="chatLeaveGroup">
        <source>Leave group</source>
        <translation>Leave group</translation>
    </message>
    <message id="chatCopyToClipboard">
        <source>Copy to clipboard</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message id="chatDownloadFile">
        <source>Download file</source>
        <translation>Download file</translation>
    </message>
    <message id="chatMessageInfo">
        <source>Message info</source>
        <translation>Message info</translation>
    </message>
    <message id="chatMoreOptions">
        <source>More options</source>
        <translation>More options</translation>
    </message>
    <message id="chatLeaveGroupQuestion">
        <source>The chat will be moved to the archive. Other users will be able to see that you have left the chat.</source>
        <translation>The chat will be moved to the archive. Other users will be able to see that you have left the chat.</translation>
    </message>
    <message id="chatDeleteChatQuestion">
        <source>Delete this chat? You will leave it and it will disappear from your chat list.</source>
        <translation>Delete this chat? You will leave it and it will disappear from your chat list.</translation>
    </message>
    <message id="chatMuteOneHour">
        <source>1 hour</source>
        <translation>1 hour</translation>
    </message>
    <message id="chatMuteEightHours">
        <source>8 hours</source>
        <translation>8 hours</translation>
    </message>
    <message id="chatMuteOneDay">
        <source>1 day</source>
        <translation>1 day</translation>
    </message>
    <message id="chatMuteOneWeek">
        <source>1 week</source>
        <translation>1 week</translation>
    </message>
    <message id="chatMuteUntilUnmuted">
        <source>Until I turn it back on</source>
        <translation>Until I turn it back on</translation>
    </message>
    <message id="chatClearDeveloperTitle">
        <source>Clear the Developer chat?</source>
        <translation>Clear the Developer chat?</translation>
    </message>
    <message id="chatClearDeveloperMessage">
        <source>All messages, pictures and files in this group will be deleted for everyone. Open cases will be closed.</source>
        <translation>All messages, pictures and files in this group will be deleted for everyone. Open cases will be closed.</translation>
    </message>
    <message id="chatClearFailed">
        <source>Could not clear chat. Try again.</source>
        <translation>Could not clear chat. Try again.</translation>
    </message>
    <message id="chatPinnedMessage">
        <source>Pinned message</source>
        <translation>Pinned message</translation>
    </message>
    <message id="chatPinnedMessageNumber">
        <source>Pinned message #%1</source>
        <translation>Pinned message #%1</translation>
    </message>
    <message id="chatAllPinnedMessages">
        <source>All pinned messages</source>
        <translation>All pinned messages</translation>
    </message>
    <message id="chatPinnedPhoto">
        <source>Photo</source>
        <translation>Photo</translation>
    </message>
    <message id="chatPinnedVideo">
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message id="chatPinnedVoiceMessage">
        <source>Voice message</source>
        <translation>Voice message</translation>
    </message>
    <message id="messageInfoSender">
        <source>Sender</source>
        <translation>Sender</translation>
    </message>
    <message id="messageInfoTime">
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message id="messageInfoStatus">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="messageInfoNotSent">
        <source>Could not be sent</source>
        <translation>Could not be sent</translation>
    </message>
    <message id="messageInfoSending">
        <source>Sending</source>
        <translation>Sending</translation>
    </message>
    <message id="messageInfoSent">
        <source>Sent</source>
        <translation>Sent</translation>
    </message>
    <message id="chatVoiceMessage">
        <source>Voice message</source>
        <translation>Voice message</translation>
    </message>
    <message id="chatRingEveryone">
        <source>Ring everyone</source>
        <translation>Ring everyone</translation>
    </message>
    <message id="chatStartQuietly">
        <source>Start quietly</source>
        <translation>Start quietly</translation>
    </message>
    <message id="chatRingOnePerson">
        <source>Ring 1 person</source>
        <translation>Ring 1 person</translation>
    </message>
    <message id="chatRingPeople">
        <source>Ring %1 people</source>
        <translation>Ring %1 people</translation>
    </message>
    <message id="chatRingTooMany">
        <source>More than %1 people to ring</source>
        <translation>More than %1 people to ring</translation>
    </message>
    <message id="chatStartQuietlyDetail">
        <source>Everyone gets a notification and can join when ready</source>
        <translation>Everyone gets a notification and can join when ready</translation>
    </message>
    <message id="imageEditorTitle">
        <source>Edit image</source>
        <translation>Edit image</translation>
    </message>
    <message id="imageEditorSave">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="imageEditorCrop">
        <source>Crop</source>
        <translation>Crop</translation>
    </message>
    <message id="imageEditorDraw">
        <source>Draw</source>
        <translation>Draw</translation>
    </message>
    <message id="imageEditorRotateLeft">
        <source>Rotate left</source>
        <translation>Rotate left</translation>
    </message>
    <message id="imageEditorRotateRight">
        <source>Rotate right</source>
        <translation>Rotate right</translation>
    </message>
    <message id="imageEditorMirror">
        <source>Mirror</source>
        <translation>Mirror</translation>
    </message>
    <message id="imageEditorEraser">
        <source>Eraser</source>
        <translation>Eraser</translation>
    </message>
    <message id="imageEditorUndo">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="imageEditorClear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="textAvatarTitle">
        <source>Text photo</source>
        <translation>Text photo</translation>
    </message>
    <message id="textAvatarHint">
        <source>Letters or emoji</source>
        <translation>Letters or emoji</translation>
    </message>
    <message id="textAvatarBackground">
        <source>Background colour</source>
        <translation>Background colour</translation>
    </message>
    <message id="chatTakePhoto">
        <source>Take a photo</source>
        <translation>Take a photo</translation>
    </message>
    <message id="chatNoCamera">
        <source>No camera found</source>
        <translation>No camera found</translation>
    </message>
    <message id="timeAgoDays">
        <source>%1 days ago</source>
        <translation>%1 days ago</translation>
    </message>
    <message id="timeAgoHours">
        <source>%1 hours ago</source>
        <translation>%1 hours ago</translation>
    </message>
    <message id="timeAgoMinutes">
        <source>%1 minutes ago</source>
        <translation>%1 minutes ago</translation>
    </message>
    <message id="loginApprovalTitle">
        <source>Sign-in request</source>
        <translation>Sign-in request</translation>
    </message>
    <message id="loginApprovalApprovedBy">
        <source>Approved by %1</source>
        <translation>Approved by %1</translation>
    </message>
    <message id="loginApprovalDeniedBy">
        <source>Denied by %1</source>
        <translation>Denied by %1</translation>
    </message>
    <message id="loginApprovalApprove">
        <source>Approve</source>
        <translation>Approve</translation>
    </message>
    <message id="loginApprovalDeny">
        <source>Deny</source>
        <translation>Deny</translation>
    </message>
    <message id="loginApprovalTryAgainIn">
        <source>Try again in %1 s</source>
        <translation>Try again in %1 s</translation>
    </message>
    <message id="signInRequestsTitle">
        <source>Sign-in requests</source>
        <translation>Sign-in requests</translation>
    </message>
    <message id="signInRequestsNone">
        <source>No requests awaiting approval</source>
        <translation>No requests awaiting approval</translation>
    </message>
    <message id="signInRequestsRecent">
        <source>Recent approvals and denials</source>
        <translation>Recent approvals and denials</translation>
    </message>
    <message id="signInRequestsForbidden">
        <source>Only approvers can see sign-in requests</source>
        <translation>Only approvers can see sign-in requests</translation>
    </message>
    <message id="signInRequestsRetry">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="callTileJoin">
        <source>Join call</source>
        <translation>Join call</translation>
    </message>
    <message id="callTileCalling">
        <source>Calling…</source>
        <translation>Calling…</translation>
    </message>
    <message id="callTileNoAnswer">
        <source>No answer</source>
        <translation>No answer</translation>
    </message>
    <message id="callTileDeclinedByPeer">
        <source>Declined</source>
        <translation>Declined</translation>
    </message>
    <message id="callTileCanceled">
        <source>Canceled</source>
        <translation>Canceled</translation>
    </message>
    <message id="callTileDeclined">
        <source>Declined</source>
        <translation>Declined</translation>
    </message>
    <message id="callTileMissed">
        <source>Missed</source>
        <translation>Missed</translation>
    </message>
    <message id="audioCannotBePlayed">
        <source>This audio cannot be played on this computer.</source>
        <translation>This audio cannot be played on this computer.</translation>
    </message>
    <message id="videoPlay">
        <source>Play video</source>
        <translation>Play video</translation>
    </message>
    <message id="viewerLoading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="viewerVideoLoadFailed">
        <source>Could not load this video</source>
        <translation>Could not load this video</translation>
    </message>
    <message id="viewerVideoUnplayable">
        <source>This video can't be played in the app</source>
        <translation>This video can't be played in the app</translation>
    </message>
    <message id="viewerSaveFile">
        <source>Save file</source>
        <translation>Save file</translation>
    </message>
    <message id="viewerDownloadFile">
        <source>Download file</source>
        <translation>Download file</translation>
    </message>
    <message id="viewerForward">
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message id="viewerPrevious">
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message id="viewerNext">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="viewerPlay">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="viewerPause">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="viewerMute">
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message id="viewerUnmute">
        <source>Unmute</source>
        <translation>Unmute</translation>
    </message>
    <message id="viewerFillWindow">
        <source>Fill the window</source>
        <translation>Fill the window</translation>
    </message>
    <message id="viewerLeaveFullWindow">
        <source>Leave full window</source>
        <translation>Leave full window</translation>
    </message>
    <message id="viewerSpeed">
        <source>Playback speed</source>
        <translation>Playback speed</translation>
    </message>
    <message id="viewerPosition">
        <source>Position in the video</source>
        <translation>Position in the video</translation>
    </message>
    <message id="viewerVolume">
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message id="nowPlayingClose">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="voiceRecordingScreenAwake">
        <source>Recording a voice message</source>
        <translation>Recording a voice message</translation>
    </message>
    <message id="voiceNoMicrophone">
        <source>No microphone found. Connect a microphone or a headset and try again.</source>
        <translation>No microphone found. Connect a microphone or a headset and try again.</translation>
    </message>
    <message id="voiceMicrophoneAccessOff">
        <source>Microphone access is off. Enable it in settings</source>
        <translation>Microphone access is off. Enable it in settings</translation>
    </message>
    <message id="voiceOpenSettings">
        <source>Open settings</source>
        <translation>Open settings</translation>
    </message>
    <message id="voiceNoSound">
        <source>The microphone delivered no sound. Check it and record again.</source>
        <translation>The microphone delivered no sound. Check it and record again.</translation>
    </message>
    <message id="voiceRecord">
        <source>Record a voice message</source>
        <translation>Record a voice message</translation>
    </message>
    <message id="voicePause">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="voiceResume">
        <source>Resume</source>
        <translation>Resume</translation>
    </message>
    <message id="voiceSend">
        <source>Send audio</source>
        <translation>Send audio</translation>
    </message>
    <message id="chatCommandMessages">
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message id="chatCommandMeHint">
        <source>Describe yourself</source>
        <translation>Describe yourself</translation>
    </message>
    <message id="chatCommandPlainHint">
        <source>Send unformatted text</source>
        <translation>Send unformatted text</translation>
    </message>
    <message id="chatFormatLink">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="chatFormatCheckList">
        <source>Check list</source>
        <translation>Check list</translation>
    </message>
    <message id="chatFormatBold">
        <source>Bold text</source>
        <translation>Bold text</translation>
    </message>
    <message id="chatFormatItalic">
        <source>Italic text</source>
        <translation>Italic text</translation>
    </message>
    <message id="chatFormatStrikethrough">
        <source>Strikethrough</source>
        <translation>Strikethrough</translation>
    </message>
    <message id="chatAddLink">
        <source>Add link</source>
        <translation>Add link</translation>
    </message>
    <message id="chatLinkHint">
        <source>www...</source>
        <translation>www...</translation>
    </message>
    <message id="chatLinkFillOut">
        <source>Please fill out</source>
        <translation>Please fill out</translation>
    </message>
    <message id="chatLinkInvalid">
        <source>Invalid url</source>
        <translation>Invalid url</translation>
    </message>
    <message id="chatCut">
        <source>Cut</source>
        <translation>Cut</translation>
    </message>
    <message id="chatPaste">
        <source>Paste</source>
        <translation>Paste</translation>
    </message>
    <message id="chatSelectAll">
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message id="caseAttachmentFailed">
        <source>Failed to send</source>
        <translation>Failed to send</translation>
    </message>
    <message id="caseAttachmentRemove">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="caseAttachmentsMedia">
        <source>Photos and videos</source>
        <translation>Photos and videos</translation>
    </message>
    <message id="caseAttachmentsFiles">
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message id="chatSearchCounter">
        <source>%1 of %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message id="chatSearchNotFound">
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message id="chatSearchFurtherBack">
        <source>Search further back</source>
        <translation>Search further back</translation>
    </message>
    <message id="chatSearchHint">
        <source>Search in this chat</source>
        <translation>Search in this chat</translation>
    </message>
    <message id="chatSearchOlder">
        <source>Older</source>
        <translation>Older</translation>
    </message>
    <message id="chatSearchNewer">
        <source>Newer</source>
        <translation>Newer</translation>
    </message>
    <message id="chatSearchPerson">
        <source>Search this person’s messages only</source>
        <translation>Search this person’s messages only</translation>
    </message>
    <message id="chatSearchEveryone">
        <source>Search everyone</source>
        <translation>Search everyone</translation>
    </message>
    <message id="chatMenuMarkRead">
        <source>Mark as read</source>
        <translation>Mark as read</translation>
    </message>
    <message id="chatMenuMarkUnread">
        <source>Mark as unread</source>
        <translation>Mark as unread</translation>
    </message>
    <message id="chatMenuPin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="chatMenuUnpin">
        <source>Unpin</source>
        <translation>Unpin</translation>
    </message>
    <message id="chatMenuUnmuteChat">
        <source>Unmute chat</source>
        <translation>Unmute chat</translation>
    </message>
    <message id="chatMenuArchive">
        <source>Archive</source>
        <translation>Archive</translation>
    </message>
    <message id="chatMenuUnarchive">
        <source>Unarchive</source>
        <translation>Unarchive</translation>
    </message>
    <message id="chatMenuBlock">
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message id="chatMenuMore">
        <source>More</source>
        <translation>More</translation>
    </message>
    <message id="chatMenuAddToFolder">
        <source>Add to folder</source>
        <translation>Add to folder</translation>
    </message>
    <message id="chatMenuRemoveFromFolder">
        <source>Remove from folder</source>
        <translation>Remove from folder</translation>
    </message>
    <message id="chatListPinLimit">
        <source>You can pin up to 10 chats</source>
        <translation>You can pin up to 10 chats</translation>
    </message>
    <message id="chatMenuBlockTitle">
        <source>Block %1?</source>
        <translation>Block %1?</translation>
    </message>
    <message id="chatMenuDeclineQuestion">
        <source>Are you sure?</source>
        <translation>Are you sure?</translation>
    </message>
    <message id="chatMenuLeaveQuestion">
        <source>Leave this group?</source>
        <translation>Leave this group?</translation>
    </message>
    <message id="chatMenuCreateFolder">
        <source>Create folder</source>
        <translation>Create folder</translation>
    </message>
    <message id="chatMenuFolderName">
        <source>Folder name</source>
        <translation>Folder name</translation>
    </message>
    <message id="chatMenuEnterFolderName">
        <source>Enter a folder name</source>
        <translation>Enter a folder name</translation>
    </message>
    <message id="languageSystemDefault">
        <source>System default</source>
        <translation>System default</translation>
    </message>
    <message id="settingsMyProfile">
        <source>My profile</source>
        <translation>My profile</translation>
    </message>
    <message id="settingsMyProfileSubtitle">
        <source>Name, username, phone</source>
        <translation>Name, username, phone</translation>
    </message>
    <message id="settingsGeneral">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="settingsGeneralSubtitle">
        <source>Theme, wallpaper, text size, keyboard</source>
        <translation>Theme, wallpaper, text size, keyboard</translation>
    </message>
    <message id="settingsNotifications">
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message id="settingsNotificationsSubtitle">
        <source>Turn notifications on or off</source>
        <translation>Turn notifications on or off</translation>
    </message>
    <message id="settingsPrivacy">
        <source>Privacy and security</source>
        <translation>Privacy and security</translation>
    </message>
    <message id="settingsPrivacySubtitle">
        <source>Blocked people, app lock</source>
        <translation>Blocked people, app lock</translation>
    </message>
    <message id="settingsActiveSessions">
        <source>Active sessions</source>
        <translation>Active sessions</translation>
    </message>
    <message id="settingsActiveSessionsSubtitle">
        <source>Devices, link a computer</source>
        <translation>Devices, link a computer</translation>
    </message>
    <message id="settingsLanguage">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="linkedSystemsAccount">
        <source>Account </source>
        <translation>Account </translation>
    </message>
    <message id="linkedSystemsLinked">
        <source>Linked </source>
        <translation>Linked </translation>
    </message>
    <message id="linkedSystemsLastSignIn">
        <source>Last sign-in </source>
        <translation>Last sign-in </translation>
    </message>
    <message id="linkedSystemsFooter">
        <source>This ZaviVari account can sign in to these systems by scanning their QR code. Unlink from that system&apos;s admin page.</source>
        <translation>This ZaviVari account can sign in to these systems by scanning their QR code. Unlink from that system&apos;s admin page.</translation>
    </message>
    <message id="linkedSystemsRefresh">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="settingsLinkedSystems">
        <source>Linked systems</source>
        <translation>Linked systems</translation>
    </message>
    <message id="settingsLogout">
        <source>Logout</source>
        <translation>Logout</translation>
    </message>
    <message id="settingsLogoutQuestion">
        <source>Are you sure you want to log out?</source>
        <translation>Are you sure you want to log out?</translation>
    </message>
    <message id="settingsEditProfile">
        <source>Edit profile</source>
        <translation>Edit profile</translation>
    </message>
    <message id="settingsEdit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="themeSystem">
        <source>System</source>
        <translation>System</translation>
    </message>
    <message id="themeLight">
        <source>Light</source>
        <translation>Light</translation>
    </message>
    <message id="themeDark">
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message id="chatWallpaperTitle">
        <source>Chat wallpaper</source>
        <translation>Chat wallpaper</translation>
    </message>
    <message id="textSizeTitle">
        <source>Message text size</source>
        <translation>Message text size</translation>
    </message>
    <message id="textSizePreviewIncoming">
        <source>New message</source>
        <translation>New message</translation>
    </message>
    <message id="textSizePreviewOutgoing">
        <source>Write a message…</source>
        <translation>Write a message…</translation>
    </message>
    <message id="appearanceTitle">
        <source>Appearance</source>
        <translation>Appearance</translation>
    </message>
    <message id="keyboardTitle">
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message id="sendWithEnter">
        <source>Send with Enter</source>
        <translation>Send with Enter</translation>
    </message>
    <message id="sendWithEnterSubtitle">
        <source>Shift + Enter for a new line</source>
        <translation>Shift + Enter for a new line</translation>
    </message>
    <message id="sendWithCtrlEnter">
        <source>Send with Ctrl + Enter</source>
        <translation>Send with Ctrl + Enter</translation>
    </message>
    <message id="sendWithCommandEnter">
        <source>Send with ⌘ + Enter</source>
        <translation>Send with ⌘ + Enter</translation>
    </message>
    <message id="sendWithModifierSubtitle">
        <source>Enter for a new line</source>
        <translation>Enter for a new line</translation>
    </message>
    <message id="muteAllNotifications">
        <source>Mute all notifications</source>
        <translation>Mute all notifications</translation>
    </message>
    <message id="muteAllNotificationsFooter">
        <source>Silences messages in every chat, including mentions. Calls are not silenced.</source>
        <translation>Silences messages in every chat, including mentions. Calls are not silenced.</translation>
    </message>
    <message id="notificationsMessagesTitle">
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message id="notificationsSound">
        <source>Sound</source>
        <translation>Sound</translation>
    </message>
    <message id="notificationsSoundFooter">
        <source>Set on each device separately.</source>
        <translation>Set on each device separately.</translation>
    </message>
    <message id="notificationsCallsTitle">
        <source>Calls</source>
        <translation>Calls</translation>
    </message>
    <message id="notificationsRingtone">
        <source>Ringtone</source>
        <translation>Ringtone</translation>
    </message>
    <message id="notificationsCallsFooter">
        <source>Switched off, a call still shows on screen, without sound. Set on each device separately.</source>
        <translation>Switched off, a call still shows on screen, without sound. Set on each device separately.</translation>
    </message>
    <message id="notificationsCallsFooterDeveloper">
        <source>You are a Developer and must always be reachable, so calls always ring and cannot be switched off.</source>
        <translation>You are a Developer and must always be reachable, so calls always ring and cannot be switched off.</translation>
    </message>
    <message id="blockedUsersTitle">
        <source>Blocked users</source>
        <translation>Blocked users</translation>
    </message>
    <message id="blockedUsersCount">
        <source>Right now there are %1 users blocked.</source>
        <translation>Right now there are %1 users blocked.</translation>
    </message>
    <message id="unblockUser">
        <source>Unblock</source>
        <translation>Unblock</translation>
    </message>
    <message id="aboutVersionLine">
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message id="locationKmFromYou">
        <source>%1 km from you</source>
        <translation>%1 km from you</translation>
    </message>
    <message id="locationMFromYou">
        <source>%1 m from you</source>
        <translation>%1 m from you</translation>
    </message>
    <message id="locationTitle">
        <source>Location</source>
        <translation>Location</translation>
    </message>
    <message id="locationViewMap">
        <source>View map</source>
        <translation>View map</translation>
    </message>
    <message id="locationTurnOn">
        <source>Turn on location to send</source>
        <translation>Turn on location to send</translation>
    </message>
    <message id="locationAllowInSettings">
        <source>Allow location in Settings</source>
        <translation>Allow location in Settings</translation>
    </message>
    <message id="locationFinding">
        <source>Finding location…</source>
        <translation>Finding location…</translation>
    </message>
    <message id="locationUnavailable">
        <source>Location unavailable. Try again</source>
        <translation>Location unavailable. Try again</translation>
    </message>
    <message id="locationShare">
        <source>Share location</source>
        <translation>Share location</translation>
    </message>
    <message id="locationSendThis">
        <source>Send this location</source>
        <translation>Send this location</translation>
    </message>
    <message id="locationMyPosition">
        <source>My position</source>
        <translation>My position</translation>
    </message>
    <message id="locationOpenInMaps">
        <source>Open in maps app</source>
        <translation>Open in maps app</translation>
    </message>
    <message id="locationCopyCoordinates">
        <source>Copy coordinates</source>
        <translation>Copy coordinates</translation>
    </message>
    <message id="contactLookupEnterValidUsername">
        <source>Enter a valid username</source>
        <translation>Enter a valid username</translation>
    </message>
    <message id="contactLookupUsernameNotValid">
        <source>This username is not valid</source>
        <translation>This username is not valid</translation>
    </message>
    <message id="contactLookupTryAgainInSeconds">
        <source>Try again in %1 s</source>
        <translation>Try again in %1 s</translation>
    </message>
    <message id="contactLookupNoOne">
        <source>No one has this username</source>
        <translation>No one has this username</translation>
    </message>
    <message id="addContactOwnAccount">
        <source>This is your own account.</source>
        <translation>This is your own account.</translation>
    </message>
    <message id="contactAdded">
        <source>Contact added</source>
        <translation>Contact added</translation>
    </message>
    <message id="myQrShareText">
        <source>Add me on ZaviVari: %1</source>
        <translation>Add me on ZaviVari: %1</translation>
    </message>
    <message id="myQrShareCopied">
        <source>Share text copied</source>
        <translation>Share text copied</translation>
    </message>
    <message id="addContactTitle">
        <source>Add contact</source>
        <translation>Add contact</translation>
    </message>
    <message id="addContactHelp">
        <source>A username is the ID your colleague signs in with, like qz-k3m9px. You can also paste their link.</source>
        <translation>A username is the ID your colleague signs in with, like qz-k3m9px. You can also paste their link.</translation>
    </message>
    <message id="alreadyInContacts">
        <source>Already in your contacts</source>
        <translation>Already in your contacts</translation>
    </message>
    <message id="contactMessage">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="addToContacts">
        <source>Add to contacts</source>
        <translation>Add to contacts</translation>
    </message>
    <message id="editContactTitle">
        <source>Edit contact</source>
        <translation>Edit contact</translation>
    </message>
    <message id="contactFirstName">
        <source>First name</source>
        <translation>First name</translation>
    </message>
    <message id="contactLastName">
        <source>Last name</source>
        <translation>Last name</translation>
    </message>
    <message id="contactNoteHint">
        <source>Add notes only visible to you</source>
        <translation>Add notes only visible to you</translation>
    </message>
    <message id="contactDone">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="myQrHelp">
        <source>Let colleagues scan this in ZaviVari, or send them the link, to add you</source>
        <translation>Let colleagues scan this in ZaviVari, or send them the link, to add you</translation>
    </message>
    <message id="myQrShareLink">
        <source>Share link</source>
        <translation>Share link</translation>
    </message>
    <message id="myQrCopyLink">
        <source>Copy link</source>
        <translation>Copy link</translation>
    </message>
    <message id="myQrLinkCopied">
        <source>Link copied</source>
        <translation>Link copied</translation>
    </message>
    <message id="contactsSearch">
        <source>Search contacts</source>
        <translation>Search contacts</translation>
    </message>
    <message id="contactRequestAddedYou">
        <source>%1 added you as a contact</source>
        <translation>%1 added you as a contact</translation>
    </message>
    <message id="contactRequestIgnore">
        <source>Ignore</source>
        <translation>Ignore</translation>
    </message>
    <message id="contactRequestAddBack">
        <source>Add back</source>
        <translation>Add back</translation>
    </message>
    <message id="contactsNothingFound">
        <source>Nothing found</source>
        <translation>Nothing found</translation>
    </message>
    <message id="contactsNoneYet">
        <source>No contacts yet</source>
        <translation>No contacts yet</translation>
    </message>
    <message id="deleteContact">
        <source>Delete contact</source>
        <translation>Delete contact</translation>
    </message>
    <message id="profileLinkOwn">
        <source>This is your own link</source>
        <translation>This is your own link</translation>
    </message>
    <message id="scanWithPhone">
        <source>Scan with ZaviVari on your phone</source>
        <translation>Scan with ZaviVari on your phone</translation>
    </message>
    <message id="contactsOnlyMessages">
        <source>%1 only accepts messages from their contacts</source>
        <translation>%1 only accepts messages from their contacts</translation>
    </message>
    <message id="callMicrophoneNotAllowed">
        <source>Microphone access not allowed</source>
        <translation>Microphone access not allowed</translation>
    </message>
    <message id="callCameraNotAllowed">
        <source>Camera access not allowed</source>
        <translation>Camera access not allowed</translation>
    </message>
    <message id="callNoDevicesFound">
        <source>No devices found</source>
        <translation>No devices found</translation>
    </message>
    <message id="callModerationNotAllowed">
        <source>You don’t have permission</source>
        <translation>You don’t have permission</translation>
    </message>
    <message id="callModerationFailed">
        <source>Couldn’t do it. Try again</source>
        <translation>Couldn’t do it. Try again</translation>
    </message>
    <message id="callModeratorMutedYou">
        <source>A group moderator muted you</source>
        <translation>A group moderator muted you</translation>
    </message>
    <message id="callRemovedFromCall">
        <source>You were removed from the call</source>
        <translation>You were removed from the call</translation>
    </message>
    <message id="callRemoveFromCall">
        <source>Remove from call</source>
        <translation>Remove from call</translation>
    </message>
    <message id="callMuteEveryone">
        <source>Mute everyone</source>
        <translation>Mute everyone</translation>
    </message>
    <message id="callScreenNotAllowed">
        <source>Cannot share. Open System Settings › Privacy &amp; Security › Screen Recording</source>
        <translation>Cannot share. Open System Settings › Privacy &amp; Security › Screen Recording</translation>
    </message>
    <message id="contactsOnlyCalls">
        <source>%1 only accepts calls from their contacts</source>
        <translation>%1 only accepts calls from their contacts</translation>
    </message>
    <message id="groupRoleOwner">
        <source>Owner</source>
        <translation>Owner</translation>
    </message>
    <message id="groupRoleAdmin">
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message id="groupRoleMember">
        <source>Member</source>
        <translation>Member</translation>
    </message>
    <message id="memberActionProfile">
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message id="memberActionMention">
        <source>Mention</source>
        <translation>Mention</translation>
    </message>
    <message id="memberActionMakeAdmin">
        <source>Make admin</source>
        <translation>Make admin</translation>
    </message>
    <message id="memberActionRemoveAdmin">
        <source>Remove admin</source>
        <translation>Remove admin</translation>
    </message>
    <message id="memberActionRemove">
        <source>Remove from group</source>
        <translation>Remove from group</translation>
    </message>
    <message id="memberActionsMore">
        <source>More</source>
        <translation>More</translation>
    </message>
    <message id="groupDefaultName">
        <source>Group</source>
        <translation>Group</translation>
    </message>
    <message id="groupActionFailed">
        <source>Could not do that. Try again</source>
        <translation>Could not do that. Try again</translation>
    </message>
    <message id="groupMemberCount">
        <source>%1 members</source>
        <translation>%1 members</translation>
    </message>
    <message id="removeMemberTitle">
        <source>Remove %1 from the group?</source>
        <translation>Remove %1 from the group?</translation>
    </message>
    <message id="leaveGroupTitle">
        <source>Leave "%1"?</source>
        <translation>Leave "%1"?</translation>
    </message>
    <message id="leaveGroupAction">
        <source>Leave group</source>
        <translation>Leave group</translation>
    </message>
    <message id="deleteGroupTitle">
        <source>Delete "%1"?</source>
        <translation>Delete "%1"?</translation>
    </message>
    <message id="deleteGroupAction">
        <source>Delete group</source>
        <translation>Delete group</translation>
    </message>
    <message id="chooseAdminBeforeLeaving">
        <source>Choose an admin before leaving</source>
        <translation>Choose an admin before leaving</translation>
    </message>
    <message id="addAdminTitle">
        <source>Add admin</source>
        <translation>Add admin</translation>
    </message>
    <message id="membersCanSendMessages">
        <source>Send messages</source>
        <translation>Send messages</translation>
    </message>
    <message id="membersCanAddMembers">
        <source>Add members</source>
        <translation>Add members</translation>
    </message>
    <message id="membersCanPinMessages">
        <source>Pin messages</source>
        <translation>Pin messages</translation>
    </message>
    <message id="membersCanEditInfo">
        <source>Change group name and photo</source>
        <translation>Change group name and photo</translation>
    </message>
    <message id="membersCanTitle">
        <source>Members can</source>
        <translation>Members can</translation>
    </message>
    <message id="groupAdminsTitle">
        <source>Admins</source>
        <translation>Admins</translation>
    </message>
    <message id="infoActionAdd">
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message id="infoActionVideoCall">
        <source>Video call</source>
        <translation>Video call</translation>
    </message>
    <message id="groupWorking">
        <source>Working…</source>
        <translation>Working…</translation>
    </message>
    <message id="groupRenamed">
        <source>Group renamed</source>
        <translation>Group renamed</translation>
    </message>
    <message id="groupOwnerMustOpenSettings">
        <source>The owner needs to open group settings first</source>
        <translation>The owner needs to open group settings first</translation>
    </message>
    <message id="groupSettingsEdit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="groupSettingsDone">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="groupNameLabel">
        <source>Group name</source>
        <translation>Group name</translation>
    </message>
    <message id="groupPhotoTitle">
        <source>Group photo</source>
        <translation>Group photo</translation>
    </message>
    <message id="groupPhotoOpenGallery">
        <source>Open gallery</source>
        <translation>Open gallery</translation>
    </message>
    <message id="groupPhotoRemove">
        <source>Remove photo</source>
        <translation>Remove photo</translation>
    </message>
    <message id="groupMembersSearch">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="groupMembersNothingFound">
        <source>Nothing found</source>
        <translation>Nothing found</translation>
    </message>
    <message id="groupNoLongerParticipating">
        <source>You are no longer participating in this chat</source>
        <translation>You are no longer participating in this chat</translation>
    </message>
    <message id="groupSomethingWrong">
        <source>Oops, something went wrong…</source>
        <translation>Oops, something went wrong…</translation>
    </message>
    <message id="groupSettingsOpen">
        <source>Group settings</source>
        <translation>Group settings</translation>
    </message>
    <message id="memberChooserSearch">
        <source>Search people</source>
        <translation>Search people</translation>
    </message>
    <message id="groupMemberInvited">
        <source>Invited</source>
        <translation>Invited</translation>
    </message>
    <message id="chatInfoNoGroupsInCommon">
        <source>No groups in common</source>
        <translation>No groups in common</translation>
    </message>
    <message id="chatInfoNoChatYet">
        <source>No chat with this person yet</source>
        <translation>No chat with this person yet</translation>
    </message>
    <message id="chatInfoTabMembers">
        <source>Members</source>
        <translation>Members</translation>
    </message>
    <message id="chatInfoTabMedia">
        <source>Media</source>
        <translation>Media</translation>
    </message>
    <message id="chatInfoTabFiles">
        <source>Files</source>
        <translation>Files</translation>
    </message>
    <message id="chatInfoTabLinks">
        <source>Links</source>
        <translation>Links</translation>
    </message>
    <message id="chatInfoTabVoice">
        <source>Voice</source>
        <translation>Voice</translation>
    </message>
    <message id="chatInfoTabGroups">
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message id="chatInfoLoadMore">
        <source>Load more…</source>
        <translation>Load more…</translation>
    </message>
    <message id="profileUnknownUser">
        <source>User</source>
        <translation>User</translation>
    </message>
    <message id="profileBlockTitle">
        <source>Block %1?</source>
        <translation>Block %1?</translation>
    </message>
    <message id="profileBlock">
        <source>Block</source>
        <translation>Block</translation>
    </message>
    <message id="profileMessage">
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message id="saveRecoveryKeyTitle">
        <source>Save your recovery key</source>
        <translation>Save your recovery key</translation>
    </message>
    <message id="saveRecoveryKeyText">
        <source>Only you have this key. Without it and without another signed-in device, old messages cannot be read on a new device.</source>
        <translation>Only you have this key. Without it and without another signed-in device, old messages cannot be read on a new device.</translation>
    </message>
    <message id="saveRecoveryKeyNotNow">
        <source>Not now</source>
        <translation>Not now</translation>
    </message>
    <message id="showRecoveryKey">
        <source>Show recovery key</source>
        <translation>Show recovery key</translation>
    </message>
    <message id="recoveryKeyTitle">
        <source>Recovery key</source>
        <translation>Recovery key</translation>
    </message>
    <message id="recoveryKeyScreenWarning">
        <source>This key unlocks your messages. Show it only when nobody else can see your screen.</source>
        <translation>This key unlocks your messages. Show it only when nobody else can see your screen.</translation>
    </message>
    <message id="recoveryKeyMissing">
        <source>This device has no recovery key. Verify with a device that has it, or enter the key you saved.</source>
        <translation>This device has no recovery key. Verify with a device that has it, or enter the key you saved.</translation>
    </message>
    <message id="verifyThisDevice">
        <source>Verify this device</source>
        <translation>Verify this device</translation>
    </message>
    <message id="appLockEnterPin">
        <source>Enter PIN</source>
        <translation>Enter PIN</translation>
    </message>
    <message id="appLockWrongPinWait">
        <source>Wrong PIN. Try again in %1 seconds</source>
        <translation>Wrong PIN. Try again in %1 seconds</translation>
    </message>
    <message id="appLockInvalidInput">
        <source>Invalid input!</source>
        <translation>Invalid input!</translation>
    </message>
    <message id="appLockForgotTitle">
        <source>Sign out on this device?</source>
        <translation>Sign out on this device?</translation>
    </message>
    <message id="appLockForgotMessage">
        <source>Sign in again to set a PIN. Chats stay on the server.</source>
        <translation>Sign in again to set a PIN. Chats stay on the server.</translation>
    </message>
    <message id="appLockOops">
        <source>Oops, something went wrong…</source>
        <translation>Oops, something went wrong…</translation>
    </message>
    <message id="appLockReset">
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message id="appLockUnlock">
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message id="appLockUnlockBiometric">
        <source>Unlock with biometric authentication</source>
        <translation>Unlock with biometric authentication</translation>
    </message>
    <message id="appLockForgotPin">
        <source>Forgot PIN</source>
        <translation>Forgot PIN</translation>
    </message>
    <message id="privacyWhoCanMessage">
        <source>Who can message me</source>
        <translation>Who can message me</translation>
    </message>
    <message id="privacyWhoCanCall">
        <source>Who can call me</source>
        <translation>Who can call me</translation>
    </message>
    <message id="privacyCallsFooter">
        <source>The company owner and admins can always contact you. People you have already written to can keep messaging you.</source>
        <translation>The company owner and admins can always contact you. People you have already written to can keep messaging you.</translation>
    </message>
    <message id="privacyEveryone">
        <source>Everyone</source>
        <translation>Everyone</translation>
    </message>
    <message id="privacyOnlyContacts">
        <source>Only my contacts</source>
        <translation>Only my contacts</translation>
    </message>
    <message id="appLockTitle">
        <source>App lock</source>
        <translation>App lock</translation>
    </message>
    <message id="appLockFooter">
        <source>Lock the app when not using with a pin code</source>
        <translation>Lock the app when not using with a pin code</translation>
    </message>
    <message id="appLockUse">
        <source>Use app lock</source>
        <translation>Use app lock</translation>
    </message>
    <message id="appLockResetPin">
        <source>Reset pin</source>
        <translation>Reset pin</translation>
    </message>
    <message id="appLockBiometricsRow">
        <source>Unlock with biometric authentication</source>
        <translation>Unlock with biometric authentication</translation>
    </message>
    <message id="appLockBiometricsFooter">
        <source>With biometric authentication you can unlock the app with your face or your fingerprint. The capabilities depend on your device.</source>
        <translation>With biometric authentication you can unlock the app with your face or your fingerprint. The capabilities depend on your device.</translation>
    </message>
    <message id="appLockEnableBiometrics">
        <source>Enable biometric authentication</source>
        <translation>Enable biometric authentication</translation>
    </message>
    <message id="appLockDisableBiometrics">
        <source>Disable biometric authentication</source>
        <translation>Disable biometric authentication</translation>
    </message>
    <message id="appLockSetPin">
        <source>Set PIN</source>
        <translation>Set PIN</translation>
    </message>
    <message id="appLockUseSixDigits">
        <source>Use 6 digits</source>
        <translation>Use 6 digits</translation>
    </message>
    <message id="appLockConfirmPin">
        <source>Confirm PIN</source>
        <translation>Confirm PIN</translation>
    </message>
    <message id="appLockPinsDoNotMatch">
        <source>PINs do not match</source>
        <translation>PINs do not match</translation>
    </message>
    <message id="appLockDisable">
        <source>Disable app lock</source>
        <translation>Disable app lock</translation>
    </message>
    <message id="appLockDisableQuestion">
        <source>Are you sure you want to disable the app lock?</source>
        <translation>Are you sure you want to disable the app lock?</translation>
    </message>
    <message id="adminTryAgainInMinutes">
        <source>Try again in %1 minutes</source>
        <translation>Try again in %1 minutes</translation>
    </message>
    <message id="devicesThisDevice">
        <source>This device</source>
        <translation>This device</translation>
    </message>
    <message id="devicesSignOutOthers">
        <source>Sign out all other devices</source>
        <translation>Sign out all other devices</translation>
    </message>
    <message id="devicesSignOutOthersQuestion">
        <source>Sign out all other devices?</source>
        <translation>Sign out all other devices?</translation>
    </message>
    <message id="devicesSignOutQuestion">
        <source>Sign out %1?</source>
        <translation>Sign out %1?</translation>
    </message>
    <message id="devicesNoOthers">
        <source>No other devices found</source>
        <translation>No other devices found</translation>
    </message>
    <message id="devicesDevice">
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message id="devicesLastActive">
        <source>Last active: %1</source>
        <translation>Last active: %1</translation>
    </message>
    <message id="devicesRename">
        <source>Change device name</source>
        <translation>Change device name</translation>
    </message>
    <message id="devicesSignOutFailed">
        <source>Could not sign out</source>
        <translation>Could not sign out</translation>
    </message>
    <message id="profileTitle">
        <source>Edit profile</source>
        <translation>Edit profile</translation>
    </message>
    <message id="profileDone">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="profileNameFooter">
        <source>Your name and photo as others see them</source>
        <translation>Your name and photo as others see them</translation>
    </message>
    <message id="profileSetNewPhoto">
        <source>Set new photo</source>
        <translation>Set new photo</translation>
    </message>
    <message id="profileNameHint">
        <source>Edit displayname</source>
        <translation>Edit displayname</translation>
    </message>
    <message id="profileStatusTitle">
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message id="profileStatusFooter">
        <source>Shown under your name</source>
        <translation>Shown under your name</translation>
    </message>
    <message id="profileStatusHint">
        <source>What are you up to?</source>
        <translation>What are you up to?</translation>
    </message>
    <message id="profilePhoneFooter">
        <source>Contact your company admin to change your number</source>
        <translation>Contact your company admin to change your number</translation>
    </message>
    <message id="profileId">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="profileIdCopied">
        <source>ID copied</source>
        <translation>ID copied</translation>
    </message>
    <message id="profileFieldCopied">
        <source>Copied</source>
        <translation>Copied</translation>
    </message>
    <message id="profilePhone">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="profileRemovePhoto">
        <source>Remove photo</source>
        <translation>Remove photo</translation>
    </message>
    <message id="aboutPrivacyPolicy">
        <source>Privacy policy</source>
        <translation>Privacy policy</translation>
    </message>
    <message id="profileUseText">
        <source>Use text</source>
        <translation>Use text</translation>
    </message>
    <message id="profileOpenGallery">
        <source>Open gallery</source>
        <translation>Open gallery</translation>
    </message>
    <message id="profileImageFiles">
        <source>Pictures</source>
        <translation>Pictures</translation>
    </message>
    <message id="aboutLicences">
        <source>Open-source licenses</source>
        <translation>Open-source licenses</translation>
    </message>
    <message id="reportCaseRetry">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="reportCaseFilesSent">
        <source>Files sent: %1/%2</source>
        <translation>Files sent: %1/%2</translation>
    </message>
    <message id="reportCaseHint">
        <source>Describe the problem…</source>
        <translation>Describe the problem…</translation>
    </message>
    <message id="reportCaseNormal">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="reportCaseCritical">
        <source>🚨 Critical</source>
        <translation>🚨 Critical</translation>
    </message>
    <message id="reportCaseAttach">
        <source>Attach</source>
        <translation>Attach</translation>
    </message>
    <message id="caseCardTitle">
        <source>Case #%1</source>
        <translation>Case #%1</translation>
    </message>
    <message id="caseCardReportedBy">
        <source>Reported by %1</source>
        <translation>Reported by %1</translation>
    </message>
    <message id="caseCardClosedBy">
        <source>Closed by %1</source>
        <translation>Closed by %1</translation>
    </message>
    <message id="caseCardClaimedIn">
        <source>%1 claimed it in %2</source>
        <translation>%1 claimed it in %2</translation>
    </message>
    <message id="caseCardUnclaimed">
        <source>Unclaimed · %1</source>
        <translation>Unclaimed · %1</translation>
    </message>
    <message id="caseCardClaim">
        <source>✋ Claim</source>
        <translation>✋ Claim</translation>
    </message>
    <message id="caseCardClose">
        <source>✅ Close case</source>
        <translation>✅ Close case</translation>
    </message>
    <message id="caseAgeDays">
        <source>%1 days ago</source>
        <translation>%1 days ago</translation>
    </message>
    <message id="caseAgeHours">
        <source>%1 hours ago</source>
        <translation>%1 hours ago</translation>
    </message>
    <message id="caseAgeMinutes">
        <source>%1 minutes ago</source>
        <translation>%1 minutes ago</translation>
    </message>
    <message id="sasEmojiDog">
        <source>Dog</source>
        <translation>Dog</translation>
    </message>
    <message id="sasEmojiCat">
        <source>Cat</source>
        <translation>Cat</translation>
    </message>
    <message id="sasEmojiLion">
        <source>Lion</source>
        <translation>Lion</translation>
    </message>
    <message id="sasEmojiHorse">
        <source>Horse</source>
        <translation>Horse</translation>
    </message>
    <message id="sasEmojiUnicorn">
        <source>Unicorn</source>
        <translation>Unicorn</translation>
    </message>
    <message id="sasEmojiPig">
        <source>Pig</source>
        <translation>Pig</translation>
    </message>
    <message id="sasEmojiElephant">
        <source>Elephant</source>
        <translation>Elephant</translation>
    </message>
    <message id="sasEmojiRabbit">
        <source>Rabbit</source>
        <translation>Rabbit</translation>
    </message>
    <message id="sasEmojiPanda">
        <source>Panda</source>
        <translation>Panda</translation>
    </message>
    <message id="sasEmojiRooster">
        <source>Rooster</source>
        <translation>Rooster</translation>
    </message>
    <message id="sasEmojiPenguin">
        <source>Penguin</source>
        <translation>Penguin</translation>
    </message>
    <message id="sasEmojiTurtle">
        <source>Turtle</source>
        <translation>Turtle</translation>
    </message>
    <message id="sasEmojiFish">
        <source>Fish</source>
        <translation>Fish</translation>
    </message>
    <message id="sasEmojiOctopus">
        <source>Octopus</source>
        <translation>Octopus</translation>
    </message>
    <message id="sasEmojiButterfly">
        <source>Butterfly</source>
        <translation>Butterfly</translation>
    </message>
    <message id="sasEmojiFlower">
        <source>Flower</source>
        <translation>Flower</translation>
    </message>
    <message id="sasEmojiTree">
        <source>Tree</source>
        <translation>Tree</translation>
    </message>
    <message id="sasEmojiCactus">
        <source>Cactus</source>
        <translation>Cactus</translation>
    </message>
    <message id="sasEmojiMushroom">
        <source>Mushroom</source>
        <translation>Mushroom</translation>
    </message>
    <message id="sasEmojiGlobe">
        <source>Globe</source>
        <translation>Globe</translation>
    </message>
    <message id="sasEmojiMoon">
        <source>Moon</source>
        <translation>Moon</translation>
    </message>
    <message id="sasEmojiCloud">
        <source>Cloud</source>
        <translation>Cloud</translation>
    </message>
    <message id="sasEmojiFire">
        <source>Fire</source>
        <translation>Fire</translation>
    </message>
    <message id="sasEmojiBanana">
        <source>Banana</source>
        <translation>Banana</translation>
    </message>
    <message id="sasEmojiApple">
        <source>Apple</source>
        <translation>Apple</translation>
    </message>
    <message id="sasEmojiStrawberry">
        <source>Strawberry</source>
        <translation>Strawberry</translation>
    </message>
    <message id="sasEmojiCorn">
        <source>Corn</source>
        <translation>Corn</translation>
    </message>
    <message id="sasEmojiPizza">
        <source>Pizza</source>
        <translation>Pizza</translation>
    </message>
    <message id="sasEmojiCake">
        <source>Cake</source>
        <translation>Cake</translation>
    </message>
    <message id="sasEmojiHeart">
        <source>Heart</source>
        <translation>Heart</translation>
    </message>
    <message id="sasEmojiSmiley">
        <source>Smiley</source>
        <translation>Smiley</translation>
    </message>
    <message id="sasEmojiRobot">
        <source>Robot</source>
        <translation>Robot</translation>
    </message>
    <message id="sasEmojiHat">
        <source>Hat</source>
        <translation>Hat</translation>
    </message>
    <message id="sasEmojiGlasses">
        <source>Glasses</source>
        <translation>Glasses</translation>
    </message>
    <message id="sasEmojiSpanner">
        <source>Spanner</source>
        <translation>Spanner</translation>
    </message>
    <message id="sasEmojiSanta">
        <source>Santa</source>
        <translation>Santa</translation>
    </message>
    <message id="sasEmojiThumbsUp">
        <source>Thumbs Up</source>
        <translation>Thumbs Up</translation>
    </message>
    <message id="sasEmojiUmbrella">
        <source>Umbrella</source>
        <translation>Umbrella</translation>
    </message>
    <message id="sasEmojiHourglass">
        <source>Hourglass</source>
        <translation>Hourglass</translation>
    </message>
    <message id="sasEmojiClock">
        <source>Clock</source>
        <translation>Clock</translation>
    </message>
    <message id="sasEmojiGift">
        <source>Gift</source>
        <translation>Gift</translation>
    </message>
    <message id="sasEmojiLightBulb">
        <source>Light Bulb</source>
        <translation>Light Bulb</translation>
    </message>
    <message id="sasEmojiBook">
        <source>Book</source>
        <translation>Book</translation>
    </message>
    <message id="sasEmojiPencil">
        <source>Pencil</source>
        <translation>Pencil</translation>
    </message>
    <message id="sasEmojiPaperclip">
        <source>Paperclip</source>
        <translation>Paperclip</translation>
    </message>
    <message id="sasEmojiScissors">
        <source>Scissors</source>
        <translation>Scissors</translation>
    </message>
    <message id="sasEmojiLock">
        <source>Lock</source>
        <translation>Lock</translation>
    </message>
    <message id="sasEmojiKey">
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message id="sasEmojiHammer">
        <source>Hammer</source>
        <translation>Hammer</translation>
    </message>
    <message id="sasEmojiTelephone">
        <source>Telephone</source>
        <translation>Telephone</translation>
    </message>
    <message id="sasEmojiFlag">
        <source>Flag</source>
        <translation>Flag</translation>
    </message>
    <message id="sasEmojiTrain">
        <source>Train</source>
        <translation>Train</translation>
    </message>
    <message id="sasEmojiBicycle">
        <source>Bicycle</source>
        <translation>Bicycle</translation>
    </message>
    <message id="sasEmojiAeroplane">
        <source>Aeroplane</source>
        <translation>Aeroplane</translation>
    </message>
    <message id="sasEmojiRocket">
        <source>Rocket</source>
        <translation>Rocket</translation>
    </message>
    <message id="sasEmojiTrophy">
        <source>Trophy</source>
        <translation>Trophy</translation>
    </message>
    <message id="sasEmojiBall">
        <source>Ball</source>
        <translation>Ball</translation>
    </message>
    <message id="sasEmojiGuitar">
        <source>Guitar</source>
        <translation>Guitar</translation>
    </message>
    <message id="sasEmojiTrumpet">
        <source>Trumpet</source>
        <translation>Trumpet</translation>
    </message>
    <message id="sasEmojiBell">
        <source>Bell</source>
        <translation>Bell</translation>
    </message>
    <message id="sasEmojiAnchor">
        <source>Anchor</source>
        <translation>Anchor</translation>
    </message>
    <message id="sasEmojiHeadphones">
        <source>Headphones</source>
        <translation>Headphones</translation>
    </message>
    <message id="sasEmojiFolder">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="sasEmojiPin">
        <source>Pin</source>
        <translation>Pin</translation>
    </message>
    <message id="sasEmojiUnknown">
        <source>Emoji</source>
        <translation>Emoji</translation>
    </message>
    <message id="verificationDeviceVerified">
        <source>Device verified</source>
        <translation>Device verified</translation>
    </message>
    <message id="verificationKeysMissing">
        <source>The other device has not sent the keys yet. Keep both apps open and retry, or enter your recovery key.</source>
        <translation>The other device has not sent the keys yet. Keep both apps open and retry, or enter your recovery key.</translation>
    </message>
    <message id="verificationTryAgain">
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
    <message id="verificationFailed">
        <source>Verification failed. You can try again.</source>
        <translation>Verification failed. You can try again.</translation>
    </message>
    <message id="verificationRestoring">
        <source>Restoring old messages…</source>
        <translation>Restoring old messages…</translation>
    </message>
    <message id="verificationVerify">
        <source>Verify</source>
        <translation>Verify</translation>
    </message>
    <message id="verificationDecline">
        <source>Decline</source>
        <translation>Decline</translation>
    </message>
    <message id="verificationCompareEmoji">
        <source>Check that all 7 emoji match on both devices</source>
        <translation>Check that all 7 emoji match on both devices</translation>
    </message>
    <message id="verificationMatch">
        <source>Match</source>
        <translation>Match</translation>
    </message>
    <message id="verificationMismatch">
        <source>Don’t match</source>
        <translation>Don’t match</translation>
    </message>
    <message id="verificationWaiting">
        <source>Waiting for your other device…</source>
        <translation>Waiting for your other device…</translation>
    </message>
    <message id="caseRingUrgent">
        <source>Urgent case%1</source>
        <translation>Urgent case%1</translation>
    </message>
    <message id="caseRingUnclaimed">
        <source>Case%1 is still unclaimed</source>
        <translation>Case%1 is still unclaimed</translation>
    </message>
    <message id="caseRingMoreWaiting">
        <source>%1 more cases waiting</source>
        <translation>%1 more cases waiting</translation>
    </message>
    <message id="caseAlertUnclaimed">
        <source>Unclaimed case</source>
        <translation>Unclaimed case</translation>
    </message>
    <message id="caseRingUnavailable">
        <source>Unavailable</source>
        <translation>Unavailable</translation>
    </message>
    <message id="caseRingClaim">
        <source>Claim case</source>
        <translation>Claim case</translation>
    </message>
    <message id="verificationOwnDeviceAsks">
        <source>Another device of yours wants to verify: </source>
        <translation>Another device of yours wants to verify: </translation>
    </message>
    <message id="devicesTelegramLinkAnother">
        <source>Link another Telegram account</source>
        <translation>Link another Telegram account</translation>
    </message>
    <message id="devicesTelegramConnect">
        <source>Connect Telegram</source>
        <translation>Connect Telegram</translation>
    </message>
    <message id="devicesTelegramNotConnected">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="verifyDeviceLocked">
        <source>Old messages on this device are locked</source>
        <translation>Old messages on this device are locked</translation>
    </message>
    <message id="verifyWithOtherDevice">
        <source>Verify with another device</source>
        <translation>Verify with another device</translation>
    </message>
    <message id="enterRecoveryKey">
        <source>Enter recovery key</source>
        <translation>Enter recovery key</translation>
    </message>
    <message id="verifyDeviceWrongKey">
        <source>This key does not unlock the current identity</source>
        <translation>This key does not unlock the current identity</translation>
    </message>
    <message id="verifyDeviceHint">
        <source>Verify with your other device or enter a recovery key if you already have one.</source>
        <translation>Verify with your other device or enter a recovery key if you already have one.</translation>
    </message>
    <message id="startOver">
        <source>Start over</source>
        <translation>Start over</translation>
    </message>
    <message id="startOverText">
        <source>This creates a new identity. Old messages will remain unreadable on every device that does not already have their message keys. Start over?</source>
        <translation>This creates a new identity. Old messages will remain unreadable on every device that does not already have their message keys. Start over?</translation>
    </message>
    <message id="addMembersTitle">
        <source>Add members</source>
        <translation>Add members</translation>
    </message>
    <message id="addMembersButton">
        <source>Add %1 people</source>
        <translation>Add %1 people</translation>
    </message>
    <message id="addMembersFailed">
        <source>Could not add %1. Try again</source>
        <translation>Could not add %1. Try again</translation>
    </message>
    <message id="addMembersAddContact">
        <source>Add “%1” as a contact</source>
        <translation>Add “%1” as a contact</translation>
    </message>
    <message id="profileCall">
        <source>Call</source>
        <translation>Call</translation>
    </message>
    <message id="profileVideoCall">
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message id="addMembersNoUser">
        <source>Unfortunately no user could be found with "%1". Please check whether you made a typo.</source>
        <translation>Unfortunately no user could be found with "%1". Please check whether you made a typo.</translation>
    </message>
    <message id="addMembersNoContacts">
        <source>No contacts yet. Type a colleague's username to add them.</source>
        <translation>No contacts yet. Type a colleague's username to add them.</translation>
    </message>
    <message id="addMembersClear">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="telegramLoginByQr">
        <source>Log in by QR code</source>
        <translation>Log in by QR code</translation>
    </message>
    <message id="telegramLoginByPhone">
        <source>Log in by phone number</source>
        <translation>Log in by phone number</translation>
    </message>
    <message id="telegramLoginScanWithTelegram">
        <source>Scan the code with Telegram</source>
        <translation>Scan the code with Telegram</translation>
    </message>
    <message id="telegramLoginQrHint">
        <source>In Telegram on your phone, go to Settings &gt; Devices &gt; Link Desktop Device and scan this code</source>
        <translation>In Telegram on your phone, go to Settings &gt; Devices &gt; Link Desktop Device and scan this code</translation>
    </message>
    <message id="telegramFieldPhone">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="telegramFieldPassword">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="telegramLoginNext">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="telegramConnectionUnavailable">
        <source>Telegram connection unavailable</source>
        <translation>Telegram connection unavailable</translation>
    </message>
    <message id="telegramConnectionProblem">
        <source>Connection problem</source>
        <translation>Connection problem</translation>
    </message>
    <message id="telegramConnected">
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message id="telegramSyncing">
        <source>Syncing your chats</source>
        <translation>Syncing your chats</translation>
    </message>
    <message id="telegramNotConnected">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="telegramAccountsTitle">
        <source>Telegram accounts</source>
        <translation>Telegram accounts</translation>
    </message>
    <message id="telegramDisconnect">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="telegramDisconnectQuestion">
        <source>Disconnect Telegram? Telegram chats will be removed from ZaviVari. Your Telegram account stays active.</source>
        <translation>Disconnect Telegram? Telegram chats will be removed from ZaviVari. Your Telegram account stays active.</translation>
    </message>
    <message id="telegramReconnect">
        <source>Reconnect</source>
        <translation>Reconnect</translation>
    </message>
    <message id="telegramLinkAnother">
        <source>Link another Telegram account</source>
        <translation>Link another Telegram account</translation>
    </message>
    <message id="telegramConnect">
        <source>Connect Telegram</source>
        <translation>Connect Telegram</translation>
    </message>
    <message id="telegramAccountsIntro">
        <source>Chats in the Telegram folder use your Telegram account</source>
        <translation>Chats in the Telegram folder use your Telegram account</translation>
    </message>
    <message id="telegramAccountsFooter">
        <source>Your Telegram session is stored on the company server. Disconnect here or in Telegram under Devices.</source>
        <translation>Your Telegram session is stored on the company server. Disconnect here or in Telegram under Devices.</translation>
    </message>
    <message id="telegramSettingsSubtitle">
        <source>Link and manage your Telegram accounts</source>
        <translation>Link and manage your Telegram accounts</translation>
    </message>
    <message id="adminPhoneTaken">
        <source>This number already has an account</source>
        <translation>This number already has an account</translation>
    </message>
    <message id="adminUsernameTaken">
        <source>Username taken</source>
        <translation>Username taken</translation>
    </message>
    <message id="adminInvalidUsername">
        <source>Invalid username</source>
        <translation>Invalid username</translation>
    </message>
    <message id="adminDeactivated">
        <source>Deactivated</source>
        <translation>Deactivated</translation>
    </message>
    <message id="adminProtectedUser">
        <source>Only the owner can manage this account</source>
        <translation>Only the owner can manage this account</translation>
    </message>
    <message id="adminOwnersAndAdminsOnly">
        <source>Owners and admins only</source>
        <translation>Owners and admins only</translation>
    </message>
    <message id="adminManageSystem">
        <source>Manage system</source>
        <translation>Manage system</translation>
    </message>
    <message id="adminManageSystemSubtitle">
        <source>Sign-in requests, employees, roles</source>
        <translation>Sign-in requests, employees, roles</translation>
    </message>
    <message id="adminSignInRequests">
        <source>Sign-in requests</source>
        <translation>Sign-in requests</translation>
    </message>
    <message id="adminReportedMessages">
        <source>Reported messages</source>
        <translation>Reported messages</translation>
    </message>
    <message id="adminEmployees">
        <source>Employees</source>
        <translation>Employees</translation>
    </message>
    <message id="adminRoles">
        <source>Roles</source>
        <translation>Roles</translation>
    </message>
    <message id="adminCredentialsClipboard">
        <source>ID: %1
Code: %2</source>
        <translation>ID: %1
Code: %2</translation>
    </message>
    <message id="adminRoleDeveloper">
        <source>Developer</source>
        <translation>Developer</translation>
    </message>
    <message id="adminRoleCaseReporter">
        <source>Case reporter</source>
        <translation>Case reporter</translation>
    </message>
    <message id="adminRoleLoginApprover">
        <source>Sign-in approver</source>
        <translation>Sign-in approver</translation>
    </message>
    <message id="adminOwner">
        <source>Owner</source>
        <translation>Owner</translation>
    </message>
    <message id="adminAdmin">
        <source>Admin</source>
        <translation>Admin</translation>
    </message>
    <message id="adminLastSeen">
        <source>Last seen %1</source>
        <translation>Last seen %1</translation>
    </message>
    <message id="adminZeroPeople">
        <source>0 people</source>
        <translation>0 people</translation>
    </message>
    <message id="adminSearchNameOrPhone">
        <source>Search name or phone</source>
        <translation>Search name or phone</translation>
    </message>
    <message id="adminAddByPhone">
        <source>Add by phone</source>
        <translation>Add by phone</translation>
    </message>
    <message id="adminAddEmployee">
        <source>Add employee</source>
        <translation>Add employee</translation>
    </message>
    <message id="adminReportMessageFrom">
        <source>Message from %1</source>
        <translation>Message from %1</translation>
    </message>
    <message id="adminReportedBy">
        <source>Reported by %1</source>
        <translation>Reported by %1</translation>
    </message>
    <message id="adminNoReportedMessages">
        <source>No reported messages</source>
        <translation>No reported messages</translation>
    </message>
    <message id="adminGoToChat">
        <source>Go to chat</source>
        <translation>Go to chat</translation>
    </message>
    <message id="adminHandled">
        <source>Handled</source>
        <translation>Handled</translation>
    </message>
    <message id="adminHandledQuestion">
        <source>Take this report off the list? Do this once the message has been dealt with.</source>
        <translation>Take this report off the list? Do this once the message has been dealt with.</translation>
    </message>
    <message id="adminPeopleCount">
        <source>%1 people</source>
        <translation>%1 people</translation>
    </message>
    <message id="adminRoleDeveloperAllows">
        <source>Is added to the “Developer” chat automatically
Can take a reported case with “Claim”
Is alerted while nobody has taken a case, then called
Is called at once for a critical case
Opens new cases with “Report a case”, and is not alerted or called for them</source>
        <translation>Is added to the “Developer” chat automatically
Can take a reported case with “Claim”
Is alerted while nobody has taken a case, then called
Is called at once for a critical case
Opens new cases with “Report a case”, and is not alerted or called for them</translation>
    </message>
    <message id="adminRoleCaseReporterAllows">
        <source>Is added to the “Developer” chat automatically
Opens new cases with “Report a case”, normal or critical, with pictures, videos or files
Can close the cases they reported</source>
        <translation>Is added to the “Developer” chat automatically
Opens new cases with “Report a case”, normal or critical, with pictures, videos or files
Can close the cases they reported</translation>
    </message>
    <message id="adminRoleLoginApproverAllows">
        <source>Is notified when an employee's sign-in is waiting for approval
Approves or denies the request
Cannot approve for the owner or an admin</source>
        <translation>Is notified when an employee's sign-in is waiting for approval
Approves or denies the request
Cannot approve for the owner or an admin</translation>
    </message>
    <message id="adminRemoveRole">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="adminInvalidInput">
        <source>Invalid input!</source>
        <translation>Invalid input!</translation>
    </message>
    <message id="adminInvalidMobileNumber">
        <source>Invalid mobile number</source>
        <translation>Invalid mobile number</translation>
    </message>
    <message id="adminFullName">
        <source>Full name</source>
        <translation>Full name</translation>
    </message>
    <message id="adminPhoneNumber">
        <source>Phone number</source>
        <translation>Phone number</translation>
    </message>
    <message id="adminUsername">
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message id="adminSave">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="adminNewAccount">
        <source>New account</source>
        <translation>New account</translation>
    </message>
    <message id="adminNameOptional">
        <source>Name (optional)</source>
        <translation>Name (optional)</translation>
    </message>
    <message id="adminCreateAccount">
        <source>Create account</source>
        <translation>Create account</translation>
    </message>
    <message id="adminIdAndCode">
        <source>ID and code</source>
        <translation>ID and code</translation>
    </message>
    <message id="adminId">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="adminCode">
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message id="adminCodeShownOnce">
        <source>This code won’t be shown again</source>
        <translation>This code won’t be shown again</translation>
    </message>
    <message id="adminCopy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="adminCouldNotLoadDevices">
        <source>Could not load devices</source>
        <translation>Could not load devices</translation>
    </message>
    <message id="adminCouldNotSignOut">
        <source>Could not sign out</source>
        <translation>Could not sign out</translation>
    </message>
    <message id="adminSignOut">
        <source>Logout</source>
        <translation>Logout</translation>
    </message>
    <message id="adminSignOutDevice">
        <source>Sign out %1?</source>
        <translation>Sign out %1?</translation>
    </message>
    <message id="adminSignOutAllDevices">
        <source>Sign out all devices</source>
        <translation>Sign out all devices</translation>
    </message>
    <message id="adminSignOutAllDevicesOf">
        <source>Sign out all devices for %1?</source>
        <translation>Sign out all devices for %1?</translation>
    </message>
    <message id="adminActiveSessions">
        <source>Active sessions</source>
        <translation>Active sessions</translation>
    </message>
    <message id="newChatSearchTelegram">
        <source>Search Telegram</source>
        <translation>Search Telegram</translation>
    </message>
    <message id="newChatTelegramContacts">
        <source>Telegram contacts</source>
        <translation>Telegram contacts</translation>
    </message>
    <message id="newChatPickColleague">
        <source>Pick a colleague</source>
        <translation>Pick a colleague</translation>
    </message>
    <message id="newChatCreateIn">
        <source>Create in</source>
        <translation>Create in</translation>
    </message>
    <message id="newChatGroupSubtitle">
        <source>Chat with several people at once</source>
        <translation>Chat with several people at once</translation>
    </message>
    <message id="newGroupNoOneSelected">
        <source>No one selected</source>
        <translation>No one selected</translation>
    </message>
    <message id="newGroupOnePersonSelected">
        <source>1 person selected</source>
        <translation>1 person selected</translation>
    </message>
    <message id="newGroupPeopleSelected">
        <source>%1 people selected</source>
        <translation>%1 people selected</translation>
    </message>
    <message id="newGroupNext">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="newGroupSkip">
        <source>Skip, add members later</source>
        <translation>Skip, add members later</translation>
    </message>
    <message id="newGroupAddAsContact">
        <source>Add “%1” as a contact</source>
        <translation>Add “%1” as a contact</translation>
    </message>
    <message id="newGroupNotAPicture">
        <source>The picked file is not a picture</source>
        <translation>The picked file is not a picture</translation>
    </message>
    <message id="newGroupEnterName">
        <source>Enter a group name</source>
        <translation>Enter a group name</translation>
    </message>
    <message id="newGroupFailed">
        <source>Could not do that. Try again</source>
        <translation>Could not do that. Try again</translation>
    </message>
    <message id="newGroupCouldNotAdd">
        <source>Could not add: </source>
        <translation>Could not add: </translation>
    </message>
    <message id="newGroupSelectMembers">
        <source>Select members</source>
        <translation>Select members</translation>
    </message>
    <message id="newGroupName">
        <source>Group name</source>
        <translation>Group name</translation>
    </message>
    <message id="newGroupAddPhoto">
        <source>Add group photo</source>
        <translation>Add group photo</translation>
    </message>
    <message id="newGroupCreatingOnTelegram">
        <source>Creating the group on Telegram…</source>
        <translation>Creating the group on Telegram…</translation>
    </message>
    <message id="newGroupCreate">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="newGroupWorking">
        <source>Working…</source>
        <translation>Working…</translation>
    </message>
    <message id="newGroupBack">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="chatListFindUsername">
        <source>Find username @%1</source>
        <translation>Find username @%1</translation>
    </message>
    <message id="chatFolderNameTaken">
        <source>There is already a folder with this name</source>
        <translation>There is already a folder with this name</translation>
    </message>
    <message id="chatFolderEditTitle">
        <source>Edit folder</source>
        <translation>Edit folder</translation>
    </message>
    <message id="chatFolderClose">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="chatFolderNameLabel">
        <source>Folder name</source>
        <translation>Folder name</translation>
    </message>
    <message id="chatFolderChatsHeading">
        <source>Chats in this folder</source>
        <translation>Chats in this folder</translation>
    </message>
    <message id="chatFolderSearch">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="chatFolderSave">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="contactSeenRecently">
        <source>last seen recently</source>
        <translation>last seen recently</translation>
    </message>
    <message id="contactSeenDaysAgo">
        <source>last seen %1 days ago</source>
        <translation>last seen %1 days ago</translation>
    </message>
    <message id="contactSeenHoursAgo">
        <source>last seen %1 hours ago</source>
        <translation>last seen %1 hours ago</translation>
    </message>
    <message id="contactSeenMinutesAgo">
        <source>last seen %1 minutes ago</source>
        <translation>last seen %1 minutes ago</translation>
    </message>
    <message id="adminEmployeeAdded">
        <source>Employee added</source>
        <translation>Employee added</translation>
    </message>
    <message id="adminEmployeeAddedText">
        <source>They can sign in with this number. You approve their first sign-in.</source>
        <translation>They can sign in with this number. You approve their first sign-in.</translation>
    </message>
    <message id="adminNewCode">
        <source>New code</source>
        <translation>New code</translation>
    </message>
    <message id="adminNewCodeQuestion">
        <source>New code for %1? The old code will stop working</source>
        <translation>New code for %1? The old code will stop working</translation>
    </message>
    <message id="adminOneTimeCode">
        <source>Create a one-time sign-in code</source>
        <translation>Create a one-time sign-in code</translation>
    </message>
    <message id="adminOneTimeCodeFor">
        <source>Code for %1: %2 · Valid for 24 hours</source>
        <translation>Code for %1: %2 · Valid for 24 hours</translation>
    </message>
    <message id="adminDone">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="adminDeactivateAccount">
        <source>Deactivate account</source>
        <translation>Deactivate account</translation>
    </message>
    <message id="adminDeactivateQuestion">
        <source>Deactivate %1? They will be signed out on all devices and cannot sign in again. Their messages stay.</source>
        <translation>Deactivate %1? They will be signed out on all devices and cannot sign in again. Their messages stay.</translation>
    </message>
    <message id="adminAccountDeactivated">
        <source>Account deactivated</source>
        <translation>Account deactivated</translation>
    </message>
    <message id="adminDeleteThisAccount">
        <source>Delete this account</source>
        <translation>Delete this account</translation>
    </message>
    <message id="adminDeviceCount">
        <source>%1 devices</source>
        <translation>%1 devices</translation>
    </message>
    <message id="adminNoDevicesFound">
        <source>No devices found</source>
        <translation>No devices found</translation>
    </message>
    <message id="adminRolesFooter">
        <source>Admins manage employees, sign-in codes, roles and sign-in requests. Only the owner can appoint admins.</source>
        <translation>Admins manage employees, sign-in codes, roles and sign-in requests. Only the owner can appoint admins.</translation>
    </message>
    <message id="adminWhatEachRoleAllows">
        <source>What each role allows</source>
        <translation>What each role allows</translation>
    </message>
    <message id="adminTeamGeneral">
        <source>General user</source>
        <translation>General user</translation>
    </message>
    <message id="adminTeamGeneralAllows">
        <source>Chats and calls with people in the company
Sees the company announcements
Is not added to the dev team's chats</source>
        <translation>Chats and calls with people in the company
Sees the company announcements
Is not added to the dev team's chats</translation>
    </message>
    <message id="adminAdminAllows">
        <source>Opens “Manage system”
Creates and closes accounts, issues new codes, sets roles
Sees an employee's devices and can sign them out
Approves or denies sign-in requests
Writes in the company announcements
Cannot manage the owner or other admins</source>
        <translation>Opens “Manage system”
Creates and closes accounts, issues new codes, sets roles
Sees an employee's devices and can sign them out
Approves or denies sign-in requests
Writes in the company announcements
Cannot manage the owner or other admins</translation>
    </message>
    <message id="callsIncomingShort">
        <source>Incoming</source>
        <translation>Incoming</translation>
    </message>
    <message id="callsOutgoingShort">
        <source>Outgoing</source>
        <translation>Outgoing</translation>
    </message>
    <message id="callsFilterAll">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="callsNewCall">
        <source>New call</source>
        <translation>New call</translation>
    </message>
    <message id="callsStartNewCall">
        <source>Start New Call</source>
        <translation>Start New Call</translation>
    </message>
    <message id="callsRecentCalls">
        <source>Recent Calls</source>
        <translation>Recent Calls</translation>
    </message>
    <message id="callsClearHistory">
        <source>Clear call history</source>
        <translation>Clear call history</translation>
    </message>
    <message id="callsEmptyTitle">
        <source>No calls yet</source>
        <translation>No calls yet</translation>
    </message>
    <message id="callsEmptyText">
        <source>Recent incoming and outgoing calls</source>
        <translation>Recent incoming and outgoing calls</translation>
    </message>
    <message id="callsVideoCall">
        <source>Video call</source>
        <translation>Video call</translation>
    </message>
    <message id="callInTheCall">
        <source>In the call</source>
        <translation>In the call</translation>
    </message>
    <message id="callNotInTheCall">
        <source>Not in the call</source>
        <translation>Not in the call</translation>
    </message>
    <message id="callRing">
        <source>Ring</source>
        <translation>Ring</translation>
    </message>
    <message id="callRinging">
        <source>Ringing</source>
        <translation>Ringing</translation>
    </message>
    <message id="callMute">
        <source>Mute</source>
        <translation>Mute</translation>
    </message>
    <message id="callRaiseHandLabel">
        <source>Raise hand</source>
        <translation>Raise hand</translation>
    </message>
    <message id="callScreenShareLabel">
        <source>Start screensharing</source>
        <translation>Start screensharing</translation>
    </message>
    <message id="callCameraLabel">
        <source>Toggle camera</source>
        <translation>Toggle camera</translation>
    </message>
    <message id="callMicrophoneLabel">
        <source>Toggle microphone</source>
        <translation>Toggle microphone</translation>
    </message>
    <message id="callShareScreenTitle">
        <source>Share a screen or window</source>
        <translation>Share a screen or window</translation>
    </message>
</context>
</TS>
