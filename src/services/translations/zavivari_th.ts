<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="th_TH">
<context>
    <name></name>
    <message id="cancel">
        <source>Cancel</source>
        <translation>ยกเลิก</translation>
    </message>
    <message id="ok">
        <source>Ok</source>
        <translation>ตกลง</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>ปิด</translation>
    </message>
    <message id="open">
        <source>Open</source>
        <translation>เปิด</translation>
    </message>
    <message id="runnerMenuOpen">
        <source>Open ZaviVari</source>
        <translation>เปิด ZaviVari</translation>
    </message>
    <message id="runnerMenuQuit">
        <source>Quit ZaviVari</source>
        <translation>ออกจาก ZaviVari</translation>
    </message>
    <message id="runnerMenuUnread">
        <source>Unread: %1</source>
        <translation>ยังไม่ได้อ่าน %1</translation>
    </message>
    <message id="quickChatSwitcherTitle">
        <source>Go to chat</source>
        <translation>ไปที่แชท</translation>
    </message>
    <message id="quickChatSwitcherNoChats">
        <source>No chats found</source>
        <translation>ไม่พบแชท</translation>
    </message>
    <message id="macAppSettingsTitle">
        <source>App on Mac</source>
        <translation>แอปบน Mac</translation>
    </message>
    <message id="macOpenAtLogin">
        <source>Open at login</source>
        <translation>เปิดเมื่อเข้าสู่ระบบเครื่อง</translation>
    </message>
    <message id="macMenuBarIcon">
        <source>Show icon in menu bar</source>
        <translation>แสดงไอคอนบนแถบเมนู</translation>
    </message>
    <message id="macLoginChangeFailed">
        <source>macOS could not change this. Try again in System Settings.</source>
        <translation>macOS ไม่อนุญาตให้เปลี่ยน ลองอีกครั้งในตั้งค่าระบบ</translation>
    </message>
    <message id="macMenuBarChangeFailed">
        <source>Could not change the menu bar icon. Try again.</source>
        <translation>เปลี่ยนไอคอนบนแถบเมนูไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="macStateReadFailed">
        <source>Could not read Mac settings. Try opening this page again.</source>
        <translation>อ่านการตั้งค่า Mac ไม่ได้ ลองเปิดหน้านี้อีกครั้ง</translation>
    </message>
    <message id="macLoginNeedsApproval">
        <source>Allow ZaviVari in Login Items in System Settings.</source>
        <translation>อนุญาตให้เปิด ZaviVari ในรายการเข้าสู่ระบบของตั้งค่าระบบ</translation>
    </message>
    <message id="macLoginUnsupported">
        <source>Open at login requires macOS 13 or later.</source>
        <translation>เปิดเมื่อเข้าสู่ระบบเครื่องได้ตั้งแต่ macOS 13</translation>
    </message>
    <message id="loading">
        <source>Loading…</source>
        <translation>กำลังโหลด…</translation>
    </message>
    <message id="initErrorTitle">
        <source>An error occured while init the app</source>
        <translation>เกิดข้อผิดพลาดขณะเริ่มแอป</translation>
    </message>
    <message id="initErrorBody">
        <source>Your session is lost. Please report this error to the developers at %1. The error message is: %2</source>
        <translation>เซสชันของคุณสูญหาย โปรดรายงานข้อผิดพลาดนี้ให้นักพัฒนาทราบที่ %1 ข้อความแสดงข้อผิดพลาดคือ: %2</translation>
    </message>
    <message id="databaseOptimizingTitle">
        <source>Database is optimized</source>
        <translation>กำลังปรับแต่งฐานข้อมูล</translation>
    </message>
    <message id="databaseOptimizingBody">
        <source>Please wait. This may take a moment.</source>
        <translation>โปรดรอสักครู่ อาจใช้เวลาสักพัก</translation>
    </message>
    <message id="startupErrorTitle">
        <source>The app could not start</source>
        <translation>เปิดแอปไม่สำเร็จ</translation>
    </message>
    <message id="startupErrorUnlockAdvice">
        <source>Unlock this phone to open your chats. The app tries again by itself when you come back to it.</source>
        <translation>ปลดล็อกโทรศัพท์เพื่อเปิดแชท แอปจะลองเปิดอีกครั้งเองเมื่อคุณกลับมาที่แอป</translation>
    </message>
    <message id="startupErrorAdvice">
        <source>Try again. If it keeps happening, copy the error details and send them to the team that looks after ZaviVari.</source>
        <translation>ลองอีกครั้ง หากยังเปิดไม่ได้ ให้คัดลอกรายละเอียดข้อผิดพลาดแล้วส่งให้ทีมที่ดูแล ZaviVari</translation>
    </message>
    <message id="tryAgain">
        <source>Try again</source>
        <translation>ลองอีกครั้ง</translation>
    </message>
    <message id="copyErrorDetails">
        <source>Copy error details</source>
        <translation>คัดลอกรายละเอียดข้อผิดพลาด</translation>
    </message>
    <message id="errorDetailsCopied">
        <source>Error details copied</source>
        <translation>คัดลอกรายละเอียดข้อผิดพลาดแล้ว</translation>
    </message>
    <message id="somethingWentWrong">
        <source>Something went wrong</source>
        <translation>เกิดข้อผิดพลาด</translation>
    </message>
    <message id="copyDetails">
        <source>Copy details</source>
        <translation>คัดลอกรายละเอียด</translation>
    </message>
    <message id="uiaEnterPassword">
        <source>Please enter your password</source>
        <translation>โปรดกรอกรหัสผ่าน</translation>
    </message>
    <message id="uiaFollowWebsite">
        <source>Please follow the instructions on the website and tap on next.</source>
        <translation>โปรดทำตามขั้นตอนบนเว็บไซต์ แล้วแตะ &quot;ถัดไป&quot;</translation>
    </message>
    <message id="displayNameDialogTitle">
        <source>Name your coworkers will see</source>
        <translation>ชื่อที่จะให้เพื่อนร่วมงานเห็น</translation>
    </message>
    <message id="displayNameDialogSave">
        <source>Save</source>
        <translation>บันทึก</translation>
    </message>
    <message id="actionFailed">
        <source>Couldn't complete this. Try again.</source>
        <translation>ทำรายการไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="sourceCode">
        <source>Source code</source>
        <translation>ซอร์สโค้ด</translation>
    </message>
    <message id="fileTooLarge">
        <source>Unable to send! The server only supports attachments up to %1.</source>
        <translation>ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน %1</translation>
    </message>
    <message id="partnerNotSignedIn">
        <source>The other party is currently not logged in and therefore cannot receive messages!</source>
        <translation>อีกฝ่ายยังไม่ได้เข้าสู่ระบบ จึงยังรับข้อความไม่ได้!</translation>
    </message>
    <message id="tooManyRequests">
        <source>Too many requests. Please try again later!</source>
        <translation>มีคำขอมากเกินไป โปรดลองใหม่ภายหลัง!</translation>
    </message>
    <message id="noPermission">
        <source>No permission</source>
        <translation>ไม่มีสิทธิ์</translation>
    </message>
    <message id="unableToJoinChat">
        <source>Unable to join chat. Maybe the other party has already closed the conversation.</source>
        <translation>เข้าร่วมแชทไม่ได้ อีกฝ่ายอาจปิดการสนทนาไปแล้ว</translation>
    </message>
    <message id="serverErrorMessage">
        <source>The server has replied with an error message: %1</source>
        <translation>เซิร์ฟเวอร์ตอบกลับด้วยข้อผิดพลาด: %1</translation>
    </message>
    <message id="processCanceled">
        <source>The process was canceled.</source>
        <translation>ยกเลิกการดำเนินการแล้ว</translation>
    </message>
    <message id="noConnectionToServer">
        <source>No connection to the server</source>
        <translation>ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์</translation>
    </message>
    <message id="unexpectedError">
        <source>Unfortunately, an unexpected error has occurred: %1</source>
        <translation>ขออภัย เกิดข้อผิดพลาดที่ไม่คาดคิด: %1</translation>
    </message>
    <message id="cantOpenUri">
        <source>Can't open the URI %1</source>
        <translation>ไม่สามารถเปิด URI %1</translation>
    </message>
    <message id="openLinkInBrowser">
        <source>Open link in browser</source>
        <translation>เปิดลิงก์ในเบราว์เซอร์</translation>
    </message>
    <message id="sessionEndedSignInAgain">
        <source>Your session has ended. Please sign in again.</source>
        <translation>เซสชันของคุณสิ้นสุดแล้ว โปรดเข้าสู่ระบบอีกครั้ง</translation>
    </message>
    <message id="escrowUnlockedOldMessages">
        <source>Unlocked old messages for %1 on a new device</source>
        <translation>เปิดข้อความเก่าให้ %1 บนเครื่องใหม่แล้ว</translation>
    </message>
    <message id="lockedHistoryLocked">
        <source>Old messages on this device are locked</source>
        <translation>ข้อความเก่าบนเครื่องนี้ยังล็อกอยู่</translation>
    </message>
    <message id="lockedHistoryRetrying">
        <source>Message key setup needs another try</source>
        <translation>กำลังเชื่อมต่อคีย์ข้อความ ลองใหม่ได้</translation>
    </message>
    <message id="escrowPanelWaiting">
        <source>Asking your company to unlock old messages on this device…</source>
        <translation>กำลังขอให้บริษัทเปิดข้อความเก่าบนเครื่องนี้…</translation>
    </message>
    <message id="escrowPanelRestoring">
        <source>Unlocking old messages…</source>
        <translation>กำลังเปิดข้อความเก่า…</translation>
    </message>
    <message id="signedOut">
        <source>Signed out</source>
        <translation>ออกจากระบบแล้ว</translation>
    </message>
    <message id="homeTabContacts">
        <source>Contacts</source>
        <translation>รายชื่อ</translation>
    </message>
    <message id="homeTabCalls">
        <source>Calls</source>
        <translation>การโทร</translation>
    </message>
    <message id="homeTabChats">
        <source>Chats</source>
        <translation>แชท</translation>
    </message>
    <message id="homeTabSettings">
        <source>Settings</source>
        <translation>ตั้งค่า</translation>
    </message>
    <message id="selectChatToStartMessaging">
        <source>Select a chat to start messaging</source>
        <translation>เลือกแชทเพื่อเริ่มส่งข้อความ</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>ค้นหา</translation>
    </message>
    <message id="unlockTheApp">
        <source>Unlock the app</source>
        <translation>ปลดล็อกแอป</translation>
    </message>
    <message id="signInInvalidPhone">
        <source>Invalid mobile number</source>
        <translation>เบอร์มือถือไม่ถูกต้อง</translation>
    </message>
    <message id="signInNotRegistered">
        <source>No account for this number. Contact your admin.</source>
        <translation>เบอร์นี้ยังไม่มีบัญชี ติดต่อแอดมิน</translation>
    </message>
    <message id="signInIncorrectCodeOneLeft">
        <source>Incorrect code. 1 attempt left.</source>
        <translation>รหัสไม่ถูกต้อง เหลืออีก 1 ครั้ง</translation>
    </message>
    <message id="signInIncorrectCodeAttemptsLeft">
        <source>Incorrect code. %1 attempts left.</source>
        <translation>รหัสไม่ถูกต้อง เหลืออีก %1 ครั้ง</translation>
    </message>
    <message id="signInCodeExpired">
        <source>Code expired. Get a new code.</source>
        <translation>รหัสหมดอายุ ขอรหัสใหม่</translation>
    </message>
    <message id="signInNoAttemptsLeft">
        <source>No attempts left. Get a new code.</source>
        <translation>ใส่รหัสผิดหลายครั้งแล้ว ขอรหัสใหม่</translation>
    </message>
    <message id="signInTryAgainInSeconds">
        <source>Try again in %1 s</source>
        <translation>ขอรหัสใหม่ได้ใน %1 วินาที</translation>
    </message>
    <message id="signInSmsFailed">
        <source>SMS not sent. Try again.</source>
        <translation>ส่ง SMS ไม่สำเร็จ ลองอีกครั้ง</translation>
    </message>
    <message id="signInCannotConnect">
        <source>Cannot connect. Check your connection and try again.</source>
        <translation>เชื่อมต่อไม่ได้ เช็กอินเทอร์เน็ตแล้วลองอีกครั้ง</translation>
    </message>
    <message id="signInAccountLimitReached">
        <source>Account limit reached: this device keeps at most 3 signed-in accounts. Sign one out first.</source>
        <translation>ลงชื่อเข้าใช้ครบ 3 บัญชีแล้ว ซึ่งเป็นจำนวนสูงสุดของเครื่องนี้ ออกจากระบบบัญชีหนึ่งก่อน</translation>
    </message>
    <message id="signInRequestAlreadyDecided">
        <source>This sign-in request has already been decided.</source>
        <translation>คำขอเข้าสู่ระบบนี้มีการตัดสินไปแล้ว</translation>
    </message>
    <message id="signInUserMismatch">
        <source>The server signed in a different account than this code is for. Try again.</source>
        <translation>เซิร์ฟเวอร์ลงชื่อเข้าใช้บัญชีอื่นที่ไม่ตรงกับรหัสนี้ ลองอีกครั้ง</translation>
    </message>
    <message id="accountsTitle">
        <source>Accounts</source>
        <translation>บัญชี</translation>
    </message>
    <message id="signInAddAccount">
        <source>Add account</source>
        <translation>เพิ่มบัญชี</translation>
    </message>
    <message id="signInEnterCode">
        <source>Enter code</source>
        <translation>กรอกรหัส</translation>
    </message>
    <message id="signInWithQrCode">
        <source>Log in with a QR code</source>
        <translation>เข้าสู่ระบบด้วย QR โค้ด</translation>
    </message>
    <message id="signInUseRegisteredNumber">
        <source>Use the number registered with your company</source>
        <translation>ใช้เบอร์ที่ลงทะเบียนกับบริษัท</translation>
    </message>
    <message id="signInCodeOnOtherDevice">
        <source>Check ZaviVari on your other device for the code</source>
        <translation>รหัสอยู่ใน ZaviVari บนอุปกรณ์อีกเครื่อง</translation>
    </message>
    <message id="signInCodeSentTo">
        <source>6-digit code sent to %1</source>
        <translation>รหัส 6 หลักส่งไปที่ %1</translation>
    </message>
    <message id="signInMethodId">
        <source>ID</source>
        <translation>ไอดี</translation>
    </message>
    <message id="signInPhoneNumber">
        <source>Phone number</source>
        <translation>เบอร์โทรศัพท์</translation>
    </message>
    <message id="signInPrivacy">
        <source>Privacy</source>
        <translation>ความเป็นส่วนตัว</translation>
    </message>
    <message id="signInGetCode">
        <source>Get code</source>
        <translation>ขอรหัส</translation>
    </message>
    <message id="signInLogin">
        <source>Login</source>
        <translation>เข้าสู่ระบบ</translation>
    </message>
    <message id="signInResendCode">
        <source>Resend code</source>
        <translation>ส่งรหัสใหม่</translation>
    </message>
    <message id="signInResendCodeIn">
        <source>Resend code in %1 s</source>
        <translation>ส่งรหัสใหม่ได้ใน %1 วินาที</translation>
    </message>
    <message id="signInChangeNumber">
        <source>Change number</source>
        <translation>เปลี่ยนเบอร์</translation>
    </message>
    <message id="signInWaitingForApproval">
        <source>Waiting for approval</source>
        <translation>รอการอนุมัติ</translation>
    </message>
    <message id="signInWaitingForOwner">
        <source>Waiting for the app owner to approve your sign-in</source>
        <translation>รอเจ้าของระบบอนุมัติการเข้าสู่ระบบ</translation>
    </message>
    <message id="signInDenied">
        <source>Sign-in denied</source>
        <translation>ไม่อนุมัติการเข้าสู่ระบบ</translation>
    </message>
    <message id="signInRequestExpired">
        <source>Request expired</source>
        <translation>คำขอหมดอายุแล้ว</translation>
    </message>
    <message id="signInHaveAdminCode">
        <source>Enter a one-time code from your admin</source>
        <translation>กรอกรหัสใช้ครั้งเดียวจากแอดมิน</translation>
    </message>
    <message id="signInCodeLabel">
        <source>Code</source>
        <translation>รหัส</translation>
    </message>
    <message id="signInIdCodeHelp">
        <source>The 12-character sign-in code from your admin</source>
        <translation>รหัสเข้าสู่ระบบ 12 ตัวที่ได้จากแอดมิน</translation>
    </message>
    <message id="signInCodeNotLatin">
        <source>The code has only English letters and digits. Switch the keyboard to English first.</source>
        <translation>รหัสมีแค่ตัวอักษรภาษาอังกฤษกับตัวเลข เปลี่ยนแป้นพิมพ์เป็นภาษาอังกฤษก่อน</translation>
    </message>
    <message id="signInCodeFull">
        <source>The code has 12 characters; it is complete.</source>
        <translation>รหัสมี 12 ตัว พิมพ์ครบแล้ว</translation>
    </message>
    <message id="signInWrongIdOrCode">
        <source>Wrong ID or code</source>
        <translation>ไอดีหรือรหัสไม่ถูกต้อง</translation>
    </message>
    <message id="signInTooManyAttemptsWait">
        <source>Too many attempts. Wait %1 minutes</source>
        <translation>ลองผิดหลายครั้ง รออีก %1 นาที</translation>
    </message>
    <message id="signInTryAgainInMinutes">
        <source>Try again in %1 minutes</source>
        <translation>ลองใหม่อีก %1 นาที</translation>
    </message>
    <message id="signInQrInvalid">
        <source>Invalid or expired QR code</source>
        <translation>QR โค้ดไม่ถูกต้องหรือหมดอายุ</translation>
    </message>
    <message id="signInQrExpired">
        <source>QR code expired</source>
        <translation>QR โค้ดหมดอายุแล้ว</translation>
    </message>
    <message id="signInQrTooManyAttempts">
        <source>Too many attempts. Try again later</source>
        <translation>ลองหลายครั้งแล้ว ลองใหม่อีกสักพัก</translation>
    </message>
    <message id="signInQrTapForNewCode">
        <source>Tap to show a new code</source>
        <translation>แตะเพื่อแสดงรหัสใหม่</translation>
    </message>
    <message id="signInQrCreateNewCode">
        <source>Create new code</source>
        <translation>สร้างโค้ดใหม่</translation>
    </message>
    <message id="signInQrStepOpenApp">
        <source>Open ZaviVari on your phone</source>
        <translation>เปิดแอป ZaviVari บนมือถือ</translation>
    </message>
    <message id="signInQrStepSettings">
        <source>Go to Settings &gt; Active sessions &gt; Link a computer</source>
        <translation>ไปที่ ตั้งค่า &gt; อุปกรณ์ที่ใช้งานอยู่ &gt; เชื่อมต่อคอมพิวเตอร์</translation>
    </message>
    <message id="signInQrStepScan">
        <source>Scan this code with your phone</source>
        <translation>สแกนโค้ดนี้ด้วยมือถือ</translation>
    </message>
    <message id="back">
        <source>Back</source>
        <translation>ย้อนกลับ</translation>
    </message>
    <message id="newMessage">
        <source>New message</source>
        <translation>ข้อความใหม่</translation>
    </message>
    <message id="addContact">
        <source>Add contact</source>
        <translation>เพิ่มรายชื่อ</translation>
    </message>
    <message id="myQrCode">
        <source>My QR code</source>
        <translation>QR โค้ดของฉัน</translation>
    </message>
    <message id="edit">
        <source>Edit</source>
        <translation>แก้ไข</translation>
    </message>
    <message id="setNewPhoto">
        <source>Set new photo</source>
        <translation>ตั้งรูปใหม่</translation>
    </message>
    <message id="chatMenuSearchMembers">
        <source>Search members</source>
        <translation>ค้นหาสมาชิก</translation>
    </message>
    <message id="more">
        <source>More</source>
        <translation>เพิ่มเติม</translation>
    </message>
    <message id="copy">
        <source>Copy</source>
        <translation>คัดลอก</translation>
    </message>
    <message id="profileUsername">
        <source>Username</source>
        <translation>ชื่อผู้ใช้</translation>
    </message>
    <message id="profilePhoneNumber">
        <source>Phone number</source>
        <translation>เบอร์โทรศัพท์</translation>
    </message>
    <message id="profileStatus">
        <source>Status</source>
        <translation>สถานะ</translation>
    </message>
    <message id="loadingOldMessages">
        <source>Loading old messages…</source>
        <translation>กำลังโหลดข้อความเก่า…</translation>
    </message>
    <message id="serviceLoginCodeTitle">
        <source>Login code</source>
        <translation>รหัสเข้าสู่ระบบ</translation>
    </message>
    <message id="serviceLoginCodeUse">
        <source>Use this code on the device you are signing in on</source>
        <translation>ใช้รหัสนี้ในเครื่องที่กำลังเข้าสู่ระบบ</translation>
    </message>
    <message id="serviceLoginCodeNeverTell">
        <source>Never tell anyone this code. If you did not ask for it, do nothing.</source>
        <translation>ห้ามบอกรหัสนี้กับใคร ถ้าไม่ได้ขอ ไม่ต้องทำอะไร</translation>
    </message>
    <message id="serviceNewSignInTitle">
        <source>New sign-in</source>
        <translation>มีการเข้าสู่ระบบใหม่</translation>
    </message>
    <message id="serviceSignInsBefore">
        <source>Sign-ins before this one: %1</source>
        <translation>ก่อนหน้านี้มีการเข้าสู่ระบบอีก %1 ครั้ง</translation>
    </message>
    <message id="serviceNotYouAdvice">
        <source>If this was not you, remove that device and tell an admin.</source>
        <translation>ถ้าไม่ใช่คุณ ให้นำอุปกรณ์นั้นออกแล้วแจ้งแอดมิน</translation>
    </message>
    <message id="serviceSeeDevices">
        <source>See devices</source>
        <translation>ดูอุปกรณ์</translation>
    </message>
    <message id="chatListPeople">
        <source>People</source>
        <translation>คน</translation>
    </message>
    <message id="chatListTitle">
        <source>Chats</source>
        <translation>แชท</translation>
    </message>
    <message id="chatListAllChats">
        <source>All chats</source>
        <translation>แชททั้งหมด</translation>
    </message>
    <message id="chatListDirect">
        <source>Direct</source>
        <translation>ส่วนตัว</translation>
    </message>
    <message id="chatListGroups">
        <source>Groups</source>
        <translation>กลุ่ม</translation>
    </message>
    <message id="chatListTelegramLoading">
        <source>Loading chats from Telegram…</source>
        <translation>กำลังโหลดแชทจาก Telegram…</translation>
    </message>
    <message id="chatListTelegramChatsFound">
        <source>%1 chats found</source>
        <translation>พบแล้ว %1 แชท</translation>
    </message>
    <message id="chatListTelegramAll">
        <source>All</source>
        <translation>ทั้งหมด</translation>
    </message>
    <message id="chatListTelegramPrivate">
        <source>Private</source>
        <translation>ส่วนตัว</translation>
    </message>
    <message id="chatListTelegramGroups">
        <source>Groups</source>
        <translation>กลุ่ม</translation>
    </message>
    <message id="chatListTelegramChannels">
        <source>Channels</source>
        <translation>ช่อง</translation>
    </message>
    <message id="contactsNewContact">
        <source>New contact</source>
        <translation>รายชื่อใหม่</translation>
    </message>
    <message id="chatListTelegramEmpty">
        <source>Connect Telegram to see your Telegram chats here.</source>
        <translation>เชื่อม Telegram เพื่อดูแชท Telegram ที่นี่</translation>
    </message>
    <message id="telegramFileGone">
        <source>This file is no longer kept. Open it in Telegram.</source>
        <translation>ไม่ได้เก็บไฟล์นี้ไว้แล้ว เปิดดูได้ใน Telegram</translation>
    </message>
    <message id="chatListUnread">
        <source>Unread</source>
        <translation>ยังไม่อ่าน</translation>
    </message>
    <message id="chatListArchivedChats">
        <source>Archived chats</source>
        <translation>แชทที่เก็บถาวร</translation>
    </message>
    <message id="chatListSavedMessages">
        <source>Saved Messages</source>
        <translation>ข้อความที่บันทึก</translation>
    </message>
    <message id="chatListMessagesSection">
        <source>Messages</source>
        <translation>ข้อความ</translation>
    </message>
    <message id="chatListNothingFound">
        <source>Nothing found</source>
        <translation>ไม่พบผลลัพธ์</translation>
    </message>
    <message id="chatListSearchMore">
        <source>Search more</source>
        <translation>ค้นหาเพิ่ม</translation>
    </message>
    <message id="chatListEditFolder">
        <source>Edit folder</source>
        <translation>แก้ไขโฟลเดอร์</translation>
    </message>
    <message id="chatListNoMessagesYet">
        <source>No messages yet</source>
        <translation>ยังไม่มีข้อความ</translation>
    </message>
    <message id="chatListWaitingForServer">
        <source>Waiting for server...</source>
        <translation>กำลังรอเซิร์ฟเวอร์...</translation>
    </message>
    <message id="chatListSynchronizing">
        <source>Synchronizing… Please wait.</source>
        <translation>กำลังซิงค์… โปรดรอสักครู่</translation>
    </message>
    <message id="chatListSynchronizingProgress">
        <source> Synchronizing… (%1%)</source>
        <translation> กำลังซิงค์… (%1%)</translation>
    </message>
    <message id="chatListSearchChats">
        <source>Search chats</source>
        <translation>ค้นหาแชท</translation>
    </message>
    <message id="chatListNoChatsInFolder">
        <source>No chats in this folder</source>
        <translation>ยังไม่มีแชทในโฟลเดอร์นี้</translation>
    </message>
    <message id="chatListNewChat">
        <source>New chat</source>
        <translation>แชทใหม่</translation>
    </message>
    <message id="chatListNewGroup">
        <source>New group</source>
        <translation>กลุ่มใหม่</translation>
    </message>
    <message id="chatListMessageAColleague">
        <source>Message a colleague</source>
        <translation>ส่งข้อความหาเพื่อนร่วมงาน</translation>
    </message>
    <message id="chatListDraft">
        <source>Draft</source>
        <translation>แบบร่าง</translation>
    </message>
    <message id="chatListAcceptInvite">
        <source>Accept</source>
        <translation>ตอบรับ</translation>
    </message>
    <message id="chatListDeclineInvite">
        <source>Decline invitation</source>
        <translation>ปฏิเสธคำเชิญ</translation>
    </message>
    <message id="chatListPinned">
        <source>Pinned</source>
        <translation>ปักหมุด</translation>
    </message>
    <message id="chatListThread">
        <source>Thread</source>
        <translation>เธรด</translation>
    </message>
    <message id="chatListOnline">
        <source>Online</source>
        <translation>ออนไลน์</translation>
    </message>
    <message id="chatListPartnerTyping">
        <source>is typing</source>
        <translation>กำลังพิมพ์</translation>
    </message>
    <message id="chatListOneTyping">
        <source>%1 is typing…</source>
        <translation>%1 กำลังพิมพ์…</translation>
    </message>
    <message id="chatListTwoTyping">
        <source>%1 and %2 are typing…</source>
        <translation>%1 และ %2 กำลังพิมพ์…</translation>
    </message>
    <message id="chatListManyTyping">
        <source>%1 and %2 others are typing…</source>
        <translation>%1 และอีก %2 คนกำลังพิมพ์…</translation>
    </message>
    <message id="chatListMutedUntil">
        <source>Muted until %1</source>
        <translation>ปิดเสียงถึง %1</translation>
    </message>
    <message id="chatListMutedUntilTomorrow">
        <source>Muted until tomorrow %1</source>
        <translation>ปิดเสียงถึงพรุ่งนี้ %1</translation>
    </message>
    <message id="chatListMessageUnavailable">
        <source>Message unavailable</source>
        <translation>เปิดข้อความนี้ไม่ได้</translation>
    </message>
    <message id="chatListChatUpdated">
        <source>Chat updated</source>
        <translation>อัปเดตแชทแล้ว</translation>
    </message>
    <message id="chatListGroupInvite">
        <source>📨 Group chat invite</source>
        <translation>📨 คำเชิญเข้าแชทกลุ่ม</translation>
    </message>
    <message id="chatListNewChatRequest">
        <source>📩 New chat request</source>
        <translation>📩 คำขอแชทใหม่</translation>
    </message>
    <message id="chatListBanned">
        <source>You have been banned from this chat</source>
        <translation>คุณถูกแบนจากแชทนี้</translation>
    </message>
    <message id="messageTableCut">
        <source>The table is too large to show whole; it is shown cut.</source>
        <translation>ตารางนี้ใหญ่เกินกว่าจะแสดงทั้งหมด จึงแสดงเพียงบางส่วน</translation>
    </message>
    <message id="messageEdited">
        <source>(edited)</source>
        <translation>(แก้ไขแล้ว)</translation>
    </message>
    <message id="messageNotSent">
        <source>Could not be sent</source>
        <translation>ส่งไม่สำเร็จ</translation>
    </message>
    <message id="messageTryToSendAgain">
        <source>Try to send again</source>
        <translation>ลองส่งอีกครั้ง</translation>
    </message>
    <message id="messageDelete">
        <source>Delete</source>
        <translation>ลบ</translation>
    </message>
    <message id="messageMoreEvents">
        <source>More events</source>
        <translation>เหตุการณ์เพิ่มเติม</translation>
    </message>
    <message id="messageShowMore">
        <source>Show more</source>
        <translation>แสดงเพิ่มเติม</translation>
    </message>
    <message id="messageShowLess">
        <source>Show less</source>
        <translation>แสดงน้อยลง</translation>
    </message>
    <message id="messageUnavailableRetry">
        <source>Message unavailable. Tap to retry</source>
        <translation>ยังเปิดข้อความนี้ไม่ได้ แตะเพื่อลองใหม่</translation>
    </message>
    <message id="messageStartedACall">
        <source> started a call</source>
        <translation> เริ่มการโทร</translation>
    </message>
    <message id="messageSelect">
        <source>Select</source>
        <translation>เลือก</translation>
    </message>
    <message id="messageForwardedFrom">
        <source>Forwarded from</source>
        <translation>ส่งต่อจาก</translation>
    </message>
    <message id="chatLoadMore">
        <source>Load more…</source>
        <translation>โหลดเพิ่ม…</translation>
    </message>
    <message id="chatWriteMessage">
        <source>Write a message…</source>
        <translation>พิมพ์ข้อความ…</translation>
    </message>
    <message id="chatAddCaption">
        <source>Add a caption…</source>
        <translation>เพิ่มคำบรรยาย…</translation>
    </message>
    <message id="chatSend">
        <source>Send</source>
        <translation>ส่ง</translation>
    </message>
    <message id="chatEditCaption">
        <source>Edit caption</source>
        <translation>แก้ไขคำบรรยาย</translation>
    </message>
    <message id="chatReplyingTo">
        <source>Reply to</source>
        <translation>ตอบกลับ</translation>
    </message>
    <message id="chatGoToMention">
        <source>Go to the next mention</source>
        <translation>ไปยังข้อความที่กล่าวถึงคุณ</translation>
    </message>
    <message id="chatGoToLatest">
        <source>Go to the latest messages</source>
        <translation>ไปยังข้อความล่าสุด</translation>
    </message>
    <message id="chatFile">
        <source>File</source>
        <translation>ไฟล์</translation>
    </message>
    <message id="chatEmoji">
        <source>Emojis</source>
        <translation>อีโมจิ</translation>
    </message>
    <message id="chatSelectMessages">
        <source>Select messages</source>
        <translation>เลือกข้อความ</translation>
    </message>
    <message id="chatEvents">
        <source>%1 events</source>
        <translation>%1 เหตุการณ์</translation>
    </message>
    <message id="chatUnreadMessages">
        <source>Unread messages</source>
        <translation>ข้อความที่ยังไม่ได้อ่าน</translation>
    </message>
    <message id="chatUnableToLoadTimeline">
        <source>Unable to load timeline</source>
        <translation>โหลดข้อความไม่ได้</translation>
    </message>
    <message id="chatToday">
        <source>Today</source>
        <translation>วันนี้</translation>
    </message>
    <message id="chatYesterday">
        <source>Yesterday</source>
        <translation>เมื่อวาน</translation>
    </message>
    <message id="chatUnknownUser">
        <source>User</source>
        <translation>ผู้ใช้</translation>
    </message>
    <message id="chatOnlyAdminsCanPost">
        <source>Only admins can post in this chat</source>
        <translation>เฉพาะผู้ดูแลที่โพสต์ได้</translation>
    </message>
    <message id="chatEncryptionNotReady">
        <source>Encryption is not ready on this device yet, so you cannot write in this chat</source>
        <translation>การเข้ารหัสบนอุปกรณ์นี้ยังไม่พร้อม จึงยังส่งข้อความในแชทนี้ไม่ได้</translation>
    </message>
    <message id="chatRoomReplaced">
        <source>This chat has been replaced and takes no more messages</source>
        <translation>แชทนี้ถูกแทนที่แล้ว จึงส่งข้อความไม่ได้อีก</translation>
    </message>
    <message id="chatEnterNewChat">
        <source>Enter new chat</source>
        <translation>เข้าสู่แชทใหม่</translation>
    </message>
    <message id="chatPartnerLeftLeave">
        <source>Leave</source>
        <translation>ออก</translation>
    </message>
    <message id="chatReopenChat">
        <source>Reopen chat</source>
        <translation>เปิดแชทอีกครั้ง</translation>
    </message>
    <message id="chatNotParticipating">
        <source>You are no longer participating in this chat</source>
        <translation>คุณไม่ได้อยู่ในแชทนี้แล้ว</translation>
    </message>
    <message id="chatPhotoOrVideo">
        <source>Photo or video</source>
        <translation>รูปหรือวิดีโอ</translation>
    </message>
    <message id="chatPoll">
        <source>Poll</source>
        <translation>โพล</translation>
    </message>
    <message id="chatReportCase">
        <source>Report a case</source>
        <translation>แจ้งเคส</translation>
    </message>
    <message id="chatSeenBy">
        <source>Seen by %1</source>
        <translation>อ่านแล้วโดย %1</translation>
    </message>
    <message id="chatJumpToDate">
        <source>Jump to date</source>
        <translation>ไปที่วันที่</translation>
    </message>
    <message id="chatJump">
        <source>Jump</source>
        <translation>ไป</translation>
    </message>
    <message id="chatJumpToLastRead">
        <source>Jump to last read message</source>
        <translation>ไปยังข้อความที่อ่านล่าสุด</translation>
    </message>
    <message id="chatMessageHint">
        <source>Message</source>
        <translation>ข้อความ</translation>
    </message>
    <message id="chatPageOops">
        <source>Oops, something went wrong…</source>
        <translation>ขออภัย มีบางอย่างผิดพลาด…</translation>
    </message>
    <message id="chatHeaderOnline">
        <source>Online</source>
        <translation>ออนไลน์</translation>
    </message>
    <message id="chatHeaderLastSeenRecently">
        <source>last seen recently</source>
        <translation>ใช้งานเมื่อเร็วๆ นี้</translation>
    </message>
    <message id="chatHeaderLastActive">
        <source>Last active: %1</source>
        <translation>ใช้งานล่าสุด: %1</translation>
    </message>
    <message id="developerBadge">
        <source>Developer</source>
        <translation>Developer</translation>
    </message>
    <message id="chatHeaderMembers">
        <source>%1 members</source>
        <translation>สมาชิก %1 คน</translation>
    </message>
    <message id="chatHeaderMembersOnline">
        <source>%1 members, %2 online</source>
        <translation>สมาชิก %1 คน ออนไลน์ %2 คน</translation>
    </message>
    <message id="chatNoMessagesFromDate">
        <source>No messages from this date</source>
        <translation>ไม่มีข้อความตั้งแต่วันนั้น</translation>
    </message>
    <message id="chatJumpToDateFailed">
        <source>Couldn't jump to date. Try again</source>
        <translation>ไปที่วันที่ไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="chatNothingFound">
        <source>Nothing found</source>
        <translation>ไม่พบผลลัพธ์</translation>
    </message>
    <message id="messageActionReply">
        <source>Reply</source>
        <translation>ตอบกลับ</translation>
    </message>
    <message id="messageActionCopyText">
        <source>Copy text</source>
        <translation>คัดลอกข้อความ</translation>
    </message>
    <message id="messageActionPin">
        <source>Pin</source>
        <translation>ปักหมุด</translation>
    </message>
    <message id="messageActionUnpin">
        <source>Unpin</source>
        <translation>เลิกปักหมุด</translation>
    </message>
    <message id="messageActionForward">
        <source>Forward</source>
        <translation>ส่งต่อ</translation>
    </message>
    <message id="stickerSearchHint">
        <source>Search stickers</source>
        <translation>ค้นหาสติกเกอร์</translation>
    </message>
    <message id="stickerNoneFound">
        <source>No emotes found. 😕</source>
        <translation>ไม่พบอีโมจิ 😕</translation>
    </message>
    <message id="stickerDiscover">
        <source>Discover</source>
        <translation>สำรวจ</translation>
    </message>
    <message id="emojiPanelEmojis">
        <source>Emojis</source>
        <translation>อีโมจิ</translation>
    </message>
    <message id="emojiPanelStickers">
        <source>Stickers</source>
        <translation>สติกเกอร์</translation>
    </message>
    <message id="emojiCategoryRecent">
        <source>Recently used</source>
        <translation>ใช้ล่าสุด</translation>
    </message>
    <message id="emojiCategorySmileys">
        <source>Smileys &amp; People</source>
        <translation>หน้ายิ้มและผู้คน</translation>
    </message>
    <message id="emojiCategoryAnimals">
        <source>Animals &amp; Nature</source>
        <translation>สัตว์และธรรมชาติ</translation>
    </message>
    <message id="emojiCategoryFood">
        <source>Food &amp; Drink</source>
        <translation>อาหารและเครื่องดื่ม</translation>
    </message>
    <message id="emojiCategoryActivities">
        <source>Activities</source>
        <translation>กิจกรรม</translation>
    </message>
    <message id="emojiCategoryTravel">
        <source>Travel &amp; Places</source>
        <translation>การเดินทางและสถานที่</translation>
    </message>
    <message id="emojiCategoryObjects">
        <source>Objects</source>
        <translation>สิ่งของ</translation>
    </message>
    <message id="emojiCategorySymbols">
        <source>Symbols</source>
        <translation>สัญลักษณ์</translation>
    </message>
    <message id="emojiCategoryFlags">
        <source>Flags</source>
        <translation>ธง</translation>
    </message>
    <message id="emojiSearchHint">
        <source>Search emoji</source>
        <translation>ค้นหาอีโมจิ</translation>
    </message>
    <message id="emojiRecentHint">
        <source>Recently-used emotes will appear here...</source>
        <translation>อีโมจิที่ใช้ล่าสุดจะแสดงที่นี่...</translation>
    </message>
    <message id="forwardOneParticipant">
        <source>1 participant</source>
        <translation>ผู้เข้าร่วม 1 คน</translation>
    </message>
    <message id="forwardParticipants">
        <source>%1 participants</source>
        <translation>ผู้เข้าร่วม %1 คน</translation>
    </message>
    <message id="forwardOneMessageQuestion">
        <source>Forward one message?</source>
        <translation>ส่งต่อ 1 ข้อความ ไหม?</translation>
    </message>
    <message id="forwardMessagesQuestion">
        <source>Forward %1 messages?</source>
        <translation>ส่งต่อ %1 ข้อความ ไหม?</translation>
    </message>
    <message id="forwardShareTitle">
        <source>Share</source>
        <translation>แชร์</translation>
    </message>
    <message id="messageActionSeenCount">
        <source>%1 seen</source>
        <translation>อ่านแล้ว %1 คน</translation>
    </message>
    <message id="messageActionReport">
        <source>Report</source>
        <translation>รายงาน</translation>
    </message>
    <message id="messageActionMoreReactions">
        <source>More reactions</source>
        <translation>รีแอคชันเพิ่มเติม</translation>
    </message>
    <message id="messageSeenByTitle">
        <source>Seen by</source>
        <translation>ผู้ที่อ่านแล้ว</translation>
    </message>
    <message id="reportMessageTitle">
        <source>Report this message</source>
        <translation>รายงานข้อความนี้</translation>
    </message>
    <message id="reportMessageExplanation">
        <source>Your company's admins will see this message and your reason.</source>
        <translation>แอดมินของบริษัทจะเห็นข้อความนี้และเหตุผลของคุณ</translation>
    </message>
    <message id="reportMessageReasonHint">
        <source>Reason (optional)</source>
        <translation>เหตุผล (ไม่บังคับ)</translation>
    </message>
    <message id="reportMessageOk">
        <source>Report</source>
        <translation>รายงาน</translation>
    </message>
    <message id="reportMessageSent">
        <source>Report sent. The admins will review this message.</source>
        <translation>ส่งรายงานแล้ว แอดมินจะตรวจสอบข้อความนี้</translation>
    </message>
    <message id="fileSavedAt">
        <source>File has been saved at %1</source>
        <translation>บันทึกไฟล์ไว้ที่ %1 แล้ว</translation>
    </message>
    <message id="messageActionSaveFile">
        <source>Save file</source>
        <translation>บันทึกไฟล์</translation>
    </message>
    <message id="messageUnpinQuestion">
        <source>Are you sure to permanently unpin the event?</source>
        <translation>เลิกปักหมุดรายการนี้ถาวรใช่ไหม?</translation>
    </message>
    <message id="chatDeleteMessageTitle">
        <source>Delete message?</source>
        <translation>ลบข้อความ?</translation>
    </message>
    <message id="chatDeleteMessagesTitle">
        <source>Delete %1 messages?</source>
        <translation>ลบ %1 ข้อความ?</translation>
    </message>
    <message id="chatDeleteForMeAnd">
        <source>Delete for me and %1</source>
        <translation>ลบสำหรับฉันและ %1 ด้วย</translation>
    </message>
    <message id="chatDeleteForAllMembers">
        <source>Delete for all members</source>
        <translation>ลบสำหรับสมาชิกทุกคน</translation>
    </message>
    <message id="databaseEncryptionUnsupported">
        <source>Database encryption is not supported on this platform</source>
        <translation>แพลตฟอร์มนี้ไม่รองรับการเข้ารหัสฐานข้อมูล</translation>
    </message>
    <message id="chatEmptyWas">
        <source>Empty chat (was %1)</source>
        <translation>แชทว่าง (เดิมคือ %1)</translation>
    </message>
    <message id="chatGroupWith">
        <source>Group with %1</source>
        <translation>กลุ่มกับ %1</translation>
    </message>
    <message id="chatEmpty">
        <source>Empty chat</source>
        <translation>แชทว่าง</translation>
    </message>
    <message id="eventSentSticker">
        <source>😊 %1 sent a sticker</source>
        <translation>😊 %1 ส่งสติกเกอร์</translation>
    </message>
    <message id="eventRedacted">
        <source>%1 redacted an event</source>
        <translation>%1 ลบข้อความ</translation>
    </message>
    <message id="eventRemovedBy">
        <source>Removed by %1</source>
        <translation>ลบโดย %1</translation>
    </message>
    <message id="eventRedactedBy">
        <source>Redacted by %1</source>
        <translation>ลบโดย %1</translation>
    </message>
    <message id="eventSendingCanceled">
        <source>Sending canceled</source>
        <translation>ยกเลิกการส่งแล้ว</translation>
    </message>
    <message id="eventOfUnknownType">
        <source>User sent a %1 event</source>
        <translation>User ส่งเหตุการณ์ %1</translation>
    </message>
    <message id="historyCleared">
        <source>%1 cleared the chat</source>
        <translation>%1 ล้างแชท</translation>
    </message>
    <message id="eventChangedRoomAliases">
        <source>%1 changed the room aliases</source>
        <translation>%1 เปลี่ยนชื่อแทนของห้อง</translation>
    </message>
    <message id="eventChangedInvitationLink">
        <source>%1 changed the invitation link</source>
        <translation>%1 เปลี่ยนลิงก์คำเชิญ</translation>
    </message>
    <message id="eventCreatedChat">
        <source>💬 %1 created the chat</source>
        <translation>💬 %1 สร้างแชท</translation>
    </message>
    <message id="eventRoomUpgraded">
        <source>Room has been upgraded</source>
        <translation>อัปเกรดห้องแล้ว</translation>
    </message>
    <message id="eventChangedJoinRules">
        <source>%1 changed the join rules</source>
        <translation>%1 เปลี่ยนกฎการเข้าร่วม</translation>
    </message>
    <message id="eventChangedJoinRulesTo">
        <source>%1 changed the join rules to: %2</source>
        <translation>%1 เปลี่ยนกฎการเข้าร่วมเป็น: %2</translation>
    </message>
    <message id="joinRulePublic">
        <source>Anyone can join</source>
        <translation>ทุกคนเข้าร่วมได้</translation>
    </message>
    <message id="joinRuleInvite">
        <source>Invited users only</source>
        <translation>เฉพาะผู้ที่ได้รับเชิญ</translation>
    </message>
    <message id="eventChangedChatPermissions">
        <source>%1 changed the chat permissions</source>
        <translation>%1 เปลี่ยนสิทธิ์ของแชท</translation>
    </message>
    <message id="eventChangedChatName">
        <source>%1 changed the chat name</source>
        <translation>%1 เปลี่ยนชื่อแชท</translation>
    </message>
    <message id="eventChangedChatDescription">
        <source>%1 changed the chat description</source>
        <translation>%1 เปลี่ยนคำอธิบายแชท</translation>
    </message>
    <message id="eventChangedChatAvatar">
        <source>%1 changed the chat avatar</source>
        <translation>%1 เปลี่ยนรูปแชท</translation>
    </message>
    <message id="eventChangedGuestAccess">
        <source>%1 changed the guest access rules</source>
        <translation>%1 เปลี่ยนกฎการเข้าถึงของผู้เยี่ยมชม</translation>
    </message>
    <message id="eventChangedGuestAccessTo">
        <source>%1 changed the guest access rules to: %2</source>
        <translation>%1 เปลี่ยนกฎการเข้าถึงของผู้เยี่ยมชมเป็น: %2</translation>
    </message>
    <message id="guestAccessCanJoin">
        <source>Guests can join</source>
        <translation>ผู้เยี่ยมชมเข้าร่วมได้</translation>
    </message>
    <message id="guestAccessForbidden">
        <source>Guests are forbidden</source>
        <translation>ไม่อนุญาตผู้เยี่ยมชม</translation>
    </message>
    <message id="eventChangedHistoryVisibility">
        <source>%1 changed the history visibility</source>
        <translation>%1 เปลี่ยนการมองเห็นประวัติแชท</translation>
    </message>
    <message id="eventChangedHistoryVisibilityTo">
        <source>%1 changed the history visibility to: %2</source>
        <translation>%1 เปลี่ยนการมองเห็นประวัติแชทเป็น: %2</translation>
    </message>
    <message id="historyVisibilityInvited">
        <source>From the invitation</source>
        <translation>ตั้งแต่ได้รับคำเชิญ</translation>
    </message>
    <message id="historyVisibilityJoined">
        <source>From joining</source>
        <translation>ตั้งแต่เข้าร่วม</translation>
    </message>
    <message id="historyVisibilityShared">
        <source>Visible for all participants</source>
        <translation>ผู้เข้าร่วมทุกคนมองเห็น</translation>
    </message>
    <message id="historyVisibilityWorldReadable">
        <source>Visible for everyone</source>
        <translation>ทุกคนมองเห็น</translation>
    </message>
    <message id="eventActivatedEncryption">
        <source>🔐 %1 activated end to end encryption</source>
        <translation>🔐 %1 เปิดการเข้ารหัสแบบ end-to-end</translation>
    </message>
    <message id="eventAnsweredCall">
        <source>%1 answered the call</source>
        <translation>%1 รับสายแล้ว</translation>
    </message>
    <message id="eventEndedCall">
        <source>%1 ended the call</source>
        <translation>%1 วางสายแล้ว</translation>
    </message>
    <message id="eventStartedCall">
        <source>%1 started a call</source>
        <translation>%1 เริ่มการโทร</translation>
    </message>
    <message id="eventSentCallInformation">
        <source>%1 sent call information</source>
        <translation>%1 ส่งข้อมูลการโทร</translation>
    </message>
    <message id="eventReacted">
        <source>%1 reacted with %2</source>
        <translation>%1 รีแอค %2</translation>
    </message>
    <message id="eventStartedPoll">
        <source>%1 started a poll</source>
        <translation>%1 started a poll</translation>
    </message>
    <message id="eventPollEnded">
        <source>Poll has been ended</source>
        <translation>โพลปิดแล้ว</translation>
    </message>
    <message id="memberChangedAvatar">
        <source>%1 changed their avatar</source>
        <translation>%1 เปลี่ยนรูปโปรไฟล์</translation>
    </message>
    <message id="memberChangedDisplayName">
        <source>%1 changed their displayname to: '%2'</source>
        <translation>%1 เปลี่ยนชื่อที่แสดงเป็น '%2'</translation>
    </message>
    <message id="memberYouJoined">
        <source>You joined the chat</source>
        <translation>คุณเข้าร่วมแชท</translation>
    </message>
    <message id="memberJoined">
        <source>👋 %1 joined the chat</source>
        <translation>👋 %1 เข้าร่วมแชท</translation>
    </message>
    <message id="memberAcceptedInvitation">
        <source>👍 %1 accepted the invitation</source>
        <translation>👍 %1 ตอบรับคำเชิญ</translation>
    </message>
    <message id="memberYouRejectedInvitation">
        <source>You rejected the invitation</source>
        <translation>คุณปฏิเสธคำเชิญ</translation>
    </message>
    <message id="memberRejectedInvitation">
        <source>%1 rejected the invitation</source>
        <translation>%1 ปฏิเสธคำเชิญ</translation>
    </message>
    <message id="memberYouWithdrewInvitation">
        <source>You have withdrawn the invitation for %1</source>
        <translation>คุณยกเลิกคำเชิญของ %1</translation>
    </message>
    <message id="memberWithdrewInvitation">
        <source>%1 has withdrawn the invitation for %2</source>
        <translation>%1 ยกเลิกคำเชิญของ %2</translation>
    </message>
    <message id="memberLeft">
        <source>🚪 %1 left the chat</source>
        <translation>🚪 %1 ออกจากแชท</translation>
    </message>
    <message id="memberYouKicked">
        <source>👞 You kicked %1</source>
        <translation>👞 คุณนำ %1 ออกจากแชท</translation>
    </message>
    <message id="memberKicked">
        <source>👞 %1 kicked %2</source>
        <translation>👞 %1 นำ %2 ออกจากแชท</translation>
    </message>
    <message id="memberYouInvited">
        <source>📩 You invited %1</source>
        <translation>📩 คุณเชิญ %1</translation>
    </message>
    <message id="memberInvitedYou">
        <source>📩 You have been invited by %1</source>
        <translation>📩 %1 เชิญคุณ</translation>
    </message>
    <message id="memberInvited">
        <source>📩 %1 invited %2</source>
        <translation>📩 %1 เชิญ %2</translation>
    </message>
    <message id="memberYouBanned">
        <source>You banned %1</source>
        <translation>คุณแบน %1</translation>
    </message>
    <message id="memberBanned">
        <source>%1 banned %2</source>
        <translation>%1 แบน %2</translation>
    </message>
    <message id="memberYouUnbanned">
        <source>You unbanned %1</source>
        <translation>คุณยกเลิกการแบน %1</translation>
    </message>
    <message id="memberUnbanned">
        <source>%1 unbanned %2</source>
        <translation>%1 ยกเลิกการแบน %2</translation>
    </message>
    <message id="memberKnocked">
        <source>🚪 %1 has knocked</source>
        <translation>🚪 %1 ขอเข้าร่วม</translation>
    </message>
    <message id="decryptionChannelCorrupted">
        <source>The encryption has been corrupted.</source>
        <translation>การเข้ารหัสเสียหาย.</translation>
    </message>
    <message id="decryptionNotEnabled">
        <source>Encryption is not enabled.</source>
        <translation>ยังไม่ได้เปิดการเข้ารหัส.</translation>
    </message>
    <message id="decryptionUnknownAlgorithm">
        <source>Unknown encryption algorithm.</source>
        <translation>อัลกอริทึมการเข้ารหัสที่ไม่รู้จัก.</translation>
    </message>
    <message id="decryptionNoSessionKey">
        <source>This message is not readable yet.</source>
        <translation>ยังอ่านข้อความนี้ไม่ได้.</translation>
    </message>
    <message id="messageSentPicture">
        <source>🖼️ %1 sent a picture</source>
        <translation>🖼️ %1 ส่งรูปภาพ</translation>
    </message>
    <message id="messageSentFile">
        <source>📁 %1 sent a file</source>
        <translation>📁 %1 ส่งไฟล์</translation>
    </message>
    <message id="messageSentAudio">
        <source>🎤 %1 sent an audio</source>
        <translation>🎤 %1 ส่งข้อความเสียง</translation>
    </message>
    <message id="messageVoiceFrom">
        <source>🎙️ %1 - Voice message from %2</source>
        <translation>🎙️ %1 - ข้อความเสียงจาก %2</translation>
    </message>
    <message id="messageSentVideo">
        <source>🎥 %1 sent a video</source>
        <translation>🎥 %1 ส่งวิดีโอ</translation>
    </message>
    <message id="messageSharedLocation">
        <source>%1 shared their location</source>
        <translation>%1 แชร์ตำแหน่ง</translation>
    </message>
    <message id="messageIncomingCall">
        <source>Incoming call from %1</source>
        <translation>สายเรียกเข้าจาก %1</translation>
    </message>
    <message id="messageCouldNotDecrypt">
        <source>Could not decrypt message: %1</source>
        <translation>ไม่สามารถถอดรหัสข้อความ: %1</translation>
    </message>
    <message id="sendFileTitleFiles">
        <source>%1 Files</source>
        <translation>ไฟล์ %1 รายการ</translation>
    </message>
    <message id="sendFileTitleMedia">
        <source>%1 Media</source>
        <translation>สื่อ %1 รายการ</translation>
    </message>
    <message id="sendFileTooLarge">
        <source>%1: File too large. Limit: %2</source>
        <translation>%1: ไฟล์ใหญ่เกิน ส่งได้ไม่เกิน %2</translation>
    </message>
    <message id="sendFileCaptionHint">
        <source>Add a caption…</source>
        <translation>เพิ่มคำบรรยาย…</translation>
    </message>
    <message id="sendFileCompressed">
        <source>Send compressed</source>
        <translation>ส่งแบบบีบอัด</translation>
    </message>
    <message id="sendFileUncompressed">
        <source>Send without compression</source>
        <translation>ส่งแบบไม่บีบอัด</translation>
    </message>
    <message id="sendFileCalculatingSize">
        <source>Calculating file size...</source>
        <translation>กำลังคำนวณขนาดไฟล์...</translation>
    </message>
    <message id="sendFileSizeUnknown">
        <source>Oops, something went wrong…</source>
        <translation>ขออภัย มีบางอย่างผิดพลาด…</translation>
    </message>
    <message id="chatDropOnlyLocalFiles">
        <source>Only files saved on this computer can be dropped here. Save it first, or use the attach button.</source>
        <translation>วางได้เฉพาะไฟล์ที่บันทึกอยู่ในเครื่องนี้ บันทึกลงเครื่องก่อน หรือใช้ปุ่มแนบไฟล์</translation>
    </message>
    <message id="mediaCompressing">
        <source>Compressing…</source>
        <translation>กำลังบีบอัด…</translation>
    </message>
    <message id="eventOwnUser">
        <source>You</source>
        <translation>คุณ</translation>
    </message>
    <message id="callStartedGroupVideo">
        <source>Started a group video call</source>
        <translation>เริ่มวิดีโอคอลกลุ่ม</translation>
    </message>
    <message id="callStartedGroup">
        <source>Started a group call</source>
        <translation>เริ่มการโทรกลุ่ม</translation>
    </message>
    <message id="callVideoNoAnswer">
        <source>Video call · No answer</source>
        <translation>วิดีโอคอลไม่มีผู้รับสาย</translation>
    </message>
    <message id="callNoAnswer">
        <source>No answer</source>
        <translation>ไม่มีผู้รับสาย</translation>
    </message>
    <message id="callPageLoading">
        <source>Loading…</source>
        <translation>กำลังโหลด…</translation>
    </message>
    <message id="callPageJoin">
        <source>Join call</source>
        <translation>ร่วมสาย</translation>
    </message>
    <message id="callPageStart">
        <source>Start call</source>
        <translation>เริ่มโทร</translation>
    </message>
    <message id="callPageDeclined">
        <source>Declined</source>
        <translation>ถูกปฏิเสธ</translation>
    </message>
    <message id="callPageCalling">
        <source>Calling…</source>
        <translation>กำลังโทร…</translation>
    </message>
    <message id="callPageWeakConnection">
        <source>Weak connection</source>
        <translation>สัญญาณอ่อน</translation>
    </message>
    <message id="callPageCallLost">
        <source>Call lost. Reconnecting</source>
        <translation>สายหลุด กำลังต่อใหม่</translation>
    </message>
    <message id="callPageReconnecting">
        <source>Reconnecting…</source>
        <translation>กำลังเชื่อมต่อใหม่…</translation>
    </message>
    <message id="callPageActiveMembers">
        <source>%1 active call members</source>
        <translation>อยู่ในสาย %1 คน</translation>
    </message>
    <message id="callPageCouldNotConnect">
        <source>Could not connect. Try again</source>
        <translation>โทรไม่ติด ลองอีกครั้ง</translation>
    </message>
    <message id="callPageOpenSettings">
        <source>Open Settings</source>
        <translation>เปิด Settings</translation>
    </message>
    <message id="callPageToggleMicrophone">
        <source>Toggle microphone</source>
        <translation>เปิด/ปิดไมค์</translation>
    </message>
    <message id="callPageToggleCamera">
        <source>Toggle camera</source>
        <translation>เปิด/ปิดกล้อง</translation>
    </message>
    <message id="callPageStopScreenShare">
        <source>Stop screensharing</source>
        <translation>หยุดแชร์หน้าจอ</translation>
    </message>
    <message id="callPageStartScreenShare">
        <source>Start screensharing</source>
        <translation>เริ่มแชร์หน้าจอ</translation>
    </message>
    <message id="callPageLowerHand">
        <source>Lower hand</source>
        <translation>ลดมือลง</translation>
    </message>
    <message id="callPageRaiseHand">
        <source>Raise hand</source>
        <translation>ยกมือ</translation>
    </message>
    <message id="callPageHangUp">
        <source>Hang up</source>
        <translation>วางสาย</translation>
    </message>
    <message id="callPageSelectCamera">
        <source>Select camera</source>
        <translation>เลือกกล้อง</translation>
    </message>
    <message id="callPageSelectMicrophone">
        <source>Select microphone</source>
        <translation>เลือกไมโครโฟน</translation>
    </message>
    <message id="callPageSelectSpeaker">
        <source>Select speaker</source>
        <translation>เลือกลำโพง</translation>
    </message>
    <message id="callPageCannotConnectAudio">
        <source>Cannot connect audio</source>
        <translation>เชื่อมต่อเสียงไม่ได้</translation>
    </message>
    <message id="callCancelledVideo">
        <source>Cancelled video call</source>
        <translation>ยกเลิกวิดีโอคอล</translation>
    </message>
    <message id="callCancelled">
        <source>Cancelled call</source>
        <translation>ยกเลิกการโทร</translation>
    </message>
    <message id="callMissedVideo">
        <source>Missed video call</source>
        <translation>วิดีโอคอลที่ไม่ได้รับ</translation>
    </message>
    <message id="callMissed">
        <source>Missed call</source>
        <translation>สายที่ไม่ได้รับ</translation>
    </message>
    <message id="callOutgoingVideo">
        <source>Outgoing video call</source>
        <translation>วิดีโอคอลโทรออก</translation>
    </message>
    <message id="callOutgoing">
        <source>Outgoing call</source>
        <translation>สายโทรออก</translation>
    </message>
    <message id="callIncomingVideo">
        <source>Incoming video call</source>
        <translation>วิดีโอคอลเรียกเข้า</translation>
    </message>
    <message id="callIncoming">
        <source>Incoming call</source>
        <translation>สายเรียกเข้า</translation>
    </message>
    <message id="callDecline">
        <source>Decline</source>
        <translation>ปฏิเสธ</translation>
    </message>
    <message id="callAnswer">
        <source>Answer</source>
        <translation>รับสาย</translation>
    </message>
    <message id="callAnswerVideo">
        <source>Answer with video</source>
        <translation>รับด้วยวิดีโอ</translation>
    </message>
    <message id="callRingBanner">
        <source>%1 is calling</source>
        <translation>%1 กำลังโทรหา</translation>
    </message>
    <message id="callEndAndAnswer">
        <source>End &amp; answer</source>
        <translation>วางสายแล้วรับ</translation>
    </message>
    <message id="callRemovedNotice">
        <source>You were removed from the call</source>
        <translation>คุณถูกนำออกจากสาย</translation>
    </message>
    <message id="callWindowHangUp">
        <source>Hang up</source>
        <translation>วางสาย</translation>
    </message>
    <message id="callDurationSeconds">
        <source>%1 sec</source>
        <translation>%1 วินาที</translation>
    </message>
    <message id="callDurationMinutes">
        <source>%1 min</source>
        <translation>%1 นาที</translation>
    </message>
    <message id="callDurationHours">
        <source>%1 h %2 min</source>
        <translation>%1 ชม. %2 นาที</translation>
    </message>
    <message id="pollOneVote">
        <source>One vote</source>
        <translation>1 โหวต</translation>
    </message>
    <message id="pollVotes">
        <source>%1 votes</source>
        <translation>%1 โหวต</translation>
    </message>
    <message id="pollEnd">
        <source>End poll</source>
        <translation>ปิดโพล</translation>
    </message>
    <message id="pollAnswersVisibleWhenEnded">
        <source>Answers will be visible when poll has ended</source>
        <translation>จะเห็นคำตอบเมื่อปิดโพลแล้ว</translation>
    </message>
    <message id="pollUnparsable">
        <source>Unable to parse poll event...</source>
        <translation>ไม่สามารถอ่านโพลได้...</translation>
    </message>
    <message id="pollStart">
        <source>Start poll</source>
        <translation>สร้างโพล</translation>
    </message>
    <message id="pollQuestion">
        <source>Poll question</source>
        <translation>คำถามโพล</translation>
    </message>
    <message id="pollAnswerOption">
        <source>Answer option</source>
        <translation>ตัวเลือกคำตอบ</translation>
    </message>
    <message id="pollAddAnswerOption">
        <source>Add answer option</source>
        <translation>เพิ่มตัวเลือกคำตอบ</translation>
    </message>
    <message id="pollAnswersVisible">
        <source>Answers visible</source>
        <translation>แสดงคำตอบ</translation>
    </message>
    <message id="pollAllowMultipleAnswers">
        <source>Allow multiple answers</source>
        <translation>เลือกได้หลายคำตอบ</translation>
    </message>
    <message id="checkForUpdates">
        <source>Check for updates</source>
        <translation>ตรวจหาอัปเดต</translation>
    </message>
    <message id="updateRequiredTitle">
        <source>Update required</source>
        <translation>ต้องอัปเดตแอป</translation>
    </message>
    <message id="updateAvailableTitle">
        <source>Update available</source>
        <translation>มีเวอร์ชันใหม่</translation>
    </message>
    <message id="updateRequiredSubtitle">
        <source>Update ZaviVari to continue</source>
        <translation>อัปเดต ZaviVari เพื่อใช้งานต่อ</translation>
    </message>
    <message id="updateWhatsNew">
        <source>What's new</source>
        <translation>มีอะไรใหม่</translation>
    </message>
    <message id="updateLater">
        <source>Later</source>
        <translation>ไว้ทีหลัง</translation>
    </message>
    <message id="updateAction">
        <source>Update</source>
        <translation>อัปเดต</translation>
    </message>
    <message id="updateDownloading">
        <source>Downloading… %1%</source>
        <translation>กำลังดาวน์โหลด… %1%</translation>
    </message>
    <message id="updateInstalling">
        <source>Installing…</source>
        <translation>กำลังติดตั้ง…</translation>
    </message>
    <message id="updateRestarting">
        <source>Restarting ZaviVari…</source>
        <translation>กำลังเปิด ZaviVari ใหม่…</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed. Try again or download manually.</source>
        <translation>อัปเดตไม่สำเร็จ ลองใหม่หรือดาวน์โหลดเอง</translation>
    </message>
    <message id="updateVerifyFailed">
        <source>The update file failed verification and was deleted.</source>
        <translation>ตรวจสอบไฟล์อัปเดตไม่ผ่าน ลบไฟล์แล้ว</translation>
    </message>
    <message id="updateDownloadManually">
        <source>Download manually</source>
        <translation>ดาวน์โหลดเอง</translation>
    </message>
    <message id="updateBannerText">
        <source>ZaviVari %1 is available</source>
        <translation>ZaviVari %1 พร้อมอัปเดต</translation>
    </message>
    <message id="updateCheckFailed">
        <source>Could not check for updates.</source>
        <translation>ตรวจหาอัปเดตไม่สำเร็จ</translation>
    </message>
    <message id="updateCannotSelfUpdate">
        <source>Version %1 is out, but this device cannot update itself from the app yet. Ask your administrator to install it.</source>
        <translation>มีรุ่นใหม่ %1 แล้ว แต่เครื่องนี้ยังอัปเดตในแอปเองไม่ได้ ต้องให้ผู้ดูแลระบบติดตั้งให้</translation>
    </message>
    <message id="updateUpToDate">
        <source>Up to date · %1</source>
        <translation>เวอร์ชันล่าสุดแล้ว · %1</translation>
    </message>
    <message id="aboutApp">
        <source>About ZaviVari</source>
        <translation>เกี่ยวกับ ZaviVari</translation>
    </message>
    <message id="notificationMarkAsRead">
        <source>Mark as read</source>
        <translation>ทำเครื่องหมายว่าอ่านแล้ว</translation>
    </message>
    <message id="notificationMute">
        <source>Mute</source>
        <translation>ปิดเสียง</translation>
    </message>
    <message id="notificationEnterCall">
        <source>Join call</source>
        <translation>เข้าร่วมการโทร</translation>
    </message>
    <message id="notificationGroupCall">
        <source>Group call</source>
        <translation>โทรกลุ่ม</translation>
    </message>
    <message id="chatVoiceCall">
        <source>Voice call</source>
        <translation>โทรด้วยเสียง</translation>
    </message>
    <message id="chatUnmute">
        <source>Unmute</source>
        <translation>เปิดเสียง</translation>
    </message>
    <message id="chatMuteChat">
        <source>Mute chat</source>
        <translation>ปิดเสียงแชท</translation>
    </message>
    <message id="chatUserInfo">
        <source>User info</source>
        <translation>ข้อมูลผู้ใช้</translation>
    </message>
    <message id="chatGroupInfo">
        <source>Group info</source>
        <translation>ข้อมูลกลุ่ม</translation>
    </message>
    <message id="chatClearChat">
        <source>Clear chat</source>
        <translation>ล้างแชท</translation>
    </message>
    <message id="chatDeleteChat">
        <source>Delete chat</source>
        <translation>ลบแชท</translation>
    </message>
    <message id="chatLeaveGroup">
        <source>Leave group</source>
        <translation>ออกจากกลุ่ม</translation>
    </message>
    <message id="chatCopyToClipboard">
        <source>Copy to clipboard</source>
        <translation>คัดลอกไปยังคลิปบอร์ด</translation>
    </message>
    <message id="chatDownloadFile">
        <source>Download file</source>
        <translation>ดาวน์โหลดไฟล์</translation>
    </message>
    <message id="chatMessageInfo">
        <source>Message info</source>
        <translation>ข้อมูลข้อความ</translation>
    </message>
    <message id="chatMoreOptions">
        <source>More options</source>
        <translation>ตัวเลือกเพิ่มเติม</translation>
    </message>
    <message id="chatLeaveGroupQuestion">
        <source>The chat will be moved to the archive. Other users will be able to see that you have left the chat.</source>
        <translation>แชทนี้จะถูกย้ายไปที่แชทที่เก็บถาวร ผู้ใช้อื่นจะเห็นว่าคุณออกจากแชทแล้ว</translation>
    </message>
    <message id="chatDeleteChatQuestion">
        <source>Delete this chat? You will leave it and it will disappear from your chat list.</source>
        <translation>ลบแชทนี้? คุณจะออกจากแชทนี้และแชทจะหายไปจากรายการ</translation>
    </message>
    <message id="chatMuteOneHour">
        <source>1 hour</source>
        <translation>1 ชั่วโมง</translation>
    </message>
    <message id="chatMuteEightHours">
        <source>8 hours</source>
        <translation>8 ชั่วโมง</translation>
    </message>
    <message id="chatMuteOneDay">
        <source>1 day</source>
        <translation>1 วัน</translation>
    </message>
    <message id="chatMuteOneWeek">
        <source>1 week</source>
        <translation>1 สัปดาห์</translation>
    </message>
    <message id="chatMuteUntilUnmuted">
        <source>Until I turn it back on</source>
        <translation>จนกว่าจะเปิดเอง</translation>
    </message>
    <message id="chatClearDeveloperTitle">
        <source>Clear the Developer chat?</source>
        <translation>ล้างแชทกลุ่ม Developer?</translation>
    </message>
    <message id="chatClearDeveloperMessage">
        <source>All messages, pictures and files in this group will be deleted for everyone. Open cases will be closed.</source>
        <translation>ข้อความ รูป และไฟล์ทั้งหมดในกลุ่มนี้จะถูกลบสำหรับทุกคน เคสที่ยังเปิดอยู่จะถูกปิด</translation>
    </message>
    <message id="chatClearFailed">
        <source>Could not clear chat. Try again.</source>
        <translation>ล้างแชทไม่สำเร็จ ลองใหม่อีกครั้ง</translation>
    </message>
    <message id="chatPinnedMessage">
        <source>Pinned message</source>
        <translation>ข้อความที่ปักหมุด</translation>
    </message>
    <message id="chatPinnedMessageNumber">
        <source>Pinned message #%1</source>
        <translation>ข้อความที่ปักหมุด #%1</translation>
    </message>
    <message id="chatAllPinnedMessages">
        <source>All pinned messages</source>
        <translation>ข้อความที่ปักหมุดทั้งหมด</translation>
    </message>
    <message id="chatPinnedPhoto">
        <source>Photo</source>
        <translation>รูปภาพ</translation>
    </message>
    <message id="chatPinnedVideo">
        <source>Video</source>
        <translation>วิดีโอ</translation>
    </message>
    <message id="chatPinnedVoiceMessage">
        <source>Voice message</source>
        <translation>ข้อความเสียง</translation>
    </message>
    <message id="messageInfoSender">
        <source>Sender</source>
        <translation>ผู้ส่ง</translation>
    </message>
    <message id="messageInfoTime">
        <source>Time</source>
        <translation>เวลา</translation>
    </message>
    <message id="messageInfoStatus">
        <source>Status</source>
        <translation>สถานะ</translation>
    </message>
    <message id="messageInfoNotSent">
        <source>Could not be sent</source>
        <translation>ส่งไม่สำเร็จ</translation>
    </message>
    <message id="messageInfoSending">
        <source>Sending</source>
        <translation>กำลังส่ง</translation>
    </message>
    <message id="messageInfoSent">
        <source>Sent</source>
        <translation>ส่งแล้ว</translation>
    </message>
    <message id="chatVoiceMessage">
        <source>Voice message</source>
        <translation>ข้อความเสียง</translation>
    </message>
    <message id="chatRingEveryone">
        <source>Ring everyone</source>
        <translation>โทรเรียกทุกคน</translation>
    </message>
    <message id="chatStartQuietly">
        <source>Start quietly</source>
        <translation>เริ่มสายเงียบๆ</translation>
    </message>
    <message id="chatRingOnePerson">
        <source>Ring 1 person</source>
        <translation>โทรเรียก 1 คน</translation>
    </message>
    <message id="chatRingPeople">
        <source>Ring %1 people</source>
        <translation>โทรเรียก %1 คน</translation>
    </message>
    <message id="chatRingTooMany">
        <source>More than %1 people to ring</source>
        <translation>มีคนให้โทรเรียกเกิน %1 คน</translation>
    </message>
    <message id="chatStartQuietlyDetail">
        <source>Everyone gets a notification and can join when ready</source>
        <translation>ทุกคนได้แจ้งเตือน พร้อมแล้วค่อยเข้าร่วม</translation>
    </message>
    <message id="imageEditorTitle">
        <source>Edit image</source>
        <translation>แก้ไขรูปภาพ</translation>
    </message>
    <message id="imageEditorSave">
        <source>Save</source>
        <translation>บันทึก</translation>
    </message>
    <message id="imageEditorCrop">
        <source>Crop</source>
        <translation>ครอบตัด</translation>
    </message>
    <message id="imageEditorDraw">
        <source>Draw</source>
        <translation>วาด</translation>
    </message>
    <message id="imageEditorRotateLeft">
        <source>Rotate left</source>
        <translation>หมุนซ้าย</translation>
    </message>
    <message id="imageEditorRotateRight">
        <source>Rotate right</source>
        <translation>หมุนขวา</translation>
    </message>
    <message id="imageEditorMirror">
        <source>Mirror</source>
        <translation>พลิกภาพ</translation>
    </message>
    <message id="imageEditorEraser">
        <source>Eraser</source>
        <translation>ยางลบ</translation>
    </message>
    <message id="imageEditorUndo">
        <source>Undo</source>
        <translation>เลิกทำ</translation>
    </message>
    <message id="imageEditorClear">
        <source>Clear</source>
        <translation>ล้าง</translation>
    </message>
    <message id="textAvatarTitle">
        <source>Text photo</source>
        <translation>รูปตัวอักษร</translation>
    </message>
    <message id="textAvatarHint">
        <source>Letters or emoji</source>
        <translation>ตัวอักษรหรืออีโมจิ</translation>
    </message>
    <message id="textAvatarBackground">
        <source>Background colour</source>
        <translation>สีพื้นหลัง</translation>
    </message>
    <message id="chatTakePhoto">
        <source>Take a photo</source>
        <translation>ถ่ายรูป</translation>
    </message>
    <message id="chatNoCamera">
        <source>No camera found</source>
        <translation>ไม่พบกล้อง</translation>
    </message>
    <message id="timeAgoDays">
        <source>%1 days ago</source>
        <translation>%1 วันที่แล้ว</translation>
    </message>
    <message id="timeAgoHours">
        <source>%1 hours ago</source>
        <translation>%1 ชั่วโมงที่แล้ว</translation>
    </message>
    <message id="timeAgoMinutes">
        <source>%1 minutes ago</source>
        <translation>%1 นาทีที่แล้ว</translation>
    </message>
    <message id="loginApprovalTitle">
        <source>Sign-in request</source>
        <translation>คำขอเข้าสู่ระบบ</translation>
    </message>
    <message id="loginApprovalApprovedBy">
        <source>Approved by %1</source>
        <translation>%1 อนุมัติแล้ว</translation>
    </message>
    <message id="loginApprovalDeniedBy">
        <source>Denied by %1</source>
        <translation>%1 ไม่อนุมัติ</translation>
    </message>
    <message id="loginApprovalApprove">
        <source>Approve</source>
        <translation>อนุมัติ</translation>
    </message>
    <message id="loginApprovalDeny">
        <source>Deny</source>
        <translation>ปฏิเสธ</translation>
    </message>
    <message id="loginApprovalTryAgainIn">
        <source>Try again in %1 s</source>
        <translation>ลองใหม่ได้ใน %1 วินาที</translation>
    </message>
    <message id="signInRequestsTitle">
        <source>Sign-in requests</source>
        <translation>คำขอเข้าสู่ระบบ</translation>
    </message>
    <message id="signInRequestsNone">
        <source>No requests awaiting approval</source>
        <translation>ไม่มีคำขอรออนุมัติ</translation>
    </message>
    <message id="signInRequestsRecent">
        <source>Recent approvals and denials</source>
        <translation>ผลการอนุมัติล่าสุด</translation>
    </message>
    <message id="signInRequestsForbidden">
        <source>Only approvers can see sign-in requests</source>
        <translation>เฉพาะผู้อนุมัติที่ดูคำขอเข้าสู่ระบบได้</translation>
    </message>
    <message id="signInRequestsRetry">
        <source>Try again</source>
        <translation>ลองอีกครั้ง</translation>
    </message>
    <message id="callTileJoin">
        <source>Join call</source>
        <translation>ร่วมสาย</translation>
    </message>
    <message id="callTileCalling">
        <source>Calling…</source>
        <translation>กำลังโทร…</translation>
    </message>
    <message id="callTileNoAnswer">
        <source>No answer</source>
        <translation>ไม่มีผู้รับสาย</translation>
    </message>
    <message id="callTileDeclinedByPeer">
        <source>Declined</source>
        <translation>ถูกปฏิเสธ</translation>
    </message>
    <message id="callTileCanceled">
        <source>Canceled</source>
        <translation>ยกเลิกแล้ว</translation>
    </message>
    <message id="callTileDeclined">
        <source>Declined</source>
        <translation>ปฏิเสธแล้ว</translation>
    </message>
    <message id="callTileMissed">
        <source>Missed</source>
        <translation>ไม่ได้รับสาย</translation>
    </message>
    <message id="audioCannotBePlayed">
        <source>This audio cannot be played on this computer.</source>
        <translation>เล่นไฟล์เสียงนี้บนเครื่องนี้ไม่ได้</translation>
    </message>
    <message id="videoPlay">
        <source>Play video</source>
        <translation>เล่นวิดีโอ</translation>
    </message>
    <message id="viewerLoading">
        <source>Loading…</source>
        <translation>กำลังโหลด…</translation>
    </message>
    <message id="viewerVideoLoadFailed">
        <source>Could not load this video</source>
        <translation>โหลดวิดีโอไม่สำเร็จ</translation>
    </message>
    <message id="viewerVideoUnplayable">
        <source>This video can't be played in the app</source>
        <translation>เล่นวิดีโอนี้ในแอปไม่ได้</translation>
    </message>
    <message id="viewerSaveFile">
        <source>Save file</source>
        <translation>บันทึกไฟล์</translation>
    </message>
    <message id="viewerDownloadFile">
        <source>Download file</source>
        <translation>ดาวน์โหลดไฟล์</translation>
    </message>
    <message id="viewerForward">
        <source>Forward</source>
        <translation>ส่งต่อ</translation>
    </message>
    <message id="viewerPrevious">
        <source>Previous</source>
        <translation>ก่อนหน้า</translation>
    </message>
    <message id="viewerNext">
        <source>Next</source>
        <translation>ถัดไป</translation>
    </message>
    <message id="viewerPlay">
        <source>Play</source>
        <translation>เล่น</translation>
    </message>
    <message id="viewerPause">
        <source>Pause</source>
        <translation>หยุดชั่วคราว</translation>
    </message>
    <message id="viewerMute">
        <source>Mute</source>
        <translation>ปิดเสียง</translation>
    </message>
    <message id="viewerUnmute">
        <source>Unmute</source>
        <translation>เปิดเสียง</translation>
    </message>
    <message id="viewerFillWindow">
        <source>Fill the window</source>
        <translation>ขยายเต็มหน้าต่าง</translation>
    </message>
    <message id="viewerLeaveFullWindow">
        <source>Leave full window</source>
        <translation>ย่อกลับ</translation>
    </message>
    <message id="viewerSpeed">
        <source>Playback speed</source>
        <translation>ความเร็วในการเล่น</translation>
    </message>
    <message id="viewerPosition">
        <source>Position in the video</source>
        <translation>ตำแหน่งในวิดีโอ</translation>
    </message>
    <message id="viewerVolume">
        <source>Volume</source>
        <translation>ระดับเสียง</translation>
    </message>
    <message id="nowPlayingClose">
        <source>Close</source>
        <translation>ปิด</translation>
    </message>
    <message id="voiceRecordingScreenAwake">
        <source>Recording a voice message</source>
        <translation>กำลังบันทึกข้อความเสียง</translation>
    </message>
    <message id="voiceNoMicrophone">
        <source>No microphone found. Connect a microphone or a headset and try again.</source>
        <translation>ไม่พบไมโครโฟน เสียบไมโครโฟนหรือหูฟังแล้วลองอีกครั้ง</translation>
    </message>
    <message id="voiceMicrophoneAccessOff">
        <source>Microphone access is off. Enable it in settings</source>
        <translation>ยังใช้ไมค์ไม่ได้ เปิดสิทธิ์ในตั้งค่า</translation>
    </message>
    <message id="voiceOpenSettings">
        <source>Open settings</source>
        <translation>เปิดตั้งค่า</translation>
    </message>
    <message id="voiceNoSound">
        <source>The microphone delivered no sound. Check it and record again.</source>
        <translation>ไมโครโฟนไม่ได้ส่งเสียงเข้ามา ตรวจสอบไมโครโฟนแล้วอัดใหม่</translation>
    </message>
    <message id="voiceRecord">
        <source>Record a voice message</source>
        <translation>อัดข้อความเสียง</translation>
    </message>
    <message id="voicePause">
        <source>Pause</source>
        <translation>หยุดชั่วคราว</translation>
    </message>
    <message id="voiceResume">
        <source>Resume</source>
        <translation>เล่นต่อ</translation>
    </message>
    <message id="voiceSend">
        <source>Send audio</source>
        <translation>ส่งไฟล์เสียง</translation>
    </message>
    <message id="chatCommandMessages">
        <source>Messages</source>
        <translation>ข้อความ</translation>
    </message>
    <message id="chatCommandMeHint">
        <source>Describe yourself</source>
        <translation>บรรยายสิ่งที่คุณทำ</translation>
    </message>
    <message id="chatCommandPlainHint">
        <source>Send unformatted text</source>
        <translation>ส่งข้อความแบบไม่จัดรูปแบบ</translation>
    </message>
    <message id="chatFormatLink">
        <source>Link</source>
        <translation>ลิงก์</translation>
    </message>
    <message id="chatFormatCheckList">
        <source>Check list</source>
        <translation>เช็กลิสต์</translation>
    </message>
    <message id="chatFormatBold">
        <source>Bold text</source>
        <translation>ตัวหนา</translation>
    </message>
    <message id="chatFormatItalic">
        <source>Italic text</source>
        <translation>ตัวเอียง</translation>
    </message>
    <message id="chatFormatStrikethrough">
        <source>Strikethrough</source>
        <translation>ขีดฆ่า</translation>
    </message>
    <message id="chatAddLink">
        <source>Add link</source>
        <translation>เพิ่มลิงก์</translation>
    </message>
    <message id="chatLinkHint">
        <source>www...</source>
        <translation>www...</translation>
    </message>
    <message id="chatLinkFillOut">
        <source>Please fill out</source>
        <translation>โปรดกรอกข้อมูล</translation>
    </message>
    <message id="chatLinkInvalid">
        <source>Invalid url</source>
        <translation>URL ไม่ถูกต้อง</translation>
    </message>
    <message id="chatCut">
        <source>Cut</source>
        <translation>ตัด</translation>
    </message>
    <message id="chatPaste">
        <source>Paste</source>
        <translation>วาง</translation>
    </message>
    <message id="chatSelectAll">
        <source>Select all</source>
        <translation>เลือกทั้งหมด</translation>
    </message>
    <message id="caseAttachmentFailed">
        <source>Failed to send</source>
        <translation>ส่งไม่สำเร็จ</translation>
    </message>
    <message id="caseAttachmentRemove">
        <source>Remove</source>
        <translation>ลบออก</translation>
    </message>
    <message id="caseAttachmentsMedia">
        <source>Photos and videos</source>
        <translation>รูปภาพและวิดีโอ</translation>
    </message>
    <message id="caseAttachmentsFiles">
        <source>Files</source>
        <translation>ไฟล์</translation>
    </message>
    <message id="chatSearchCounter">
        <source>%1 of %2</source>
        <translation>%1 จาก %2</translation>
    </message>
    <message id="chatSearchNotFound">
        <source>Not found</source>
        <translation>ไม่พบ</translation>
    </message>
    <message id="chatSearchFurtherBack">
        <source>Search further back</source>
        <translation>ค้นหาย้อนหลังต่อ</translation>
    </message>
    <message id="chatSearchHint">
        <source>Search in this chat</source>
        <translation>ค้นหาในแชทนี้</translation>
    </message>
    <message id="chatSearchOlder">
        <source>Older</source>
        <translation>เก่ากว่า</translation>
    </message>
    <message id="chatSearchNewer">
        <source>Newer</source>
        <translation>ใหม่กว่า</translation>
    </message>
    <message id="chatSearchPerson">
        <source>Search this person’s messages only</source>
        <translation>ค้นหาเฉพาะข้อความของคนนี้</translation>
    </message>
    <message id="chatSearchEveryone">
        <source>Search everyone</source>
        <translation>ค้นหาจากทุกคน</translation>
    </message>
    <message id="chatMenuMarkRead">
        <source>Mark as read</source>
        <translation>ทำเครื่องหมายว่าอ่านแล้ว</translation>
    </message>
    <message id="chatMenuMarkUnread">
        <source>Mark as unread</source>
        <translation>ทำเครื่องหมายว่ายังไม่อ่าน</translation>
    </message>
    <message id="chatMenuPin">
        <source>Pin</source>
        <translation>ปักหมุด</translation>
    </message>
    <message id="chatMenuUnpin">
        <source>Unpin</source>
        <translation>เลิกปักหมุด</translation>
    </message>
    <message id="chatMenuUnmuteChat">
        <source>Unmute chat</source>
        <translation>เปิดเสียงแชท</translation>
    </message>
    <message id="chatMenuArchive">
        <source>Archive</source>
        <translation>เก็บถาวร</translation>
    </message>
    <message id="chatMenuUnarchive">
        <source>Unarchive</source>
        <translation>เลิกเก็บถาวร</translation>
    </message>
    <message id="chatMenuBlock">
        <source>Block</source>
        <translation>บล็อก</translation>
    </message>
    <message id="chatMenuMore">
        <source>More</source>
        <translation>เพิ่มเติม</translation>
    </message>
    <message id="chatMenuAddToFolder">
        <source>Add to folder</source>
        <translation>เพิ่มลงโฟลเดอร์</translation>
    </message>
    <message id="chatMenuRemoveFromFolder">
        <source>Remove from folder</source>
        <translation>เอาออกจากโฟลเดอร์</translation>
    </message>
    <message id="chatListPinLimit">
        <source>You can pin up to 10 chats</source>
        <translation>ปักหมุดแชทได้สูงสุด 10 แชท</translation>
    </message>
    <message id="chatMenuBlockTitle">
        <source>Block %1?</source>
        <translation>บล็อก %1?</translation>
    </message>
    <message id="chatMenuDeclineQuestion">
        <source>Are you sure?</source>
        <translation>คุณแน่ใจไหม?</translation>
    </message>
    <message id="chatMenuLeaveQuestion">
        <source>Leave this group?</source>
        <translation>ออกจากกลุ่มนี้?</translation>
    </message>
    <message id="chatMenuCreateFolder">
        <source>Create folder</source>
        <translation>สร้างโฟลเดอร์</translation>
    </message>
    <message id="chatMenuFolderName">
        <source>Folder name</source>
        <translation>ชื่อโฟลเดอร์</translation>
    </message>
    <message id="chatMenuEnterFolderName">
        <source>Enter a folder name</source>
        <translation>ตั้งชื่อโฟลเดอร์ก่อน</translation>
    </message>
    <message id="languageSystemDefault">
        <source>System default</source>
        <translation>ตามระบบ</translation>
    </message>
    <message id="settingsMyProfile">
        <source>My profile</source>
        <translation>โปรไฟล์ของฉัน</translation>
    </message>
    <message id="settingsMyProfileSubtitle">
        <source>Name, username, phone</source>
        <translation>ชื่อ ชื่อผู้ใช้ เบอร์โทร</translation>
    </message>
    <message id="settingsGeneral">
        <source>General</source>
        <translation>ทั่วไป</translation>
    </message>
    <message id="settingsGeneralSubtitle">
        <source>Theme, wallpaper, text size, keyboard</source>
        <translation>ธีม พื้นหลัง ขนาดตัวอักษร คีย์บอร์ด</translation>
    </message>
    <message id="settingsNotifications">
        <source>Notifications</source>
        <translation>การแจ้งเตือน</translation>
    </message>
    <message id="settingsNotificationsSubtitle">
        <source>Turn notifications on or off</source>
        <translation>เปิดหรือปิดการแจ้งเตือน</translation>
    </message>
    <message id="settingsPrivacy">
        <source>Privacy and security</source>
        <translation>ความเป็นส่วนตัวและความปลอดภัย</translation>
    </message>
    <message id="settingsPrivacySubtitle">
        <source>Blocked people, app lock</source>
        <translation>คนที่บล็อก ล็อกแอป</translation>
    </message>
    <message id="settingsActiveSessions">
        <source>Active sessions</source>
        <translation>อุปกรณ์ที่ใช้งานอยู่</translation>
    </message>
    <message id="settingsActiveSessionsSubtitle">
        <source>Devices, link a computer</source>
        <translation>อุปกรณ์ เชื่อมต่อคอมพิวเตอร์</translation>
    </message>
    <message id="settingsLanguage">
        <source>Language</source>
        <translation>ภาษา</translation>
    </message>
    <message id="linkedSystemsAccount">
        <source>Account </source>
        <translation>บัญชี </translation>
    </message>
    <message id="linkedSystemsLinked">
        <source>Linked </source>
        <translation>เชื่อมเมื่อ </translation>
    </message>
    <message id="linkedSystemsLastSignIn">
        <source>Last sign-in </source>
        <translation>เข้าระบบล่าสุด </translation>
    </message>
    <message id="linkedSystemsFooter">
        <source>This ZaviVari account can sign in to these systems by scanning their QR code. Unlink from that system&apos;s admin page.</source>
        <translation>บัญชี ZaviVari นี้ใช้สแกน QR เข้าระบบเหล่านี้ได้ ยกเลิกการเชื่อมได้จากหน้าจัดการแอดมินของระบบนั้น</translation>
    </message>
    <message id="linkedSystemsRefresh">
        <source>Refresh</source>
        <translation>รีเฟรช</translation>
    </message>
    <message id="settingsLinkedSystems">
        <source>Linked systems</source>
        <translation>ระบบที่เชื่อมไว้</translation>
    </message>
    <message id="settingsLogout">
        <source>Logout</source>
        <translation>ออกจากระบบ</translation>
    </message>
    <message id="settingsLogoutQuestion">
        <source>Are you sure you want to log out?</source>
        <translation>ต้องการออกจากระบบใช่ไหม?</translation>
    </message>
    <message id="settingsEditProfile">
        <source>Edit profile</source>
        <translation>แก้ไขโปรไฟล์</translation>
    </message>
    <message id="settingsEdit">
        <source>Edit</source>
        <translation>แก้ไข</translation>
    </message>
    <message id="themeSystem">
        <source>System</source>
        <translation>ตามระบบ</translation>
    </message>
    <message id="themeLight">
        <source>Light</source>
        <translation>สว่าง</translation>
    </message>
    <message id="themeDark">
        <source>Dark</source>
        <translation>มืด</translation>
    </message>
    <message id="chatWallpaperTitle">
        <source>Chat wallpaper</source>
        <translation>พื้นหลังแชท</translation>
    </message>
    <message id="textSizeTitle">
        <source>Message text size</source>
        <translation>ขนาดตัวอักษรข้อความ</translation>
    </message>
    <message id="textSizePreviewIncoming">
        <source>New message</source>
        <translation>ข้อความใหม่</translation>
    </message>
    <message id="textSizePreviewOutgoing">
        <source>Write a message…</source>
        <translation>พิมพ์ข้อความ…</translation>
    </message>
    <message id="appearanceTitle">
        <source>Appearance</source>
        <translation>รูปแบบการแสดงผล</translation>
    </message>
    <message id="keyboardTitle">
        <source>Keyboard</source>
        <translation>คีย์บอร์ด</translation>
    </message>
    <message id="sendWithEnter">
        <source>Send with Enter</source>
        <translation>ส่งด้วย Enter</translation>
    </message>
    <message id="sendWithEnterSubtitle">
        <source>Shift + Enter for a new line</source>
        <translation>กด Shift + Enter เพื่อขึ้นบรรทัดใหม่</translation>
    </message>
    <message id="sendWithCtrlEnter">
        <source>Send with Ctrl + Enter</source>
        <translation>ส่งด้วย Ctrl + Enter</translation>
    </message>
    <message id="sendWithCommandEnter">
        <source>Send with ⌘ + Enter</source>
        <translation>ส่งด้วย ⌘ + Enter</translation>
    </message>
    <message id="sendWithModifierSubtitle">
        <source>Enter for a new line</source>
        <translation>กด Enter เพื่อขึ้นบรรทัดใหม่</translation>
    </message>
    <message id="muteAllNotifications">
        <source>Mute all notifications</source>
        <translation>ปิดการแจ้งเตือนทั้งหมด</translation>
    </message>
    <message id="muteAllNotificationsFooter">
        <source>Silences messages in every chat, including mentions. Calls are not silenced.</source>
        <translation>ปิดการแจ้งเตือนข้อความทุกแชท รวมถึงการแท็กชื่อ ไม่รวมสายเรียกเข้า</translation>
    </message>
    <message id="notificationsMessagesTitle">
        <source>Messages</source>
        <translation>ข้อความ</translation>
    </message>
    <message id="notificationsSound">
        <source>Sound</source>
        <translation>เสียง</translation>
    </message>
    <message id="notificationsSoundFooter">
        <source>Set on each device separately.</source>
        <translation>ตั้งแยกในแต่ละเครื่อง</translation>
    </message>
    <message id="notificationsCallsTitle">
        <source>Calls</source>
        <translation>สายเรียกเข้า</translation>
    </message>
    <message id="notificationsRingtone">
        <source>Ringtone</source>
        <translation>เสียงเรียกเข้า</translation>
    </message>
    <message id="notificationsCallsFooter">
        <source>Switched off, a call still shows on screen, without sound. Set on each device separately.</source>
        <translation>ปิดแล้วสายยังขึ้นบนจอ แค่ไม่มีเสียง ตั้งแยกในแต่ละเครื่อง</translation>
    </message>
    <message id="notificationsCallsFooterDeveloper">
        <source>You are a Developer and must always be reachable, so calls always ring and cannot be switched off.</source>
        <translation>คุณเป็น Developer ต้องโทรติดได้ตลอดเวลา สายเรียกเข้าจึงดังเสมอ ปิดไม่ได้</translation>
    </message>
    <message id="blockedUsersTitle">
        <source>Blocked users</source>
        <translation>ผู้ใช้ที่ถูกบล็อก</translation>
    </message>
    <message id="blockedUsersCount">
        <source>Right now there are %1 users blocked.</source>
        <translation>ขณะนี้มีผู้ใช้ถูกบล็อก %1 คน</translation>
    </message>
    <message id="unblockUser">
        <source>Unblock</source>
        <translation>ยกเลิกบล็อก</translation>
    </message>
    <message id="aboutVersionLine">
        <source>Version: %1</source>
        <translation>เวอร์ชัน: %1</translation>
    </message>
    <message id="locationKmFromYou">
        <source>%1 km from you</source>
        <translation>ห่างจากคุณ %1 กม.</translation>
    </message>
    <message id="locationMFromYou">
        <source>%1 m from you</source>
        <translation>ห่างจากคุณ %1 ม.</translation>
    </message>
    <message id="locationTitle">
        <source>Location</source>
        <translation>ตำแหน่ง</translation>
    </message>
    <message id="locationViewMap">
        <source>View map</source>
        <translation>ดูแผนที่</translation>
    </message>
    <message id="locationTurnOn">
        <source>Turn on location to send</source>
        <translation>เปิดตำแหน่งก่อนส่ง</translation>
    </message>
    <message id="locationAllowInSettings">
        <source>Allow location in Settings</source>
        <translation>เปิดสิทธิ์ตำแหน่งในตั้งค่า</translation>
    </message>
    <message id="locationFinding">
        <source>Finding location…</source>
        <translation>กำลังหาตำแหน่ง…</translation>
    </message>
    <message id="locationUnavailable">
        <source>Location unavailable. Try again</source>
        <translation>หาตำแหน่งไม่เจอ ลองอีกครั้ง</translation>
    </message>
    <message id="locationShare">
        <source>Share location</source>
        <translation>แชร์ตำแหน่ง</translation>
    </message>
    <message id="locationSendThis">
        <source>Send this location</source>
        <translation>ส่งตำแหน่งนี้</translation>
    </message>
    <message id="locationMyPosition">
        <source>My position</source>
        <translation>ตำแหน่งของฉัน</translation>
    </message>
    <message id="locationOpenInMaps">
        <source>Open in maps app</source>
        <translation>เปิดในแอปแผนที่</translation>
    </message>
    <message id="locationCopyCoordinates">
        <source>Copy coordinates</source>
        <translation>คัดลอกพิกัด</translation>
    </message>
    <message id="contactLookupEnterValidUsername">
        <source>Enter a valid username</source>
        <translation>กรอกชื่อผู้ใช้ให้ถูกต้อง</translation>
    </message>
    <message id="contactLookupUsernameNotValid">
        <source>This username is not valid</source>
        <translation>ชื่อผู้ใช้ไม่ถูกต้อง</translation>
    </message>
    <message id="contactLookupTryAgainInSeconds">
        <source>Try again in %1 s</source>
        <translation>ลองใหม่ได้ใน %1 วินาที</translation>
    </message>
    <message id="contactLookupNoOne">
        <source>No one has this username</source>
        <translation>ไม่พบชื่อผู้ใช้นี้</translation>
    </message>
    <message id="addContactOwnAccount">
        <source>This is your own account.</source>
        <translation>นี่คือบัญชีของคุณเอง</translation>
    </message>
    <message id="contactAdded">
        <source>Contact added</source>
        <translation>เพิ่มรายชื่อแล้ว</translation>
    </message>
    <message id="myQrShareText">
        <source>Add me on ZaviVari: %1</source>
        <translation>เพิ่มฉันเป็นรายชื่อใน ZaviVari: %1</translation>
    </message>
    <message id="myQrShareCopied">
        <source>Share text copied</source>
        <translation>คัดลอกข้อความแชร์แล้ว</translation>
    </message>
    <message id="addContactTitle">
        <source>Add contact</source>
        <translation>เพิ่มรายชื่อ</translation>
    </message>
    <message id="addContactHelp">
        <source>A username is the ID your colleague signs in with, like qz-k3m9px. You can also paste their link.</source>
        <translation>ชื่อผู้ใช้คือไอดีที่เพื่อนใช้เข้าสู่ระบบ เช่น qz-k3m9px หรือวางลิงก์ของเพื่อนก็ได้</translation>
    </message>
    <message id="alreadyInContacts">
        <source>Already in your contacts</source>
        <translation>อยู่ในรายชื่อแล้ว</translation>
    </message>
    <message id="contactMessage">
        <source>Message</source>
        <translation>ส่งข้อความ</translation>
    </message>
    <message id="addToContacts">
        <source>Add to contacts</source>
        <translation>เพิ่มเข้ารายชื่อ</translation>
    </message>
    <message id="editContactTitle">
        <source>Edit contact</source>
        <translation>แก้ไขรายชื่อ</translation>
    </message>
    <message id="contactFirstName">
        <source>First name</source>
        <translation>ชื่อ</translation>
    </message>
    <message id="contactLastName">
        <source>Last name</source>
        <translation>นามสกุล</translation>
    </message>
    <message id="contactNoteHint">
        <source>Add notes only visible to you</source>
        <translation>เพิ่มโน้ตที่เห็นเฉพาะคุณ</translation>
    </message>
    <message id="contactDone">
        <source>Done</source>
        <translation>เสร็จ</translation>
    </message>
    <message id="myQrHelp">
        <source>Let colleagues scan this in ZaviVari, or send them the link, to add you</source>
        <translation>ให้เพื่อนสแกนด้วย ZaviVari หรือส่งลิงก์ให้ เพื่อเพิ่มคุณเป็นรายชื่อ</translation>
    </message>
    <message id="myQrShareLink">
        <source>Share link</source>
        <translation>แชร์ลิงก์</translation>
    </message>
    <message id="myQrCopyLink">
        <source>Copy link</source>
        <translation>คัดลอกลิงก์</translation>
    </message>
    <message id="myQrLinkCopied">
        <source>Link copied</source>
        <translation>คัดลอกลิงก์แล้ว</translation>
    </message>
    <message id="contactsSearch">
        <source>Search contacts</source>
        <translation>ค้นหารายชื่อ</translation>
    </message>
    <message id="contactRequestAddedYou">
        <source>%1 added you as a contact</source>
        <translation>%1 เพิ่มคุณเป็นรายชื่อ</translation>
    </message>
    <message id="contactRequestIgnore">
        <source>Ignore</source>
        <translation>ไม่สนใจ</translation>
    </message>
    <message id="contactRequestAddBack">
        <source>Add back</source>
        <translation>เพิ่มกลับ</translation>
    </message>
    <message id="contactsNothingFound">
        <source>Nothing found</source>
        <translation>ไม่พบผลลัพธ์</translation>
    </message>
    <message id="contactsNoneYet">
        <source>No contacts yet</source>
        <translation>ยังไม่มีรายชื่อ</translation>
    </message>
    <message id="deleteContact">
        <source>Delete contact</source>
        <translation>ลบรายชื่อ</translation>
    </message>
    <message id="profileLinkOwn">
        <source>This is your own link</source>
        <translation>นี่คือลิงก์ของคุณเอง</translation>
    </message>
    <message id="scanWithPhone">
        <source>Scan with ZaviVari on your phone</source>
        <translation>สแกนด้วย ZaviVari บนมือถือ</translation>
    </message>
    <message id="contactsOnlyMessages">
        <source>%1 only accepts messages from their contacts</source>
        <translation>%1 รับข้อความเฉพาะจากคนในรายชื่อของเขา</translation>
    </message>
    <message id="callMicrophoneNotAllowed">
        <source>Microphone access not allowed</source>
        <translation>ยังไม่ได้อนุญาตไมโครโฟน</translation>
    </message>
    <message id="callCameraNotAllowed">
        <source>Camera access not allowed</source>
        <translation>ยังไม่ได้อนุญาตกล้อง</translation>
    </message>
    <message id="callNoDevicesFound">
        <source>No devices found</source>
        <translation>ไม่พบอุปกรณ์</translation>
    </message>
    <message id="callModerationNotAllowed">
        <source>You don’t have permission</source>
        <translation>คุณไม่มีสิทธิ์</translation>
    </message>
    <message id="callModerationFailed">
        <source>Couldn’t do it. Try again</source>
        <translation>ทำไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="callModeratorMutedYou">
        <source>A group moderator muted you</source>
        <translation>ผู้ดูแลกลุ่มปิดไมค์ของคุณ</translation>
    </message>
    <message id="callRemovedFromCall">
        <source>You were removed from the call</source>
        <translation>คุณถูกนำออกจากสาย</translation>
    </message>
    <message id="callRemoveFromCall">
        <source>Remove from call</source>
        <translation>นำออกจากสาย</translation>
    </message>
    <message id="callMuteEveryone">
        <source>Mute everyone</source>
        <translation>ปิดไมค์ทุกคน</translation>
    </message>
    <message id="callScreenNotAllowed">
        <source>Cannot share. Open System Settings › Privacy &amp; Security › Screen Recording</source>
        <translation>แชร์ไม่ได้ เปิดที่ System Settings › Privacy &amp; Security › Screen Recording</translation>
    </message>
    <message id="contactsOnlyCalls">
        <source>%1 only accepts calls from their contacts</source>
        <translation>%1 รับสายเฉพาะจากคนในรายชื่อของเขา</translation>
    </message>
    <message id="groupRoleOwner">
        <source>Owner</source>
        <translation>เจ้าของ</translation>
    </message>
    <message id="groupRoleAdmin">
        <source>Admin</source>
        <translation>แอดมิน</translation>
    </message>
    <message id="groupRoleMember">
        <source>Member</source>
        <translation>สมาชิก</translation>
    </message>
    <message id="memberActionProfile">
        <source>Profile</source>
        <translation>โปรไฟล์</translation>
    </message>
    <message id="memberActionMention">
        <source>Mention</source>
        <translation>กล่าวถึง</translation>
    </message>
    <message id="memberActionMakeAdmin">
        <source>Make admin</source>
        <translation>ตั้งเป็นแอดมิน</translation>
    </message>
    <message id="memberActionRemoveAdmin">
        <source>Remove admin</source>
        <translation>ถอดแอดมิน</translation>
    </message>
    <message id="memberActionRemove">
        <source>Remove from group</source>
        <translation>ลบออกจากกลุ่ม</translation>
    </message>
    <message id="memberActionsMore">
        <source>More</source>
        <translation>เพิ่มเติม</translation>
    </message>
    <message id="groupDefaultName">
        <source>Group</source>
        <translation>กลุ่ม</translation>
    </message>
    <message id="groupActionFailed">
        <source>Could not do that. Try again</source>
        <translation>ทำไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="groupMemberCount">
        <source>%1 members</source>
        <translation>สมาชิก %1 คน</translation>
    </message>
    <message id="removeMemberTitle">
        <source>Remove %1 from the group?</source>
        <translation>ลบ %1 ออกจากกลุ่ม?</translation>
    </message>
    <message id="leaveGroupTitle">
        <source>Leave "%1"?</source>
        <translation>ออกจากกลุ่ม "%1"?</translation>
    </message>
    <message id="leaveGroupAction">
        <source>Leave group</source>
        <translation>ออกจากกลุ่ม</translation>
    </message>
    <message id="deleteGroupTitle">
        <source>Delete "%1"?</source>
        <translation>ลบกลุ่ม "%1"?</translation>
    </message>
    <message id="deleteGroupAction">
        <source>Delete group</source>
        <translation>ลบกลุ่ม</translation>
    </message>
    <message id="chooseAdminBeforeLeaving">
        <source>Choose an admin before leaving</source>
        <translation>เลือกแอดมินก่อนออกจากกลุ่ม</translation>
    </message>
    <message id="addAdminTitle">
        <source>Add admin</source>
        <translation>เพิ่มแอดมิน</translation>
    </message>
    <message id="membersCanSendMessages">
        <source>Send messages</source>
        <translation>ส่งข้อความ</translation>
    </message>
    <message id="membersCanAddMembers">
        <source>Add members</source>
        <translation>เพิ่มสมาชิก</translation>
    </message>
    <message id="membersCanPinMessages">
        <source>Pin messages</source>
        <translation>ปักหมุดข้อความ</translation>
    </message>
    <message id="membersCanEditInfo">
        <source>Change group name and photo</source>
        <translation>เปลี่ยนชื่อและรูปกลุ่ม</translation>
    </message>
    <message id="membersCanTitle">
        <source>Members can</source>
        <translation>สมาชิกทำอะไรได้</translation>
    </message>
    <message id="groupAdminsTitle">
        <source>Admins</source>
        <translation>แอดมิน</translation>
    </message>
    <message id="infoActionAdd">
        <source>Add</source>
        <translation>เพิ่ม</translation>
    </message>
    <message id="infoActionVideoCall">
        <source>Video call</source>
        <translation>วิดีโอคอล</translation>
    </message>
    <message id="groupWorking">
        <source>Working…</source>
        <translation>กำลังทำ…</translation>
    </message>
    <message id="groupRenamed">
        <source>Group renamed</source>
        <translation>เปลี่ยนชื่อกลุ่มแล้ว</translation>
    </message>
    <message id="groupOwnerMustOpenSettings">
        <source>The owner needs to open group settings first</source>
        <translation>ให้เจ้าของเปิดตั้งค่ากลุ่มก่อน</translation>
    </message>
    <message id="groupSettingsEdit">
        <source>Edit</source>
        <translation>แก้ไข</translation>
    </message>
    <message id="groupSettingsDone">
        <source>Done</source>
        <translation>เสร็จ</translation>
    </message>
    <message id="groupNameLabel">
        <source>Group name</source>
        <translation>ชื่อกลุ่ม</translation>
    </message>
    <message id="groupPhotoTitle">
        <source>Group photo</source>
        <translation>รูปกลุ่ม</translation>
    </message>
    <message id="groupPhotoOpenGallery">
        <source>Open gallery</source>
        <translation>เปิดแกลเลอรี</translation>
    </message>
    <message id="groupPhotoRemove">
        <source>Remove photo</source>
        <translation>ลบรูป</translation>
    </message>
    <message id="groupMembersSearch">
        <source>Search</source>
        <translation>ค้นหา</translation>
    </message>
    <message id="groupMembersNothingFound">
        <source>Nothing found</source>
        <translation>ไม่พบผลลัพธ์</translation>
    </message>
    <message id="groupNoLongerParticipating">
        <source>You are no longer participating in this chat</source>
        <translation>คุณไม่ได้อยู่ในแชทนี้แล้ว</translation>
    </message>
    <message id="groupSomethingWrong">
        <source>Oops, something went wrong…</source>
        <translation>ขออภัย มีบางอย่างผิดพลาด…</translation>
    </message>
    <message id="groupSettingsOpen">
        <source>Group settings</source>
        <translation>ตั้งค่ากลุ่ม</translation>
    </message>
    <message id="memberChooserSearch">
        <source>Search people</source>
        <translation>ค้นหาคน</translation>
    </message>
    <message id="groupMemberInvited">
        <source>Invited</source>
        <translation>ได้รับเชิญ</translation>
    </message>
    <message id="chatInfoNoGroupsInCommon">
        <source>No groups in common</source>
        <translation>ไม่มีกลุ่มที่อยู่ด้วยกัน</translation>
    </message>
    <message id="chatInfoNoChatYet">
        <source>No chat with this person yet</source>
        <translation>ยังไม่มีแชทกับคนนี้</translation>
    </message>
    <message id="chatInfoTabMembers">
        <source>Members</source>
        <translation>สมาชิก</translation>
    </message>
    <message id="chatInfoTabMedia">
        <source>Media</source>
        <translation>สื่อ</translation>
    </message>
    <message id="chatInfoTabFiles">
        <source>Files</source>
        <translation>ไฟล์</translation>
    </message>
    <message id="chatInfoTabLinks">
        <source>Links</source>
        <translation>ลิงก์</translation>
    </message>
    <message id="chatInfoTabVoice">
        <source>Voice</source>
        <translation>เสียง</translation>
    </message>
    <message id="chatInfoTabGroups">
        <source>Groups</source>
        <translation>กลุ่ม</translation>
    </message>
    <message id="chatInfoLoadMore">
        <source>Load more…</source>
        <translation>โหลดเพิ่ม…</translation>
    </message>
    <message id="profileUnknownUser">
        <source>User</source>
        <translation>ผู้ใช้</translation>
    </message>
    <message id="profileBlockTitle">
        <source>Block %1?</source>
        <translation>บล็อก %1?</translation>
    </message>
    <message id="profileBlock">
        <source>Block</source>
        <translation>บล็อก</translation>
    </message>
    <message id="profileMessage">
        <source>Message</source>
        <translation>ข้อความ</translation>
    </message>
    <message id="saveRecoveryKeyTitle">
        <source>Save your recovery key</source>
        <translation>เก็บคีย์กู้คืนไว้</translation>
    </message>
    <message id="saveRecoveryKeyText">
        <source>Only you have this key. Without it and without another signed-in device, old messages cannot be read on a new device.</source>
        <translation>มีเพียงคุณที่เก็บคีย์นี้ไว้ หากไม่มีคีย์และไม่มีอุปกรณ์อื่นที่ยังเข้าสู่ระบบ จะอ่านข้อความเก่าบนเครื่องใหม่ไม่ได้</translation>
    </message>
    <message id="saveRecoveryKeyNotNow">
        <source>Not now</source>
        <translation>ไว้ทีหลัง</translation>
    </message>
    <message id="showRecoveryKey">
        <source>Show recovery key</source>
        <translation>แสดงคีย์กู้คืน</translation>
    </message>
    <message id="recoveryKeyTitle">
        <source>Recovery key</source>
        <translation>คีย์กู้คืน</translation>
    </message>
    <message id="recoveryKeyScreenWarning">
        <source>This key unlocks your messages. Show it only when nobody else can see your screen.</source>
        <translation>คีย์นี้ใช้ปลดล็อกข้อความของคุณ เปิดดูเมื่อไม่มีคนอื่นมองหน้าจอเท่านั้น</translation>
    </message>
    <message id="recoveryKeyMissing">
        <source>This device has no recovery key. Verify with a device that has it, or enter the key you saved.</source>
        <translation>เครื่องนี้ยังไม่มีคีย์กู้คืน ให้ยืนยันกับอุปกรณ์ที่มีคีย์ หรือกรอกคีย์ที่คุณเก็บไว้</translation>
    </message>
    <message id="verifyThisDevice">
        <source>Verify this device</source>
        <translation>ยืนยันอุปกรณ์นี้</translation>
    </message>
    <message id="appLockEnterPin">
        <source>Enter PIN</source>
        <translation>ใส่ PIN</translation>
    </message>
    <message id="appLockWrongPinWait">
        <source>Wrong PIN. Try again in %1 seconds</source>
        <translation>PIN ไม่ถูกต้อง ลองอีกครั้งใน %1 วินาที</translation>
    </message>
    <message id="appLockInvalidInput">
        <source>Invalid input!</source>
        <translation>ข้อมูลไม่ถูกต้อง!</translation>
    </message>
    <message id="appLockForgotTitle">
        <source>Sign out on this device?</source>
        <translation>ออกจากระบบบนเครื่องนี้?</translation>
    </message>
    <message id="appLockForgotMessage">
        <source>Sign in again to set a PIN. Chats stay on the server.</source>
        <translation>เข้าใหม่เพื่อตั้ง PIN ข้อมูลแชตยังอยู่บนเซิร์ฟเวอร์</translation>
    </message>
    <message id="appLockOops">
        <source>Oops, something went wrong…</source>
        <translation>ขออภัย มีบางอย่างผิดพลาด…</translation>
    </message>
    <message id="appLockReset">
        <source>Reset</source>
        <translation>รีเซ็ต</translation>
    </message>
    <message id="appLockUnlock">
        <source>Unlock</source>
        <translation>ปลดล็อก</translation>
    </message>
    <message id="appLockUnlockBiometric">
        <source>Unlock with biometric authentication</source>
        <translation>ปลดล็อกด้วยไบโอเมตริก</translation>
    </message>
    <message id="appLockForgotPin">
        <source>Forgot PIN</source>
        <translation>ลืม PIN</translation>
    </message>
    <message id="privacyWhoCanMessage">
        <source>Who can message me</source>
        <translation>ใครส่งข้อความหาฉันได้</translation>
    </message>
    <message id="privacyWhoCanCall">
        <source>Who can call me</source>
        <translation>ใครโทรหาฉันได้</translation>
    </message>
    <message id="privacyCallsFooter">
        <source>The company owner and admins can always contact you. People you have already written to can keep messaging you.</source>
        <translation>เจ้าของบริษัทและแอดมินติดต่อคุณได้เสมอ แชทที่คุณเคยพิมพ์ตอบไปแล้วยังส่งข้อความกันต่อได้</translation>
    </message>
    <message id="privacyEveryone">
        <source>Everyone</source>
        <translation>ทุกคน</translation>
    </message>
    <message id="privacyOnlyContacts">
        <source>Only my contacts</source>
        <translation>เฉพาะคนในรายชื่อของฉัน</translation>
    </message>
    <message id="appLockTitle">
        <source>App lock</source>
        <translation>ล็อกแอป</translation>
    </message>
    <message id="appLockFooter">
        <source>Lock the app when not using with a pin code</source>
        <translation>ล็อกแอปด้วยรหัส PIN เมื่อไม่ได้ใช้งาน</translation>
    </message>
    <message id="appLockUse">
        <source>Use app lock</source>
        <translation>ใช้ล็อกแอป</translation>
    </message>
    <message id="appLockResetPin">
        <source>Reset pin</source>
        <translation>รีเซ็ต PIN</translation>
    </message>
    <message id="appLockBiometricsRow">
        <source>Unlock with biometric authentication</source>
        <translation>ปลดล็อกด้วยไบโอเมตริก</translation>
    </message>
    <message id="appLockBiometricsFooter">
        <source>With biometric authentication you can unlock the app with your face or your fingerprint. The capabilities depend on your device.</source>
        <translation>การยืนยันตัวตนด้วยไบโอเมตริกช่วยให้คุณปลดล็อกแอปด้วยใบหน้าหรือลายนิ้วมือได้ ทั้งนี้ขึ้นอยู่กับอุปกรณ์ของคุณ</translation>
    </message>
    <message id="appLockEnableBiometrics">
        <source>Enable biometric authentication</source>
        <translation>เปิดการยืนยันตัวตนด้วยไบโอเมตริก</translation>
    </message>
    <message id="appLockDisableBiometrics">
        <source>Disable biometric authentication</source>
        <translation>ปิดการยืนยันตัวตนด้วยไบโอเมตริก</translation>
    </message>
    <message id="appLockSetPin">
        <source>Set PIN</source>
        <translation>ตั้ง PIN</translation>
    </message>
    <message id="appLockUseSixDigits">
        <source>Use 6 digits</source>
        <translation>ใช้ตัวเลข 6 หลัก</translation>
    </message>
    <message id="appLockConfirmPin">
        <source>Confirm PIN</source>
        <translation>ยืนยัน PIN</translation>
    </message>
    <message id="appLockPinsDoNotMatch">
        <source>PINs do not match</source>
        <translation>PIN ไม่ตรงกัน</translation>
    </message>
    <message id="appLockDisable">
        <source>Disable app lock</source>
        <translation>ปิดล็อกแอป</translation>
    </message>
    <message id="appLockDisableQuestion">
        <source>Are you sure you want to disable the app lock?</source>
        <translation>ต้องการปิดล็อกแอปใช่ไหม?</translation>
    </message>
    <message id="adminTryAgainInMinutes">
        <source>Try again in %1 minutes</source>
        <translation>ลองใหม่อีก %1 นาที</translation>
    </message>
    <message id="devicesThisDevice">
        <source>This device</source>
        <translation>เครื่องนี้</translation>
    </message>
    <message id="devicesSignOutOthers">
        <source>Sign out all other devices</source>
        <translation>ออกจากระบบเครื่องอื่นทั้งหมด</translation>
    </message>
    <message id="devicesSignOutOthersQuestion">
        <source>Sign out all other devices?</source>
        <translation>ออกจากระบบเครื่องอื่นทั้งหมด?</translation>
    </message>
    <message id="devicesSignOutQuestion">
        <source>Sign out %1?</source>
        <translation>ออกจากระบบ %1?</translation>
    </message>
    <message id="devicesNoOthers">
        <source>No other devices found</source>
        <translation>ไม่พบอุปกรณ์อื่น</translation>
    </message>
    <message id="devicesDevice">
        <source>Device</source>
        <translation>อุปกรณ์</translation>
    </message>
    <message id="devicesLastActive">
        <source>Last active: %1</source>
        <translation>ใช้งานล่าสุด: %1</translation>
    </message>
    <message id="devicesRename">
        <source>Change device name</source>
        <translation>เปลี่ยนชื่ออุปกรณ์</translation>
    </message>
    <message id="devicesSignOutFailed">
        <source>Could not sign out</source>
        <translation>ออกจากระบบไม่สำเร็จ</translation>
    </message>
    <message id="profileTitle">
        <source>Edit profile</source>
        <translation>แก้ไขโปรไฟล์</translation>
    </message>
    <message id="profileDone">
        <source>Done</source>
        <translation>เสร็จ</translation>
    </message>
    <message id="profileNameFooter">
        <source>Your name and photo as others see them</source>
        <translation>ชื่อและรูปที่คนอื่นเห็น</translation>
    </message>
    <message id="profileSetNewPhoto">
        <source>Set new photo</source>
        <translation>ตั้งรูปใหม่</translation>
    </message>
    <message id="profileNameHint">
        <source>Edit displayname</source>
        <translation>แก้ไขชื่อที่แสดง</translation>
    </message>
    <message id="profileStatusTitle">
        <source>Status</source>
        <translation>สถานะ</translation>
    </message>
    <message id="profileStatusFooter">
        <source>Shown under your name</source>
        <translation>แสดงใต้ชื่อของคุณ</translation>
    </message>
    <message id="profileStatusHint">
        <source>What are you up to?</source>
        <translation>ตอนนี้ทำอะไรอยู่</translation>
    </message>
    <message id="profilePhoneFooter">
        <source>Contact your company admin to change your number</source>
        <translation>เปลี่ยนเบอร์โทรได้ผ่านแอดมินบริษัท</translation>
    </message>
    <message id="profileId">
        <source>ID</source>
        <translation>ไอดี</translation>
    </message>
    <message id="profileIdCopied">
        <source>ID copied</source>
        <translation>คัดลอกไอดีแล้ว</translation>
    </message>
    <message id="profileFieldCopied">
        <source>Copied</source>
        <translation>คัดลอกแล้ว</translation>
    </message>
    <message id="profilePhone">
        <source>Phone number</source>
        <translation>เบอร์โทรศัพท์</translation>
    </message>
    <message id="profileRemovePhoto">
        <source>Remove photo</source>
        <translation>ลบรูป</translation>
    </message>
    <message id="aboutPrivacyPolicy">
        <source>Privacy policy</source>
        <translation>นโยบายความเป็นส่วนตัว</translation>
    </message>
    <message id="profileUseText">
        <source>Use text</source>
        <translation>ใช้ตัวอักษร</translation>
    </message>
    <message id="profileOpenGallery">
        <source>Open gallery</source>
        <translation>เปิดแกลเลอรี</translation>
    </message>
    <message id="profileImageFiles">
        <source>Pictures</source>
        <translation>รูปภาพ</translation>
    </message>
    <message id="aboutLicences">
        <source>Open-source licenses</source>
        <translation>ใบอนุญาตโอเพนซอร์ส</translation>
    </message>
    <message id="reportCaseRetry">
        <source>Retry</source>
        <translation>ลองอีกครั้ง</translation>
    </message>
    <message id="reportCaseFilesSent">
        <source>Files sent: %1/%2</source>
        <translation>ส่งไฟล์แล้ว %1/%2</translation>
    </message>
    <message id="reportCaseHint">
        <source>Describe the problem…</source>
        <translation>อธิบายปัญหา…</translation>
    </message>
    <message id="reportCaseNormal">
        <source>Normal</source>
        <translation>ปกติ</translation>
    </message>
    <message id="reportCaseCritical">
        <source>🚨 Critical</source>
        <translation>🚨 ด่วนมาก</translation>
    </message>
    <message id="reportCaseAttach">
        <source>Attach</source>
        <translation>แนบไฟล์</translation>
    </message>
    <message id="caseCardTitle">
        <source>Case #%1</source>
        <translation>เคส #%1</translation>
    </message>
    <message id="caseCardReportedBy">
        <source>Reported by %1</source>
        <translation>แจ้งโดย %1</translation>
    </message>
    <message id="caseCardClosedBy">
        <source>Closed by %1</source>
        <translation>%1 ปิดเคสแล้ว</translation>
    </message>
    <message id="caseCardClaimedIn">
        <source>%1 claimed it in %2</source>
        <translation>%1 รับเรื่องใน %2</translation>
    </message>
    <message id="caseCardUnclaimed">
        <source>Unclaimed · %1</source>
        <translation>ยังไม่มีคนรับเรื่อง · %1</translation>
    </message>
    <message id="caseCardClaim">
        <source>✋ Claim</source>
        <translation>✋ รับเรื่อง</translation>
    </message>
    <message id="caseCardClose">
        <source>✅ Close case</source>
        <translation>✅ ปิดเคส</translation>
    </message>
    <message id="caseAgeDays">
        <source>%1 days ago</source>
        <translation>%1 วันที่แล้ว</translation>
    </message>
    <message id="caseAgeHours">
        <source>%1 hours ago</source>
        <translation>%1 ชั่วโมงที่แล้ว</translation>
    </message>
    <message id="caseAgeMinutes">
        <source>%1 minutes ago</source>
        <translation>%1 นาทีที่แล้ว</translation>
    </message>
    <message id="sasEmojiDog">
        <source>Dog</source>
        <translation>สุนัข</translation>
    </message>
    <message id="sasEmojiCat">
        <source>Cat</source>
        <translation>แมว</translation>
    </message>
    <message id="sasEmojiLion">
        <source>Lion</source>
        <translation>สิงโต</translation>
    </message>
    <message id="sasEmojiHorse">
        <source>Horse</source>
        <translation>ม้า</translation>
    </message>
    <message id="sasEmojiUnicorn">
        <source>Unicorn</source>
        <translation>ยูนิคอร์น</translation>
    </message>
    <message id="sasEmojiPig">
        <source>Pig</source>
        <translation>หมู</translation>
    </message>
    <message id="sasEmojiElephant">
        <source>Elephant</source>
        <translation>ช้าง</translation>
    </message>
    <message id="sasEmojiRabbit">
        <source>Rabbit</source>
        <translation>กระต่าย</translation>
    </message>
    <message id="sasEmojiPanda">
        <source>Panda</source>
        <translation>แพนด้า</translation>
    </message>
    <message id="sasEmojiRooster">
        <source>Rooster</source>
        <translation>ไก่</translation>
    </message>
    <message id="sasEmojiPenguin">
        <source>Penguin</source>
        <translation>เพนกวิน</translation>
    </message>
    <message id="sasEmojiTurtle">
        <source>Turtle</source>
        <translation>เต่า</translation>
    </message>
    <message id="sasEmojiFish">
        <source>Fish</source>
        <translation>ปลา</translation>
    </message>
    <message id="sasEmojiOctopus">
        <source>Octopus</source>
        <translation>ปลาหมึก</translation>
    </message>
    <message id="sasEmojiButterfly">
        <source>Butterfly</source>
        <translation>ผีเสื้อ</translation>
    </message>
    <message id="sasEmojiFlower">
        <source>Flower</source>
        <translation>ดอกไม้</translation>
    </message>
    <message id="sasEmojiTree">
        <source>Tree</source>
        <translation>ต้นไม้</translation>
    </message>
    <message id="sasEmojiCactus">
        <source>Cactus</source>
        <translation>กระบองเพชร</translation>
    </message>
    <message id="sasEmojiMushroom">
        <source>Mushroom</source>
        <translation>เห็ด</translation>
    </message>
    <message id="sasEmojiGlobe">
        <source>Globe</source>
        <translation>โลก</translation>
    </message>
    <message id="sasEmojiMoon">
        <source>Moon</source>
        <translation>ดวงจันทร์</translation>
    </message>
    <message id="sasEmojiCloud">
        <source>Cloud</source>
        <translation>เมฆ</translation>
    </message>
    <message id="sasEmojiFire">
        <source>Fire</source>
        <translation>ไฟ</translation>
    </message>
    <message id="sasEmojiBanana">
        <source>Banana</source>
        <translation>กล้วย</translation>
    </message>
    <message id="sasEmojiApple">
        <source>Apple</source>
        <translation>แอปเปิล</translation>
    </message>
    <message id="sasEmojiStrawberry">
        <source>Strawberry</source>
        <translation>สตรอว์เบอร์รี</translation>
    </message>
    <message id="sasEmojiCorn">
        <source>Corn</source>
        <translation>ข้าวโพด</translation>
    </message>
    <message id="sasEmojiPizza">
        <source>Pizza</source>
        <translation>พิซซ่า</translation>
    </message>
    <message id="sasEmojiCake">
        <source>Cake</source>
        <translation>เค้ก</translation>
    </message>
    <message id="sasEmojiHeart">
        <source>Heart</source>
        <translation>หัวใจ</translation>
    </message>
    <message id="sasEmojiSmiley">
        <source>Smiley</source>
        <translation>หน้ายิ้ม</translation>
    </message>
    <message id="sasEmojiRobot">
        <source>Robot</source>
        <translation>หุ่นยนต์</translation>
    </message>
    <message id="sasEmojiHat">
        <source>Hat</source>
        <translation>หมวก</translation>
    </message>
    <message id="sasEmojiGlasses">
        <source>Glasses</source>
        <translation>แว่นตา</translation>
    </message>
    <message id="sasEmojiSpanner">
        <source>Spanner</source>
        <translation>ประแจ</translation>
    </message>
    <message id="sasEmojiSanta">
        <source>Santa</source>
        <translation>ซานต้า</translation>
    </message>
    <message id="sasEmojiThumbsUp">
        <source>Thumbs Up</source>
        <translation>นิ้วโป้ง</translation>
    </message>
    <message id="sasEmojiUmbrella">
        <source>Umbrella</source>
        <translation>ร่ม</translation>
    </message>
    <message id="sasEmojiHourglass">
        <source>Hourglass</source>
        <translation>นาฬิกาทราย</translation>
    </message>
    <message id="sasEmojiClock">
        <source>Clock</source>
        <translation>นาฬิกา</translation>
    </message>
    <message id="sasEmojiGift">
        <source>Gift</source>
        <translation>ของขวัญ</translation>
    </message>
    <message id="sasEmojiLightBulb">
        <source>Light Bulb</source>
        <translation>หลอดไฟ</translation>
    </message>
    <message id="sasEmojiBook">
        <source>Book</source>
        <translation>หนังสือ</translation>
    </message>
    <message id="sasEmojiPencil">
        <source>Pencil</source>
        <translation>ดินสอ</translation>
    </message>
    <message id="sasEmojiPaperclip">
        <source>Paperclip</source>
        <translation>คลิปหนีบ</translation>
    </message>
    <message id="sasEmojiScissors">
        <source>Scissors</source>
        <translation>กรรไกร</translation>
    </message>
    <message id="sasEmojiLock">
        <source>Lock</source>
        <translation>แม่กุญแจ</translation>
    </message>
    <message id="sasEmojiKey">
        <source>Key</source>
        <translation>กุญแจ</translation>
    </message>
    <message id="sasEmojiHammer">
        <source>Hammer</source>
        <translation>ค้อน</translation>
    </message>
    <message id="sasEmojiTelephone">
        <source>Telephone</source>
        <translation>โทรศัพท์</translation>
    </message>
    <message id="sasEmojiFlag">
        <source>Flag</source>
        <translation>ธง</translation>
    </message>
    <message id="sasEmojiTrain">
        <source>Train</source>
        <translation>รถไฟ</translation>
    </message>
    <message id="sasEmojiBicycle">
        <source>Bicycle</source>
        <translation>จักรยาน</translation>
    </message>
    <message id="sasEmojiAeroplane">
        <source>Aeroplane</source>
        <translation>เครื่องบิน</translation>
    </message>
    <message id="sasEmojiRocket">
        <source>Rocket</source>
        <translation>จรวด</translation>
    </message>
    <message id="sasEmojiTrophy">
        <source>Trophy</source>
        <translation>ถ้วยรางวัล</translation>
    </message>
    <message id="sasEmojiBall">
        <source>Ball</source>
        <translation>ลูกบอล</translation>
    </message>
    <message id="sasEmojiGuitar">
        <source>Guitar</source>
        <translation>กีตาร์</translation>
    </message>
    <message id="sasEmojiTrumpet">
        <source>Trumpet</source>
        <translation>ทรัมเป็ต</translation>
    </message>
    <message id="sasEmojiBell">
        <source>Bell</source>
        <translation>กระดิ่ง</translation>
    </message>
    <message id="sasEmojiAnchor">
        <source>Anchor</source>
        <translation>สมอ</translation>
    </message>
    <message id="sasEmojiHeadphones">
        <source>Headphones</source>
        <translation>หูฟัง</translation>
    </message>
    <message id="sasEmojiFolder">
        <source>Folder</source>
        <translation>แฟ้ม</translation>
    </message>
    <message id="sasEmojiPin">
        <source>Pin</source>
        <translation>หมุด</translation>
    </message>
    <message id="sasEmojiUnknown">
        <source>Emoji</source>
        <translation>อีโมจิ</translation>
    </message>
    <message id="verificationDeviceVerified">
        <source>Device verified</source>
        <translation>ยืนยันอุปกรณ์แล้ว</translation>
    </message>
    <message id="verificationKeysMissing">
        <source>The other device has not sent the keys yet. Keep both apps open and retry, or enter your recovery key.</source>
        <translation>ยังไม่ได้รับคีย์จากอีกเครื่อง เปิดแอปไว้ทั้งสองเครื่องแล้วลองใหม่ หรือกรอกคีย์กู้คืน</translation>
    </message>
    <message id="verificationTryAgain">
        <source>Try again</source>
        <translation>ลองอีกครั้ง</translation>
    </message>
    <message id="verificationFailed">
        <source>Verification failed. You can try again.</source>
        <translation>ยืนยันไม่สำเร็จ ลองอีกครั้งได้</translation>
    </message>
    <message id="verificationRestoring">
        <source>Restoring old messages…</source>
        <translation>กำลังกู้ข้อความเก่า…</translation>
    </message>
    <message id="verificationVerify">
        <source>Verify</source>
        <translation>ยืนยัน</translation>
    </message>
    <message id="verificationDecline">
        <source>Decline</source>
        <translation>ปฏิเสธ</translation>
    </message>
    <message id="verificationCompareEmoji">
        <source>Check that all 7 emoji match on both devices</source>
        <translation>ตรวจว่าอีโมจิทั้ง 7 ตัวตรงกันบนทั้งสองเครื่อง</translation>
    </message>
    <message id="verificationMatch">
        <source>Match</source>
        <translation>ตรงกัน</translation>
    </message>
    <message id="verificationMismatch">
        <source>Don’t match</source>
        <translation>ไม่ตรงกัน</translation>
    </message>
    <message id="verificationWaiting">
        <source>Waiting for your other device…</source>
        <translation>รออุปกรณ์อีกเครื่อง…</translation>
    </message>
    <message id="caseRingUrgent">
        <source>Urgent case%1</source>
        <translation>เคสด่วน%1</translation>
    </message>
    <message id="caseRingUnclaimed">
        <source>Case%1 is still unclaimed</source>
        <translation>เคส%1 ยังไม่มีคนรับเรื่อง</translation>
    </message>
    <message id="caseRingMoreWaiting">
        <source>%1 more cases waiting</source>
        <translation>รออีก %1 เคส</translation>
    </message>
    <message id="caseAlertUnclaimed">
        <source>Unclaimed case</source>
        <translation>เคสยังไม่มีคนรับเรื่อง</translation>
    </message>
    <message id="caseRingUnavailable">
        <source>Unavailable</source>
        <translation>ไม่สะดวก</translation>
    </message>
    <message id="caseRingClaim">
        <source>Claim case</source>
        <translation>รับเรื่อง</translation>
    </message>
    <message id="verificationOwnDeviceAsks">
        <source>Another device of yours wants to verify: </source>
        <translation>อุปกรณ์ของคุณต้องการยืนยัน: </translation>
    </message>
    <message id="devicesTelegramLinkAnother">
        <source>Link another Telegram account</source>
        <translation>เชื่อมบัญชี Telegram เพิ่ม</translation>
    </message>
    <message id="devicesTelegramConnect">
        <source>Connect Telegram</source>
        <translation>เชื่อม Telegram</translation>
    </message>
    <message id="devicesTelegramNotConnected">
        <source>Not connected</source>
        <translation>ยังไม่ได้เชื่อม</translation>
    </message>
    <message id="verifyDeviceLocked">
        <source>Old messages on this device are locked</source>
        <translation>ข้อความเก่าบนเครื่องนี้ยังล็อกอยู่</translation>
    </message>
    <message id="verifyWithOtherDevice">
        <source>Verify with another device</source>
        <translation>ยืนยันกับอุปกรณ์อื่น</translation>
    </message>
    <message id="enterRecoveryKey">
        <source>Enter recovery key</source>
        <translation>กรอกคีย์กู้คืน</translation>
    </message>
    <message id="verifyDeviceWrongKey">
        <source>This key does not unlock the current identity</source>
        <translation>คีย์นี้ใช้กับบัญชีปัจจุบันไม่ได้</translation>
    </message>
    <message id="verifyDeviceHint">
        <source>Verify with your other device or enter a recovery key if you already have one.</source>
        <translation>ยืนยันกับเครื่องเดิม หรือกรอกคีย์กู้คืนหากมีอยู่แล้ว</translation>
    </message>
    <message id="startOver">
        <source>Start over</source>
        <translation>เริ่มใหม่</translation>
    </message>
    <message id="startOverText">
        <source>This creates a new identity. Old messages will remain unreadable on every device that does not already have their message keys. Start over?</source>
        <translation>จะสร้างคีย์ใหม่ ข้อความเก่าจะยังอ่านไม่ได้บนทุกอุปกรณ์ที่ยังไม่มีคีย์ของข้อความเหล่านั้น คุณแน่ใจว่าจะเริ่มใหม่?</translation>
    </message>
    <message id="addMembersTitle">
        <source>Add members</source>
        <translation>เพิ่มสมาชิก</translation>
    </message>
    <message id="addMembersButton">
        <source>Add %1 people</source>
        <translation>เพิ่ม %1 คน</translation>
    </message>
    <message id="addMembersFailed">
        <source>Could not add %1. Try again</source>
        <translation>เพิ่ม %1 ไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="addMembersAddContact">
        <source>Add “%1” as a contact</source>
        <translation>เพิ่ม “%1” เป็นรายชื่อ</translation>
    </message>
    <message id="profileCall">
        <source>Call</source>
        <translation>โทร</translation>
    </message>
    <message id="profileVideoCall">
        <source>Video</source>
        <translation>วิดีโอ</translation>
    </message>
    <message id="addMembersNoUser">
        <source>Unfortunately no user could be found with "%1". Please check whether you made a typo.</source>
        <translation>ไม่พบผู้ใช้ที่ตรงกับ "%1" โปรดตรวจสอบว่าพิมพ์ถูกต้อง</translation>
    </message>
    <message id="addMembersNoContacts">
        <source>No contacts yet. Type a colleague's username to add them.</source>
        <translation>ยังไม่มีรายชื่อ พิมพ์ชื่อผู้ใช้ของเพื่อนร่วมงานเพื่อเพิ่ม</translation>
    </message>
    <message id="addMembersClear">
        <source>Remove</source>
        <translation>ลบออก</translation>
    </message>
    <message id="telegramLoginByQr">
        <source>Log in by QR code</source>
        <translation>เข้าสู่ระบบด้วย QR โค้ด</translation>
    </message>
    <message id="telegramLoginByPhone">
        <source>Log in by phone number</source>
        <translation>เข้าสู่ระบบด้วยเบอร์โทรศัพท์</translation>
    </message>
    <message id="telegramLoginScanWithTelegram">
        <source>Scan the code with Telegram</source>
        <translation>สแกนโค้ดด้วย Telegram</translation>
    </message>
    <message id="telegramLoginQrHint">
        <source>In Telegram on your phone, go to Settings &gt; Devices &gt; Link Desktop Device and scan this code</source>
        <translation>ใน Telegram บนมือถือ ไปที่ ตั้งค่า &gt; อุปกรณ์ &gt; เชื่อมต่ออุปกรณ์เดสก์ท็อป แล้วสแกนโค้ดนี้</translation>
    </message>
    <message id="telegramFieldPhone">
        <source>Phone number</source>
        <translation>เบอร์โทรศัพท์</translation>
    </message>
    <message id="telegramFieldPassword">
        <source>Password</source>
        <translation>รหัสผ่าน</translation>
    </message>
    <message id="telegramLoginNext">
        <source>Next</source>
        <translation>ถัดไป</translation>
    </message>
    <message id="telegramConnectionUnavailable">
        <source>Telegram connection unavailable</source>
        <translation>เชื่อม Telegram ไม่ได้ตอนนี้</translation>
    </message>
    <message id="telegramConnectionProblem">
        <source>Connection problem</source>
        <translation>การเชื่อมต่อมีปัญหา</translation>
    </message>
    <message id="telegramConnected">
        <source>Connected</source>
        <translation>เชื่อมต่อแล้ว</translation>
    </message>
    <message id="telegramSyncing">
        <source>Syncing your chats</source>
        <translation>กำลังซิงก์แชท</translation>
    </message>
    <message id="telegramNotConnected">
        <source>Not connected</source>
        <translation>ยังไม่ได้เชื่อม</translation>
    </message>
    <message id="telegramAccountsTitle">
        <source>Telegram accounts</source>
        <translation>บัญชี Telegram</translation>
    </message>
    <message id="telegramDisconnect">
        <source>Disconnect</source>
        <translation>ตัดการเชื่อมต่อ</translation>
    </message>
    <message id="telegramDisconnectQuestion">
        <source>Disconnect Telegram? Telegram chats will be removed from ZaviVari. Your Telegram account stays active.</source>
        <translation>ตัดการเชื่อม Telegram? แชท Telegram จะถูกนำออกจาก ZaviVari บัญชี Telegram ยังใช้ได้ตามเดิม</translation>
    </message>
    <message id="telegramReconnect">
        <source>Reconnect</source>
        <translation>เชื่อมต่อใหม่</translation>
    </message>
    <message id="telegramLinkAnother">
        <source>Link another Telegram account</source>
        <translation>เชื่อมบัญชี Telegram เพิ่ม</translation>
    </message>
    <message id="telegramConnect">
        <source>Connect Telegram</source>
        <translation>เชื่อม Telegram</translation>
    </message>
    <message id="telegramAccountsIntro">
        <source>Chats in the Telegram folder use your Telegram account</source>
        <translation>แชทในโฟลเดอร์ Telegram ใช้บัญชี Telegram ของคุณ</translation>
    </message>
    <message id="telegramAccountsFooter">
        <source>Your Telegram session is stored on the company server. Disconnect here or in Telegram under Devices.</source>
        <translation>เซสชัน Telegram เก็บไว้บนเซิร์ฟเวอร์บริษัท ตัดการเชื่อมได้ที่นี่หรือในหน้าอุปกรณ์ของ Telegram</translation>
    </message>
    <message id="telegramSettingsSubtitle">
        <source>Link and manage your Telegram accounts</source>
        <translation>เชื่อมและจัดการบัญชี Telegram ของคุณ</translation>
    </message>
    <message id="adminPhoneTaken">
        <source>This number already has an account</source>
        <translation>เบอร์นี้มีบัญชีแล้ว</translation>
    </message>
    <message id="adminUsernameTaken">
        <source>Username taken</source>
        <translation>ชื่อผู้ใช้นี้มีคนใช้แล้ว</translation>
    </message>
    <message id="adminInvalidUsername">
        <source>Invalid username</source>
        <translation>ชื่อผู้ใช้ไม่ถูกต้อง</translation>
    </message>
    <message id="adminDeactivated">
        <source>Deactivated</source>
        <translation>ปิดบัญชีแล้ว</translation>
    </message>
    <message id="adminProtectedUser">
        <source>Only the owner can manage this account</source>
        <translation>บัญชีนี้ให้เจ้าของจัดการ</translation>
    </message>
    <message id="adminOwnersAndAdminsOnly">
        <source>Owners and admins only</source>
        <translation>เฉพาะเจ้าของและแอดมิน</translation>
    </message>
    <message id="adminManageSystem">
        <source>Manage system</source>
        <translation>จัดการระบบ</translation>
    </message>
    <message id="adminManageSystemSubtitle">
        <source>Sign-in requests, employees, roles</source>
        <translation>คำขอเข้าสู่ระบบ พนักงาน บทบาท</translation>
    </message>
    <message id="adminSignInRequests">
        <source>Sign-in requests</source>
        <translation>คำขอเข้าสู่ระบบ</translation>
    </message>
    <message id="adminReportedMessages">
        <source>Reported messages</source>
        <translation>รายงานข้อความ</translation>
    </message>
    <message id="adminEmployees">
        <source>Employees</source>
        <translation>พนักงาน</translation>
    </message>
    <message id="adminRoles">
        <source>Roles</source>
        <translation>บทบาท</translation>
    </message>
    <message id="adminCredentialsClipboard">
        <source>ID: %1
