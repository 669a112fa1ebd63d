/*
 * Exercises the call page in three layers: building tiles from memberships and media participants,
 * placing tiles inside an area, and choosing the page's bodies and texts. The fixture feeds
 * buildCallTiles from two sources, state events stored in the room and the lists inside a fake
 * media room, so a test fills both before it calls tiles(). The layout tests need no room: they
 * pass hand-built tiles straight to featuredCallTile and layoutCallTiles. Tests that compare
 * wording select the language first, because the expected strings are literal English or Thai.
 */
#include "calls/call_membership.h"
#include "calls/call_page_texts.h"
#include "calls/call_tiles.h"
#include "calls/group_call_controller.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Becomes focus_active of the memberships that addMembership writes.
const QJsonObject livekit{{"type", "livekit"}, {"focus_selection", "oldest_membership"}};
const CallTrackPublication microphone{CallTrackSource::microphone, false};
const CallTrackPublication camera{CallTrackSource::camera, false};
// Differs from camera only in the second value. The muted-camera case depends on that to show that
// muting keeps the "_camera" key.
const CallTrackPublication mutedCamera{CallTrackSource::camera, true};
const CallTrackPublication screen{CallTrackSource::screenShare, false};

// A media room that only answers what it was given.
class GivenMediaRoom : public CallMediaRoom {
public:
    QCoro::Task<void> connect(QString, QString) override { co_return; }
    QCoro::Task<void> disconnect() override { co_return; }
    QCoro::Task<void> publish(CallTrackSource) override { co_return; }
    QCoro::Task<void> publishScreenShare(CallScreenShareOptions) override { co_return; }
    QCoro::Task<void> unpublish(CallTrackSource) override { co_return; }
    void setMuted(CallTrackSource, bool) override {}
    // Reports connected even when remote is empty, so a tile's own connected flag has to come from
    // the participant lists and not from the state of the room.
    CallConnectionState connectionState() const override { return CallConnectionState::connected; }
    std::optional<CallMediaParticipant> localParticipant() const override { return local; }
    QList<CallMediaParticipant> remoteParticipants() const override { return remote; }
    void setKey(const QString &, int, const QByteArray &) override {}
    int keyIndex(const QString &) const override { return 0; }
    void useOwnKeyIndex(int) override {}
    void sendData(const QByteArray &) override {}
    QString selectedDevice(const QString &) const override { return {}; }
    void setDevice(const QString &, const QString &) override {}

    // Empty until a test assigns it. Without a local participant the own tile has no device
    // identity, and its key falls back to the plain user id, as in alice + "_none".
    std::optional<CallMediaParticipant> local;
    QList<CallMediaParticipant> remote;
};

// Builds a participant whose identity is the user id and device id joined by a colon. That
// identity must match a membership's sender and device for the two to end up in one tile.
CallMediaParticipant participant(const QString &identity, QList<CallTrackPublication> tracks,
                                 bool speaking = false) {
    return CallMediaParticipant{identity, std::move(tracks), speaking, CallConnectionQuality::good};
}

// Alice (DEV) in "Plans" with Bob and Carol; memberships are written into the room's state.
class CallTilesTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    // Stores a membership that starts at the fake clock's present and lasts 120000 ms. These tests
    // do not advance the clock, so what is added stays valid for the whole test. Nothing is sent
    // to a server: the event goes straight into the room's state.
    void addMembership(const QString &sender, const QString &device) {
        const QJsonObject content{{"focus_active", livekit},
                                  {"expires", 120000},
                                  {"created_at", clock->nowMs()},
                                  {"device_id", device}};
        // The key combines user and device, so two devices of one user are separate memberships,
        // while a second write for the same pair replaces the first.
        const QString stateKey = callMembershipStateKey(sender, device);
        room->storeStateEvent(Event(content, "org.matrix.msc3401.call.member", "$" + stateKey,
                                    sender, clock->now(), room.get(), EventStatus::synced,
                                    std::nullopt, stateKey));
    }

    // Builds the list as Alice's device DEV sees it. Only that pair counts as the own device;
    // Alice's PHONE is treated like anybody else's.
    QList<CallTileInfo> tiles() {
        return buildCallTiles(*room, &media, alice, QStringLiteral("DEV"), clock->now());
    }

    // Reduces tiles to their keys in list order, so comparing the result checks the order as well
    // as the content.
    static QStringList keys(const QList<CallTileInfo> &tiles) {
        QStringList found;
        for (const CallTileInfo &tile : tiles) {
            found.append(tile.key);
        }
        return found;
    }

    GivenMediaRoom media;
};

