/*
 * Checks how an object gets its client context, either by a direct attach() or from the QML engine
 * at completion, and how a context keeps one part per type. A probe subclass counts the hooks it
 * receives, so each test can tell both which context was bound and how often the hooks ran. The
 * QML tests build the probe in two steps, which leaves room to attach a context before completion.
 */
#include "core/ClientContext.h"
#include "core/ContextBound.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace murmela;

namespace {

// Records what the base hands to its subclasses.
class Probe : public ContextBound {
  Q_OBJECT
public:
  explicit Probe(QObject* parent = nullptr) : ContextBound(parent) {}
  int attached = 0;
  int completions = 0;
  ClientContext* contextAtCompletion = nullptr;

protected:
  void contextAttached() override { ++attached; }
  void completed() override {
    ++completions;
    // Recorded inside the hook, because reading context() afterwards would not show whether it was
    // already bound when completed() ran.
    contextAtCompletion = context();
  }
};

// The two part types are empty and differ only in their type, which is what the lookup goes by.
class PartA : public QObject {
  Q_OBJECT
};
class PartB : public QObject {
  Q_OBJECT
};

} // namespace

class ContextBoundTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;

  std::unique_ptr<ClientContext> makeContext(const QString& name) {
    // Each name gives a path of its own in the shared temporary directory, so contexts in one test
    // do not meet in the same file.
    return std::make_unique<ClientContext>(m_dir.filePath(name + QStringLiteral(".json")), nullptr);
  }

  // A Probe built by QML in an engine that carries `engineContext` (none when null); `given` is attached
  // between creation and completion, as a caller setting it up would.
  std::unique_ptr<Probe> buildInQml(QQmlEngine& engine, ClientContext* given) {
    QQmlComponent component(&engine);
    component.setData("import ContextBoundTest\nProbe {}", QUrl());
    // beginCreate() makes the object but holds back its completion until completeCreate(), and the
    // caller owns the result.
    auto* probe = qobject_cast<Probe*>(component.beginCreate(engine.rootContext()));
    if (!probe)
      return nullptr;
    // Also called with null when nothing was given, which must leave the probe unbound so that the
    // engine's context can still be taken.
    probe->attach(given);
    component.completeCreate();
    return std::unique_ptr<Probe>(probe);
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    // The registration must come before any test loads the import; initTestCase() runs once ahead
    // of them all.
    qmlRegisterType<Probe>("ContextBoundTest", 1, 0, "Probe");
  }

  void theFirstContextGivenIsBoundForGood() {
    auto first = makeContext(QStringLiteral("first"));
    auto second = makeContext(QStringLiteral("second"));
    Probe probe;
    // A null does not use up the one binding: the first real context still attaches, after which
    // neither another context nor a null replaces it.
    probe.attach(nullptr);
    QCOMPARE(probe.context(), nullptr);
    QCOMPARE(probe.attached, 0);
    probe.attach(first.get());
    probe.attach(second.get());
    probe.attach(nullptr);
    QCOMPARE(probe.context(), first.get());
    QCOMPARE(probe.attached, 1);
  }

  void qmlCompletionAttachesTheEnginesContextUnlessOneWasGiven_data() {
    QTest::addColumn<bool>("engineHasContext");
    QTest::addColumn<bool>("given");
    QTest::newRow("engine's") << true << false;
    QTest::newRow("given wins") << true << true;
    QTest::newRow("given without engine's") << false << true;
  }
  void qmlCompletionAttachesTheEnginesContextUnlessOneWasGiven() {
    QFETCH(bool, engineHasContext);
    QFETCH(bool, given);
    auto engineContext = makeContext(QStringLiteral("engine"));
    auto givenContext = makeContext(QStringLiteral("given"));
    QQmlEngine engine;
    if (engineHasContext)
      engineContext->attachTo(&engine);
    auto probe = buildInQml(engine, given ? givenContext.get() : nullptr);
    QVERIFY(probe);
    // Each row has at least one source. With both present the given one is expected, with only the
    // engine's that one; having neither is tested on its own below.
    ClientContext* expected = given ? givenContext.get() : engineContext.get();
    QCOMPARE(probe->context(), expected);
    QCOMPARE(probe->attached, 1);
    QCOMPARE(probe->completions, 1);
    QCOMPARE(probe->contextAtCompletion, expected);
  }

  void withoutAnyContextItWarnsWithItsClassNameAndStillCompletes() {
    QQmlEngine engine;
    // Must be set up before the probe is built. It also makes the test fail if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Probe has no client context")));
    auto probe = buildInQml(engine, nullptr);
    QVERIFY(probe);
    QCOMPARE(probe->context(), nullptr);
    QCOMPARE(probe->attached, 0);
    QCOMPARE(probe->completions, 1);
  }

  void partsAreMadeOncePerTypeAndOwnedByTheContext() {
    auto context = makeContext(QStringLiteral("parts"));
    auto other = makeContext(QStringLiteral("other"));
    QCOMPARE(context->part<PartA>(), nullptr);
    int made = 0;
    // Counts its calls, so the test sees when partOr() really builds a part and when it returns
    // the one it has.
    const auto makeA = [&made] {
      ++made;
      return new PartA;
    };
    PartA* a = context->partOr<PartA>(makeA);
    QVERIFY(a);
    QCOMPARE(a->parent(), context.get());
    QCOMPARE(context->partOr<PartA>(makeA), a);
    QCOMPARE(context->part<PartA>(), a);
    QCOMPARE(made, 1);

    // Keyed by type and by context.
    QCOMPARE(context->part<PartB>(), nullptr);
    PartB* b = context->partOr<PartB>([] { return new PartB; });
    // PartA and PartB are unrelated types, so their pointers can only be compared as QObject
    // pointers.
    QVERIFY(static_cast<QObject*>(b) != static_cast<QObject*>(a));
    QCOMPARE(other->part<PartA>(), nullptr);
    QVERIFY(other->partOr<PartA>(makeA) != a);
    // One build for each of the two contexts; the repeated request on the first added none.
    QCOMPARE(made, 2);

    // A part that is gone is made again on the next use.
    delete a;
    // The part was deleted from outside, so the context has to notice this and must not hand out
    // the old pointer.
    QCOMPARE(context->part<PartA>(), nullptr);
    QVERIFY(context->partOr<PartA>(makeA));
    QCOMPARE(made, 3);
  }
};

QTEST_MAIN(ContextBoundTest)
#include "tst_context_bound.moc"
