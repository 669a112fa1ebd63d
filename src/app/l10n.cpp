#include "app/l10n.h"

#include <utility>

namespace zv {

namespace {

using K = L10nKey;

const std::pair<L10nKey, const char *> keyNames[] = {
    {K::cancel, "cancel"},
    {K::ok, "ok"},
    {K::close, "close"},
    {K::open, "open"},
    {K::loading, "loading"},
    {K::initErrorTitle, "initErrorTitle"},
    {K::initErrorBody, "initErrorBody"},
    {K::databaseOptimizingTitle, "databaseOptimizingTitle"},
    {K::databaseOptimizingBody, "databaseOptimizingBody"},
    {K::startupErrorTitle, "startupErrorTitle"},
    {K::startupErrorUnlockAdvice, "startupErrorUnlockAdvice"},
    {K::startupErrorAdvice, "startupErrorAdvice"},
    {K::tryAgain, "tryAgain"},
    {K::copyErrorDetails, "copyErrorDetails"},
    {K::errorDetailsCopied, "errorDetailsCopied"},
    {K::somethingWentWrong, "somethingWentWrong"},
    {K::copyDetails, "copyDetails"},
    {K::actionFailed, "actionFailed"},
    {K::sourceCode, "sourceCode"},
    {K::fileTooLarge, "fileTooLarge"},
    {K::partnerNotSignedIn, "partnerNotSignedIn"},
    {K::tooManyRequests, "tooManyRequests"},
    {K::noPermission, "noPermission"},
    {K::unableToJoinChat, "unableToJoinChat"},
    {K::serverErrorMessage, "serverErrorMessage"},
    {K::processCanceled, "processCanceled"},
    {K::noConnectionToServer, "noConnectionToServer"},
    {K::unexpectedError, "unexpectedError"},
    {K::cantOpenUri, "cantOpenUri"},
    {K::openLinkInBrowser, "openLinkInBrowser"},
    {K::signedOut, "signedOut"},
    {K::homeTabContacts, "homeTabContacts"},
    {K::homeTabCalls, "homeTabCalls"},
    {K::homeTabChats, "homeTabChats"},
    {K::homeTabSettings, "homeTabSettings"},
    {K::selectChatToStartMessaging, "selectChatToStartMessaging"},
    {K::search, "search"},
    {K::unlockTheApp, "unlockTheApp"},
    {K::signInInvalidPhone, "signInInvalidPhone"},
    {K::signInNotRegistered, "signInNotRegistered"},
    {K::signInIncorrectCodeOneLeft, "signInIncorrectCodeOneLeft"},
    {K::signInIncorrectCodeAttemptsLeft, "signInIncorrectCodeAttemptsLeft"},
    {K::signInCodeExpired, "signInCodeExpired"},
    {K::signInNoAttemptsLeft, "signInNoAttemptsLeft"},
    {K::signInTryAgainInSeconds, "signInTryAgainInSeconds"},
    {K::signInSmsFailed, "signInSmsFailed"},
    {K::signInCannotConnect, "signInCannotConnect"},
    {K::signInAccountLimitReached, "signInAccountLimitReached"},
    {K::signInRequestAlreadyDecided, "signInRequestAlreadyDecided"},
    {K::signInUserMismatch, "signInUserMismatch"},
    {K::signInAddAccount, "signInAddAccount"},
    {K::signInEnterCode, "signInEnterCode"},
    {K::signInWithQrCode, "signInWithQrCode"},
    {K::signInUseRegisteredNumber, "signInUseRegisteredNumber"},
    {K::signInCodeOnOtherDevice, "signInCodeOnOtherDevice"},
    {K::signInCodeSentTo, "signInCodeSentTo"},
    {K::signInMethodId, "signInMethodId"},
    {K::signInPhoneNumber, "signInPhoneNumber"},
    {K::signInPrivacy, "signInPrivacy"},
    {K::signInGetCode, "signInGetCode"},
    {K::signInLogin, "signInLogin"},
    {K::signInResendCode, "signInResendCode"},
    {K::signInResendCodeIn, "signInResendCodeIn"},
    {K::signInChangeNumber, "signInChangeNumber"},
    {K::signInWaitingForApproval, "signInWaitingForApproval"},
    {K::signInWaitingForOwner, "signInWaitingForOwner"},
    {K::signInDenied, "signInDenied"},
    {K::signInRequestExpired, "signInRequestExpired"},
    {K::signInHaveAdminCode, "signInHaveAdminCode"},
    {K::signInCodeLabel, "signInCodeLabel"},
    {K::signInIdCodeHelp, "signInIdCodeHelp"},
    {K::signInCodeNotLatin, "signInCodeNotLatin"},
    {K::signInCodeFull, "signInCodeFull"},
    {K::signInWrongIdOrCode, "signInWrongIdOrCode"},
    {K::signInTooManyAttemptsWait, "signInTooManyAttemptsWait"},
    {K::signInTryAgainInMinutes, "signInTryAgainInMinutes"},
    {K::signInQrInvalid, "signInQrInvalid"},
    {K::signInQrExpired, "signInQrExpired"},
    {K::signInQrTooManyAttempts, "signInQrTooManyAttempts"},
    {K::signInQrTapForNewCode, "signInQrTapForNewCode"},
    {K::signInQrCreateNewCode, "signInQrCreateNewCode"},
    {K::signInQrStepOpenApp, "signInQrStepOpenApp"},
    {K::signInQrStepSettings, "signInQrStepSettings"},
    {K::signInQrStepScan, "signInQrStepScan"},
    {K::back, "back"},
    {K::newMessage, "newMessage"},
    {K::addContact, "addContact"},
    {K::myQrCode, "myQrCode"},
    {K::edit, "edit"},
    {K::setNewPhoto, "setNewPhoto"},
    {K::more, "more"},
    {K::copy, "copy"},
    {K::profileUsername, "profileUsername"},
    {K::profilePhoneNumber, "profilePhoneNumber"},
    {K::profileStatus, "profileStatus"},
    {K::loadingOldMessages, "loadingOldMessages"},
    {K::serviceLoginCodeTitle, "serviceLoginCodeTitle"},
    {K::serviceLoginCodeUse, "serviceLoginCodeUse"},
    {K::serviceLoginCodeNeverTell, "serviceLoginCodeNeverTell"},
    {K::serviceNewSignInTitle, "serviceNewSignInTitle"},
    {K::serviceSignInsBefore, "serviceSignInsBefore"},
    {K::serviceNotYouAdvice, "serviceNotYouAdvice"},
    {K::serviceSeeDevices, "serviceSeeDevices"},
    {K::chatListTitle, "chatListTitle"},
    {K::chatListAllChats, "chatListAllChats"},
    {K::chatListDirect, "chatListDirect"},
    {K::chatListGroups, "chatListGroups"},
    {K::chatListUnread, "chatListUnread"},
    {K::chatListArchivedChats, "chatListArchivedChats"},
    {K::chatListSavedMessages, "chatListSavedMessages"},
    {K::chatListNoMessagesYet, "chatListNoMessagesYet"},
    {K::chatListWaitingForServer, "chatListWaitingForServer"},
    {K::chatListSynchronizing, "chatListSynchronizing"},
    {K::chatListSynchronizingProgress, "chatListSynchronizingProgress"},
    {K::chatListSearchChats, "chatListSearchChats"},
    {K::chatListNoChatsInFolder, "chatListNoChatsInFolder"},
    {K::chatListNewChat, "chatListNewChat"},
    {K::chatListNewGroup, "chatListNewGroup"},
    {K::chatListMessageAColleague, "chatListMessageAColleague"},
    {K::chatListDraft, "chatListDraft"},
    {K::chatListPinned, "chatListPinned"},
    {K::chatListThread, "chatListThread"},
    {K::chatListPartnerTyping, "chatListPartnerTyping"},
    {K::chatListOneTyping, "chatListOneTyping"},
    {K::chatListTwoTyping, "chatListTwoTyping"},
    {K::chatListManyTyping, "chatListManyTyping"},
    {K::chatListMutedUntil, "chatListMutedUntil"},
    {K::chatListMutedUntilTomorrow, "chatListMutedUntilTomorrow"},
    {K::chatListMessageUnavailable, "chatListMessageUnavailable"},
    {K::chatListChatUpdated, "chatListChatUpdated"},
    {K::chatListGroupInvite, "chatListGroupInvite"},
    {K::chatListNewChatRequest, "chatListNewChatRequest"},
    {K::chatListBanned, "chatListBanned"},
    {K::chatListPeople, "chatListPeople"},
    {K::messageEdited, "messageEdited"},
    {K::messageNotSent, "messageNotSent"},
    {K::messageTryToSendAgain, "messageTryToSendAgain"},
    {K::messageDelete, "messageDelete"},
    {K::messageMoreEvents, "messageMoreEvents"},
    {K::messageShowMore, "messageShowMore"},
    {K::messageShowLess, "messageShowLess"},
    {K::messageUnavailableRetry, "messageUnavailableRetry"},
    {K::messageStartedACall, "messageStartedACall"},
    {K::messageSelect, "messageSelect"},
    {K::messageForwardedFrom, "messageForwardedFrom"},
    {K::chatLoadMore, "chatLoadMore"},
    {K::chatWriteMessage, "chatWriteMessage"},
    {K::chatAddCaption, "chatAddCaption"},
    {K::chatSend, "chatSend"},
    {K::chatEditCaption, "chatEditCaption"},
    {K::chatReplyingTo, "chatReplyingTo"},
    {K::chatGoToMention, "chatGoToMention"},
    {K::chatGoToLatest, "chatGoToLatest"},
    {K::chatFile, "chatFile"},
    {K::chatEmoji, "chatEmoji"},
    {K::chatSelectMessages, "chatSelectMessages"},
    {K::chatEvents, "chatEvents"},
    {K::chatUnreadMessages, "chatUnreadMessages"},
    {K::chatUnableToLoadTimeline, "chatUnableToLoadTimeline"},
    {K::chatToday, "chatToday"},
    {K::chatYesterday, "chatYesterday"},
    {K::chatUnknownUser, "chatUnknownUser"},
    {K::chatNotParticipating, "chatNotParticipating"},
    {K::chatPhotoOrVideo, "chatPhotoOrVideo"},
    {K::chatPoll, "chatPoll"},
    {K::chatReportCase, "chatReportCase"},
    {K::chatSeenBy, "chatSeenBy"},
    {K::chatJumpToDate, "chatJumpToDate"},
    {K::chatJump, "chatJump"},
    {K::chatNoMessagesFromDate, "chatNoMessagesFromDate"},
    {K::chatJumpToDateFailed, "chatJumpToDateFailed"},
    {K::chatNothingFound, "chatNothingFound"},
    {K::messageActionReply, "messageActionReply"},
    {K::messageActionCopyText, "messageActionCopyText"},
    {K::messageActionPin, "messageActionPin"},
    {K::messageActionUnpin, "messageActionUnpin"},
    {K::messageActionForward, "messageActionForward"},
    {K::messageActionSaveFile, "messageActionSaveFile"},
    {K::messageUnpinQuestion, "messageUnpinQuestion"},
    {K::chatDeleteMessageTitle, "chatDeleteMessageTitle"},
    {K::chatDeleteMessagesTitle, "chatDeleteMessagesTitle"},
    {K::chatDeleteForMeAnd, "chatDeleteForMeAnd"},
    {K::chatDeleteForAllMembers, "chatDeleteForAllMembers"},
};

const std::pair<L10nKey, const char *> thaiTexts[] = {
    {K::cancel, "ยกเลิก"},
    {K::ok, "ตกลง"},
    {K::close, "ปิด"},
    {K::open, "เปิด"},
    {K::loading, "กำลังโหลด…"},
    {K::initErrorTitle, "เกิดข้อผิดพลาดขณะเริ่มแอป"},
    {K::initErrorBody, "เซสชันของคุณสูญหาย โปรดรายงานข้อผิดพลาดนี้ให้นักพัฒนาทราบที่ %1 "
                       "ข้อความแสดงข้อผิดพลาดคือ: %2"},
    {K::databaseOptimizingTitle, "กำลังปรับแต่งฐานข้อมูล"},
    {K::databaseOptimizingBody, "โปรดรอสักครู่ อาจใช้เวลาสักพัก"},
    {K::startupErrorTitle, "เปิดแอปไม่สำเร็จ"},
    {K::startupErrorUnlockAdvice, "ปลดล็อกโทรศัพท์เพื่อเปิดแชท แอปจะลองเปิดอีกครั้งเองเมื่อคุณกลับมาที่แอป"},
    {K::startupErrorAdvice, "ลองอีกครั้ง หากยังเปิดไม่ได้ ให้คัดลอกรายละเอียดข้อผิดพลาดแล้วส่งให้ทีมที่ดูแล ZaviVari"},
    {K::tryAgain, "ลองอีกครั้ง"},
    {K::copyErrorDetails, "คัดลอกรายละเอียดข้อผิดพลาด"},
    {K::errorDetailsCopied, "คัดลอกรายละเอียดข้อผิดพลาดแล้ว"},
    {K::somethingWentWrong, "เกิดข้อผิดพลาด"},
    {K::copyDetails, "คัดลอกรายละเอียด"},
    {K::actionFailed, "ทำรายการไม่ได้ ลองอีกครั้ง"},
    {K::sourceCode, "ซอร์สโค้ด"},
    {K::fileTooLarge, "ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน %1"},
    {K::partnerNotSignedIn, "อีกฝ่ายยังไม่ได้เข้าสู่ระบบ จึงยังรับข้อความไม่ได้!"},
    {K::tooManyRequests, "มีคำขอมากเกินไป โปรดลองใหม่ภายหลัง!"},
    {K::noPermission, "ไม่มีสิทธิ์"},
    {K::unableToJoinChat, "เข้าร่วมแชทไม่ได้ อีกฝ่ายอาจปิดการสนทนาไปแล้ว"},
    {K::serverErrorMessage, "เซิร์ฟเวอร์ตอบกลับด้วยข้อผิดพลาด: %1"},
    {K::processCanceled, "ยกเลิกการดำเนินการแล้ว"},
    {K::noConnectionToServer, "ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์"},
    {K::unexpectedError, "ขออภัย เกิดข้อผิดพลาดที่ไม่คาดคิด: %1"},
    {K::cantOpenUri, "ไม่สามารถเปิด URI %1"},
    {K::openLinkInBrowser, "เปิดลิงก์ในเบราว์เซอร์"},
    {K::signedOut, "ออกจากระบบแล้ว"},
    {K::homeTabContacts, "รายชื่อ"},
    {K::homeTabCalls, "การโทร"},
    {K::homeTabChats, "แชท"},
    {K::homeTabSettings, "ตั้งค่า"},
    {K::selectChatToStartMessaging, "เลือกแชทเพื่อเริ่มส่งข้อความ"},
    {K::search, "ค้นหา"},
    {K::unlockTheApp, "ปลดล็อกแอป"},
    {K::signInInvalidPhone, "เบอร์มือถือไม่ถูกต้อง"},
    {K::signInNotRegistered, "เบอร์นี้ยังไม่มีบัญชี ติดต่อแอดมิน"},
    {K::signInIncorrectCodeOneLeft, "รหัสไม่ถูกต้อง เหลืออีก 1 ครั้ง"},
    {K::signInIncorrectCodeAttemptsLeft, "รหัสไม่ถูกต้อง เหลืออีก %1 ครั้ง"},
    {K::signInCodeExpired, "รหัสหมดอายุ ขอรหัสใหม่"},
    {K::signInNoAttemptsLeft, "ใส่รหัสผิดหลายครั้งแล้ว ขอรหัสใหม่"},
    {K::signInTryAgainInSeconds, "ขอรหัสใหม่ได้ใน %1 วินาที"},
    {K::signInSmsFailed, "ส่ง SMS ไม่สำเร็จ ลองอีกครั้ง"},
    {K::signInCannotConnect, "เชื่อมต่อไม่ได้ เช็กอินเทอร์เน็ตแล้วลองอีกครั้ง"},
    {K::signInAccountLimitReached,
     "ลงชื่อเข้าใช้ครบ 3 บัญชีแล้ว ซึ่งเป็นจำนวนสูงสุดของเครื่องนี้ ออกจากระบบบัญชีหนึ่งก่อน"},
    {K::signInRequestAlreadyDecided, "คำขอเข้าสู่ระบบนี้มีการตัดสินไปแล้ว"},
    {K::signInUserMismatch, "เซิร์ฟเวอร์ลงชื่อเข้าใช้บัญชีอื่นที่ไม่ตรงกับรหัสนี้ ลองอีกครั้ง"},
    {K::signInAddAccount, "เพิ่มบัญชี"},
    {K::signInEnterCode, "กรอกรหัส"},
    {K::signInWithQrCode, "เข้าสู่ระบบด้วย QR โค้ด"},
    {K::signInUseRegisteredNumber, "ใช้เบอร์ที่ลงทะเบียนกับบริษัท"},
    {K::signInCodeOnOtherDevice, "รหัสอยู่ใน ZaviVari บนอุปกรณ์อีกเครื่อง"},
    {K::signInCodeSentTo, "รหัส 6 หลักส่งไปที่ %1"},
    {K::signInMethodId, "ไอดี"},
    {K::signInPhoneNumber, "เบอร์โทรศัพท์"},
    {K::signInPrivacy, "ความเป็นส่วนตัว"},
    {K::signInGetCode, "ขอรหัส"},
    {K::signInLogin, "เข้าสู่ระบบ"},
    {K::signInResendCode, "ส่งรหัสใหม่"},
    {K::signInResendCodeIn, "ส่งรหัสใหม่ได้ใน %1 วินาที"},
    {K::signInChangeNumber, "เปลี่ยนเบอร์"},
    {K::signInWaitingForApproval, "รอการอนุมัติ"},
    {K::signInWaitingForOwner, "รอเจ้าของระบบอนุมัติการเข้าสู่ระบบ"},
    {K::signInDenied, "ไม่อนุมัติการเข้าสู่ระบบ"},
    {K::signInRequestExpired, "คำขอหมดอายุแล้ว"},
    {K::signInHaveAdminCode, "กรอกรหัสใช้ครั้งเดียวจากแอดมิน"},
    {K::signInCodeLabel, "รหัส"},
    {K::signInIdCodeHelp, "รหัสเข้าสู่ระบบ 12 ตัวที่ได้จากแอดมิน"},
    {K::signInCodeNotLatin, "รหัสมีแค่ตัวอักษรภาษาอังกฤษกับตัวเลข เปลี่ยนแป้นพิมพ์เป็นภาษาอังกฤษก่อน"},
    {K::signInCodeFull, "รหัสมี 12 ตัว พิมพ์ครบแล้ว"},
    {K::signInWrongIdOrCode, "ไอดีหรือรหัสไม่ถูกต้อง"},
    {K::signInTooManyAttemptsWait, "ลองผิดหลายครั้ง รออีก %1 นาที"},
    {K::signInTryAgainInMinutes, "ลองใหม่อีก %1 นาที"},
    {K::signInQrInvalid, "QR โค้ดไม่ถูกต้องหรือหมดอายุ"},
    {K::signInQrExpired, "QR โค้ดหมดอายุแล้ว"},
    {K::signInQrTooManyAttempts, "ลองหลายครั้งแล้ว ลองใหม่อีกสักพัก"},
    {K::signInQrTapForNewCode, "แตะเพื่อแสดงรหัสใหม่"},
    {K::signInQrCreateNewCode, "สร้างโค้ดใหม่"},
    {K::signInQrStepOpenApp, "เปิดแอป ZaviVari บนมือถือ"},
    {K::signInQrStepSettings, "ไปที่ ตั้งค่า > อุปกรณ์ที่ใช้งานอยู่ > เชื่อมต่อคอมพิวเตอร์"},
    {K::signInQrStepScan, "สแกนโค้ดนี้ด้วยมือถือ"},
    {K::back, "ย้อนกลับ"},
    {K::newMessage, "ข้อความใหม่"},
    {K::addContact, "เพิ่มรายชื่อ"},
    {K::myQrCode, "QR โค้ดของฉัน"},
    {K::edit, "แก้ไข"},
    {K::setNewPhoto, "ตั้งรูปใหม่"},
    {K::more, "เพิ่มเติม"},
    {K::copy, "คัดลอก"},
    {K::profileUsername, "ชื่อผู้ใช้"},
    {K::profilePhoneNumber, "เบอร์โทรศัพท์"},
    {K::profileStatus, "สถานะ"},
    {K::loadingOldMessages, "กำลังโหลดข้อความเก่า…"},
    {K::serviceLoginCodeTitle, "รหัสเข้าสู่ระบบ"},
    {K::serviceLoginCodeUse, "ใช้รหัสนี้ในเครื่องที่กำลังเข้าสู่ระบบ"},
    {K::serviceLoginCodeNeverTell, "ห้ามบอกรหัสนี้กับใคร ถ้าไม่ได้ขอ ไม่ต้องทำอะไร"},
    {K::serviceNewSignInTitle, "มีการเข้าสู่ระบบใหม่"},
    {K::serviceSignInsBefore, "ก่อนหน้านี้มีการเข้าสู่ระบบอีก %1 ครั้ง"},
    {K::serviceNotYouAdvice, "ถ้าไม่ใช่คุณ ให้นำอุปกรณ์นั้นออกแล้วแจ้งแอดมิน"},
    {K::serviceSeeDevices, "ดูอุปกรณ์"},
    {K::chatListTitle, "แชท"},
    {K::chatListAllChats, "แชททั้งหมด"},
    {K::chatListDirect, "ส่วนตัว"},
    {K::chatListGroups, "กลุ่ม"},
    {K::chatListUnread, "ยังไม่อ่าน"},
    {K::chatListArchivedChats, "แชทที่เก็บถาวร"},
    {K::chatListSavedMessages, "ข้อความที่บันทึก"},
    {K::chatListNoMessagesYet, "ยังไม่มีข้อความ"},
    {K::chatListWaitingForServer, "กำลังรอเซิร์ฟเวอร์..."},
    {K::chatListSynchronizing, "กำลังซิงค์… โปรดรอสักครู่"},
    {K::chatListSynchronizingProgress, " กำลังซิงค์… (%1%)"},
    {K::chatListSearchChats, "ค้นหาแชท"},
    {K::chatListNoChatsInFolder, "ยังไม่มีแชทในโฟลเดอร์นี้"},
    {K::chatListNewChat, "แชทใหม่"},
    {K::chatListNewGroup, "กลุ่มใหม่"},
    {K::chatListMessageAColleague, "ส่งข้อความหาเพื่อนร่วมงาน"},
    {K::chatListDraft, "แบบร่าง"},
    {K::chatListPinned, "ปักหมุด"},
    {K::chatListThread, "เธรด"},
    {K::chatListPartnerTyping, "กำลังพิมพ์"},
    {K::chatListOneTyping, "%1 กำลังพิมพ์…"},
    {K::chatListTwoTyping, "%1 และ %2 กำลังพิมพ์…"},
    {K::chatListManyTyping, "%1 และอีก %2 คนกำลังพิมพ์…"},
    {K::chatListMutedUntil, "ปิดเสียงถึง %1"},
    {K::chatListMutedUntilTomorrow, "ปิดเสียงถึงพรุ่งนี้ %1"},
    {K::chatListMessageUnavailable, "เปิดข้อความนี้ไม่ได้"},
    {K::chatListChatUpdated, "อัปเดตแชทแล้ว"},
    {K::chatListGroupInvite, "📨 คำเชิญเข้าแชทกลุ่ม"},
    {K::chatListNewChatRequest, "📩 คำขอแชทใหม่"},
    {K::chatListBanned, "คุณถูกแบนจากแชทนี้"},
    {K::chatListPeople, "คน"},
    {K::messageEdited, "(แก้ไขแล้ว)"},
    {K::messageNotSent, "ส่งไม่สำเร็จ"},
    {K::messageTryToSendAgain, "ลองส่งอีกครั้ง"},
    {K::messageDelete, "ลบ"},
    {K::messageMoreEvents, "เหตุการณ์เพิ่มเติม"},
    {K::messageShowMore, "แสดงเพิ่มเติม"},
    {K::messageShowLess, "แสดงน้อยลง"},
    {K::messageUnavailableRetry, "ยังเปิดข้อความนี้ไม่ได้ แตะเพื่อลองใหม่"},
    {K::messageStartedACall, " เริ่มการโทร"},
    {K::messageSelect, "เลือก"},
    {K::messageForwardedFrom, "ส่งต่อจาก"},
    {K::chatLoadMore, "โหลดเพิ่ม…"},
    {K::chatWriteMessage, "เขียนข้อความ…"},
    {K::chatAddCaption, "เพิ่มคำบรรยาย…"},
    {K::chatSend, "ส่ง"},
    {K::chatEditCaption, "แก้ไขคำบรรยาย"},
    {K::chatReplyingTo, "ตอบกลับ"},
    {K::chatGoToMention, "ไปยังข้อความที่กล่าวถึงคุณ"},
    {K::chatGoToLatest, "ไปยังข้อความล่าสุด"},
    {K::chatFile, "ไฟล์"},
    {K::chatEmoji, "อีโมจิ"},
    {K::chatSelectMessages, "เลือกข้อความ"},
    {K::chatEvents, "%1 เหตุการณ์"},
    {K::chatUnreadMessages, "ข้อความที่ยังไม่ได้อ่าน"},
    {K::chatUnableToLoadTimeline, "โหลดข้อความไม่ได้"},
    {K::chatToday, "วันนี้"},
    {K::chatYesterday, "เมื่อวาน"},
    {K::chatUnknownUser, "ผู้ใช้"},
    {K::chatNotParticipating, "คุณไม่ได้อยู่ในแชทนี้แล้ว"},
    {K::chatPhotoOrVideo, "รูปหรือวิดีโอ"},
    {K::chatPoll, "โพล"},
    {K::chatReportCase, "แจ้งเคส"},
    {K::chatSeenBy, "อ่านแล้วโดย %1"},
    {K::chatJumpToDate, "ไปที่วันที่"},
    {K::chatJump, "ไป"},
    {K::chatNoMessagesFromDate, "ไม่มีข้อความตั้งแต่วันนั้น"},
    {K::chatJumpToDateFailed, "ไปที่วันที่ไม่ได้ ลองอีกครั้ง"},
    {K::chatNothingFound, "ไม่พบผลลัพธ์"},
    {K::messageActionReply, "ตอบกลับ"},
    {K::messageActionCopyText, "คัดลอกข้อความ"},
    {K::messageActionPin, "ปักหมุด"},
    {K::messageActionUnpin, "เลิกปักหมุด"},
    {K::messageActionForward, "ส่งต่อ"},
    {K::messageActionSaveFile, "บันทึกไฟล์"},
    {K::messageUnpinQuestion, "เลิกปักหมุดรายการนี้ถาวรใช่ไหม?"},
    {K::chatDeleteMessageTitle, "ลบข้อความ?"},
    {K::chatDeleteMessagesTitle, "ลบ %1 ข้อความ?"},
    {K::chatDeleteForMeAnd, "ลบสำหรับฉันและ %1 ด้วย"},
    {K::chatDeleteForAllMembers, "ลบสำหรับสมาชิกทุกคน"},
};

const std::pair<L10nKey, const char *> englishTexts[] = {
    {K::cancel, "Cancel"},
    {K::ok, "Ok"},
    {K::close, "Close"},
    {K::open, "Open"},
    {K::loading, "Loading…"},
    {K::initErrorTitle, "An error occured while init the app"},
    {K::initErrorBody, "Your session is lost. Please report this error to the developers at %1. "
                       "The error message is: %2"},
    {K::databaseOptimizingTitle, "Database is optimized"},
    {K::databaseOptimizingBody, "Please wait. This may take a moment."},
    {K::startupErrorTitle, "The app could not start"},
    {K::startupErrorUnlockAdvice, "Unlock this phone to open your chats. The app tries again by "
                                  "itself when you come back to it."},
    {K::startupErrorAdvice, "Try again. If it keeps happening, copy the error details and send "
                            "them to the team that looks after ZaviVari."},
    {K::tryAgain, "Try again"},
    {K::copyErrorDetails, "Copy error details"},
    {K::errorDetailsCopied, "Error details copied"},
    {K::somethingWentWrong, "Something went wrong"},
    {K::copyDetails, "Copy details"},
    {K::actionFailed, "Couldn't complete this. Try again."},
    {K::sourceCode, "Source code"},
    {K::fileTooLarge, "Unable to send! The server only supports attachments up to %1."},
    {K::partnerNotSignedIn,
     "The other party is currently not logged in and therefore cannot receive messages!"},
    {K::tooManyRequests, "Too many requests. Please try again later!"},
    {K::noPermission, "No permission"},
    {K::unableToJoinChat,
     "Unable to join chat. Maybe the other party has already closed the conversation."},
    {K::serverErrorMessage, "The server has replied with an error message: %1"},
    {K::processCanceled, "The process was canceled."},
    {K::noConnectionToServer, "No connection to the server"},
    {K::unexpectedError, "Unfortunately, an unexpected error has occurred: %1"},
    {K::cantOpenUri, "Can't open the URI %1"},
    {K::openLinkInBrowser, "Open link in browser"},
    {K::signedOut, "Signed out"},
    {K::homeTabContacts, "Contacts"},
    {K::homeTabCalls, "Calls"},
    {K::homeTabChats, "Chats"},
    {K::homeTabSettings, "Settings"},
    {K::selectChatToStartMessaging, "Select a chat to start messaging"},
    {K::search, "Search"},
    {K::unlockTheApp, "Unlock the app"},
    {K::signInInvalidPhone, "Invalid mobile number"},
    {K::signInNotRegistered, "No account for this number. Contact your admin."},
    {K::signInIncorrectCodeOneLeft, "Incorrect code. 1 attempt left."},
    {K::signInIncorrectCodeAttemptsLeft, "Incorrect code. %1 attempts left."},
    {K::signInCodeExpired, "Code expired. Get a new code."},
    {K::signInNoAttemptsLeft, "No attempts left. Get a new code."},
    {K::signInTryAgainInSeconds, "Try again in %1 s"},
    {K::signInSmsFailed, "SMS not sent. Try again."},
    {K::signInCannotConnect, "Cannot connect. Check your connection and try again."},
    {K::signInAccountLimitReached,
     "Account limit reached: this device keeps at most 3 signed-in accounts. Sign one out first."},
    {K::signInRequestAlreadyDecided, "This sign-in request has already been decided."},
    {K::signInUserMismatch,
     "The server signed in a different account than this code is for. Try again."},
    {K::signInAddAccount, "Add account"},
    {K::signInEnterCode, "Enter code"},
    {K::signInWithQrCode, "Log in with a QR code"},
    {K::signInUseRegisteredNumber, "Use the number registered with your company"},
    {K::signInCodeOnOtherDevice, "Check ZaviVari on your other device for the code"},
    {K::signInCodeSentTo, "6-digit code sent to %1"},
    {K::signInMethodId, "ID"},
    {K::signInPhoneNumber, "Phone number"},
    {K::signInPrivacy, "Privacy"},
    {K::signInGetCode, "Get code"},
    {K::signInLogin, "Login"},
    {K::signInResendCode, "Resend code"},
    {K::signInResendCodeIn, "Resend code in %1 s"},
    {K::signInChangeNumber, "Change number"},
    {K::signInWaitingForApproval, "Waiting for approval"},
    {K::signInWaitingForOwner, "Waiting for the app owner to approve your sign-in"},
    {K::signInDenied, "Sign-in denied"},
    {K::signInRequestExpired, "Request expired"},
    {K::signInHaveAdminCode, "Enter a one-time code from your admin"},
    {K::signInCodeLabel, "Code"},
    {K::signInIdCodeHelp, "The 12-character sign-in code from your admin"},
    {K::signInCodeNotLatin,
     "The code has only English letters and digits. Switch the keyboard to English first."},
    {K::signInCodeFull, "The code has 12 characters; it is complete."},
    {K::signInWrongIdOrCode, "Wrong ID or code"},
    {K::signInTooManyAttemptsWait, "Too many attempts. Wait %1 minutes"},
    {K::signInTryAgainInMinutes, "Try again in %1 minutes"},
    {K::signInQrInvalid, "Invalid or expired QR code"},
    {K::signInQrExpired, "QR code expired"},
    {K::signInQrTooManyAttempts, "Too many attempts. Try again later"},
    {K::signInQrTapForNewCode, "Tap to show a new code"},
    {K::signInQrCreateNewCode, "Create new code"},
    {K::signInQrStepOpenApp, "Open ZaviVari on your phone"},
    {K::signInQrStepSettings, "Go to Settings > Active sessions > Link a computer"},
    {K::signInQrStepScan, "Scan this code with your phone"},
    {K::back, "Back"},
    {K::newMessage, "New message"},
    {K::addContact, "Add contact"},
    {K::myQrCode, "My QR code"},
    {K::edit, "Edit"},
    {K::setNewPhoto, "Set new photo"},
    {K::more, "More"},
    {K::copy, "Copy"},
    {K::profileUsername, "Username"},
    {K::profilePhoneNumber, "Phone number"},
    {K::profileStatus, "Status"},
    {K::loadingOldMessages, "Loading old messages…"},
    {K::serviceLoginCodeTitle, "Login code"},
    {K::serviceLoginCodeUse, "Use this code on the device you are signing in on"},
    {K::serviceLoginCodeNeverTell,
     "Never tell anyone this code. If you did not ask for it, do nothing."},
    {K::serviceNewSignInTitle, "New sign-in"},
    {K::serviceSignInsBefore, "Sign-ins before this one: %1"},
    {K::serviceNotYouAdvice, "If this was not you, remove that device and tell an admin."},
    {K::serviceSeeDevices, "See devices"},
    {K::chatListTitle, "Chats"},
    {K::chatListAllChats, "All chats"},
    {K::chatListDirect, "Direct"},
    {K::chatListGroups, "Groups"},
    {K::chatListUnread, "Unread"},
    {K::chatListArchivedChats, "Archived chats"},
    {K::chatListSavedMessages, "Saved Messages"},
    {K::chatListNoMessagesYet, "No messages yet"},
    {K::chatListWaitingForServer, "Waiting for server..."},
    {K::chatListSynchronizing, "Synchronizing… Please wait."},
    {K::chatListSynchronizingProgress, " Synchronizing… (%1%)"},
    {K::chatListSearchChats, "Search chats"},
    {K::chatListNoChatsInFolder, "No chats in this folder"},
    {K::chatListNewChat, "New chat"},
    {K::chatListNewGroup, "New group"},
    {K::chatListMessageAColleague, "Message a colleague"},
    {K::chatListDraft, "Draft"},
    {K::chatListPinned, "Pinned"},
    {K::chatListThread, "Thread"},
    {K::chatListPartnerTyping, "is typing"},
    {K::chatListOneTyping, "%1 is typing…"},
    {K::chatListTwoTyping, "%1 and %2 are typing…"},
    {K::chatListManyTyping, "%1 and %2 others are typing…"},
    {K::chatListMutedUntil, "Muted until %1"},
    {K::chatListMutedUntilTomorrow, "Muted until tomorrow %1"},
    {K::chatListMessageUnavailable, "Message unavailable"},
    {K::chatListChatUpdated, "Chat updated"},
    {K::chatListGroupInvite, "📨 Group chat invite"},
    {K::chatListNewChatRequest, "📩 New chat request"},
    {K::chatListBanned, "You have been banned from this chat"},
    {K::chatListPeople, "People"},
    {K::messageEdited, "(edited)"},
    {K::messageNotSent, "Could not be sent"},
    {K::messageTryToSendAgain, "Try to send again"},
    {K::messageDelete, "Delete"},
    {K::messageMoreEvents, "More events"},
    {K::messageShowMore, "Show more"},
    {K::messageShowLess, "Show less"},
    {K::messageUnavailableRetry, "Message unavailable. Tap to retry"},
    {K::messageStartedACall, " started a call"},
    {K::messageSelect, "Select"},
    {K::messageForwardedFrom, "Forwarded from"},
    {K::chatLoadMore, "Load more…"},
    {K::chatWriteMessage, "Write a message…"},
    {K::chatAddCaption, "Add a caption…"},
    {K::chatSend, "Send"},
    {K::chatEditCaption, "Edit caption"},
    {K::chatReplyingTo, "Reply to"},
    {K::chatGoToMention, "Go to the next mention"},
    {K::chatGoToLatest, "Go to the latest messages"},
    {K::chatFile, "File"},
    {K::chatEmoji, "Emojis"},
    {K::chatSelectMessages, "Select messages"},
    {K::chatEvents, "%1 events"},
    {K::chatUnreadMessages, "Unread messages"},
    {K::chatUnableToLoadTimeline, "Unable to load timeline"},
    {K::chatToday, "Today"},
    {K::chatYesterday, "Yesterday"},
    {K::chatUnknownUser, "User"},
    {K::chatNotParticipating, "You are no longer participating in this chat"},
    {K::chatPhotoOrVideo, "Photo or video"},
    {K::chatPoll, "Poll"},
    {K::chatReportCase, "Report a case"},
    {K::chatSeenBy, "Seen by %1"},
    {K::chatJumpToDate, "Jump to date"},
    {K::chatJump, "Jump"},
    {K::chatNoMessagesFromDate, "No messages from this date"},
    {K::chatJumpToDateFailed, "Couldn't jump to date. Try again"},
    {K::chatNothingFound, "Nothing found"},
    {K::messageActionReply, "Reply"},
    {K::messageActionCopyText, "Copy text"},
    {K::messageActionPin, "Pin"},
    {K::messageActionUnpin, "Unpin"},
    {K::messageActionForward, "Forward"},
    {K::messageActionSaveFile, "Save file"},
    {K::messageUnpinQuestion, "Are you sure to permanently unpin the event?"},
    {K::chatDeleteMessageTitle, "Delete message?"},
    {K::chatDeleteMessagesTitle, "Delete %1 messages?"},
    {K::chatDeleteForMeAnd, "Delete for me and %1"},
    {K::chatDeleteForAllMembers, "Delete for all members"},
};

template <size_t N>
const char *lookUp(const std::pair<L10nKey, const char *> (&table)[N], L10nKey key) {
    for (const auto &[k, text] : table) {
        if (k == key) {
            return text;
        }
    }
    return "";
}

// %1 to %9 are replaced in one pass, so a value holding "%2" stays as it is.
QString fillIn(const QString &pattern, const QStringList &values) {
    QString result;
    result.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) >= u'1' &&
            pattern.at(i + 1) <= u'9') {
            const int index = pattern.at(i + 1).unicode() - u'1';
            if (index < values.size()) {
                result += values.at(index);
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

} // namespace

const QList<L10nKey> &allL10nKeys() {
    static const QList<L10nKey> keys = [] {
        QList<L10nKey> list;
        for (const auto &[key, name] : keyNames) {
            list.append(key);
        }
        return list;
    }();
    return keys;
}

QString l10nKeyName(L10nKey key) {
    return QString::fromLatin1(lookUp(keyNames, key));
}

std::optional<L10nKey> l10nKeyFromName(const QString &name) {
    for (const auto &[key, keyName] : keyNames) {
        if (name == QLatin1String(keyName)) {
            return key;
        }
    }
    return std::nullopt;
}

QString L10n::text(L10nKey key, const QStringList &values) const {
    return fillIn(QString::fromUtf8(rawText(key)), values);
}

const L10nTh &L10nTh::instance() {
    static const L10nTh strings;
    return strings;
}

const char *L10nTh::rawText(L10nKey key) const {
    return lookUp(thaiTexts, key);
}

const L10nEn &L10nEn::instance() {
    static const L10nEn strings;
    return strings;
}

const char *L10nEn::rawText(L10nKey key) const {
    return lookUp(englishTexts, key);
}

QString canonicalLanguageCode(const QString &languageCode) {
    static const std::pair<const char *, const char *> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    const QString code = languageCode.toLower();
    for (const auto &[old, current] : replaced) {
        if (code == QLatin1String(old)) {
            return QString::fromLatin1(current);
        }
    }
    return code;
}

QString canonicalLanguageCode(const QLocale &locale) {
    if (locale.language() == QLocale::C) {
        return QStringLiteral("en");
    }
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

const L10nDelegate &L10nDelegate::instance() {
    static const L10nDelegate delegate;
    return delegate;
}

bool L10nDelegate::isSupported(const QLocale &locale) const {
    const QString code = canonicalLanguageCode(locale);
    return code == QLatin1String("en") || code == QLatin1String("th");
}

const L10n &L10nDelegate::load(const QLocale &locale) const {
    const QString code = canonicalLanguageCode(locale);
    if (code == QLatin1String("en")) {
        return L10nEn::instance();
    }
    if (code == QLatin1String("th")) {
        return L10nTh::instance();
    }
    throw UnsupportedLocaleException(
        QStringLiteral("L10n.delegate failed to load unsupported locale \"%1\"")
            .arg(locale.bcp47Name()));
}

const L10n &l10nForLocale(const QLocale &locale) {
    if (canonicalLanguageCode(locale) == QLatin1String("th")) {
        return L10nTh::instance();
    }
    return L10nEn::instance();
}

} // namespace zv
