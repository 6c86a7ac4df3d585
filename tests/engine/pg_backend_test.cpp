// The server store against a real PostgreSQL server: the tables it makes, the system's texts in
// its dialect, hostile texts, locks and sessions between workstations that are real processes.

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/PgBackend.h"
#include "engine/Sql.h"
#include "engine/Table.h"
#include "support/Eventually.h"
#include "support/PgServer.h"
#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace engine;
using testing_support::eventually;
using testing_support::PgPeer;
using testing_support::PgTestDatabase;

namespace {

const TableDef& def(const char* fileName) {
    const TableDef* t = findTable(QString::fromLatin1(fileName));
    if (!t) throw std::runtime_error("no such table");
    return *t;
}

// Runs a text of the system rendered in the server's dialect.
QSqlQuery run(PgBackend& store, const SqlText& text) {
    const Statement st = text.render(store.dialect());
    return store.exec(st.sql, st.binds);
}

QStringList column(QSqlQuery& q, int i = 0) {
    QStringList out;
    while (q.next())
        out << q.value(i).toString();
    return out;
}
QStringList column(QSqlQuery&& q, int i = 0) {
    return column(q, i);
}

class ServerStore : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.uri().isEmpty());
        PgBackend().create(server.uri());
        store.open(server.uri(), QStringLiteral("here"));
    }
    qint64 insertGoal(PgBackend& s, const QString& description, QVariant user = {}) {
        QSqlQuery q =
            s.exec(s.insertSql(def("goals.db"), {"GoalDescription", "UserNumber"}), {description, user});
        return s.insertedKey(q);
    }
    PgTestDatabase server;
    PgBackend store;
};

} // namespace

TEST(ServerLocation, UriPartsAndNoPasswordShown) {
    EXPECT_TRUE(isServerLocation("postgresql://vardimo@dbhost/vardimo"));
    EXPECT_TRUE(isServerLocation(" postgres://dbhost/x"));
    EXPECT_FALSE(isServerLocation("/srv/vardimo"));
    EXPECT_FALSE(isServerLocation("C:/data/postgresql://x"));

    const PgLocation a = PgLocation::parse("postgresql://vardimo:s3cret@dbhost:5433/goals?sslmode=require");
    EXPECT_EQ(a.host, "dbhost");
    EXPECT_EQ(a.port, 5433);
    EXPECT_EQ(a.user, "vardimo");
    EXPECT_EQ(a.password, "s3cret");
    EXPECT_EQ(a.database, "goals");
    EXPECT_EQ(a.options, QStringList{"sslmode=require"});
    EXPECT_FALSE(a.display.contains("s3cret")) << a.display.toStdString();
    EXPECT_TRUE(a.display.contains("dbhost:5433/goals"));

    const PgLocation b = PgLocation::parse("postgresql://vardimo@/vardimo?host=/run/postgresql");
    EXPECT_EQ(b.host, "/run/postgresql");
    EXPECT_EQ(b.user, "vardimo");
    EXPECT_EQ(b.database, "vardimo");
    EXPECT_EQ(PgLocation::parse("postgresql:///vardimo").host, "");
    EXPECT_EQ(PgLocation::parse("postgresql:///vardimo").database, "vardimo");
    EXPECT_FALSE(PgLocation::parse("postgresql://u@h/d?password=pw").display.contains("pw"));

    EXPECT_THROW(PgLocation::parse("/srv/vardimo"), Error);
    // The driver splits its options at spaces: one cannot be passed on whole.
    EXPECT_THROW(PgLocation::parse("postgresql://h/d?options=-c%20x=1"), Error);
}