Code: %2</source>
        <translation>ไอดี: %1
รหัส: %2</translation>
    </message>
    <message id="adminRoleDeveloper">
        <source>Developer</source>
        <translation>Developer</translation>
    </message>
    <message id="adminRoleCaseReporter">
        <source>Case reporter</source>
        <translation>ผู้แจ้งเคส</translation>
    </message>
    <message id="adminRoleLoginApprover">
        <source>Sign-in approver</source>
        <translation>ผู้อนุมัติการเข้าสู่ระบบ</translation>
    </message>
    <message id="adminOwner">
        <source>Owner</source>
        <translation>เจ้าของ</translation>
    </message>
    <message id="adminAdmin">
        <source>Admin</source>
        <translation>แอดมิน</translation>
    </message>
    <message id="adminLastSeen">
        <source>Last seen %1</source>
        <translation>ใช้งานล่าสุด %1</translation>
    </message>
    <message id="adminZeroPeople">
        <source>0 people</source>
        <translation>0 คน</translation>
    </message>
    <message id="adminSearchNameOrPhone">
        <source>Search name or phone</source>
        <translation>ค้นหาชื่อหรือเบอร์</translation>
    </message>
    <message id="adminAddByPhone">
        <source>Add by phone</source>
        <translation>เพิ่มด้วยเบอร์โทร</translation>
    </message>
    <message id="adminAddEmployee">
        <source>Add employee</source>
        <translation>เพิ่มพนักงาน</translation>
    </message>
    <message id="adminReportMessageFrom">
        <source>Message from %1</source>
        <translation>ข้อความของ %1</translation>
    </message>
    <message id="adminReportedBy">
        <source>Reported by %1</source>
        <translation>รายงานโดย %1</translation>
    </message>
    <message id="adminNoReportedMessages">
        <source>No reported messages</source>
        <translation>ไม่มีข้อความที่ถูกรายงาน</translation>
    </message>
    <message id="adminGoToChat">
        <source>Go to chat</source>
        <translation>ไปที่แชท</translation>
    </message>
    <message id="adminHandled">
        <source>Handled</source>
        <translation>จัดการแล้ว</translation>
    </message>
    <message id="adminHandledQuestion">
        <source>Take this report off the list? Do this once the message has been dealt with.</source>
        <translation>นำรายงานนี้ออกจากรายการ? ทำเมื่อจัดการเรื่องนี้เรียบร้อยแล้ว</translation>
    </message>
    <message id="adminPeopleCount">
        <source>%1 people</source>
        <translation>%1 คน</translation>
    </message>
    <message id="adminRoleDeveloperAllows">
        <source>Is added to the “Developer” chat automatically
