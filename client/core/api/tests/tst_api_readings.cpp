// The pure parts of the REST client: error texts, the lenient readings of answers.
#include "core/api/ApiError.h"
#include "core/api/MessageRecords.h"
#include "core/api/NotificationRecords.h"
#include "core/settings/SettingsStore.h"
#include "core/storage/LocalStorage.h"
#include "i18n/Localization.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;

namespace {
// The value is wrapped in an array so that bare values such as null or "nope" can be parsed where
// a document needs an array or object at its top. Malformed JSON does not fail here: it gives an
// empty array, and at(0) then returns an undefined value, so a typo in a row can pass for an
// unusable answer.
QJsonValue parse(const QByteArray& json) {
  return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}
} // namespace

// Checks the readers and error texts without any network. Qt Test runs each method ending in _data
// first and then calls the test of the same name once per row, so the column names and types in
// both must match.
class ApiReadingsTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Members are destroyed in reverse order, so the settings, which were given a raw pointer to the
  // storage, go before it. Keep this order.
  std::unique_ptr<LocalStorage> m_storage;
  std::unique_ptr<SettingsStore> m_settings;
  std::unique_ptr<Localization> m_localization;

private Q_SLOTS:
  void initTestCase() {
    m_storage = std::make_unique<LocalStorage>(m_dir.filePath(QStringLiteral("ls.json")));
    m_settings = std::make_unique<SettingsStore>(m_storage.get());
    // The expected texts below are English, so the locale is pinned instead of being left to the
    // machine.
    m_settings->setLocalePreference(QStringLiteral("en"));
    m_localization = std::make_unique<Localization>(m_settings->localePreference());
  }

  void resolveErrorMessage_data() {
    QTest::addColumn<int>("status"); // -1: no error object at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // The 12 from the metadata has to show up in the finished sentence.
    QTest::newRow("code with metadata")
        << 429
        << QByteArray(R"({"code":"messages.slowmode_rate_limited","metadata":{"retryAfterSeconds":12}})")
        << "Slowmode is on. Try again in 12 seconds.";
    QTest::newRow("known code") << 400 << QByteArray(R"({"code":"auth.invalid_credentials"})")
                                << "The username, email or password is incorrect.";
    // This text belongs to the fallback key that the test passes in, so the row shows that an
    // unknown code uses the caller's fallback.
    QTest::newRow("unknown code falls back")
        << 400 << QByteArray(R"({"code":"auth.something_new"})") << "Something went wrong.";
    QTest::newRow("500 with empty body") << 500 << QByteArray() << "Something went wrong.";
    // Status 0 must give the connection text and not the caller's fallback, just as having no
    // error object does in the next row.
    QTest::newRow("no answer") << 0 << QByteArray()
                               << "The server could not be reached. Check your connection and try again.";
    QTest::newRow("no error") << -1 << QByteArray()
                              << "The server could not be reached. Check your connection and try again.";
  }
  // A status of -1 passes a null pointer; qMax only keeps the unused error object at a plain 0.
  // The murmela:: prefix is needed because this method hides the free function of the same name.
  void resolveErrorMessage() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const ApiError error = ApiError::fromResponse(qMax(status, 0), body);
    QCOMPARE(murmela::resolveErrorMessage(m_localization.get(), status < 0 ? nullptr : &error,
                                          QStringLiteral("login.error.generic")),
             expected);
  }

  // Leaves out the fallback key. The same empty 500 gives "Something went wrong." in the table
  // above, so the different text here proves that the default is used.
  void defaultFallbackIsTheUnexpectedText() {
    const ApiError error = ApiError::fromResponse(500, {});
    QCOMPARE(murmela::resolveErrorMessage(m_localization.get(), &error),
             QStringLiteral("An unexpected error occurred."));
  }

  void notifications_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("count");
    const QByteArray one =
        R"({"id":"n1","type":"reply_received","actor":{"userId":"u","displayName":"Ada"},"body":"hi"})";
    QTest::newRow("bare list") << "[" + one + "]" << 1;
    QTest::newRow("wrapped") << R"({"notifications":[)" + one + "," + one + "]}" << 2;
    // An object where the list belongs counts as no notifications, not as a failure.
    QTest::newRow("wrapped, not a list") << QByteArray(R"({"notifications":{}})") << 0;
    QTest::newRow("anything else") << QByteArray(R"("nope")") << 0;
  }
  void notifications() {
    QFETCH(QByteArray, answer);
    QFETCH(int, count);
    const QList<Notification> list = readNotifications(parse(answer));
    QCOMPARE(list.size(), count);
    // The rows that expect nothing have no first entry to look at.
    if (count) {
      // The type is mapped, from "reply_received" to "reply", while rawType keeps what was sent.
      // The "body" field ends up as the preview.
      QCOMPARE(list[0].type, QStringLiteral("reply"));
      QCOMPARE(list[0].rawType, QStringLiteral("reply_received"));
      QCOMPARE(list[0].actorDisplayName, std::optional<QString>(QStringLiteral("Ada")));
      QCOMPARE(list[0].preview, QStringLiteral("hi"));
    }
  }

  void notificationCategories() {
    QCOMPARE(notificationCategory("role_tagged"), QStringLiteral("channelTag"));
    QCOMPARE(notificationCategory("conversation_message_reacted"), QStringLiteral("reaction"));
    QCOMPARE(notificationCategory("conversation_member_added"), QStringLiteral("conversation"));
    // A type that is not known lands in "system", so a new kind of notification still has a
    // category.
    QCOMPARE(notificationCategory("something_else"), QStringLiteral("system"));
  }

  void channelTagCounts_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected"); // "id=count" sorted, comma separated
    QTest::newRow("map drops zero") << QByteArray(R"({"a":2,"b":0})") << "a=2";
    // Only the first entry survives: the others have a number as the id, a string as the count and
    // a negative count.
    QTest::newRow("list drops bad entries")
        << QByteArray(
               R"([{"channelId":"a","count":3},{"channelId":7,"count":1},{"channelId":"c","count":"2"},{"channelId":"d","count":-1}])")
        << "a=3";
    QTest::newRow("wrapped list") << QByteArray(R"({"channelTagCounts":[{"channelId":"x","count":1}]})")
                                  << "x=1";
    QTest::newRow("nothing usable") << QByteArray("null") << "";
  }
  void channelTagCounts() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);
    const QHash<QString, int> counts = readChannelTagCounts(parse(answer));
    QStringList entries;
    for (auto it = counts.begin(); it != counts.end(); ++it)
      entries << it.key() + "=" + QString::number(it.value());
    // QHash has no fixed order, so the entries are sorted before being compared as one string.
    entries.sort();
    QCOMPARE(entries.join(','), expected);
  }

  void unreadCount() {
    QCOMPARE(readUnreadCount(parse(R"({"unreadCount":4})")), 4);
    // A number sent as a string is not converted; it reads as 0, the same as a missing count.
    QCOMPARE(readUnreadCount(parse(R"({"unreadCount":"4"})")), 0);
    QCOMPARE(readUnreadCount(parse("{}")), 0);
  }

  void pins_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("count");
    QTest::newRow("bare list") << QByteArray(R"([{"id":"m1"},{"id":"m2"}])") << 2;
    QTest::newRow("messages") << QByteArray(R"({"messages":[{"id":"m1"}]})") << 1;
    QTest::newRow("items") << QByteArray(R"({"items":[{"id":"m1"}]})") << 1;
    // An unfamiliar wrapper name gives an empty list even though its content looks like pins.
    QTest::newRow("other") << QByteArray(R"({"pins":[{"id":"m1"}]})") << 0;
  }
  void pins() {
    QFETCH(QByteArray, answer);
    QFETCH(int, count);
    QCOMPARE(readPins(parse(answer)).size(), count);
  }

  void searchPage_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("cursor"); // "-" for none
    QTest::addColumn<QString>("firstExcerpt");
    // With no other cursor present, beforeMessageId serves as the cursor for the next page.
    QTest::newRow("messages with cursor")
        << QByteArray(R"({"messages":[{"id":"m1"}],"beforeMessageId":"m0"})") << QStringList{"m1"} << "m0"
        << "";
    QTest::newRow("bare list, no further page")
        << QByteArray(R"([{"id":"m1"},{"id":"m2"}])") << QStringList{"m1", "m2"} << "-"
        << "";
    // Each result here wraps its message and adds an excerpt. Both cursor names are present, and
    // nextCursor wins: c1, not c2.
    QTest::newRow("results with nextCursor")
        << QByteArray(
               R"({"results":[{"message":{"id":"m3"},"excerpt":"…found…"}],"nextCursor":"c1","cursor":"c2"})")
        << QStringList{"m3"} << "c1"
        << "…found…";
    // The nextCursor is the number 5, so it is passed over and "cursor" supplies c3. The blank
    // excerpt reads as empty, and the entry without a message is dropped, leaving only m4.
    QTest::newRow("items, cursor not a string")
        << QByteArray(
               R"({"items":[{"message":{"id":"m4"},"excerpt":"  "},{"excerpt":"no id"}],"nextCursor":5,"cursor":"c3"})")
        << QStringList{"m4"} << "c3"
        << "";
    QTest::newRow("nothing") << QByteArray(R"({"total":0})") << QStringList{} << "-"
                             << "";
  }
  void searchPage() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, ids);
    QFETCH(QString, cursor);
    QFETCH(QString, firstExcerpt);
    const SearchPage page = readSearchPage(parse(answer));
    QStringList got;
    for (const SearchResult& r : page.results)
      got << r.message.id;
    QCOMPARE(got, ids);
    QCOMPARE(page.nextCursor.value_or(QStringLiteral("-")), cursor);
    // The "nothing" row has no results, so its excerpt column goes unchecked.
    if (!page.results.isEmpty())
      QCOMPARE(page.results.first().excerpt, firstExcerpt);
  }

  void reactionsUpdate() {
    // A null value must give an unset result, so the caller can tell an unreadable update from a
    // list of reactions.
    QVERIFY(!reactionsUpdateFromJson(QJsonValue()));
    const auto update = reactionsUpdateFromJson(parse(R"({"reactions":[{"key":"unicode:👍","count":2}]})"));
    // QVERIFY leaves the test on failure, so the dereference below is only reached with a value.
    QVERIFY(update);
    QCOMPARE(update->first().count, 2);
  }
};

// The guiless main creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(ApiReadingsTest)
#include "tst_api_readings.moc"
