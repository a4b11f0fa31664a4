// Connection strings in both forms, with the examples administrators copy from the server's
// documentation, and the strings the server's tools refuse, with their reasons.

#include "PostgreSql/PgConnectionString.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct GoodCase {
    const char* text;
    TPgConnectionValues values;
};

void ExpectParsed(const GoodCase& c) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(PgIsConnectionString(c.text));
    try {
        EXPECT_EQ(ParsePgConnectionString(c.text), c.values);
    } catch (const EPgConnectionValueError& e) {
        ADD_FAILURE() << e.what();
    }
}

struct BadCase {
    const char* text;
    const char* message;
};

void ExpectRefused(const BadCase& c) {
    SCOPED_TRACE(c.text);
    try {
        ParsePgConnectionString(c.text);
        ADD_FAILURE() << "accepted";
    } catch (const EPgConnectionValueError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

TEST(PgConnectionString, KeywordValueStrings) {
    const GoodCase cases[] = {
        {"host=localhost port=5432 dbname=mydb connect_timeout=10",
         {{"host", "localhost"}, {"port", "5432"}, {"dbname", "mydb"}, {"connect_timeout", "10"}}},
        {"  host = db1\tport=\n5433  ", {{"host", "db1"}, {"port", "5433"}}},
        {"dbname='my db' password=''", {{"dbname", "my db"}, {"password", ""}}},
        {R"(password='it\'s a \\ test')", {{"password", R"(it's a \ test)"}}},
        {R"(password=a\ b\'c)", {{"password", "a b'c"}}},
        {"password='a=b' user=x=y", {{"password", "a=b"}, {"user", "x=y"}}},
        {"host=db1,db2 port=5432,5433 target_session_attrs=read-write",
         {{"host", "db1,db2"}, {"port", "5432,5433"}, {"target_session_attrs", "read-write"}}},
        {"options='-c search_path=x' application_name=velmora",
         {{"options", "-c search_path=x"}, {"application_name", "velmora"}}},
        {"user=a user=b", {{"user", "b"}}},
        {"sslmode=require sslrootcert=/r.crt sslcert=/c.crt sslkey=/c.key channel_binding=require "
         "require_auth=!password service=s passfile=/p hostaddr=10.0.0.1",
         {{"sslmode", "require"},
          {"sslrootcert", "/r.crt"},
          {"sslcert", "/c.crt"},
          {"sslkey", "/c.key"},
          {"channel_binding", "require"},
          {"require_auth", "!password"},
          {"service", "s"},
          {"passfile", "/p"},
          {"hostaddr", "10.0.0.1"}}},
        // An "=" followed by blanks takes the next word as the value, as the server's tools do.
        {"host= port=5432", {{"host", "port=5432"}}},
    };
    for (const GoodCase& c : cases)
        ExpectParsed(c);
}

TEST(PgConnectionString, Uris) {
    const GoodCase cases[] = {
        {"postgresql://", {}},
        {"postgres://localhost", {{"host", "localhost"}}},
        {"postgresql://localhost:5433", {{"host", "localhost"}, {"port", "5433"}}},
        {"postgresql://localhost/mydb", {{"host", "localhost"}, {"dbname", "mydb"}}},
        {"postgresql://user@localhost", {{"user", "user"}, {"host", "localhost"}}},
        {"postgresql://user:secret@localhost",
         {{"user", "user"}, {"password", "secret"}, {"host", "localhost"}}},
        {"postgresql://other@localhost/otherdb?connect_timeout=10&application_name=myapp",
         {{"user", "other"},
          {"host", "localhost"},
          {"dbname", "otherdb"},
          {"connect_timeout", "10"},
          {"application_name", "myapp"}}},
        {"postgresql://host1:123,host2:456/somedb?target_session_attrs=any&application_name=myapp",
         {{"host", "host1,host2"},
          {"port", "123,456"},
          {"dbname", "somedb"},
          {"target_session_attrs", "any"},
          {"application_name", "myapp"}}},
        {"postgresql://host1:1,host2:2,host3:3/", {{"host", "host1,host2,host3"}, {"port", "1,2,3"}}},
        {"postgresql:///mydb?host=localhost&port=5433",
         {{"dbname", "mydb"}, {"host", "localhost"}, {"port", "5433"}}},
        {"postgresql://user@localhost:5433/mydb?options=-c%20synchronous_commit%3Doff",
         {{"user", "user"},
          {"host", "localhost"},
          {"port", "5433"},
          {"dbname", "mydb"},
          {"options", "-c synchronous_commit=off"}}},
        {"postgresql://[2001:db8::1234]/database", {{"host", "2001:db8::1234"}, {"dbname", "database"}}},
        {"postgresql://[::1]:5433,db2/x", {{"host", "::1,db2"}, {"port", "5433,"}, {"dbname", "x"}}},
        {"postgresql:///dbname?host=/var/lib/postgresql",
         {{"dbname", "dbname"}, {"host", "/var/lib/postgresql"}}},
        {"postgresql://%2Fvar%2Flib%2Fpostgresql/dbname",
         {{"host", "/var/lib/postgresql"}, {"dbname", "dbname"}}},
        {"postgresql://admin@db1:5432/postgres?sslmode=require",
         {{"user", "admin"},
          {"host", "db1"},
          {"port", "5432"},
          {"dbname", "postgres"},
          {"sslmode", "require"}}},
        {"postgresql://a%40b:p%3Aw%2F@h/d%20b",
         {{"user", "a@b"}, {"password", "p:w/"}, {"host", "h"}, {"dbname", "d b"}}},
        {"postgresql://u:@h", {{"user", "u"}, {"password", ""}, {"host", "h"}}},
        {"postgresql://h?ssl=true", {{"host", "h"}, {"sslmode", "require"}}},
        {"postgresql://h?user=a&user=b&", {{"host", "h"}, {"user", "b"}}},
        {"postgresql://:5433", {{"port", "5433"}}},
    };
    for (const GoodCase& c : cases)
        ExpectParsed(c);
}

TEST(PgConnectionString, RefusedWithTheReasonTheServerToolsGive) {
    const BadCase cases[] = {
        {"hots=db1", "invalid connection option \"hots\""},
        {"host=db1 requirepeer=postgres", "invalid connection option \"requirepeer\""},
        {"host=db1 sslcrl=revoked.crl", "invalid connection option \"sslcrl\""},
        {"host db1", "missing \"=\" after \"host\" in connection info string"},
        {"host", "missing \"=\" after \"host\" in connection info string"},
        {"password='geheim", "unterminated quoted string in connection info string"},
        {"password='ende\\'", "unterminated quoted string in connection info string"},
        {"postgresql://h?hots=1", "invalid URI query parameter: \"hots\""},
        {"postgresql://h?sslmode", "missing key/value separator \"=\" in URI query parameter: \"sslmode\""},
        {"postgresql://h?a=b=c", "extra key/value separator \"=\" in URI query parameter: \"a=b=c\""},
        {"postgresql://h/d%2", "invalid percent-encoded token: \"d%2\""},
        {"postgresql://h/d%zz", "invalid percent-encoded token: \"d%zz\""},
        {"postgresql://h/d%00x", "forbidden value %00 in percent-encoded value: \"d%00x\""},
        {"postgresql://[::1",
         "end of string reached when looking for matching \"]\" in IPv6 host address in URI: "
         "\"postgresql://[::1\""},
        {"postgresql://[]/d", "IPv6 host address may not be empty in URI: \"postgresql://[]/d\""},
        {"postgresql://[::1]x/d", "unexpected character \"x\" at position 19 in URI (expected \":\" or "
                                  "\"/\"): \"postgresql://[::1]x/d\""},
    };
    for (const BadCase& c : cases)
        ExpectRefused(c);
}

TEST(PgConnectionString, APlainDatabaseNameIsNone) {
    for (const char* name : {"postgres", "my db", "postgresql:/x", "", "Mandant-01"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(PgIsConnectionString(name));
    }
}

} // namespace
