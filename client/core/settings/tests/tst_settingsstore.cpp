/*
 * Checks SettingsStore through its setters, its signals and the record it keeps in LocalStorage.
 * Single setter rules run as table rows, each pairing an operation with a check on the resulting
 * state, against a store without storage. The persistence tests use a JSON file in a temporary
 * directory: one writes settings and reads them back through a second store, others plant a record
 * first and look at what the constructor makes of it. Since the store reads its record on
 * construction, planted data has to be in the storage before the store is created.
 */
#include "core/settings/SettingsStore.h"
#include "core/storage/LocalStorage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>

using namespace murmela;

// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace that gives the same type the name Operation.
Q_DECLARE_METATYPE(std::function<void(SettingsStore&)>)

namespace {
using Operation = std::function<void(SettingsStore&)>;
using Check = std::function<bool(const SettingsState&)>;

// A missing item or broken JSON gives an empty object, so a test that reads it fails on its
// comparisons instead of crashing.
QJsonObject storedRecord(const LocalStorage& storage) {
  return QJsonDocument::fromJson(storage.item(SettingsStore::storageKey).value_or(QString()).toUtf8())
      .object();
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without the ending.
class SettingsStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void firstStartHasExactlyTheDefaults() {
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
    SettingsStore store(&storage);
    const SettingsState& s = store.state();
    QCOMPARE(s.localePreference, QStringLiteral("system"));
    QCOMPARE(s.micDeviceId, std::nullopt);
    QCOMPARE(s.outputDeviceId, std::nullopt);
    QCOMPARE(s.noiseSuppressionEnabled, true);
    QCOMPARE(s.echoCancellationEnabled, true);
    QCOMPARE(s.autoGainControlEnabled, false);
    QCOMPARE(s.inputGain, 100);
    QCOMPARE(s.outputVolume, 100);
    QCOMPARE(s.roomSoundEffectsVolume, 50);
    QVERIFY(s.localMutedUsersByServer.isEmpty());
    QVERIFY(s.memberVolumesByServer.isEmpty());
    QCOMPARE(s.voiceActivationMode, QStringLiteral("open-mic"));
    QCOMPARE(s.pushToTalkShortcut, QStringLiteral("Alt+Shift+V"));
    QCOMPARE(s.pushToTalkRegistrationStatus, QStringLiteral("idle"));
    QCOMPARE(s.pushToTalkRegistrationError, std::nullopt);
    // Reading the record in the constructor must not write one, so the key is still absent here.
    QVERIFY2(!storage.item(SettingsStore::storageKey), "defaults are not written until something changes");
  }

  void operations_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Check>("check");
    const auto room = [](QVariant v) {
      // The value is captured by copy because the operation runs after this data function has
      // returned.
      return Operation([v](SettingsStore& s) { s.setRoomSoundEffectsVolume(v); });
    };
    const auto roomIs = [](int v) {
      return Check([v](const SettingsState& s) { return s.roomSoundEffectsVolume == v; });
    };
    QTest::newRow("room volume 150 clamps to 100") << room(150) << roomIs(100);
    QTest::newRow("room volume -3 clamps to 0") << room(-3) << roomIs(0);
    QTest::newRow("room volume 37.6 rounds to 38") << room(37.6) << roomIs(38);
    QTest::newRow("room volume 37.5 rounds up") << room(37.5) << roomIs(38);
    // A QVariant could convert the text "80" to a number, so the expected 50 shows that the setter
    // goes by the type of the value.
    QTest::newRow("room volume text stores 50") << room(QStringLiteral("80")) << roomIs(50);
    QTest::newRow("room volume NaN stores 50")
        << room(std::numeric_limits<double>::quiet_NaN()) << roomIs(50);
    // Clamping alone would turn infinity into 100; getting 50 requires the finite check to come
    // before the clamp.
    QTest::newRow("room volume infinity stores 50")
        << room(std::numeric_limits<double>::infinity()) << roomIs(50);

    // Another member of the same server gets 40 first, so the server's entry exists in each row
    // and the check can tell that a neighbour's volume is left alone.
    const auto volume = [](QVariant v) {
      return Operation([v](SettingsStore& s) {
        s.setMemberVolume(QStringLiteral("s1"), QStringLiteral("other"), 40);
        s.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u1"), v);
      });
    };
    // No expected value means that u1 must have no entry at all. The fallback of -1 keeps a
    // missing entry from passing as a stored 0, which matters for the row that clamps -1 to 0.
    const auto u1Volume = [](std::optional<int> v) {
      return Check([v](const SettingsState& s) {
        const auto users = s.memberVolumesByServer.value(QStringLiteral("s1"));
        return users.value(QStringLiteral("other")) == 40 &&
               (v ? users.value(QStringLiteral("u1"), -1) == *v : !users.contains(QStringLiteral("u1")));
      });
    };
    QTest::newRow("member volume 250 clamps to 200") << volume(250) << u1Volume(200);
    QTest::newRow("member volume -1 clamps to 0") << volume(-1) << u1Volume(0);
    // Rounding has to happen before the comparison with 100: 99.5 becomes 100, which is the
    // default and is therefore not kept.
    QTest::newRow("member volume 99.5 rounds to 100 and removes") << volume(99.5) << u1Volume(std::nullopt);
    QTest::newRow("member volume 100 is not stored") << volume(100) << u1Volume(std::nullopt);
    QTest::newRow("member volume non-number counts as 100") << volume(QVariant()) << u1Volume(std::nullopt);
    QTest::newRow("member volume 150 is stored") << volume(150) << u1Volume(150);

    // Here 50 is really stored before 100 takes it away. That leaves s1 without users, and the
    // server key must go as well, not stay with an empty map.
    QTest::newRow("resetting the last member volume removes the server") << Operation([](SettingsStore& s) {
      s.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u1"), 50);
      s.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u1"), 100);
    }) << Check([](const SettingsState& s) { return s.memberVolumesByServer.isEmpty(); });
    QTest::newRow("muting twice keeps one entry") << Operation([](SettingsStore& s) {
      s.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), true);
      s.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), true);
    }) << Check([](const SettingsState& s) {
      return s.localMutedUsersByServer.value(QStringLiteral("s1")) == QStringList{QStringLiteral("u1")};
    });
    // The same user is muted on two servers, so this also shows that a mute belongs to one server.
    // Comparing the keys catches an empty list left under s1, which looking up its value would
    // not.
    QTest::newRow("unmuting the last user removes the server") << Operation([](SettingsStore& s) {
      s.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), true);
      s.setMemberLocallyMuted(QStringLiteral("s2"), QStringLiteral("u1"), true);
      s.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), false);
    }) << Check([](const SettingsState& s) {
      return s.localMutedUsersByServer.keys() == QStringList{QStringLiteral("s2")};
    });
    // Comparing with a whole default state also catches an empty entry for s1 created by the
    // lookup.
    QTest::newRow("unmuting someone never muted changes nothing") << Operation([](SettingsStore& s) {
      s.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), false);
    }) << Check([](const SettingsState& s) { return s == SettingsState(); });
    // Unlike the room and member volumes, the gain is not clamped to 100 by its setter.
    QTest::newRow("input gain is set as passed")
        << Operation([](SettingsStore& s) { s.setInputGain(180); })
        << Check([](const SettingsState& s) { return s.inputGain == 180; });
    QTest::newRow("an unknown language is refused") << Operation([](SettingsStore& s) {
      // Must precede the call that warns. The text has to match exactly, and the test fails if the
      // warning does not appear.
      QTest::ignoreMessage(QtWarningMsg, "[settings] unknown language preference fr");
      s.setLocalePreference(QStringLiteral("fr"));
    }) << Check([](const SettingsState& s) { return s.localePreference == QStringLiteral("system"); });
    QTest::newRow("device ids take null back") << Operation([](SettingsStore& s) {
      s.setMicDeviceId(QStringLiteral("mic-1"));
      s.setOutputDeviceId(QStringLiteral("out-1"));
      // This variant is valid but holds a null, unlike a default-constructed QVariant. The output
      // device set before it must survive.
      s.setMicDeviceId(QVariant::fromValue(nullptr));
    }) << Check([](const SettingsState& s) {
      return !s.micDeviceId && s.outputDeviceId == QStringLiteral("out-1");
    });
    QTest::newRow("registration state sets both fields") << Operation([](SettingsStore& s) {
      s.setPushToTalkRegistrationState(QStringLiteral("error"), QStringLiteral("taken"));
    }) << Check([](const SettingsState& s) {
      return s.pushToTalkRegistrationStatus == QStringLiteral("error") &&
             s.pushToTalkRegistrationError == QStringLiteral("taken");
    });
  }
  void operations() {
    QFETCH(Operation, operation);
    QFETCH(Check, check);
    // A fresh store for each row starts from the defaults, and without storage no row can leave
    // anything behind for the next.
    SettingsStore store(nullptr);
    operation(store);
    QVERIFY(check(store.state()));
  }

  void observersGetTheNewAndThePreviousState() {
    SettingsStore store(nullptr);
    // The spies have to be connected before the first change, since they record just what is
    // emitted afterwards.
    QSignalSpy changed(&store, &SettingsStore::stateChanged);
    QSignalSpy volumes(&store, &SettingsStore::memberVolumesByServerChanged);
    QSignalSpy gain(&store, &SettingsStore::inputGainChanged);
    store.setMemberVolume(QStringLiteral("s"), QStringLiteral("u"), 30);
    store.setMemberVolume(QStringLiteral("s"), QStringLiteral("u"), 30); // no change, no notice
    QCOMPARE(changed.count(), 1);
    QCOMPARE(volumes.count(), 1);
    // A change to the volumes must not announce a field that kept its value.
    QCOMPARE(gain.count(), 0);
    // The spy keeps copies of the signal's arguments, so both states can still be compared after
    // the store has moved on.
    const auto next = changed.first().at(0).value<SettingsState>();
    const auto previous = changed.first().at(1).value<SettingsState>();
    QCOMPARE(next.memberVolumesByServer.value(QStringLiteral("s")).value(QStringLiteral("u")), 30);
    QVERIFY(previous.memberVolumesByServer.isEmpty());
    QCOMPARE(store.memberVolume(QStringLiteral("s"), QStringLiteral("u")), 30);
    QCOMPARE(store.memberVolume(QStringLiteral("s"), QStringLiteral("other")), 100);
  }

  void settingsRoundTripThroughARealFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local-storage.json"));
    {
      // The inner scope ends the first store and storage before the path is opened again, so the
      // later values must come from the file. The storage is declared first because the store
      // holds a plain pointer to it and has to be destroyed before it.
      LocalStorage storage(path);
      SettingsStore store(&storage);
      store.setLocalePreference(QStringLiteral("en"));
      store.setMicDeviceId(QStringLiteral("mic-1"));
      store.setAutoGainControlEnabled(true);
      store.setMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1"), true);
      store.setMemberVolume(QStringLiteral("s1"), QStringLiteral("u2"), 150);
      store.setVoiceActivationMode(QStringLiteral("push-to-talk"));
      store.setPushToTalkShortcut(QStringLiteral("CommandOrControl+F9"));
      store.setPushToTalkRegistrationState(QStringLiteral("registered"));

      const QJsonObject record = storedRecord(storage);
      // The fallback of -1 tells a missing version from a stored 0.
      QCOMPARE(record.value(QStringLiteral("version")).toInt(-1), 0);
      const QJsonObject state = record.value(QStringLiteral("state")).toObject();
      // The state has fifteen fields, and the two about push-to-talk registration are not written,
      // which leaves 13. A new persisted setting changes this number.
      QCOMPARE(state.size(), 13);
      QVERIFY(!state.contains(QStringLiteral("pushToTalkRegistrationStatus")));
      // A missing key would be undefined, not null, so this proves that an unset device is written
      // out as an explicit null.
      QVERIFY(state.value(QStringLiteral("outputDeviceId")).isNull());
    }
    LocalStorage storage(path);
    SettingsStore store(&storage);
    const SettingsState& s = store.state();
    QCOMPARE(s.localePreference, QStringLiteral("en"));
    QCOMPARE(s.micDeviceId, QStringLiteral("mic-1"));
    QCOMPARE(s.outputDeviceId, std::nullopt);
    QCOMPARE(s.autoGainControlEnabled, true);
    QVERIFY(store.isMemberLocallyMuted(QStringLiteral("s1"), QStringLiteral("u1")));
    QCOMPARE(store.memberVolume(QStringLiteral("s1"), QStringLiteral("u2")), 150);
    QCOMPARE(s.voiceActivationMode, QStringLiteral("push-to-talk"));
    QCOMPARE(s.pushToTalkShortcut, QStringLiteral("CommandOrControl+F9"));
    // "registered" was set before the restart, yet the new store starts at idle because the
    // registration state is not persisted.
    QCOMPARE(s.pushToTalkRegistrationStatus, QStringLiteral("idle"));
  }

  void storedRecordsThatDoNotApply_data() {
    QTest::addColumn<QString>("stored");
    // The fields themselves are valid, so only the version can be the reason that "en" and 30 are
    // not taken over.
    QTest::newRow("version 1") << R"({"state":{"localePreference":"en","inputGain":30},"version":1})";
    QTest::newRow("not JSON") << R"({"state":{"localePreference":"en")";
    QTest::newRow("not an object") << R"(["en"])";
  }
  void storedRecordsThatDoNotApply() {
    QFETCH(QString, stored);
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
    storage.setItem(SettingsStore::storageKey, stored);
    // Expected before the store is built, because the constructor is what reads the record and
    // warns. The pattern accepts whatever text follows the prefix, as the rows may fail for
    // different reasons.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[settings\\]")));
    SettingsStore store(&storage);
    QVERIFY(store.state() == SettingsState());
  }

  void storedFieldsAreLaidOverTheDefaults() {
    QTemporaryDir dir;
    LocalStorage storage(dir.filePath(QStringLiteral("s.json")));
    // No version, a field of the wrong kind, an out-of-range volume and a field missing altogether.
    storage.setItem(SettingsStore::storageKey,
                    R"({"state":{"inputGain":150,"outputVolume":"loud","roomSoundEffectsVolume":140,
                         "memberVolumesByServer":{"s":{"u":300}},"pushToTalkShortcut":"Shift+F2"}})");
    SettingsStore store(&storage);
    const SettingsState& s = store.state();
    QCOMPARE(s.inputGain, 150);
    QCOMPARE(s.outputVolume, 100);
    // Loading does not apply the setters' ranges: 140 stays although the setter would store 100,
    // and the member volume of 300 below stays although its setter stops at 200.
    QCOMPARE(s.roomSoundEffectsVolume, 140);
    QCOMPARE(store.memberVolume(QStringLiteral("s"), QStringLiteral("u")), 300);
    QCOMPARE(s.pushToTalkShortcut, QStringLiteral("Shift+F2"));
    QCOMPARE(s.noiseSuppressionEnabled, true);
  }
};

// Runs the tests with a core application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
