#pragma once

#include <QObject>

namespace zv {

class ChatApp;
class PostSignInLandingController;

// The page between a sign-in and the chat list, for the app's active account.
PostSignInLandingController *createPostSignInLandingPageController(ChatApp &app,
                                                                   QObject *parent = nullptr);

} // namespace zv
