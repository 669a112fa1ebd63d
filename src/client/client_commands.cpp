// The client's slash commands: a typed line that begins with "/" and a command word.

#include "api/json_text.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/slash_command_line.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace zv {

namespace {

using CommandResult = QCoro::Task<std::optional<QString>>;

// Both /dm and /create look for this flag, and they find it through asksForNoEncryption only when
// it stands as a whole word.
const QString noEncryptionFlag = QStringLiteral("--no-encryption");

// Doubles as the null check of the commands: several call it only for its exception and then go on
// with their own shared pointer. The returned reference owns nothing, so a command that suspends
// has to hold a shared pointer to the room until it is done.
Room &roomOf(const CommandArgs &args) {
    if (!args.room) {
        throw Exception(QStringLiteral("The command needs a room"));
    }
    return *args.room;
}

// The client in CommandArgs is a plain pointer, set to the running Client by parseAndRunCommand,
// so nothing here keeps it alive: the client has to outlive the command task.
Client &clientOf(const CommandArgs &args) {
    if (!args.client) {
        throw Exception(QStringLiteral("The command needs a client"));
    }
    return *args.client;
}

// The first word of the argument, split at every single blank: an argument that begins
// with a blank has an empty first word.
QString firstWord(const QString &msg) {
    // Splitting an empty string still yields one empty part, so constFirst has an element to
    // return even when the command came without an argument.
    return msg.split(QLatin1Char(' ')).constFirst();
}

// Checks the first word only and leaves args.msg untouched, so the caller can read further words
// itself: "@u:host 100" gives "@u:host" here, and /op picks up the 100. The command name is passed
// without its slash and only serves the error text.
QString mxidArgument(const CommandArgs &args, const QString &command) {
    const QString userId = firstWord(args.msg);
    if (!isValidMatrixId(userId)) {
        throw CommandException(QStringLiteral("You must enter a valid mxid when using /") +
                               command);
    }
    return userId;
}

// Compares whole words, at any position: "Team --no-encryption" asks for it, "Team--no-encryption"
// does not.
bool asksForNoEncryption(const QString &msg) {
    return msg.split(QLatin1Char(' ')).contains(noEncryptionFlag);
}

// Carries the reply and edit targets over for commands that build their event content themselves.
// sendText sets the same two fields on its own, because SendTextMessageOptions is a separate type.
SendEventOptions replyAndEditOptions(const CommandArgs &args) {
    SendEventOptions options;
    options.inReplyTo = args.inReplyTo;
    options.editEventId = args.editEventId;
    return options;
}

// Common path of /send, /me and /plain, which differ only in the message type and in whether
// markdown is parsed. The parameters are taken by value because this is a coroutine: values are
// kept in its frame across a suspension, while a reference could dangle.
CommandResult sendText(CommandArgs args, QString msgtype, bool parseMarkdown) {
    SendTextMessageOptions options;
    options.inReplyTo = args.inReplyTo;
    options.editEventId = args.editEventId;
    options.msgtype = std::move(msgtype);
    options.parseMarkdown = parseMarkdown;
    std::shared_ptr<Room> room = args.room;
    // A throw inside a coroutine does not leave the call itself; it is kept in the task and
    // rethrown where the task is awaited, so callers see it at their co_await.
    if (!room) {
        throw Exception(QStringLiteral("The command needs a room"));
    }
    co_return co_await room->sendTextMessage(args.msg, std::move(options));
}

CommandResult send(CommandArgs args, QString *) {
    co_return co_await sendText(std::move(args), msgType::text, true);
}

CommandResult me(CommandArgs args, QString *) {
    co_return co_await sendText(std::move(args), msgType::emote, true);
}

CommandResult plain(CommandArgs args, QString *) {
    co_return co_await sendText(std::move(args), msgType::text, false);
}

// Takes the user id from the first word and the flag from any word: "@u:host --no-encryption"
// starts the chat with encrypted set to false. Without the flag the optional holds true; it is
// never left empty, so the choice is always explicit to startDirectChat.
CommandResult dm(CommandArgs args, QString *output) {
    const QString userId = mxidArgument(args, QStringLiteral("dm"));
    const std::optional<bool> encrypted = !asksForNoEncryption(args.msg);
    const QString roomId = co_await clientOf(args).startDirectChat(userId, encrypted);
    DefaultCommandOutput report;
    report.rooms = QStringList{roomId};
    report.users = QStringList{userId};
    report.writeTo(output);
    co_return std::nullopt;
}

// Everything but the flag is the group name, blanks inside it included. "Team --no-encryption"
// gives the name "Team" with encryption off.
CommandResult create(CommandArgs args, QString *output) {
    QString name = args.msg;
    name.remove(noEncryptionFlag);
    // Taking out the flag leaves the blank that stood beside it, so trimming has to come after the
    // removal. With the flag alone the name ends up empty, and groupName then stays unset instead
    // of being an empty string.
    name = name.trimmed();
    GroupChatOptions options;
    if (!name.isEmpty()) {
        options.groupName = name;
    }
    // Reads the untouched args.msg, because the flag has already been cut out of the local name.
    options.enableEncryption = !asksForNoEncryption(args.msg);
    options.waitForSync = false;
    const QString roomId = co_await clientOf(args).createGroupChat(std::move(options));
    DefaultCommandOutput report;
    report.rooms = QStringList{roomId};
    report.writeTo(output);
    co_return std::nullopt;
}

// The argument goes out unchanged both as the formatted body and as the plain fallback, so a
// receiver that shows only body displays the tags as text.
CommandResult html(CommandArgs args, QString *) {
    QJsonObject content{{QStringLiteral("msgtype"), msgType::text},
                        {QStringLiteral("body"), args.msg},
                        {QStringLiteral("format"), QStringLiteral("org.matrix.custom.html")},
                        {QStringLiteral("formatted_body"), args.msg}};
    SendEventOptions options = replyAndEditOptions(args);
    std::shared_ptr<Room> room = args.room;
    // Called for its exception alone: it has to come before room is dereferenced below. The other
    // commands that hold a local shared pointer use the same pair of lines.
    roomOf(args);
    co_return co_await room->sendEvent(std::move(content), std::move(options));
}

// Reacts to the event being replied to, with either the typed word or the value of a custom emote.
// The word is the default, and a shortcode replaces it only when an emote pack of the room has
// that code.
CommandResult react(CommandArgs args, QString *) {
    // Without a replied-to event there is nothing to react to, so the command ends with no event
    // id and no error, before the argument is even checked.
    if (!args.inReplyTo) {
        co_return std::nullopt;
    }
    // The split is at blanks only, so the first word can still carry a tab or line break; trimming
    // removes it and lets a word made of nothing else count as empty.
    QString reaction = firstWord(args.msg).trimmed();
    if (reaction.isEmpty()) {
        throw CommandException(QStringLiteral("You must provide a reaction when using /react"));
    }
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    // Matches ":code:" or ":pack~code:". For ":cats~wave:" the captures are "cats" and "wave"; for
    // ":wave:" the first capture is empty. The Unicode option lets \w accept letters beyond ASCII.
    // Being static, the pattern is compiled once for all calls.
    static const QRegularExpression emoteCode(QStringLiteral(":(?:([-\\w]+)~)?([-\\w]+):"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = emoteCode.match(args.msg);
    if (match.hasMatch()) {
        // Awaited before the packs are read, so that emoticons() works on the fully loaded room
        // state. Plain reactions skip this load, as they have no shortcode.
        co_await room->loadRemainingStates();
        const QString pack = match.captured(1);
        const QString code = match.captured(2);
        for (const EmotePack &candidate : room->emoticons()) {
            // A named pack restricts the search to packs of that name. Without one, the first pack
            // that has the code wins, so the order of emoticons() decides between packs that share
            // a code.
            if (!pack.isEmpty() && candidate.name != pack) {
                continue;
            }
            const auto found = candidate.emotes.constFind(code);
            if (found != candidate.emotes.constEnd()) {
                reaction = *found;
                break;
            }
        }
    }
    const QString eventId = args.inReplyTo->eventId;
    co_return co_await room->sendReaction(eventId, reaction);
}

// Hands over the whole argument, not just its first word, and reports the room id that the join
// returned, which matters when an alias was typed.
CommandResult join(CommandArgs args, QString *output) {
    const QString roomId = co_await clientOf(args).joinRoomByIdOrAlias(args.msg);
    DefaultCommandOutput report;
    report.rooms = QStringList{roomId};
    report.writeTo(output);
    co_return std::nullopt;
}

CommandResult leave(CommandArgs args, QString *) {
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    co_await room->leave();
    co_return std::nullopt;
}

// Expects a user id and an optional level: "@u:host" sets 50, "@u:host 100" sets 100. Words after
// the second are ignored.
CommandResult op(CommandArgs args, QString *) {
    const QStringList words = args.msg.split(QLatin1Char(' '));
    const QString userId = mxidArgument(args, QStringLiteral("op"));
    qint64 level = 50;
    if (words.size() > 1) {
        bool ok = false;
        // Conversion fails for anything but a whole number, and also for the empty second word
        // that a trailing blank leaves. That raises an error instead of quietly falling back to
        // 50. Negative numbers pass.
        level = words.at(1).toLongLong(&ok);
        if (!ok) {
            throw CommandException(QStringLiteral("Invalid power level ") + words.at(1) +
                                   QStringLiteral(" when using /op"));
        }
    }
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    co_return co_await room->setPower(userId, level);
}

// The member actions that take a user id and report it.
template <QCoro::Task<void> (Room::*action)(QString)>
CommandResult memberAction(CommandArgs args, QString *output, QString command) {
    // The Room method is a template argument, so one body serves /kick, /ban, /unban and /invite.
    // The user is reported only after the action has finished; if it throws, output stays
    // untouched.
    const QString userId = mxidArgument(args, command);
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    co_await ((*room).*action)(userId);
    DefaultCommandOutput report;
    report.users = QStringList{userId};
    report.writeTo(output);
    co_return std::nullopt;
}

CommandResult kick(CommandArgs args, QString *output) {
    co_return co_await memberAction<&Room::kickUser>(std::move(args), output,
                                                     QStringLiteral("kick"));
}

CommandResult ban(CommandArgs args, QString *output) {
    co_return co_await memberAction<&Room::banUser>(std::move(args), output, QStringLiteral("ban"));
}

CommandResult unban(CommandArgs args, QString *output) {
    co_return co_await memberAction<&Room::unbanUser>(std::move(args), output,
                                                      QStringLiteral("unban"));
}

CommandResult invite(CommandArgs args, QString *output) {
    co_return co_await memberAction<&Room::inviteUser>(std::move(args), output,
                                                       QStringLiteral("invite"));
}

// The own member event of the room with one key set to the argument.
CommandResult setOwnMemberField(CommandArgs args, QString key) {
    // Reads the current content, changes one key and writes the whole object back. A Matrix state
    // event replaces its predecessor entirely, so sending only the new key would lose the others,
    // such as membership.
    Client &client = clientOf(args);
    // room below is a bare reference used across a suspension, so this shared pointer holds the
    // object.
    std::shared_ptr<Room> keep = args.room;
    Room &room = roomOf(args);
    // The load comes before the lookup, so that a member event not yet in memory is found. If
    // there is still none, the content starts as an empty object.
    co_await room.loadRemainingStates();
    if (!client.userID()) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    const QString ownUserId = *client.userID();
    const RoomEvent *own = room.stateEvent(eventType::roomMember, ownUserId);
    // Copies the content at once, with no suspension between the lookup and the copy, so the raw
    // event pointer is not held while other code can change the room state.
    QJsonObject content = own ? own->content() : QJsonObject();
    content.insert(key, args.msg);
    const QString roomId = room.id();
    co_return co_await client.setRoomStateWithKey(roomId, eventType::roomMember, ownUserId,
                                                  std::move(content));
}

CommandResult myroomnick(CommandArgs args, QString *) {
    co_return co_await setOwnMemberField(std::move(args), QStringLiteral("displayname"));
}

CommandResult myroomavatar(CommandArgs args, QString *) {
    co_return co_await setOwnMemberField(std::move(args), QStringLiteral("avatar_url"));
}

// Does nothing when the client has no encryption object; the room is still required, since its id
// is read first.
CommandResult discardsession(CommandArgs args, QString *) {
    Client &client = clientOf(args);
    const QString roomId = roomOf(args).id();
    if (ClientEncryption *encryption = client.encryption()) {
        co_await encryption->discardOutboundGroupSession(roomId);
    }
    co_return std::nullopt;
}

CommandResult clearcache(CommandArgs args, QString *) {
    co_await clientOf(args).clearCache();
    co_return std::nullopt;
}

CommandResult markasdm(CommandArgs args, QString *output) {
    const QString userId = mxidArgument(args, QStringLiteral("markasdm"));
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    // Membership is checked before the direct chat entry is written, so a user who is not found
    // raises an error and leaves the entry unchanged.
    const std::optional<RoomMember> member = co_await room->requestMember(userId, false, false);
    if (!member) {
        throw CommandException(QStringLiteral("User ") + userId +
                               QStringLiteral(" is not in this room"));
    }
    co_await room->addToDirectChat(userId);
    DefaultCommandOutput report;
    report.users = QStringList{userId};
    report.writeTo(output);
    co_return std::nullopt;
}

CommandResult markasgroup(CommandArgs args, QString *) {
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    co_await room->removeFromDirectChat();
    co_return std::nullopt;
}

// Shared by /hug, /googly and /cuddle. The body is a fixed emoji, so text typed after those
// commands is not sent.
CommandResult cute(CommandArgs args, QString cuteType, QString body) {
    QJsonObject content{{QStringLiteral("msgtype"), QStringLiteral("im.dolbexchat.cute_event")},
                        {QStringLiteral("cute_type"), cuteType},
                        {QStringLiteral("body"), body}};
    SendEventOptions options = replyAndEditOptions(args);
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    co_return co_await room->sendEvent(std::move(content), std::move(options));
}

CommandResult hug(CommandArgs args, QString *) {
    co_return co_await cute(std::move(args), QStringLiteral("hug"), QStringLiteral("🤗"));
}

CommandResult googly(CommandArgs args, QString *) {
    co_return co_await cute(std::move(args), QStringLiteral("googly_eyes"), QStringLiteral("👀"));
}

CommandResult cuddle(CommandArgs args, QString *) {
    co_return co_await cute(std::move(args), QStringLiteral("cuddle"), QStringLiteral("😊"));
}

CommandResult sendRaw(CommandArgs args, QString *) {
    // The typed JSON becomes the event content as it is, with no msgtype or body added. It is
    // decoded before the room check, so a decoding error is raised first.
    QJsonObject content = decodeJsonObject(args.msg);
    SendEventOptions options;
    options.inReplyTo = args.inReplyTo;
    std::shared_ptr<Room> room = args.room;
    roomOf(args);
    co_return co_await room->sendEvent(std::move(content), std::move(options));
}

// Used by /ignore and /unignore. It takes the whole argument and refuses only an empty one; unlike
// mxidArgument it does not check the form of the id.
QString userIdArgument(const CommandArgs &args) {
    if (args.msg.isEmpty()) {
        throw CommandException(QStringLiteral("Please provide a User ID"));
    }
    return args.msg;
}

CommandResult ignore(CommandArgs args, QString *output) {
    const QString userId = userIdArgument(args);
    co_await clientOf(args).ignoreUser(userId);
    DefaultCommandOutput report;
    report.users = QStringList{userId};
    report.writeTo(output);
    co_return std::nullopt;
}

CommandResult unignore(CommandArgs args, QString *output) {
    const QString userId = userIdArgument(args);
    co_await clientOf(args).unignoreUser(userId);
    DefaultCommandOutput report;
    report.users = QStringList{userId};
    report.writeTo(output);
    co_return std::nullopt;
}

CommandResult roomupgrade(CommandArgs args, QString *output) {
    if (args.msg.isEmpty()) {
        throw CommandException(QStringLiteral("Please provide a room version"));
    }
    const QString roomId = roomOf(args).id();
    // The upgrade yields the id of another room, and that id is reported, not the one the command
    // ran in.
    const QString replacement = co_await clientOf(args).upgradeRoom(roomId, args.msg);
    DefaultCommandOutput report;
    report.rooms = QStringList{replacement};
    report.writeTo(output);
    co_return std::nullopt;
}

CommandResult logout(CommandArgs args, QString *) {
    co_await clientOf(args).logout();
    co_return std::nullopt;
}

CommandResult logoutAll(CommandArgs args, QString *) {
    co_await clientOf(args).logoutAll();
    co_return std::nullopt;
}

} // namespace

// A list that was never set is left out, while one that is set but empty is written as an empty
// array, so a reader can tell the two apart.
QJsonObject DefaultCommandOutput::toJson() const {
    QJsonObject json{
        {QStringLiteral("format"), QStringLiteral("com.tamrisk.default_command_output")}};
    if (rooms) {
        json.insert(QStringLiteral("rooms"), QJsonArray::fromStringList(*rooms));
    }
    if (users) {
        json.insert(QStringLiteral("users"), QJsonArray::fromStringList(*users));
    }
    return json;
}

// A null output means that the caller does not want the report. parseAndRunCommand passes null, so
// the commands may call this without a check of their own.
void DefaultCommandOutput::writeTo(QString *output) const {
    if (output) {
        *output = QString::fromUtf8(encodeJson(toJson()));
    }
}

// Names are stored in lower case, so "sendRaw" is found under "sendraw" and the lookup has to use
// that form. Adding a name again replaces its handler.
void Client::addCommand(const QString &name, CommandHandler handler) {
    commands_.insert(name.toLower(), std::move(handler));
}

// The zv:: prefix is needed: inside a Client member a bare name such as logout would find the
// member function of Client before the free function.
void Client::registerDefaultCommands() {
    addCommand(QStringLiteral("send"), &zv::send);
    addCommand(QStringLiteral("me"), &zv::me);
    addCommand(QStringLiteral("dm"), &zv::dm);
    addCommand(QStringLiteral("create"), &zv::create);
    addCommand(QStringLiteral("plain"), &zv::plain);
    addCommand(QStringLiteral("html"), &zv::html);
    addCommand(QStringLiteral("react"), &zv::react);
    addCommand(QStringLiteral("join"), &zv::join);
    addCommand(QStringLiteral("leave"), &zv::leave);
    addCommand(QStringLiteral("op"), &zv::op);
    addCommand(QStringLiteral("kick"), &zv::kick);
    addCommand(QStringLiteral("ban"), &zv::ban);
    addCommand(QStringLiteral("unban"), &zv::unban);
    addCommand(QStringLiteral("invite"), &zv::invite);
    addCommand(QStringLiteral("myroomnick"), &zv::myroomnick);
    addCommand(QStringLiteral("myroomavatar"), &zv::myroomavatar);
    addCommand(QStringLiteral("discardsession"), &zv::discardsession);
    addCommand(QStringLiteral("clearcache"), &zv::clearcache);
    addCommand(QStringLiteral("markasdm"), &zv::markasdm);
    addCommand(QStringLiteral("markasgroup"), &zv::markasgroup);
    addCommand(QStringLiteral("hug"), &zv::hug);
    addCommand(QStringLiteral("googly"), &zv::googly);
    addCommand(QStringLiteral("cuddle"), &zv::cuddle);
    addCommand(QStringLiteral("sendRaw"), &zv::sendRaw);
    addCommand(QStringLiteral("ignore"), &zv::ignore);
    addCommand(QStringLiteral("unignore"), &zv::unignore);
    addCommand(QStringLiteral("roomupgrade"), &zv::roomupgrade);
    addCommand(QStringLiteral("logout"), &zv::logout);
    addCommand(QStringLiteral("logoutAll"), &zv::logoutAll);
}

// Picks a handler for the typed text and runs it. "/me waves" runs me with "waves", and text that
// is no slash command goes to send whole. An unknown command such as "/foo" sends nothing and
// returns no event id.
QCoro::Task<std::optional<QString>> Client::parseAndRunCommand(std::shared_ptr<Room> room,
                                                               QString text,
                                                               std::optional<QString> editEventId,
                                                               std::optional<Event> inReplyTo) {
    CommandArgs args;
    args.editEventId = std::move(editEventId);
    args.inReplyTo = std::move(inReplyTo);
    args.client = this;
    args.room = std::move(room);
    CommandHandler handler;
    const QString sendCommand = QStringLiteral("send");
    if (const std::optional<SlashCommandLine> line = splitSlashCommand(text)) {
        args.msg = line->msg;
        handler = commands_.value(line->word);
        if (!handler) {
            // "//" escapes the slash: the text goes out without the first one.
            const QString rest = text.mid(1);
            // For "//foo" the rest is "/foo", which still begins with a slash and is sent as text.
            // For "/foo" the rest is "foo", so a mistyped command is not posted to the room.
            if (!rest.startsWith(QLatin1Char('/')) || !commands_.contains(sendCommand)) {
                co_return std::nullopt;
            }
            handler = commands_.value(sendCommand);
            args.msg = rest;
        }
    } else {
        handler = commands_.value(sendCommand);
        if (!handler) {
            co_return std::nullopt;
        }
        args.msg = text;
    }
    // handler is a local copy that lives until the task ends, so a command that changes the table
    // cannot destroy the callable that is running.
    co_return co_await handler(std::move(args), nullptr);
}

} // namespace zv