TEST_F(ServerStore, CreateMakesTheNineTablesOnceAndOpenChecksTheVersion) {
    // The same columns as the folder store, and the named indexes.
    for (const auto& t : tables()) {
        QSqlQuery q = store.exec("SELECT column_name FROM information_schema.columns WHERE table_name = ? "
                                 "AND column_name <> 'rowid' ORDER BY ordinal_position",
                                 {t.schemaName});
        QStringList expected;
        for (const auto& c : t.columns)
            expected << c.name.toLower();
        EXPECT_EQ(column(q), expected) << t.fileName.toStdString();
        store.prepareTable(t, false);
        EXPECT_GT(store.tableSize(t), 0);
    }
    // The test server takes no network connections.
    EXPECT_EQ(column(store.exec("SHOW listen_addresses")), QStringList{""});
    const QStringList indexes =
        column(store.exec("SELECT indexname FROM pg_indexes WHERE schemaname = 'public'"));
    for (const char* ix : {"iusername", "goalname", "deptname", "mnumber"})
        EXPECT_TRUE(indexes.contains(ix)) << ix;

    // The first rows: the settings row, profile 0 with every right, the built-in account.
    EXPECT_EQ(column(store.exec("SELECT count(*) FROM settings")), QStringList{"1"});
    EXPECT_EQ(
        column(store.exec("SELECT securityid FROM security WHERE supervisor = 1 AND canpackdatabase = 1")),
        QStringList{"0"});
    SqlText logon;
    logon.add("Select * From \"User.DB\"");
    logon.add("Where Upper(UserId) = ", sql::Text{"SUPERVISOR"});
    QSqlQuery q = run(store, logon);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("userid").toString(), "Supervisor");
    EXPECT_EQ(q.value("securityid").toInt(), 0);

    // A second create writes nothing; a database without the tables, or of another version,
    // is refused with a message naming it.
    try {
        PgBackend().create(server.uri());
        ADD_FAILURE() << "created twice";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("already exists")) << e.message().toStdString();
    }
    PgTestDatabase empty;
    try {
        PgBackend().open(empty.uri(), "x");
        ADD_FAILURE() << "opened an empty database";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("holds no Vardimo database")) << e.message().toStdString();
    }
    server.run("UPDATE vardimo_schema SET version = 99");
    try {
        PgBackend().open(server.uri(), "x");
        ADD_FAILURE() << "opened tables of another version";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("version 99")) << e.message().toStdString();
    }
    try {
        PgBackend().open("postgresql://nobody@/nothing?host=/nonexistent-folder", "x");
        ADD_FAILURE() << "connected to nothing";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot connect to the database server"))
            << e.message().toStdString();
    }
}

TEST_F(ServerStore, KeysComeFromTheServerAndProfileZeroIsNeverHandedOut) {
    EXPECT_EQ(insertGoal(store, "one"), 1);
    EXPECT_EQ(insertGoal(store, "two"), 2);
    QSqlQuery q =
        store.exec(store.insertSql(def("Security.db"), {"Description"}), {QStringLiteral("Clerks")});
    EXPECT_EQ(store.insertedKey(q), 1);
    q = store.exec(store.insertSql(def("Settings.db"), {}));
    EXPECT_GT(store.insertedKey(q), 1) << "the settings table's own row key";

    // Rows copied with their keys: the sequences move past them.
    store.exec("INSERT INTO goals (goalid, goaldescription) VALUES (500, 'copied')");
    store.advanceKeys();
    EXPECT_EQ(insertGoal(store, "after the copy"), 501);
}

