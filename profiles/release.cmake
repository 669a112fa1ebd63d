# Company profile of a production deployment: every server the app may reach.
# A deployment copies this file, puts in its own four hosts and addresses and
# names it with -DZV_COMPANY_PROFILE=path at configure time.
set(ZV_COMPANY_HOSTS "chat.zavivari.example;rtc.zavivari.example;turn.zavivari.example;push.zavivari.example")
set(ZV_COMPANY_ALLOW_LOOPBACK OFF)
set(ZV_HOMESERVER_URL "https://chat.zavivari.example")
set(ZV_OTP_SERVICE_URL "https://chat.zavivari.example/company/v1")
set(ZV_TELEGRAM_BRIDGE_URL "https://chat.zavivari.example/telegram/v1")
set(ZV_UPDATE_FEED_URL "https://chat.zavivari.example/app/version.json")
set(ZV_LIVEKIT_SERVICE_URL "https://rtc.zavivari.example")
set(ZV_MAP_SERVICE_URL "https://chat.zavivari.example/maps")
set(ZV_PERMALINK_HOST "chat.zavivari.example")
# The product's help page, named in messages that ask users to report a problem.
set(ZV_HELP_PAGE_URL "https://chat.zavivari.example/help")
