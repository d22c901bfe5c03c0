// The draft's text rules: mention ranges through edits, tokens both ways, "@" triggers, suggestions and
// slash commands.
#include "composer/DraftText.h"
#include "composer/MentionSuggestions.h"
#include "composer/PendingAttachments.h"
#include "composer/PollComposerViewModel.h"
#include "composer/SlashCommands.h"
#include "core/content/LinkPreviewResolver.h"

#include <QTest>

using namespace murmela;
using namespace murmela::composer;

namespace {

// Fixed ids shared by the helpers and the test rows. The two "Moderators" ids carry the same label
// on purpose, so only the mention type and the id can tell the role from the user.
const QString ada = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString cagri = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString modsUser = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString modsRole = QStringLiteral("44444444-4444-4444-8444-444444444444");

// Builds a user range the way a draft stores it: half-open, with one extra character for the "@".
// "Ada Lovelace" at 3 gives [3, 16), so the "!" at index 16 in the first round-trip row lies
// outside.
MentionRange user(const QString& id, const QString& label, int start) {
  return {id, MentionType::User, label, start, start + 1 + int(label.size())};
}
// Same arithmetic as for a user; only the type differs, and that is what makes the token "<@&id>"
// instead of "<@id>".
MentionRange role(const QString& id, const QString& label, int start) {
  return {id, MentionType::Role, label, start, start + 1 + int(label.size())};
}

// Stands in for the name directory when decoding. An id is only known under its own type, and an
// empty result makes decodeDraft fall back to the generic word passed by the caller.
std::optional<QString> lookup(MentionType type, const QString& id) {
  if (type == MentionType::Role)
    return id == modsRole ? std::optional<QString>(QStringLiteral("Moderators")) : std::nullopt;
  if (id == ada)
    return QStringLiteral("Ada Lovelace");
  if (id == cagri)
    return QStringLiteral("Çağrı Işık");
  if (id == modsUser)
    return QStringLiteral("Moderators");
  return std::nullopt;
}

// The nickname is left unset by default, so a label then has to come from the other names.
Member member(const QString& id, const QString& username, const QString& displayName,
              std::optional<QString> nickname = std::nullopt) {
  Member m;
  m.userId = id;
  m.username = username;
  m.displayName = displayName;
  m.nickname = nickname;
  m.status = QStringLiteral("online");
  return m;
}

// Roles are mentionable unless told otherwise; position decides their order in the suggestions.
Role makeRole(const QString& id, const QString& name, int position, bool mentionable = true) {
  Role r;
  r.id = id;
  r.name = name;
  r.position = position;
  r.mentionable = mentionable;
  return r;
}

// The bot name is a separate argument because commands of two bots may share a name, as the two
// "echo" commands in commandChoice do.
Command command(const QString& id, const QString& name, const QString& bot,
                QList<CommandOption> options = {}) {
  Command c;
  c.id = id;
  c.name = name;
  c.botDisplayName = bot;
  c.description = name + QStringLiteral(" things");
  c.options = options;
  return c;
}

// Reduces a section to its labels in order, so that one comparison checks content, order and count
// together.
QStringList labels(const SuggestionSection& section) {
  QStringList out;
  for (const Suggestion& s : section.items)
    out << s.label;
  return out;
}

} // namespace

// Lets Draft be stored in a QVariant, which the QTest data columns and QFETCH need. The macro has
// to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(murmela::composer::Draft)