TEST_F(ServerStore, HostileTextsFindExactlyTheirRows) {
    const QStringList hostile{
        "O'Brien",
        "say \"hi\"",
        "x'; DROP TABLE goals; --",
        "Robert'); DELETE FROM goals; --",
        "' OR '1'='1",
        "\" Or \"1\" = \"1",
        "Select * From \"Goals.DB\"",
        "goals.db",
        "; ; ;",
        "back\\slash\\' end",
        "$1 ? :name",
        "Übergröße 日本",
    };
    QHash<QString, qint64> keys;
    for (const QString& s : hostile)
        keys.insert(s, insertGoal(store, s));
    insertGoal(store, "plain");

    for (const QString& s : hostile) {
        SqlText find;
        find.add("Select GoalID, GoalDescription From \"Goals.DB\"");
        find.add("Where GoalDescription = ", sql::Text{s});
        QSqlQuery q = run(store, find);
        ASSERT_TRUE(q.next()) << s.toStdString();
        EXPECT_EQ(q.value(0).toLongLong(), keys.value(s)) << s.toStdString();
        EXPECT_EQ(q.value(1).toString(), s);
        EXPECT_FALSE(q.next()) << s.toStdString();
    }
    // A delete with a hostile value removes its one row and nothing else.
    SqlText remove;
    remove.add("Delete From \"Goals.DB\"");
    remove.add("Where GoalDescription = ", sql::Text{"' OR '1'='1"});
    run(store, remove);
    EXPECT_EQ(column(store.exec("SELECT count(*) FROM goals")), QStringList{QString::number(hostile.size())});
    EXPECT_EQ(column(store.exec("SELECT count(*) FROM \"user\"")), QStringList{"1"});
}

TEST_F(ServerStore, TheSystemsTextsMeanWhatTheyMeanInTheFolder) {
    store.exec("INSERT INTO goaltype (goaltypeid, typedescription) VALUES (1, 'Annual'), (2, 'Quarterly')");
    store.exec("INSERT INTO goals (goalid, goaldescription, goaltypeid, usernumber, goalyear) VALUES "
               "(1, 'Grow', 1, 1, 2024), (2, 'Shrink', 2, NULL, 2024), (3, 'Keep', 9, 1, 2025)");
    store.exec("INSERT INTO strategys (strategyid, strategynumber, goalid, usernumber, compleated, "
               "compleationdate) VALUES (1, 1, 1, 1, 0, '2024-03-01'), (2, 4, 1, 1, 1, '2024-12-31'), "
               "(3, 2, 2, 1, 0, NULL)");
    store.exec("INSERT INTO measure (strategyid, measurementnumber) VALUES (1, 1), (1, 2), (3, 1)");

    SqlText joined; // the goals list report's text
    joined.add("Select G.*, T.TypeDescription From \"Goals.DB\" G, \"GoalType\" T");
    joined.add("Where G.GoalTypeID = T.GoalTypeID");
    joined.add("Order By GoalID, GoalDescription");
    QSqlQuery q = run(store, joined);
    QStringList rows;
    while (q.next())
        rows << q.value("goaldescription").toString() + "/" + q.value("typedescription").toString();
    EXPECT_EQ(rows, (QStringList{"Grow/Annual", "Shrink/Quarterly"}));

    SqlText next; // the next strategy number
    next.add("Select Max(StrategyNumber) As MaxNumber From \"Strategys.db\"");
    next.add("Where GoalID = ", sql::Int{1}, " And UserNumber = ", sql::Int{1});
    q = run(store, next);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("MaxNumber").toInt(), 4);

    SqlText open; // logical columns against True/False, dates in the engine's format
    open.add("Select StrategyID From \"Strategys.db\" Where Compleated = False And CompleationDate < ",
             sql::Date{QDate(2024, 6, 1)});
    EXPECT_EQ(column(run(store, open)), QStringList{"1"});
    SqlText done;
    done.add("Select StrategyID From \"Strategys.db\" Where Compleated = True");
    EXPECT_EQ(column(run(store, done)), QStringList{"2"});
    SqlText dateLiteral;
    dateLiteral.add("Select StrategyID From \"STRATEGYS.DB\" Where CompleationDate = \"12/31/2024\"");
    EXPECT_EQ(column(run(store, dateLiteral)), QStringList{"2"});

    SqlText badDate; // a date that is none: the folder finds no row, the server says why
    badDate.add("Select StrategyID From \"Strategys.db\" Where CompleationDate = \"13/45/2024\"");
    try {
        run(store, badDate);
        ADD_FAILURE() << "compared a date that is none";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("Not a valid date")) << e.message().toStdString();
    }

    SqlText global; // global goals and the user's own
    global.add("Select GoalID From \"Goals.DB\" Where GoalYear = ", sql::Int{2024});
    global.add("And (UserNumber Is Null Or UserNumber = ", sql::Int{1}, ")");
    EXPECT_EQ(column(run(store, global)).size(), 2);

    SqlText cascade; // a goal's measurements through its strategies
    cascade.add("Delete From \"Measure.DB\"");
    cascade.add("Where StrategyID In (Select StrategyID From \"Strategys.db\" Where GoalID = ", sql::Int{1},
                ")");
    run(store, cascade);
    EXPECT_EQ(column(store.exec("SELECT strategyid FROM measure")), QStringList{"3"});

    SqlText in;
    in.add("Select Count(*) As Items From \"Strategys.db\" Where UserNumber In ", sql::IntList{{1, 7}});
    q = run(store, in);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("items").toInt(), 3);

    // Values come back as the engine keeps them.
    q = store.exec("SELECT compleationdate, compleated FROM strategys WHERE strategyid = 2");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(store.readValue(q.value(0), FieldType::Date), QVariant("2024-12-31"));
    EXPECT_EQ(store.readValue(q.value(1), FieldType::Logical).toLongLong(), 1);
    store.exec("UPDATE goals SET modifiedate = '2024-05-06 07:08:09' WHERE goalid = 1");
    q = store.exec("SELECT modifiedate FROM goals WHERE goalid = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(store.readValue(q.value(0), FieldType::DateTime), QVariant("2024-05-06 07:08:09"));
}