TEST_F(CallTilesTest, TilesOfTheMembersThenTheOwn) {
    const QString bobB = bob + ":B";
    const QString carolC = carol + ":C";
    const QString alicePhone = alice + ":PHONE";
    const QString aliceDev = alice + ":DEV";
    struct Case {
        const char *name;
        QList<std::pair<QString, QString>> memberships;
        QList<CallMediaParticipant> remote;
        std::optional<CallMediaParticipant> local;
        QStringList keys;
    };
    // An expected key is the identity plus what the tile shows: Bob's B with a camera gives
    // "_camera", with only a microphone "_none". Members come first and the own tiles last. A
    // screen share adds a second tile, placed after the camera or empty tile for the others but
    // before it for the own device.
    const Case cases[] = {
        {"the partner with camera, the own without",
         {{bob, "B"}, {alice, "DEV"}},
         {participant(bobB, {microphone, camera})},
         participant(aliceDev, {microphone}),
         {bobB + "_camera", aliceDev + "_none"}},
        {"a member not yet in the media room",
         {{bob, "B"}},
         {},
         participant(aliceDev, {microphone}),
         {bobB + "_none", aliceDev + "_none"}},
        {"the own second device is someone else, this one never",
         {{alice, "DEV"}, {alice, "PHONE"}},
         {participant(alicePhone, {microphone})},
         participant(aliceDev, {microphone}),
         {alicePhone + "_none", aliceDev + "_none"}},
        {"a muted camera still counts as camera video",
         {{bob, "B"}},
         {participant(bobB, {microphone, mutedCamera})},
         participant(aliceDev, {microphone, camera}),
         {bobB + "_camera", aliceDev + "_camera"}},
        {"a screen share beside the camera, and one alone",
         {{bob, "B"}, {carol, "C"}},
         {participant(bobB, {microphone, camera, screen}), participant(carolC, {screen})},
         participant(aliceDev, {microphone, screen}),
         {bobB + "_camera", bobB + "_screen_share", carolC + "_none", carolC + "_screen_share",
          aliceDev + "_screen_share", aliceDev + "_none"}},
        {"no media room yet: the own user's tile",
         {{bob, "B"}},
         {},
         std::nullopt,
         {bobB + "_none", alice + "_none"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The room outlives each case, so every user and device pair used here is first
        // overwritten with empty content, 3 users times 4 devices. Without it Carol's C from the
        // screen share case would still appear in the last one.
        for (const char *device : {"B", "C", "DEV", "PHONE"}) {
            for (const QString &user : {alice, bob, carol}) {
                const QString stateKey = callMembershipStateKey(user, device);
                // The "$x" prefix keeps this event's id apart from the "$" id that addMembership
                // gives the same state key.
                room->storeStateEvent(Event({}, "org.matrix.msc3401.call.member", "$x" + stateKey,
                                            user, clock->now(), room.get(), EventStatus::synced,
                                            std::nullopt, stateKey));
            }
        }
        for (const auto &[sender, device] : c.memberships) {
            addMembership(sender, device);
        }
        // Both lists are replaced, including by empty ones, so no participant carries over from
        // the case before.
        media.remote = c.remote;
        media.local = c.local;
        EXPECT_EQ(keys(tiles()), c.keys);
    }
}

// Bob is speaking and shares his screen, which gives two tiles for one participant: index 0 is the
// camera, 1 the share and 2 Alice's own. Sound and speaking belong to the first alone, or the same
// voice would be marked twice.
TEST_F(CallTilesTest, AScreenShareTileHasNoMicrophoneAndNeverSpeaks) {
    addMembership(bob, "B");
    media.remote = {participant(bob + ":B", {microphone, camera, screen}, true)};
    media.local = participant(alice + ":DEV", {microphone});
    const QList<CallTileInfo> found = tiles();
    ASSERT_EQ(found.size(), 3);
    EXPECT_TRUE(found.at(0).audio);
    EXPECT_TRUE(found.at(0).speaking);
    EXPECT_TRUE(found.at(1).isScreenShare());
    EXPECT_FALSE(found.at(1).audio);
    EXPECT_FALSE(found.at(1).speaking);
    EXPECT_TRUE(found.at(1).connected);
    // The screen share is featured.
    EXPECT_EQ(featuredCallTile(found, std::nullopt), found.at(1).key);
    // An explicit focus takes precedence over the rule that features a screen share.
    EXPECT_EQ(featuredCallTile(found, found.at(0).key), found.at(0).key);
}

// Bob has a membership but no entry in media.remote, as when he has announced himself and has not
// reached the media server. He still gets a tile, without video and marked as not connected.
TEST_F(CallTilesTest, AMemberOutsideTheMediaRoomIsNotConnected) {
    addMembership(bob, "B");
    media.local = participant(alice + ":DEV", {microphone});
    const QList<CallTileInfo> found = tiles();
    ASSERT_EQ(found.size(), 2);
    EXPECT_FALSE(found.at(0).connected);
    EXPECT_FALSE(found.at(0).video);
    EXPECT_EQ(found.at(0).userId, bob);
    EXPECT_TRUE(found.at(1).connected);
    EXPECT_TRUE(found.at(1).own);
}

TEST_F(CallTilesTest, StatusCountsUsersNotDevices) {
    const LanguageScope english(Language::english);
    addMembership(bob, "B");
    addMembership(bob, "B2");
    addMembership(carol, "C");
    addMembership(alice, "DEV");
    CallPageFacts facts;
    facts.group = true;
    facts.joined = true;
    // Four memberships from three users: Bob's B and B2 count once, so the result is 3 and not 4.
    facts.memberCount = distinctCallDeviceCount(*room, clock->now());
    EXPECT_EQ(facts.memberCount, 3);
    EXPECT_EQ(callStatusLine(facts).text, "3 active call members");
    EXPECT_EQ(inLanguage(Language::thai, [&] { return callStatusLine(facts).text; }),
              "อยู่ในสาย 3 คน");
}

// Makes a tile without a room. The key is just identity plus suffix, so the caller has to pass a
// suffix that agrees with the video argument; nothing here checks it. The tile is connected and
// not marked as own unless the caller changes that.
CallTileInfo tileOf(const QString &identity, const QString &suffix,
                    std::optional<CallTrackPublication> video = std::nullopt) {
    CallTileInfo tile;
    tile.identity = identity;
    tile.key = identity + suffix;
    tile.userId = splitCallParticipantIdentity(identity).first;
    tile.video = video;
    tile.connected = true;
    return tile;
}

TEST(CallTileLayout, AGridOfFiveIsThreeByTwo) {
    QList<CallTileInfo> tiles;
    for (int i = 0; i < 5; ++i) {
        tiles.append(tileOf(QStringLiteral("@u%1:s:D").arg(i), "_none"));
    }
    // Inside the insets (16 left, top and right, 84 below) the area is 1000 by 500.
    const CallTileLayout layout =
        layoutCallTiles(tiles, std::nullopt, QSizeF(1032, 600), false, 256, "@me:s");
    EXPECT_FALSE(layout.featuredKey);
    ASSERT_EQ(layout.main.size(), 5);
    EXPECT_TRUE(layout.strip.isEmpty());
    for (const CallTilePlacement &placement : layout.main) {
        // Five tiles make three columns and two rows, so a cell is 333.33 by 250. Taking off 24
        // and 16 leaves a tile of about 309.33 by 234.
        EXPECT_DOUBLE_EQ(placement.rect.width(), 1000.0 / 3 - 24);
        EXPECT_DOUBLE_EQ(placement.rect.height(), 500.0 / 2 - 16);
        EXPECT_FALSE(placement.contain);
    }
    // Three in the first row, two centred below; 16 px apart.
    EXPECT_DOUBLE_EQ(layout.main.at(1).rect.left() - layout.main.at(0).rect.right(), 16);
    EXPECT_DOUBLE_EQ(layout.main.at(3).rect.top() - layout.main.at(0).rect.bottom(), 16);
    // The sum of a left and a right edge is twice the middle between them. Equal sums therefore
    // mean that the row of two has the same centre as the row of three.
    EXPECT_DOUBLE_EQ(layout.main.at(3).rect.left() + layout.main.at(4).rect.right(),
                     layout.main.at(0).rect.left() + layout.main.at(2).rect.right());
}

// With one partner and the own tile, the partner is featured although nothing is focused and
// nobody shares a screen. The longer side of the area decides where the strip goes.
TEST(CallTileLayout, ADirectCallFeaturesThePartnerWithTheOwnTileInTheStrip) {
    CallTileInfo own = tileOf("@me:s:DEV", "_none");
    own.own = true;
    const QList<CallTileInfo> tiles{tileOf("@bob:s:B", "_camera", camera), own};
    struct Case {
        const char *name;
        QSizeF area;
        CallStripSide side;
        QRectF featured;
        QRectF strip;
    };
    // Landscape, 1000 by 700: the featured tile is 696 wide and 588 high and ends at x 712, and
    // the strip starts 16 further at 728. Portrait, 600 by 1000: the tile is 616 high and ends at
    // y 632, and the strip starts at 648. The space kept free below is 96 here, against 84 in the
    // grid.
    const Case cases[] = {
        {"landscape: strip at the right", QSizeF(1000, 700), CallStripSide::right,
         QRectF(16, 16, 1000 - 32 - 16 - 256, 700 - 16 - 96),
         QRectF(1000 - 16 - 256, 16, 256, 588)},
        {"portrait: strip at the bottom", QSizeF(600, 1000), CallStripSide::bottom,
         QRectF(16, 16, 568, 1000 - 16 - 96 - 16 - 256), QRectF(16, 1000 - 96 - 256, 568, 256)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CallTileLayout layout =
            layoutCallTiles(tiles, std::nullopt, c.area, false, 256, "@me:s");
        ASSERT_EQ(layout.featuredKey, "@bob:s:B_camera");
        ASSERT_EQ(layout.main.size(), 1);
        EXPECT_TRUE(layout.main.at(0).contain);
        EXPECT_EQ(layout.main.at(0).rect, c.featured);
        EXPECT_EQ(layout.stripSide, c.side);
        EXPECT_EQ(layout.stripRect, c.strip);
        ASSERT_EQ(layout.strip.size(), 1);
        EXPECT_EQ(layout.strip.at(0).tile.key, "@me:s:DEV_none");
        // Positions in the strip are relative to stripRect, not to the whole area, so the first
        // tile starts at 0, 0.
        EXPECT_EQ(layout.strip.at(0).rect, QRectF(0, 0, 256, 256));
    }
}

TEST(CallTileLayout, FocusSetsMovesAndFallsBackToTheNextRule) {
    QList<CallTileInfo> tiles;
    for (int i = 0; i < 3; ++i) {
        tiles.append(tileOf(QStringLiteral("@u%1:s:D").arg(i), "_none"));
    }
    // Three tiles of others, no focus and no share: nothing is featured, which is what selects the
    // grid.
    EXPECT_FALSE(featuredCallTile(tiles, std::nullopt));
    EXPECT_EQ(featuredCallTile(tiles, "@u1:s:D_none"), "@u1:s:D_none");
    EXPECT_EQ(featuredCallTile(tiles, "@u2:s:D_none"), "@u2:s:D_none");
    // A focused tile that has gone leaves the grid.
    EXPECT_FALSE(featuredCallTile(tiles, "@gone:s:D_none"));
    // With a share in the list, the same vanished focus no longer yields nothing but falls through
    // to the screen share rule.
    tiles.append(tileOf("@u0:s:D", "_screen_share", screen));
    EXPECT_EQ(featuredCallTile(tiles, "@gone:s:D_none"), "@u0:s:D_screen_share");
}

TEST(CallTileLayout, CompactShowsOneTileOrTheOwnFallback) {
    const QList<CallTileInfo> tiles{tileOf("@bob:s:B", "_camera", camera)};
    CallTileLayout layout =
        layoutCallTiles(tiles, std::nullopt, QSizeF(256, 256), true, 128, "@me:s");
    ASSERT_EQ(layout.main.size(), 1);
    EXPECT_EQ(layout.main.at(0).tile.key, "@bob:s:B_camera");
    // The compact form has no insets: the single tile fills the whole 256 by 256.
    EXPECT_EQ(layout.main.at(0).rect, QRectF(0, 0, 256, 256));
    // With no tiles at all, a stand-alone one is made from the own user id in the last argument,
    // so the compact view is not left empty.
    layout = layoutCallTiles({}, std::nullopt, QSizeF(256, 256), true, 128, "@me:s");
    ASSERT_EQ(layout.main.size(), 1);
    EXPECT_EQ(layout.main.at(0).tile.key, "@me:s_fallback_none");
    EXPECT_FALSE(layout.main.at(0).tile.connected);
}

// The match is on the whole identity. A prefix comparison would also mark DEV10 when DEV1 is
// meant, and comparing tile keys would miss the camera tile because of its suffix.
TEST(CallTileAudio, OnlyTheTilesOwnIdentityMarksIt) {
    const QSet<QString> undecryptable{"@a:s:DEV1"};
    struct Case {
        const char *name;
        CallTileInfo tile;
        bool unavailable;
    };
    const Case cases[] = {
        {"the participant itself", tileOf("@a:s:DEV1", "_none"), true},
        {"its camera tile", tileOf("@a:s:DEV1", "_camera", camera), true},
        {"a device whose id only starts the same", tileOf("@a:s:DEV10", "_none"), false},
        {"another user", tileOf("@b:s:DEV1", "_none"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callTileAudioUnavailable(c.tile, undecryptable), c.unavailable);
    }
}

TEST(CallPageTexts, BodyJoinStatusAndDuration) {
    const LanguageScope english(Language::english);
    // One facts object is changed step by step, so each expectation also rests on the values set
    // above it. For example, "Loading…" shows that connecting outranks othersInCall, which is
    // still true at that point.
    CallPageFacts facts;
    facts.group = true;
    facts.hasMediaRoom = true;
    EXPECT_EQ(callPageBody(facts), CallPageBody::lobby);
    EXPECT_EQ(callJoinButtonText(facts), "Start call");
    facts.othersInCall = true;
    EXPECT_EQ(callJoinButtonText(facts), "Join call");
    facts.connecting = true;
    EXPECT_EQ(callJoinButtonText(facts), "Loading…");
    // Without a media room there is no lobby to show; group alone then decides between the
    // progress body and the calling body.
    facts.hasMediaRoom = false;
    EXPECT_EQ(callPageBody(facts), CallPageBody::progress);
    facts.group = false;
    EXPECT_EQ(callPageBody(facts), CallPageBody::calling);

    struct Case {
        const char *name;
        ConnectionWarning warning;
        bool rejoining;
        bool ringing;
        std::optional<CallOutcome> outcome;
        int members;
        CallStatusLine line;
    };
    // The cases also settle which fact wins. An outcome beats a warning, as "declined" is set
    // together with a weak connection, and rejoining changes the wording of the same reconnecting
    // warning. The flag in the expected line is true for connection warnings only, and a call with
    // no members gives an empty line.
    const Case cases[] = {
        {"weak", ConnectionWarning::weak, false, false, std::nullopt, 2, {"Weak connection", true}},
        {"lost",
         ConnectionWarning::reconnecting,
         true,
         false,
         std::nullopt,
         2,
         {"Call lost. Reconnecting", true}},
        {"reconnecting",
         ConnectionWarning::reconnecting,
         false,
         false,
         std::nullopt,
         2,
         {"Reconnecting…", true}},
        {"ringing", ConnectionWarning::none, false, true, std::nullopt, 1, {"Calling…", false}},
        {"nobody", ConnectionWarning::none, false, false, std::nullopt, 0, {}},
        {"declined",
         ConnectionWarning::weak,
         false,
         false,
         CallOutcome::declined,
         1,
         {"Declined", false}},
        {"no answer",
         ConnectionWarning::none,
         false,
         false,
         CallOutcome::noAnswer,
         1,
         {"No answer", false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallPageFacts line;
        line.warning = c.warning;
        line.rejoining = c.rejoining;
        line.ringing = c.ringing;
        line.outcome = c.outcome;
        line.memberCount = c.members;
        EXPECT_EQ(callStatusLine(line), c.line);
    }
    EXPECT_EQ(callCallingStatusText(CallOutcome::declined), "Declined");
    EXPECT_EQ(callCallingStatusText(CallOutcome::noAnswer), "No answer");
    EXPECT_EQ(callCallingStatusText(std::nullopt), "Calling…");
    // Durations are cut to whole seconds, not rounded: 59999 ms stays at 00:59. Minutes run on
    // past 59 with no hours part, so 100 minutes read 100:00.
    EXPECT_EQ(formatCallDuration(59999ms), "00:59");
    EXPECT_EQ(formatCallDuration(100min), "100:00");
    EXPECT_EQ(formatCallDuration(61s), "01:01");
    // Without a known device kind the text is the general one; a kind selects the permission text
    // for that device.
    EXPECT_EQ(callErrorText(std::nullopt), "Could not connect. Try again");
    EXPECT_EQ(callErrorText(CallMediaKind::camera), "Camera access not allowed");
}

} // namespace
} // namespace zv