class ComposerLogic : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row holds for both directions: the draft must encode to the content, and the content must
  // decode to the same text and the same ranges.
  void roundTrip_data() {
    QTest::addColumn<Draft>("draft");
    QTest::addColumn<QString>("content");
    // The label contains a space, so the end of the mention can only come from the range and not
    // from a word boundary.
    QTest::newRow("name with spaces")
        << Draft{"hi @Ada Lovelace!", {user(ada, "Ada Lovelace", 3)}} << "hi <@" + ada + ">!";
    QTest::newRow("turkish letters") << Draft{"@Çağrı Işık ve ben", {user(cagri, "Çağrı Işık", 0)}}
                                     << "<@" + cagri + "> ve ben";
    // "@Moderators" takes 11 characters, [0, 11), and the space puts the second range at 12. Both
    // read the same on screen, and only the ranges lead to different tokens.
    QTest::newRow("role and user of one name")
        << Draft{"@Moderators @Moderators",
                 {role(modsRole, "Moderators", 0), user(modsUser, "Moderators", 12)}}
        << "<@&" + modsRole + "> <@" + modsUser + ">";
    // Two ranges with one id are both kept: [0, 13) and, after the space, one starting at 14.
    QTest::newRow("same user twice") << Draft{"@Ada Lovelace @Ada Lovelace",
                                              {user(ada, "Ada Lovelace", 0), user(ada, "Ada Lovelace", 14)}}
                                     << "<@" + ada + "> <@" + ada + ">";
    // No range covers "@everyone", so it passes through unchanged. The offset 41 counts everything
    // before Ada's "@", link included.
    QTest::newRow("links and broadcasts stay text")
        << Draft{"see https://example.com/a?b=1, @everyone @Ada Lovelace", {user(ada, "Ada Lovelace", 41)}}
        << "see https://example.com/a?b=1, @everyone <@" + ada + ">";
    QTest::newRow("no mentions") << Draft{"plain\nlines", {}} << "plain\nlines";
  }
  // Comparing whole drafts after decoding also checks the range offsets, which a comparison of the
  // text alone would miss.
  void roundTrip() {
    QFETCH(Draft, draft);
    QFETCH(QString, content);
    QCOMPARE(encodeDraft(draft), content);
    QCOMPARE(decodeDraft(content, lookup, "mention", "role"), draft);
  }

  // An id the lookup does not know is shown under the fallback word for its type, but its range
  // still carries the id. Encoding therefore gives back the original tokens, and editing a message
  // does not lose mentions that cannot be named.
  void unknownIdsKeepTheirTokens() {
    const QString stranger = QStringLiteral("55555555-5555-4555-8555-555555555555");
    const QString content = "<@" + stranger + "> and <@&" + stranger + ">";
    const Draft draft = decodeDraft(content, lookup, "mention", "role");
    QCOMPARE(draft.text, QStringLiteral("@mention and @role"));
    QCOMPARE(encodeDraft(draft), content);
  }

  void encodingSkipsBrokenRanges() {
    // Overlapping and out-of-text ranges cannot be tokens.
    const Draft draft{
        "@Ada Lovelace",
        {user(ada, "Ada Lovelace", 0), user(cagri, "Ada", 0), user(modsUser, "Moderators", 10)}};
    // The text has 13 characters. Ada's range [0, 13) fits exactly, the second one, [0, 4),
    // overlaps it, and the third, [10, 21), overlaps it and runs past the end. Only the first
    // becomes a token.
    QCOMPARE(encodeDraft(draft), "<@" + ada + ">");
  }

  // Rows give the text before and after an edit. A range behind the change moves by the difference
  // in length, one in front of it stays, and one the edit reaches into is dropped.
  void editsMoveOrDropRanges_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("starts"); // starts of the ranges that remain ("@Ada" at 3 and "@Bo" at 9)
    // "hi @Ada and @Bo": ranges [3,7) and [12,15).
    QTest::newRow("typing at the end") << "hi @Ada and @Bo"
                                       << "hi @Ada and @Bo!" << QList<int>{3, 12};
    // Three characters go in front of both ranges, so 3 becomes 6 and 12 becomes 15.
    QTest::newRow("typing at the start") << "hi @Ada and @Bo"
                                         << "oh hi @Ada and @Bo" << QList<int>{6, 15};
    // The insertion lies between the ranges: the first keeps 3 and only the second moves, from 12
    // to 15.
    QTest::newRow("typing between") << "hi @Ada and @Bo"
                                    << "hi @Ada or and @Bo" << QList<int>{3, 15};
    // Removing the "d" destroys the first mention. The second survives one place further left, at
    // 11.
    QTest::newRow("deleting inside the first") << "hi @Ada and @Bo"
                                               << "hi @Aa and @Bo" << QList<int>{11};
    // A letter typed directly behind a label is outside its half-open range. The mention [3, 7)
    // stays whole, the "x" becomes ordinary text, and the second range moves to 13.
    QTest::newRow("appending to a label") << "hi @Ada and @Bo"
                                          << "hi @Adax and @Bo" << QList<int>{3, 13};
    QTest::newRow("replacing everything") << "hi @Ada and @Bo"
                                          << "new" << QList<int>{};
    QTest::newRow("unchanged") << "hi @Ada and @Bo"
                               << "hi @Ada and @Bo" << QList<int>{3, 12};
  }
  // Checks two things: which ranges survive, by their starts, and that each survivor still covers
  // exactly "@" and its label in the new text.
  void editsMoveOrDropRanges() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, starts);
    const QList<MentionRange> ranges{user(ada, "Ada", 3), user(cagri, "Bo", 12)};
    QList<int> got;
    for (const MentionRange& r : adjustRanges(before, after, ranges)) {
      got << r.start;
      QCOMPARE(after.mid(r.start, r.end - r.start), "@" + r.label);
    }
    QCOMPARE(got, starts);
  }

  // A trigger is the "@" word that ends at the caret. The start is the index of the "@", and the
  // query is the text between it and the caret.
  void triggers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("start"); // -1: no trigger
    QTest::addColumn<QString>("query");
    QTest::newRow("empty query") << "@" << 1 << 0 << "";
    QTest::newRow("after a space") << "hi @ad" << 6 << 3 << "ad";
    // An "@" directly behind a letter does not open suggestions, which keeps mail addresses quiet;
    // behind an opening bracket it does, as the next rows show.
    QTest::newRow("after a letter") << "mail@ad" << 7 << -1 << "";
    QTest::newRow("after a parenthesis") << "(@ad" << 4 << 1 << "ad";
    QTest::newRow("after a brace") << "{@" << 2 << 1 << "";
    QTest::newRow("space breaks it") << "@ad x" << 5 << -1 << "";
    // Only the part before the caret counts: with the caret at 3 in "@adam" the query is "ad", not
    // "adam".
    QTest::newRow("caret inside the word") << "@adam" << 3 << 0 << "ad";
    QTest::newRow("double at") << "@@ad" << 4 << -1 << "";
    // A caret of -1 means there is no position to look from, and it must give no trigger rather
    // than read outside the text.
    QTest::newRow("hidden caret") << "@ad" << -1 << -1 << "";
  }
  void triggers() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, start);
    QFETCH(QString, query);
    const auto trigger = findMentionTrigger(text, caret);
    QCOMPARE(trigger.has_value(), start >= 0);
    // Reached only with a trigger present, after the comparison above has settled whether one was
    // expected. The extra parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    if (trigger)
      QCOMPARE(*trigger, (MentionTrigger{start, query}));
  }

  // Follows one mention through its life: picked from the suggestions, encoded as a token, then
  // damaged by an edit and sent as plain text, while its neighbour stays a mention.
  void applyingAMentionThenBreakingIt() {
    Draft draft{"@Bo and hi @Ad", {user(cagri, "Bo", 0)}};
    const int caret =
        applyMention(draft, *findMentionTrigger(draft.text, 14), 14, user(ada, "Ada Lovelace", 0));
    // The "@Ad" at 11 to 14 is replaced by the 13 characters of "@Ada Lovelace" and a space, so
    // the caret lands at 11 + 13 + 1 = 25.
    QCOMPARE(draft.text, QStringLiteral("@Bo and hi @Ada Lovelace "));
    QCOMPARE(caret, 25);
    // The range was passed in with start 0, yet its token appears at the trigger. The insertion
    // has to place the range itself and leave the earlier one at 0 alone.
    QCOMPARE(encodeDraft(draft), "<@" + cagri + "> and hi <@" + ada + "> ");
    // One character deleted inside the label: the mention is sent as typed.
    const QString broken = QStringLiteral("@Bo and hi @Ada Lovlace ");
    // The ranges must be adjusted before the text is overwritten, since the adjustment compares
    // the old text with the new. In the other order both would be equal and the broken mention
    // would be kept.
    draft.ranges = adjustRanges(draft.text, broken, draft.ranges);
    draft.text = broken;
    QCOMPARE(encodeDraft(draft), "<@" + cagri + "> and hi @Ada Lovlace ");
  }

  // One set of inputs serves several queries. It holds ten plain roles and one case for each
  // reason to leave a role or member out.
  void suggestions() {
    SuggestionInputs in;
    in.selfId = QStringLiteral("self");
    in.language = Language::Tr;
    in.roleTypeLabel = QStringLiteral("Role");
    for (int i = 0; i < 10; ++i)
      in.roles << makeRole(QString::number(i), QStringLiteral("role%1").arg(i), i);
    // Has the highest position, so it would lead the list if the default role were not filtered
    // out.
    in.roles << makeRole(QStringLiteral("def"), QStringLiteral("everyone"), 99);
    in.roles.last().isSystemDefault = true;
    // Not mentionable, and placed above "İzmir" so that a missing filter would show in the
    // expected order.
    in.roles << makeRole(QStringLiteral("quiet"), QStringLiteral("İstanbul"), 50, false);
    in.roles << makeRole(QStringLiteral("ist"), QStringLiteral("İzmir"), 40);
    // Members are labelled by nickname where there is one: "a" appears as "İlker", not as "Zeynep"
    // or "iz".
    in.members << member(QStringLiteral("self"), QStringLiteral("ismail"), QStringLiteral("Ismail"))
               << member(QStringLiteral("a"), QStringLiteral("iz"), QStringLiteral("Zeynep"),
                         QStringLiteral("İlker"))
               << member(QStringLiteral("b"), QStringLiteral("ipek"), QStringLiteral("ipek"))
               << member(QStringLiteral("c"), QStringLiteral("inci"), QStringLiteral("inci"));
    in.members[3].mentionsEnabled = false;

    // "@" alone: up to 8 mentionable roles, highest first, no users, no default role.
    auto sections = buildMentionSuggestions(QString(), in);
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections[0].key, QStringLiteral("roles"));
    // "İzmir" at position 40 comes first, then role9 down to role3, which makes eight. The
    // remaining three plain roles fall to the cap.
    QCOMPARE(labels(sections[0]),
             (QStringList{"İzmir", "role9", "role8", "role7", "role6", "role5", "role4", "role3"}));

    // Turkish lower-casing: "İ" matches "i"; users first, sorted by label; the user and the members with
    // mentions off are left out; at most 5 roles with a query.
    sections = buildMentionSuggestions(QStringLiteral(" i "), in);
    // The spaces around the query are ignored. Both sections now appear, because users are offered
    // once something has been typed.
    QCOMPARE(sections.size(), 2);
    QCOMPARE(sections[0].key, QStringLiteral("users"));
    QCOMPARE(labels(sections[0]), (QStringList{"İlker", "ipek"}));
    // The secondary label is the username with "@", which tells apart members whose labels look
    // alike.
    QCOMPARE(sections[0].items[1].secondaryLabel, QStringLiteral("@ipek"));
    QCOMPARE(labels(sections[1]), (QStringList{"İzmir"}));

    sections = buildMentionSuggestions(QStringLiteral("role"), in);
    // All ten numbered roles match, but with a query the cap is 5. Roles come after the users,
    // hence the last section.
    QCOMPARE(labels(sections.last()).size(), 5);
    // Without a match there is no section at all, not an empty one.
    QVERIFY(buildMentionSuggestions(QStringLiteral("nobody"), in).isEmpty());
  }

  // Leading blanks are allowed before the slash, the name is lower-cased, and the arguments lose
  // their outer blanks but keep the inner ones.
  void slashParsing() {
    const SlashDraft parsed = parseSlashDraft(QStringLiteral("  /Roll  2d6 now "));
    QVERIFY(parsed.isSlash);
    QCOMPARE(parsed.name, QStringLiteral("roll"));
    QCOMPARE(parsed.arguments, QStringLiteral("2d6 now"));
    QVERIFY(!parseSlashDraft(QStringLiteral("a /roll")).isSlash);
    // A slash followed by a space has an empty name; the word behind the space is not taken for
    // one.
    QCOMPARE(parseSlashDraft(QStringLiteral("/ roll")).name, QString());

    // In "/ro x" the command word ends at 3. A caret from inside the word up to its end yields it,
    // with the query cut at the caret; a caret at 0 or 4 is outside and yields nothing.
    QVERIFY(commandWordAt(QStringLiteral("/ro x"), 3).has_value());
    QCOMPARE(commandWordAt(QStringLiteral("/ro x"), 2)->query, QStringLiteral("r"));
    QVERIFY(commandWordAt(QStringLiteral("/ro x"), 3)->wordEnd == 3);
    QVERIFY(!commandWordAt(QStringLiteral("/ro x"), 4));
    QVERIFY(!commandWordAt(QStringLiteral("/ro x"), 0));
  }

  // Covers the path from a typed word to a command: filtering the list, writing the chosen name
  // into the draft, and resolving the name when the draft is sent.
  void commandChoice() {
    const QList<Command> commands{command("1", "roll", "Dice", {{"sides", true}, {"count", false}}),
                                  command("2", "poll", "Pollster"), command("3", "echo", "Alpha"),
                                  command("4", "echo", "Beta"), command("5", "scroll", "Alpha")};
    // Names starting with the query first; matches in bot names count too.
    QStringList names;
    for (const Command& c : filterCommands(commands, QStringLiteral("ro"), Language::En))
      names << c.name;
    // "roll" starts with "ro" and "scroll" only contains it, so "scroll" comes second.
    QCOMPARE(names, (QStringList{"roll", "scroll"}));
    QCOMPARE(filterCommands(commands, QStringLiteral("beta"), Language::En).size(), 1);
    // Required options are shown in angle brackets, optional ones in square brackets.
    QCOMPARE(commandSyntax(commands[0]), QStringLiteral("/roll <sides> [count]"));

    QString text = QStringLiteral("/ro");
    // The returned caret, 6, is behind the added space, ready for the first argument.
    QCOMPARE(applyCommand(text, *commandWordAt(text, 3), commands[0]), 6);
    QCOMPARE(text, QStringLiteral("/roll "));
    text = QStringLiteral("/r2d6");
    // This word is made by hand and covers only the "r", so "2d6" is kept and becomes the argument
    // behind the inserted space.
    applyCommand(text, {1, 2, "r"}, commands[0]);
    QCOMPARE(text, QStringLiteral("/roll 2d6"));

    QCOMPARE(resolveCommand(commands, "roll", {})->id, QStringLiteral("1"));
    // Two bots offer "echo", so the name alone is ambiguous and gives nothing; a chosen id settles
    // it.
    QVERIFY(!resolveCommand(commands, "echo", {}));
    QCOMPARE(resolveCommand(commands, "echo", "4")->id, QStringLiteral("4"));
    // Id 4 belongs to "echo". A stale choice whose name no longer matches the typed one is
    // ignored, and the unique name decides.
    QCOMPARE(resolveCommand(commands, "roll", "4")->id, QStringLiteral("1"));
    QVERIFY(!resolveCommand(commands, "nothing", {}));
  }

  void admission() {
    // Leaves the content type empty and derives the path from the name, so rows only state what
    // admission looks at.
    const auto file = [](qint64 size, const QString& name = QStringLiteral("a.bin")) {
      return FileCandidate{name, size, {}, QStringLiteral("/tmp/") + name};
    };
    // Seven files offered to a composer that holds three: two fit, five are refused.
    QList<FileCandidate> seven;
    for (int i = 0; i < 7; ++i)
      seven << file(10, QStringLiteral("f%1").arg(i));
    Admission admitted = admitFiles(3, seven);
    QCOMPARE(admitted.accepted.size(), 2);
    QCOMPARE(admitted.accepted[1].fileName, QStringLiteral("f1"));
    // Five places in all: three are taken, f0 and f1 fill the rest in the order offered, and 7 - 2
    // = 5 are refused.
    QCOMPARE(admitted.rejected, 5);
    QCOMPARE(rejectionText(admitted.rejected),
             QStringLiteral("5 dosya eklenemedi. Dosya başına sınır 25 MB."));
    // One refused file has its own wording without a number, and zero gives an empty text.
    QCOMPARE(rejectionText(1), QStringLiteral("Bir dosya eklenemedi. Dosya başına sınır 25 MB."));
    QVERIFY(rejectionText(0).isEmpty());

    // The size limit is inclusive; empty files and blank names are refused without using a place.
    admitted =
        admitFiles(0, {file(26214400), file(26214401), file(0), file(5, QStringLiteral("  ")), file(1)});
    // 26214400 is 25 * 1024 * 1024, exactly the limit, and fits; one byte more does not. The
    // 1-byte file at the end is still accepted after three refusals.
    QCOMPARE(admitted.accepted.size(), 2);
    QCOMPARE(admitted.accepted[0].size, 26214400);
    QCOMPARE(admitted.rejected, 3);
  }

  // A type the file brings along is used unchanged. Otherwise the extension decides, regardless of
  // case, and unknown or missing extensions fall back to a general binary type.
  void contentTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("sent");
    QTest::newRow("own type wins") << "a.png"
                                   << "image/x-custom"
                                   << "image/x-custom";
    QTest::newRow("upper-case jpeg") << "PHOTO.JPEG"
                                     << ""
                                     << "image/jpeg";
    QTest::newRow("jpg") << "a.jpg"
                         << ""
                         << "image/jpeg";
    QTest::newRow("webp") << "a.webp"
                          << ""
                          << "image/webp";
    QTest::newRow("gif") << "a.gif"
                         << ""
                         << "image/gif";
    QTest::newRow("pdf") << "doc.pdf"
                         << ""
                         << "application/pdf";
    QTest::newRow("other") << "notes.txt"
                           << ""
                           << "application/octet-stream";
    QTest::newRow("no extension") << "README"
                                  << ""
                                  << "application/octet-stream";
  }
  void contentTypes() {
    QFETCH(QString, name);
    QFETCH(QString, own);
    QFETCH(QString, sent);
    QCOMPARE(contentTypeFor(name, own), sent);
  }

  // A poll needs a question and at least two options that are not blank. Options are compared
  // without outer blanks and case, so "Pizza" and " pizza " do not make two.
  void pollValidity_data() {
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("valid");
    QTest::newRow("two options") << "Lunch?" << QStringList{"Pizza", "Soup"} << true;
    QTest::newRow("equal but for case") << "Lunch?" << QStringList{"Pizza", " pizza "} << false;
    // The pair "İzmir" and "izmir" does not spoil a poll that also offers "Van".
    QTest::newRow("turkish case") << "Şehir?" << QStringList{"İzmir", "izmir", "Van"} << true;
    // A blank row is ignored when others suffice, but it does not count towards the two, as the
    // next row shows.
    QTest::newRow("blank third") << "Lunch?" << QStringList{"Pizza", "Soup", "  "} << true;
    QTest::newRow("one real option") << "Lunch?" << QStringList{"Pizza", ""} << false;
    QTest::newRow("blank question") << "   " << QStringList{"Pizza", "Soup"} << false;
  }
  void pollValidity() {
    QFETCH(QString, question);
    QFETCH(QStringList, options);
    QFETCH(bool, valid);
    QCOMPARE(pollIsValid(question, options), valid);
  }

  // The resolver waits for 350 ms of quiet, cancels what a newer link supersedes, and a dismissed link
  // is sent as suppressed.
  void linkPreviewResolution() {
    // Both lists are declared before the resolver because its callback refers to them and they
    // must outlive it. The test keeps a copy of each call and later settles the request through
    // it.
    QList<ApiCall<LinkPreview>> calls;
    QStringList asked;
    LinkPreviewResolver resolver([&](const QString& url) {
      asked << url;
      calls << ApiCall<LinkPreview>();
      return calls.last();
    });
    // Started before the text is set, so the measured time cannot come out shorter than the real
    // wait. The check against 340 leaves 10 ms of slack for the timer.
    QElapsedTimer quiet;
    quiet.start();
    resolver.setText(QStringLiteral("see https://one.example/a."));
    // Waiting for quiet is not loading yet; loading begins when the request goes out.
    QVERIFY(!resolver.loading());
    QTRY_COMPARE(asked.size(), 1);
    QVERIFY(quiet.elapsed() >= 340);
    // The full stop that ends the sentence is not part of the link.
    QCOMPARE(asked[0], QStringLiteral("https://one.example/a"));
    QVERIFY(resolver.loading() && resolver.visible());

    // A newer link aborts the running request; text that keeps the same first link changes nothing.
    resolver.setText(QStringLiteral("see https://two.example and https://one.example/a"));
    // Only the first link counts. Putting another in front replaces it, although the old link is
    // still in the text.
    QVERIFY(calls[0].isDropped());
    QVERIFY(!resolver.loading());
    resolver.setText(QStringLiteral("see https://two.example and more"));
    // Two edits with the same first link lead to a single further request.
    QTRY_COMPARE(asked.size(), 2);
    calls[1].resolve(LinkPreview{QStringLiteral("https://two.example"), "Two", "Title", "", std::nullopt});
    // The answer takes effect at once, without a turn of the event loop.
    QVERIFY(!resolver.loading());
    QCOMPARE(resolver.outgoing().linkPreview->title, QStringLiteral("Title"));
    QVERIFY(!resolver.outgoing().suppressLinkPreview);

    resolver.dismiss();
    QVERIFY(!resolver.visible());
    QVERIFY(!resolver.outgoing().linkPreview);
    QVERIFY(resolver.outgoing().suppressLinkPreview);
    // The dismissed link is not asked for again while it stays the first one.
    resolver.setText(QStringLiteral("https://two.example again"));
    // Not even the waiting period may start for a dismissed link.
    QVERIFY(!resolver.pending());

    // A failure means no card; a slash draft asks for nothing.
    resolver.setText(QStringLiteral("https://three.example"));
    // Suppression belongs to the dismissed link, so a different first link lifts it at once,
    // before its own request is made.
    QVERIFY(!resolver.outgoing().suppressLinkPreview);
    QTRY_COMPARE(asked.size(), 3);
    calls[2].reject(ApiError::withMessage(404, {}));
    QVERIFY(!resolver.visible());
    // Disabled before the text arrives, so the new link neither starts the wait nor a request.
    resolver.setDisabled(true);
    resolver.setText(QStringLiteral("/cmd https://four.example"));
    QVERIFY(!resolver.pending() && !resolver.loading());
  }
};

// No window is needed, but an application object is: the resolver's delay runs on its event loop.
QTEST_GUILESS_MAIN(ComposerLogic)
#include "tst_composer_logic.moc"