TEST_F(ServerStore, NamedIndexesOrderTextsWithoutRegardToCase) {
    for (const char* name : {"bob", "Alice", "carl", "Bob2", "alan"})
        store.exec("INSERT INTO \"user\" (username) VALUES (?)", {QString::fromLatin1(name)});
    const TableDef& user = def("User.db");
    const QStringList names =
        column(store.exec(QStringLiteral("SELECT username FROM %1 ORDER BY %2")
                              .arg(store.tableName(user), store.dialect().orderTerm(user, "UserName"))));
    EXPECT_EQ(names, (QStringList{"alan", "Alice", "bob", "Bob2", "carl", "Supervisor"}));
}

TEST_F(ServerStore, LocksBetweenTwoSessionsAndTwoTableObjects) {
    PgBackend other;
    other.open(server.uri(), "other");
    const TableDef& goals = def("goals.db");

    auto mine = store.lockTable(goals, false);
    auto mine2 = store.lockTable(goals, false);
    auto theirs = other.lockTable(goals, false);
    ASSERT_TRUE(mine && mine2 && theirs);
    EXPECT_FALSE(store.lockTable(goals, true)) << "open here twice";
    EXPECT_FALSE(other.lockTable(goals, true)) << "open in the other session";

    EXPECT_TRUE(mine->lockRecord(7));
    EXPECT_TRUE(mine->lockRecord(7)) << "the holder may lock its row again";
    EXPECT_FALSE(theirs->lockRecord(7));
    EXPECT_FALSE(mine2->lockRecord(7)) << "two table objects of one session are two editors";
    EXPECT_TRUE(theirs->lockRecord(8));
    EXPECT_TRUE(other.lockTable(def("Strategys.db"), false)->lockRecord(7)) << "another table's row 7";
    mine->unlockRecord(7);
    EXPECT_TRUE(theirs->lockRecord(7));

    // Closing the table objects frees their rows and lets an exclusive open through.
    theirs.reset();
    EXPECT_TRUE(mine2->lockRecord(7));
    mine.reset();
    mine2.reset();
    auto exclusive = other.lockTable(goals, true);
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(store.lockTable(goals, false)) << "open exclusively elsewhere";
    exclusive.reset();
    EXPECT_TRUE(store.lockTable(goals, false));

    // Compaction and protection on the open table.
    insertGoal(store, "x");
    store.exec("DELETE FROM goals");
    store.compact(goals);
    EXPECT_EQ(store.protectionHash(goals), "");
    store.setProtectionHash(goals, "abc");
    store.setProtectionHash(goals, "def");
    EXPECT_EQ(other.protectionHash(goals), "def");
    store.setProtectionHash(goals, "");
    EXPECT_EQ(other.protectionHash(goals), "");
}

