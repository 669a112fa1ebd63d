# Development profile: the release hosts plus loopback hosts on any port, so the
# app and the tests talk to the local development servers. Chosen only at
# configure time; nothing at run time can widen the allow-list.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
set(ZV_COMPANY_ALLOW_LOOPBACK ON)
set(ZV_HOMESERVER_URL "http://127.0.0.1:8008")
set(ZV_OTP_SERVICE_URL "http://127.0.0.1:8009/company/v1")
set(ZV_TELEGRAM_BRIDGE_URL "http://127.0.0.1:8009/telegram/v1")
set(ZV_UPDATE_FEED_URL "http://127.0.0.1:8009/app/version.json")
set(ZV_LIVEKIT_SERVICE_URL "http://127.0.0.1:8009/livekit")
set(ZV_MAP_SERVICE_URL "http://127.0.0.1:8009/maps")
