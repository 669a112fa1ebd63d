#pragma once

#include "api/exception.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

// One user-visible text of the app; each has a Thai and an English wording.
enum class L10nKey {
    cancel,
    ok,
    close,
    open,
    loading,
    initErrorTitle,
    initErrorBody,
    databaseOptimizingTitle,
    databaseOptimizingBody,
    startupErrorTitle,
    startupErrorUnlockAdvice,
    startupErrorAdvice,
    tryAgain,
    copyErrorDetails,
    errorDetailsCopied,
    somethingWentWrong,
    copyDetails,
    actionFailed,
    sourceCode,
    fileTooLarge,
    partnerNotSignedIn,
    tooManyRequests,
    noPermission,
    unableToJoinChat,
    serverErrorMessage,
    processCanceled,
    noConnectionToServer,
    unexpectedError,
    cantOpenUri,
    openLinkInBrowser,
    signedOut,
    homeTabContacts,
    homeTabCalls,
    homeTabChats,
    homeTabSettings,
    selectChatToStartMessaging,
    search,
    unlockTheApp,
    signInInvalidPhone,
    signInNotRegistered,
    signInIncorrectCodeOneLeft,
    signInIncorrectCodeAttemptsLeft,
    signInCodeExpired,
    signInNoAttemptsLeft,
    signInTryAgainInSeconds,
    signInSmsFailed,
    signInCannotConnect,
    signInAccountLimitReached,
    signInRequestAlreadyDecided,
    signInUserMismatch,
    signInAddAccount,
    signInEnterCode,
    signInWithQrCode,
    signInUseRegisteredNumber,
    signInCodeOnOtherDevice,
    signInCodeSentTo,
    signInMethodId,
    signInPhoneNumber,
    signInPrivacy,
    signInGetCode,
    signInLogin,
    signInResendCode,
    signInResendCodeIn,
    signInChangeNumber,
    signInWaitingForApproval,
    signInWaitingForOwner,
    signInDenied,
    signInRequestExpired,
    signInHaveAdminCode,
    signInCodeLabel,
    signInIdCodeHelp,
    signInCodeNotLatin,
    signInCodeFull,
    signInWrongIdOrCode,
    signInTooManyAttemptsWait,
    signInTryAgainInMinutes,
    signInQrInvalid,
    signInQrExpired,
    signInQrTooManyAttempts,
    signInQrTapForNewCode,
    signInQrCreateNewCode,
    signInQrStepOpenApp,
    signInQrStepSettings,
    signInQrStepScan,
    back,
    newMessage,
    addContact,
    myQrCode,
    edit,
    setNewPhoto,
    more,
    copy,
    profileUsername,
    profilePhoneNumber,
    profileStatus,
    loadingOldMessages,
    serviceLoginCodeTitle,
    serviceLoginCodeUse,
    serviceLoginCodeNeverTell,
    serviceNewSignInTitle,
    serviceSignInsBefore,
    serviceNotYouAdvice,
    serviceSeeDevices,
    chatListTitle,
    chatListAllChats,
    chatListDirect,
    chatListGroups,
    chatListUnread,
    chatListArchivedChats,
    chatListSavedMessages,
    chatListNoMessagesYet,
    chatListWaitingForServer,
    chatListSynchronizing,
    chatListSynchronizingProgress,
    chatListSearchChats,
    chatListNoChatsInFolder,
    chatListNewChat,
    chatListNewGroup,
    chatListMessageAColleague,
    chatListDraft,
    chatListPinned,
    chatListThread,
    chatListPartnerTyping,
    chatListOneTyping,
    chatListTwoTyping,
    chatListManyTyping,
    chatListMutedUntil,
    chatListMutedUntilTomorrow,
    chatListMessageUnavailable,
    chatListChatUpdated,
    chatListGroupInvite,
    chatListNewChatRequest,
    chatListBanned,
    chatListPeople,
    messageEdited,
    messageNotSent,
    messageTryToSendAgain,
    messageDelete,
    messageMoreEvents,
    messageShowMore,
    messageShowLess,
    messageUnavailableRetry,
    messageStartedACall,
    messageSelect,
    messageForwardedFrom,
    chatLoadMore,
    chatWriteMessage,
    chatAddCaption,
    chatSend,
    chatEditCaption,
    chatReplyingTo,
    chatGoToMention,
    chatGoToLatest,
    chatFile,
    chatEmoji,
    chatSelectMessages,
    chatEvents,
    chatUnreadMessages,
    chatUnableToLoadTimeline,
    chatToday,
    chatYesterday,
    chatUnknownUser,
    chatNotParticipating,
    chatPhotoOrVideo,
    chatPoll,
    chatReportCase,
    chatSeenBy,
    chatJumpToDate,
    chatJump,
    chatNoMessagesFromDate,
    chatJumpToDateFailed,
    chatNothingFound,
    messageActionReply,
    messageActionCopyText,
    messageActionPin,
    messageActionUnpin,
    messageActionForward,
    messageActionSaveFile,
    messageUnpinQuestion,
    chatDeleteMessageTitle,
    chatDeleteMessagesTitle,
    chatDeleteForMeAnd,
    chatDeleteForAllMembers,
};

// Every key, in declaration order.
const QList<L10nKey> &allL10nKeys();
// The key's name as views use it ("startupErrorTitle").
QString l10nKeyName(L10nKey key);
std::optional<L10nKey> l10nKeyFromName(const QString &name);

// The app's strings in one of its two languages. Texts with %1, %2, ... take their values
// in text(); the two languages may place them differently.
class L10n {
public:
    virtual ~L10n() = default;

    // "th" or "en".
    virtual QString localeName() const = 0;
    bool isThai() const { return localeName() == QLatin1String("th"); }

    QString cancel() const { return text(L10nKey::cancel); }
    // The key's text with the values put in; a value is never read for placeholders itself.
    QString text(L10nKey key, const QStringList &values = {}) const;

protected:
    virtual const char *rawText(L10nKey key) const = 0;
};

class L10nTh final : public L10n {
public:
    static const L10nTh &instance();
    QString localeName() const override { return QStringLiteral("th"); }

protected:
    const char *rawText(L10nKey key) const override;
};

class L10nEn final : public L10n {
public:
    static const L10nEn &instance();
    QString localeName() const override { return QStringLiteral("en"); }

protected:
    const char *rawText(L10nKey key) const override;
};

// The locale asked of the strings delegate is neither Thai nor English.
class UnsupportedLocaleException : public Exception {
public:
    using Exception::Exception;
};

// Finds the strings of a locale for the app view.
class L10nDelegate {
public:
    static const L10nDelegate &instance();
    bool isSupported(const QLocale &locale) const;
    // Fails with UnsupportedLocaleException for any language but Thai and English.
    const L10n &load(const QLocale &locale) const;
};

// The language code with deprecated codes replaced by their current ones ("iw" gives "he").
QString canonicalLanguageCode(const QString &languageCode);
QString canonicalLanguageCode(const QLocale &locale);

// For code outside any view: Thai for a Thai locale, English for every other.
const L10n &l10nForLocale(const QLocale &locale);

} // namespace zv