TEST_F(ServerStore, TwoWorkstationProcesses) {
    auto peer = std::make_unique<PgPeer>(server.uri(), "otherstation");
    const TableDef& goals = def("goals.db");

    // The session list: both, until the other is killed.
    EXPECT_EQ(store.sessions(), (QStringList{"here", "otherstation"}));
    EXPECT_EQ(peer->send("sessions"), "ok here,otherstation");

    // Record locks and exclusive opens are seen at once.
    ASSERT_EQ(peer->send("open goals.db shared"), "ok opened");
    ASSERT_EQ(peer->send("lock goals.db 5"), "ok locked");
    auto mine = store.lockTable(goals, false);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->lockRecord(5));
    EXPECT_TRUE(mine->lockRecord(6));
    EXPECT_EQ(peer->send("lock goals.db 6"), "ok refused");
    EXPECT_FALSE(store.lockTable(def("Goals.DB"), true));
    EXPECT_EQ(peer->send("open strategys.db exclusive"), "ok opened");
    EXPECT_FALSE(store.lockTable(def("Strategys.db"), false));

    // Inserts from both at the same time get distinct keys.
    QStringList mineKeys;
    std::thread writer([&] {
        PgBackend parallel;
        parallel.open(server.uri(), "here-too");
        for (int i = 0; i < 40; ++i)
            mineKeys << QString::number(insertGoal(parallel, QStringLiteral("mine %1").arg(i)));
    });
    const QString theirs = peer->send("insert 40");
    writer.join();
    ASSERT_TRUE(theirs.startsWith("ok ")) << theirs.toStdString();
    QSet<QString> all(mineKeys.begin(), mineKeys.end());
    for (const QString& k : theirs.mid(3).split(','))
        all.insert(k);
    EXPECT_EQ(all.size(), 80);

    // A killed workstation's locks and its entry vanish with its connection.
    peer->kill();
    EXPECT_TRUE(eventually([&] { return mine->lockRecord(5); }));
    EXPECT_TRUE(eventually([&] { return bool(store.lockTable(def("Strategys.db"), true)); }));
    EXPECT_TRUE(eventually([&] { return store.sessions() == QStringList{"here"}; }))
        << store.sessions().join(',').toStdString();
    mine.reset();
    EXPECT_TRUE(store.lockTable(goals, true));
}

TEST_F(ServerStore, ALostConnectionIsAClearErrorAndKeepsWhatWasPosted) {
    const qint64 key = insertGoal(store, "posted before");
    PgBackend admin;
    admin.open(server.uri(), "admin");
    admin.exec("SELECT pg_terminate_backend(?)", {store.serverPid()});
    try {
        insertGoal(store, "after the loss");
        ADD_FAILURE() << "wrote without a connection";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains("connection to the database server")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Your next action connects again")) << e.message().toStdString();
    }
    EXPECT_EQ(column(admin.exec("SELECT goalid FROM goals")), QStringList{QString::number(key)});
    EXPECT_TRUE(eventually([&] { return admin.sessions() == QStringList{"admin"}; }));
}

namespace {
// The message of the error an action throws; empty when it threw none.
template <class F> QString failureOf(F action) {
    try {
        action();
    } catch (const Error& e) {
        return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
    }
    return {};
}
} // namespace