Can take a reported case with “Claim”
Is alerted while nobody has taken a case, then called
Is called at once for a critical case
Opens new cases with “Report a case”, and is not alerted or called for them</source>
        <translation>เข้าห้อง “Developer” ให้อัตโนมัติ
กด “รับเรื่อง” เคสที่มีคนแจ้งได้
เคสที่ยังไม่มีคนรับเรื่อง จะถูกเตือนแล้วถูกโทรตาม
เคสด่วนมากจะถูกโทรทันที
กด “แจ้งเคส” เปิดเคสใหม่เองได้ ไม่ถูกเตือนหรือโทรตามเคสที่ตัวเองแจ้ง</translation>
    </message>
    <message id="adminRoleCaseReporterAllows">
        <source>Is added to the “Developer” chat automatically
Opens new cases with “Report a case”, normal or critical, with pictures, videos or files
Can close the cases they reported</source>
        <translation>เข้าห้อง “Developer” ให้อัตโนมัติ
กด “แจ้งเคส” เพื่อเปิดเคสใหม่ได้ ทั้งแบบปกติและด่วนมาก แนบรูป วิดีโอ หรือไฟล์ได้
ปิดเคสที่ตัวเองแจ้งได้</translation>
    </message>
    <message id="adminRoleLoginApproverAllows">
        <source>Is notified when an employee's sign-in is waiting for approval
