/*
 * Runs chatHeaderSubtitle() over a table of facts and compares the text and the active flag it
 * returns. The cases show the order of choice: a typing text wins, then a direct chat shows the
 * partner's presence, and a group shows its member counts. Each case sets its own language, since
 * the text is translated.
 */
#include "pages/chat/chat_header_subtitle.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

// Left-out arguments overwrite their fields with empty optionals, so
// presence(PresenceType::offline) has neither an activity flag nor a time.
CachedPresence presence(PresenceType type, std::optional<bool> active = {},
                        std::optional<QDateTime> lastActive = {}) {
    CachedPresence result = CachedPresence::neverSeen(QStringLiteral("@bob:localhost"));
    result.presence = type;
    result.currentlyActive = active;
    result.lastActiveTimestamp = lastActive;
    return result;
}

TEST(ChatHeaderSubtitle, TypingThenPresenceThenMembers) {
    // A fixed time keeps the result independent of the day the test runs. The other time is on the
    // same date, and the expected text gives just its clock time, 09:05.
    const QDateTime now = QDateTime(QDate(2026, 3, 12), QTime(15, 0));
    const QDateTime earlierToday = QDateTime(QDate(2026, 3, 12), QTime(9, 5));
    struct Case {
        const char *name;
        Language language;
        ChatHeaderFacts facts;
        ChatHeaderSubtitle expected;
    };
    // An empty partner means that no presence is known, which is not the same as offline, though
    // both end in "last seen recently" without a time.
    const auto direct = [&](std::optional<CachedPresence> partner) {
        ChatHeaderFacts facts;
        facts.direct = true;
        facts.partnerPresence = partner;
        facts.now = now;
        return facts;
    };
    const auto group = [&](int members, int online) {
        ChatHeaderFacts facts;
        facts.memberCount = members;
        facts.onlineCount = online;
        facts.now = now;
        return facts;
    };
    // Built on an online partner, so the case fails if presence is preferred to typing.
    ChatHeaderFacts typing = direct(presence(PresenceType::online));
    typing.typingText = QStringLiteral("Bob is typing…");
    const Case cases[] = {
        {"somebody types", Language::english, typing, {QStringLiteral("Bob is typing…"), true}},
        {"the partner is online",
         Language::english,
         direct(presence(PresenceType::online)),
         {QStringLiteral("Online"), true}},
        {"the partner is currently active",
         Language::thai,
         direct(presence(PresenceType::unavailable, true)),
         {QStringLiteral("ออนไลน์"), true}},
        {"no presence known", Language::english, direct({}), {"last seen recently", false}},
        {"offline without a time",
         Language::thai,
         direct(presence(PresenceType::offline)),
         {QStringLiteral("ใช้งานเมื่อเร็วๆ นี้"), false}},
        {"offline since this morning",
         Language::english,
         direct(presence(PresenceType::offline, false, earlierToday)),
         {QStringLiteral("Last active: 09:05"), false}},
        {"a group with nobody online", Language::english, group(5, 0), {"5 members", false}},
        {"a group in Thai", Language::thai, group(5, 0), {QStringLiteral("สมาชิก 5 คน"), false}},
        {"a group with two online",
         Language::english,
         group(5, 2),
         {QStringLiteral("5 members, 2 online"), false}},
        {"a group with two online in Thai",
         Language::thai,
         group(5, 2),
         {QStringLiteral("สมาชิก 5 คน ออนไลน์ 2 คน"), false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in force before the subtitle is made; it lasts for one case.
        const testing::LanguageScope language(c.language);
        const ChatHeaderSubtitle shown = chatHeaderSubtitle(c.facts);
        EXPECT_EQ(shown.text, c.expected.text);
        EXPECT_EQ(shown.active, c.expected.active);
    }
}

} // namespace
} // namespace zv