TEST_F(ServerStore, AfterALostConnectionEveryActionSaysSoAndTheNextOneConnectsAgain) {
    Session session;
    session.setUserName("here");
    Database db(session);
    db.open(server.uri());
    Table goals(db, "goals.db");
    goals.open();
    goals.insert();
    goals.field("GoalDescription").setValue("saved before");
    goals.post();
    const qint64 key = goals.field("GoalID").asInteger();
    goals.edit();
    goals.field("GoalDescription").setValue("typed before the loss");

    // The server goes away: it ends this connection and takes no new one for a while.
    PgBackend admin;
    admin.open(server.uri(), "admin");
    ASSERT_TRUE(server.acceptConnections(false));
    admin.exec("SELECT pg_terminate_backend(?)", {static_cast<PgBackend&>(db.backend()).serverPid()});

    const QString lost = failureOf([&] { goals.post(); });
    EXPECT_TRUE(lost.contains("connection to the database server") && lost.contains("was lost"))
        << lost.toStdString();
    EXPECT_EQ(goals.state(), DataSet::State::Edit) << "the change stays pending";
    for (int i = 0; i < 3; ++i) {
        const QString still = failureOf([&] { goals.post(); });
        EXPECT_TRUE(still.contains("is lost and cannot be made again yet") && still.contains("try again"))
            << still.toStdString();
        const QString read = failureOf([&] { db.sessions(); });
        EXPECT_TRUE(read.contains("cannot be made again yet")) << read.toStdString();
    }

    // Back: the next action connects again and says so, without doing anything; the one after works.
    ASSERT_TRUE(server.acceptConnections(true));
    const QString again = failureOf([&] { goals.post(); });
    EXPECT_TRUE(again.contains("has been made again") && again.contains("do it again"))
        << again.toStdString();
    EXPECT_EQ(column(admin.exec("SELECT goaldescription FROM goals")), QStringList{"saved before"});
    EXPECT_EQ(failureOf([&] { goals.post(); }), "");
    EXPECT_EQ(column(admin.exec("SELECT goaldescription FROM goals")), QStringList{"typed before the loss"});
    EXPECT_TRUE(db.sessions().contains("here")) << "listed again as a live session";

    // The table is held open again: nobody else opens it exclusively.
    PgBackend other;
    other.open(server.uri(), "other");
    EXPECT_FALSE(other.lockTable(def("goals.db"), true));

    // A row edited across a loss is not written over what someone else stored meanwhile.
    ASSERT_TRUE(goals.locate("GoalID", key));
    goals.edit();
    goals.field("GoalDescription").setValue("mine after the loss");
    admin.exec("SELECT pg_terminate_backend(?)", {static_cast<PgBackend&>(db.backend()).serverPid()});
    other.exec("UPDATE goals SET goaldescription = ? WHERE goalid = ?", {"theirs", key});
    EXPECT_TRUE(failureOf([&] { goals.post(); }).contains("was lost"));
    EXPECT_TRUE(failureOf([&] { goals.post(); }).contains("has been made again"));
    EXPECT_TRUE(
        failureOf([&] { goals.post(); }).contains("changed by another user while the connection was lost"));
    EXPECT_EQ(column(admin.exec("SELECT goaldescription FROM goals")), QStringList{"theirs"});
    goals.cancel();

    // A transaction the loss ended is reported as not saved, and none of it is stored.
    QString ended;
    {
        Transaction tx(db);
        goals.insert();
        goals.field("GoalDescription").setValue("first of two");
        goals.post();
        admin.exec("SELECT pg_terminate_backend(?)", {static_cast<PgBackend&>(db.backend()).serverPid()});
        EXPECT_TRUE(failureOf([&] {
                        goals.insert();
                        goals.field("GoalDescription").setValue("second of two");
                        goals.post();
                    }).contains("was lost"));
        goals.cancel();
        ended = failureOf([&] { tx.commit(); });
    }
    EXPECT_TRUE(ended.contains("nothing of it was stored")) << ended.toStdString();
    // The table object reading its rows again after the rollback may be what connects again.
    const QString next = failureOf([&] { goals.refreshIfChanged(); });
    EXPECT_TRUE(next.isEmpty() || next.contains("has been made again")) << next.toStdString();
    EXPECT_EQ(column(admin.exec("SELECT goaldescription FROM goals")), QStringList{"theirs"});
    EXPECT_EQ(failureOf([&] { goals.refreshIfChanged(); }), "");
    EXPECT_EQ(goals.recordCount(), 1);
}