Approves or denies the request
Cannot approve for the owner or an admin</source>
        <translation>ได้รับแจ้งเตือนเมื่อมีพนักงานขอเข้าสู่ระบบและต้องรอคนอนุมัติ
กดอนุมัติหรือปฏิเสธคำขอได้
อนุมัติให้เจ้าของหรือแอดมินไม่ได้</translation>
    </message>
    <message id="adminRemoveRole">
        <source>Delete</source>
        <translation>ลบ</translation>
    </message>
    <message id="adminInvalidInput">
        <source>Invalid input!</source>
        <translation>ข้อมูลไม่ถูกต้อง!</translation>
    </message>
    <message id="adminInvalidMobileNumber">
        <source>Invalid mobile number</source>
        <translation>เบอร์มือถือไม่ถูกต้อง</translation>
    </message>
    <message id="adminFullName">
        <source>Full name</source>
        <translation>ชื่อ-นามสกุล</translation>
    </message>
    <message id="adminPhoneNumber">
        <source>Phone number</source>
        <translation>เบอร์โทรศัพท์</translation>
    </message>
    <message id="adminUsername">
        <source>Username</source>
        <translation>ชื่อผู้ใช้</translation>
    </message>
    <message id="adminSave">
        <source>Save</source>
        <translation>บันทึก</translation>
    </message>
    <message id="adminNewAccount">
        <source>New account</source>
        <translation>สร้างบัญชีใหม่</translation>
    </message>
    <message id="adminNameOptional">
        <source>Name (optional)</source>
        <translation>ชื่อ (ไม่บังคับ)</translation>
    </message>
    <message id="adminCreateAccount">
        <source>Create account</source>
        <translation>สร้างบัญชี</translation>
    </message>
    <message id="adminIdAndCode">
        <source>ID and code</source>
        <translation>ไอดีและรหัส</translation>
    </message>
    <message id="adminId">
        <source>ID</source>
        <translation>ไอดี</translation>
    </message>
    <message id="adminCode">
        <source>Code</source>
        <translation>รหัส</translation>
    </message>
    <message id="adminCodeShownOnce">
        <source>This code won’t be shown again</source>
        <translation>รหัสนี้จะไม่แสดงอีก</translation>
    </message>
    <message id="adminCopy">
        <source>Copy</source>
        <translation>คัดลอก</translation>
    </message>
    <message id="adminCouldNotLoadDevices">
        <source>Could not load devices</source>
        <translation>โหลดอุปกรณ์ไม่ได้</translation>
    </message>
    <message id="adminCouldNotSignOut">
        <source>Could not sign out</source>
        <translation>ออกจากระบบไม่สำเร็จ</translation>
    </message>
    <message id="adminSignOut">
        <source>Logout</source>
        <translation>ออกจากระบบ</translation>
    </message>
    <message id="adminSignOutDevice">
        <source>Sign out %1?</source>
        <translation>ออกจากระบบ %1?</translation>
    </message>
    <message id="adminSignOutAllDevices">
        <source>Sign out all devices</source>
        <translation>ออกจากระบบทุกเครื่อง</translation>
    </message>
    <message id="adminSignOutAllDevicesOf">
        <source>Sign out all devices for %1?</source>
        <translation>ออกจากระบบทุกเครื่องของ %1?</translation>
    </message>
    <message id="adminActiveSessions">
        <source>Active sessions</source>
        <translation>อุปกรณ์ที่ใช้งานอยู่</translation>
    </message>
    <message id="newChatSearchTelegram">
        <source>Search Telegram</source>
        <translation>ค้นหาใน Telegram</translation>
    </message>
    <message id="newChatTelegramContacts">
        <source>Telegram contacts</source>
        <translation>รายชื่อ Telegram</translation>
    </message>
    <message id="newChatPickColleague">
        <source>Pick a colleague</source>
        <translation>เลือกเพื่อนร่วมงาน</translation>
    </message>
    <message id="newChatCreateIn">
        <source>Create in</source>
        <translation>สร้างใน</translation>
    </message>
    <message id="newChatGroupSubtitle">
        <source>Chat with several people at once</source>
        <translation>คุยกับหลายคนพร้อมกัน</translation>
    </message>
    <message id="newGroupNoOneSelected">
        <source>No one selected</source>
        <translation>ยังไม่ได้เลือก</translation>
    </message>
    <message id="newGroupOnePersonSelected">
        <source>1 person selected</source>
        <translation>เลือกแล้ว 1 คน</translation>
    </message>
    <message id="newGroupPeopleSelected">
        <source>%1 people selected</source>
        <translation>เลือกแล้ว %1 คน</translation>
    </message>
    <message id="newGroupNext">
        <source>Next</source>
        <translation>ถัดไป</translation>
    </message>
    <message id="newGroupSkip">
        <source>Skip, add members later</source>
        <translation>ข้าม เพิ่มสมาชิกทีหลัง</translation>
    </message>
    <message id="newGroupAddAsContact">
        <source>Add “%1” as a contact</source>
        <translation>เพิ่ม “%1” เป็นรายชื่อ</translation>
    </message>
    <message id="newGroupNotAPicture">
        <source>The picked file is not a picture</source>
        <translation>ไฟล์ที่เลือกไม่ใช่รูปภาพ</translation>
    </message>
    <message id="newGroupEnterName">
        <source>Enter a group name</source>
        <translation>ตั้งชื่อกลุ่มก่อน</translation>
    </message>
    <message id="newGroupFailed">
        <source>Could not do that. Try again</source>
        <translation>ทำไม่ได้ ลองอีกครั้ง</translation>
    </message>
    <message id="newGroupCouldNotAdd">
        <source>Could not add: </source>
        <translation>เพิ่มสมาชิกไม่ได้: </translation>
    </message>
    <message id="newGroupSelectMembers">
        <source>Select members</source>
        <translation>เลือกสมาชิก</translation>
    </message>
    <message id="newGroupName">
        <source>Group name</source>
        <translation>ชื่อกลุ่ม</translation>
    </message>
    <message id="newGroupAddPhoto">
        <source>Add group photo</source>
        <translation>เพิ่มรูปกลุ่ม</translation>
    </message>
    <message id="newGroupCreatingOnTelegram">
        <source>Creating the group on Telegram…</source>
        <translation>กำลังสร้างกลุ่มบน Telegram…</translation>
    </message>
    <message id="newGroupCreate">
        <source>Create</source>
        <translation>สร้าง</translation>
    </message>
    <message id="newGroupWorking">
        <source>Working…</source>
        <translation>กำลังทำ…</translation>
    </message>
    <message id="newGroupBack">
        <source>Back</source>
        <translation>ย้อนกลับ</translation>
    </message>
    <message id="chatListFindUsername">
        <source>Find username @%1</source>
        <translation>ค้นหาชื่อผู้ใช้ @%1</translation>
    </message>
    <message id="chatFolderNameTaken">
        <source>There is already a folder with this name</source>
        <translation>มีโฟลเดอร์ชื่อนี้แล้ว</translation>
    </message>
    <message id="chatFolderEditTitle">
        <source>Edit folder</source>
        <translation>แก้ไขโฟลเดอร์</translation>
    </message>
    <message id="chatFolderClose">
        <source>Close</source>
        <translation>ปิด</translation>
    </message>
    <message id="chatFolderNameLabel">
        <source>Folder name</source>
        <translation>ชื่อโฟลเดอร์</translation>
    </message>
    <message id="chatFolderChatsHeading">
        <source>Chats in this folder</source>
        <translation>แชทในโฟลเดอร์นี้</translation>
    </message>
    <message id="chatFolderSearch">
        <source>Search</source>
        <translation>ค้นหา</translation>
    </message>
    <message id="chatFolderSave">
        <source>Save</source>
        <translation>บันทึก</translation>
    </message>
    <message id="contactSeenRecently">
        <source>last seen recently</source>
        <translation>ใช้งานเมื่อเร็วๆ นี้</translation>
    </message>
    <message id="contactSeenDaysAgo">
        <source>last seen %1 days ago</source>
        <translation>ใช้งานล่าสุด %1 วันที่แล้ว</translation>
    </message>
    <message id="contactSeenHoursAgo">
        <source>last seen %1 hours ago</source>
        <translation>ใช้งานล่าสุด %1 ชั่วโมงที่แล้ว</translation>
    </message>
    <message id="contactSeenMinutesAgo">
        <source>last seen %1 minutes ago</source>
        <translation>ใช้งานล่าสุด %1 นาทีที่แล้ว</translation>
    </message>
    <message id="adminEmployeeAdded">
        <source>Employee added</source>
        <translation>เพิ่มพนักงานแล้ว</translation>
    </message>
    <message id="adminEmployeeAddedText">
        <source>They can sign in with this number. You approve their first sign-in.</source>
        <translation>พนักงานใช้เบอร์นี้เข้าสู่ระบบได้ โดยรอคุณอนุมัติครั้งแรก</translation>
    </message>
    <message id="adminNewCode">
        <source>New code</source>
        <translation>ออกรหัสใหม่</translation>
    </message>
    <message id="adminNewCodeQuestion">
        <source>New code for %1? The old code will stop working</source>
        <translation>ออกรหัสใหม่ให้ %1? รหัสเดิมจะใช้ไม่ได้</translation>
    </message>
    <message id="adminOneTimeCode">
        <source>Create a one-time sign-in code</source>
        <translation>สร้างรหัสเข้าสู่ระบบครั้งเดียว</translation>
    </message>
    <message id="adminOneTimeCodeFor">
        <source>Code for %1: %2 · Valid for 24 hours</source>
        <translation>รหัสของ %1: %2 · ใช้ได้ 24 ชั่วโมง</translation>
    </message>
    <message id="adminDone">
        <source>Done</source>
        <translation>เสร็จ</translation>
    </message>
    <message id="adminDeactivateAccount">
        <source>Deactivate account</source>
        <translation>ปิดบัญชี</translation>
    </message>
    <message id="adminDeactivateQuestion">
        <source>Deactivate %1? They will be signed out on all devices and cannot sign in again. Their messages stay.</source>
        <translation>ปิดบัญชี %1? จะออกจากระบบทุกเครื่องและเข้าใช้อีกไม่ได้ ข้อความเดิมยังอยู่</translation>
    </message>
    <message id="adminAccountDeactivated">
        <source>Account deactivated</source>
        <translation>ปิดบัญชีแล้ว</translation>
    </message>
    <message id="adminDeleteThisAccount">
        <source>Delete this account</source>
        <translation>ลบบัญชีนี้</translation>
    </message>
    <message id="adminDeviceCount">
        <source>%1 devices</source>
        <translation>%1 อุปกรณ์</translation>
    </message>
    <message id="adminNoDevicesFound">
        <source>No devices found</source>
        <translation>ไม่พบอุปกรณ์</translation>
    </message>
    <message id="adminRolesFooter">
        <source>Admins manage employees, sign-in codes, roles and sign-in requests. Only the owner can appoint admins.</source>
        <translation>แอดมินจัดการพนักงาน รหัสเข้าสู่ระบบ บทบาท และคำขอเข้าสู่ระบบได้ เจ้าของเท่านั้นที่ตั้งแอดมินได้</translation>
    </message>
    <message id="adminWhatEachRoleAllows">
        <source>What each role allows</source>
        <translation>บทบาททำอะไรได้บ้าง</translation>
    </message>
    <message id="adminTeamGeneral">
        <source>General user</source>
        <translation>ผู้ใช้งานทั่วไป</translation>
    </message>
    <message id="adminTeamGeneralAllows">
        <source>Chats and calls with people in the company