TEST_F(ServerStore, ADatabaseMadeBeforeTheGoalsUserIndexGainsItWhenItsOwnerOpensIt) {
    store.close();
    // The goals' indexes as the earlier version made them.
    ASSERT_TRUE(server.run("DROP INDEX goalyearuserkey"));
    ASSERT_TRUE(server.run("DROP INDEX goalyearuserrow"));
    ASSERT_TRUE(server.run("CREATE INDEX goalyearkey ON goals (goalyear, goaltypeid)"));
    const auto indexes = [](PgBackend& s) {
        return column(s.exec("SELECT indexname FROM pg_indexes WHERE tablename = 'goals' ORDER BY 1"));
    };
    const QStringList before{"goalname", "goals_pkey", "goalyearkey"};

    // A user who may read and write the rows but does not own the tables opens it as it is.
    const QString role = PgLocation::parse(server.uri()).database + ".clerk";
    ASSERT_TRUE(server.run(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role)));
    ASSERT_TRUE(server.run(
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO \"%1\"")
            .arg(role)));
    ASSERT_TRUE(
        server.run(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO \"%1\"").arg(role)));
    QString clerkUri = server.uri();
    clerkUri.replace(QRegularExpression("^postgres(?:ql)?://[^@/]*@"), "postgresql://" + role + ":pw@");
    {
        PgBackend clerk;
        ASSERT_NO_THROW(clerk.open(clerkUri, "clerk"));
        EXPECT_EQ(indexes(clerk), before);
        EXPECT_EQ(insertGoal(clerk, "written by the clerk", 7), 1);
    }

    // The owner's next session adds it, beside the earlier version's own.
    store.open(server.uri(), "here");
    EXPECT_EQ(indexes(store), before + QStringList({"goalyearuserkey", "goalyearuserrow"}));
    EXPECT_EQ(
        column(store.exec("SELECT goaldescription FROM goals WHERE goalyear IS NULL AND usernumber = 7")),
        QStringList{"written by the clerk"});
}

// A change of many rows after a change of one in the same session keeps its versions as the first
// did: the history's join is planned for each statement, not kept from a one-row statement (that
// plan read the new rows again for every old one, minutes for thousands of rows). A database whose
// functions an earlier version made gets them anew when its owner opens it.
TEST_F(ServerStore, ManyRowsChangedAfterOneKeepTheirVersionsWithoutStalling) {
    store.close();
    ASSERT_TRUE(server.run("CREATE OR REPLACE FUNCTION vardimo_history_goals_record() RETURNS trigger "
                           "LANGUAGE plpgsql AS $f$ BEGIN RETURN NULL; END $f$"));
    store.open(server.uri(), "here");
    EXPECT_EQ(column(store.exec("SELECT strpos(prosrc, 'EXECUTE') > 0 FROM pg_proc "
                                "WHERE proname = 'vardimo_history_goals_record'")),
              QStringList{"true"});

    store.exec("INSERT INTO goals (goaldescription) SELECT 'Goal ' || g FROM generate_series(1, 40000) g");
    // A guard, not a measure: the change takes seconds; the plan kept from one row, many minutes.
    store.exec("SET statement_timeout = '60s'");
    const auto versions = [&] {
        return column(store.exec("SELECT count(*) FROM vardimo_history_goals WHERE action = 'U'"));
    };
    store.exec("UPDATE goals SET goalyear = 2030 WHERE goalid = 1");
    EXPECT_EQ(versions(), QStringList{"1"});
    ASSERT_NO_THROW(store.exec("UPDATE goals SET goalyear = 2031"));
    EXPECT_EQ(versions(), QStringList{"40001"});
}