Sees the company announcements
Is not added to the dev team's chats</source>
        <translation>แชทและโทรหาคนในบริษัทได้ตามปกติ
เห็นห้อง “ประกาศบริษัท”
ไม่ได้เข้าห้องของทีม Dev</translation>
    </message>
    <message id="adminAdminAllows">
        <source>Opens “Manage system”
Creates and closes accounts, issues new codes, sets roles
Sees an employee's devices and can sign them out
Approves or denies sign-in requests
Writes in the company announcements
Cannot manage the owner or other admins</source>
        <translation>เปิดเมนู “จัดการระบบ” ได้
สร้างและปิดบัญชี ออกรหัสใหม่ ตั้งบทบาท
ดูอุปกรณ์ของพนักงานและสั่งออกจากระบบได้
อนุมัติหรือปฏิเสธคำขอเข้าสู่ระบบได้
โพสต์ในห้อง “ประกาศบริษัท” ได้
จัดการบัญชีเจ้าของและแอดมินคนอื่นไม่ได้</translation>
    </message>
    <message id="callsIncomingShort">
        <source>Incoming</source>
        <translation>ขาเข้า</translation>
    </message>
    <message id="callsOutgoingShort">
        <source>Outgoing</source>
        <translation>ขาออก</translation>
    </message>
    <message id="callsFilterAll">
        <source>All</source>
        <translation>ทั้งหมด</translation>
    </message>
    <message id="callsNewCall">
        <source>New call</source>
        <translation>โทรใหม่</translation>
    </message>
    <message id="callsStartNewCall">
        <source>Start New Call</source>
        <translation>เริ่มการโทรใหม่</translation>
    </message>
    <message id="callsRecentCalls">
        <source>Recent Calls</source>
        <translation>การโทรล่าสุด</translation>
    </message>
    <message id="callsClearHistory">
        <source>Clear call history</source>
        <translation>ล้างประวัติการโทร</translation>
    </message>
    <message id="callsEmptyTitle">
        <source>No calls yet</source>
        <translation>ยังไม่มีประวัติการโทร</translation>
    </message>
    <message id="callsEmptyText">
        <source>Recent incoming and outgoing calls</source>
        <translation>สายเรียกเข้าและสายโทรออกล่าสุด</translation>
    </message>
    <message id="callsVideoCall">
        <source>Video call</source>
        <translation>วิดีโอคอล</translation>
    </message>
    <message id="callInTheCall">
        <source>In the call</source>
        <translation>ในสาย</translation>
    </message>
    <message id="callNotInTheCall">
        <source>Not in the call</source>
        <translation>ยังไม่ได้เข้าร่วม</translation>
    </message>
    <message id="callRing">
        <source>Ring</source>
        <translation>โทรเรียก</translation>
    </message>
    <message id="callRinging">
        <source>Ringing</source>
        <translation>กำลังโทรเรียก</translation>
    </message>
    <message id="callMute">
        <source>Mute</source>
        <translation>ปิดไมค์</translation>
    </message>
    <message id="callRaiseHandLabel">
        <source>Raise hand</source>
        <translation>ยกมือ</translation>
    </message>
    <message id="callScreenShareLabel">
        <source>Start screensharing</source>
        <translation>เริ่มแชร์หน้าจอ</translation>
    </message>
    <message id="callCameraLabel">
        <source>Toggle camera</source>
        <translation>เปิด/ปิดกล้อง</translation>
    </message>
    <message id="callMicrophoneLabel">
        <source>Toggle microphone</source>
        <translation>เปิด/ปิดไมค์</translation>
    </message>
    <message id="callShareScreenTitle">
        <source>Share a screen or window</source>
        <translation>แชร์หน้าจอหรือหน้าต่าง</translation>
    </message>
</context>
</TS>
