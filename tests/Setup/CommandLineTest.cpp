// The command line's connection settings: the SSL options and their variables, the application
// name, the default host and the password file, and the values refused before anything connects.

#include "Setup/cli/CommandLine.h"

#include "support/TempFile.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmora::cli;
using testing::HasSubstr;
using velmora::test::TempFile;

namespace {

using Environment = velmora::TPgEnvironment;

TCommandLine Parse(std::vector<std::string> arguments, const Environment& environment = {}) {
    arguments.insert(arguments.begin(), {"--tenant", "ab12"});
    return ParseCommandLine(arguments, environment);
}

std::string Refusal(std::vector<std::string> arguments, const Environment& environment = {}) {
    try {
        Parse(std::move(arguments), environment);
    } catch (const EUsageError& e) {
        return e.what();
    }
    return "<accepted>";
}

TEST(CommandLine, TheSslModeComesFromTheOptionElseItsVariableElsePrefer) {
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        std::string mode;
    };
    const Case cases[] = {
        {{}, {}, "prefer"},
        {{"--sslmode", "verify-full"}, {}, "verify-full"},
        {{"--sslmode=allow"}, {}, "allow"},
        {{}, {{"PGSSLMODE", "require"}}, "require"},
        {{"--sslmode", "disable"}, {{"PGSSLMODE", "verify-ca"}}, "disable"},
        {{}, {{"PGSSLMODE", ""}}, "prefer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + testing::PrintToString(c.environment));
        EXPECT_EQ(velmora::PgSSLModeName(Parse(c.arguments, c.environment).tls.Mode).tool, c.mode);
    }
}

TEST(CommandLine, AnUnknownSslModeIsRefused) {
    for (const char* mode : {"smPrefer", "Require", "verify_full", "on", ""}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Refusal({"--sslmode", mode}),
                  std::string("ungültiger SSL-Modus: ") + mode +
                      " (disable, allow, prefer, require, verify-ca oder verify-full)");
    }
    EXPECT_THAT(Refusal({}, {{"PGSSLMODE", "verify"}}), HasSubstr("ungültiger SSL-Modus: verify "));
}

TEST(CommandLine, TheApplicationNameIsTheProgramsUnlessTheConnectionValuesNameAnother) {
    EXPECT_EQ(Parse({}).applicationName, "velmora-install");
    EXPECT_EQ(Parse({}, {{"PGAPPNAME", ""}}).applicationName, "velmora-install");
    EXPECT_EQ(Parse({}, {{"PGAPPNAME", "nightly rollout"}}).applicationName, "nightly rollout");
    EXPECT_EQ(Parse({"-d", "application_name='from the string'"}, {{"PGAPPNAME", "nightly rollout"}})
                  .applicationName,
              "from the string");
}

TEST(CommandLine, CertificateFilesComeFromTheOptionsElseTheirVariables) {
    TempFile rootCert("root"), cert("cert"), key("key"), other("other");
    const TCommandLine fromOptions =
        Parse({"--sslrootcert", rootCert.path(), "--sslcert=" + cert.path(), "--sslkey", key.path()},
              {{"PGSSLROOTCERT", other.path()}, {"PGSSLKEY", other.path()}});
    EXPECT_EQ(fromOptions.tls.CACert, rootCert.path());
    EXPECT_EQ(fromOptions.tls.Cert, cert.path());
    EXPECT_EQ(fromOptions.tls.Key, key.path());

    const TCommandLine fromVariables =
        Parse({}, {{"PGSSLROOTCERT", rootCert.path()}, {"PGSSLCERT", cert.path()}, {"PGSSLKEY", key.path()}});
    EXPECT_EQ(fromVariables.tls.CACert, rootCert.path());
    EXPECT_EQ(fromVariables.tls.Cert, cert.path());
    EXPECT_EQ(fromVariables.tls.Key, key.path());

    const TCommandLine none = Parse({});
    EXPECT_EQ(none.tls.CACert, "");
    EXPECT_EQ(none.tls.Cert, "");
    EXPECT_EQ(none.tls.Key, "");
    // The system's own roots are no file.
    EXPECT_EQ(Parse({"--sslrootcert", "system"}).tls.CACert, "system");
}

TEST(CommandLine, ACertificateOrKeyFileThatCannotBeReadIsRefused) {
    const std::string directory = std::filesystem::temp_directory_path().string();
    for (const char* option : {"--sslrootcert", "--sslcert", "--sslkey"}) {
        SCOPED_TRACE(option);
        for (const std::string& path : {std::string("/nonexistent/file.crt"), directory}) {
            EXPECT_EQ(Refusal({option, path}), std::string("Datei nicht lesbar (") + option + "): " + path);
        }
    }
    EXPECT_EQ(Refusal({}, {{"PGSSLKEY", "/nonexistent/client.key"}}),
              "Datei nicht lesbar (--sslkey): /nonexistent/client.key");
}

TEST(CommandLine, TheDefaultHostIsTheSocketDirectoryWhenItExists) {
    const std::filesystem::path directory = std::filesystem::temp_directory_path();
    EXPECT_EQ(DefaultHost(directory), directory.string());
    EXPECT_EQ(DefaultHost("/nonexistent/postgresql"), "localhost");
    TempFile file;
    EXPECT_EQ(DefaultHost(file.path()), "localhost") << "a file is no socket directory";

    EXPECT_EQ(Parse({}).adminLogin.server, DefaultHost());
    EXPECT_EQ(Parse({}, {{"PGHOST", "/tmp/sockets"}}).adminLogin.server, "/tmp/sockets");
    EXPECT_EQ(Parse({"-h", "db.example.org"}, {{"PGHOST", "/tmp/sockets"}}).adminLogin.server,
              "db.example.org");
}

TEST(CommandLine, ThePasswordFileIsPgpassfileElseTheOneInTheHomeDirectory) {
    EXPECT_EQ(Parse({}, {{"PGPASSFILE", "/etc/velmora/pgpass"}, {"HOME", "/home/anna"}}).passwordFile,
              "/etc/velmora/pgpass");
    EXPECT_EQ(Parse({}, {{"HOME", "/home/anna"}}).passwordFile, "/home/anna/.pgpass");
    EXPECT_EQ(Parse({}).passwordFile, "");
}

} // namespace

TEST(CommandLine, OptionValuesFollowSeparatedAfterAnEqualsSignOrGluedToTheLetter) {
    struct Case {
        std::vector<std::string> arguments;
        int port;
        std::string username;
    };
    const Case cases[] = {
        {{"-p", "5433", "-U", "anna"}, 5433, "anna"},
        {{"--port=5433", "--username=anna"}, 5433, "anna"},
        {{"-p5433", "-Uanna"}, 5433, "anna"},
        {{"-wp5433", "-U", "anna"}, 5433, "anna"},
        {{"-U", "-p5433"}, 0, "-p5433"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TCommandLine commandLine = Parse(c.arguments);
        EXPECT_EQ(commandLine.adminLogin.port, c.port);
        EXPECT_EQ(commandLine.adminLogin.username, c.username);
    }
    EXPECT_EQ(ParseCommandLine({"-tab12"}, {}).tenantCode, "AB12");
}

TEST(CommandLine, PasswordPromptFlags) {
    EXPECT_FALSE(Parse({}).noPasswordPrompt);
    EXPECT_FALSE(Parse({}).passwordPromptFirst);
    EXPECT_TRUE(Parse({"-w"}).noPasswordPrompt);
    EXPECT_TRUE(Parse({"--no-password"}).noPasswordPrompt);
    EXPECT_TRUE(Parse({"-W"}).passwordPromptFirst);
    EXPECT_TRUE(Parse({"--password", "--replace"}).passwordPromptFirst);
    EXPECT_TRUE(Parse({"--replace"}).replace);
    EXPECT_EQ(Refusal({"-wW"}), "--no-password und --password schließen einander aus");
}

TEST(CommandLine, HelpAndVersionByEitherName) {
    for (const char* help : {"--help", "-?"}) {
        EXPECT_TRUE(ParseCommandLine({help}, {}).help);
        EXPECT_TRUE(ParseCommandLine({"stray", help, "--unknown"}, {}).help) << "help is answered first";
    }
    for (const char* version : {"--version", "-V"})
        EXPECT_TRUE(ParseCommandLine({version}, {}).version);
}

TEST(CommandLine, MisusedArgumentsAreNamed) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"postgres"}, "überzähliges Argument: postgres"},
        {{"-h", "db1", "extra"}, "überzähliges Argument: extra"},
        {{"-"}, "überzähliges Argument: -"},
        {{"--hots", "db1"}, "unbekannte Option: --hots"},
        {{"-x"}, "unbekannte Option: -x"},
        {{"-wx"}, "unbekannte Option: -x"},
        {{"-p"}, "Option --port braucht einen Wert"},
        {{"--replace=yes"}, "Option --replace nimmt keinen Wert"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(Refusal(arguments), message);
    }
}

TEST(CommandLine, TheDatabaseMayBeAConnectionStringOrUriAndOptionsWinOverIt) {
    struct Case {
        std::vector<std::string> arguments;
        Environment environment;
        std::string server;
        int port;
        std::string database;
        std::string username;
        std::optional<std::string> password;
        std::string sslMode;
    };
    const Case cases[] = {
        {{"-d", "postgresql://anna:geheim@db1:5433/verwaltung?sslmode=require"},
         {{"PGHOST", "db9"}, {"PGPASSWORD", "anders"}},
         "db1",
         5433,
         "verwaltung",
         "anna",
         "geheim",
         "require"},
        {{"-d", "host=db1 port=5433 dbname='meine db'", "-U", "anna", "-p5434"},
         {{"PGUSER", "bert"}},
         "db1",
         5434,
         "meine db",
         "anna",
         std::nullopt,
         "prefer"},
        {{"--dbname=postgresql://[::1]/x", "--sslmode", "disable"},
         {},
         "::1",
         0,
         "x",
         "",
         std::nullopt,
         "disable"},
        {{"-d", "verwaltung"},
         {{"PGHOST", "db9"}, {"PGPORT", "6000"}},
         "db9",
         6000,
         "verwaltung",
         "",
         std::nullopt,
         "prefer"},
        {{"-d", "hostaddr=10.1.2.3"}, {}, "10.1.2.3", 0, "", "", std::nullopt, "prefer"},
        {{"-d", "postgresql:///x?host=/run/pg&port=5435"},
         {},
         "/run/pg",
         5435,
         "x",
         "",
         std::nullopt,
         "prefer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const TCommandLine commandLine = Parse(c.arguments, c.environment);
        EXPECT_EQ(commandLine.adminLogin.server, c.server);
        EXPECT_EQ(commandLine.adminLogin.port, c.port);
        EXPECT_EQ(commandLine.adminLogin.database, c.database);
        EXPECT_EQ(commandLine.adminLogin.username, c.username);
        EXPECT_EQ(commandLine.adminPassword, c.password);
        EXPECT_EQ(velmora::PgSSLModeName(commandLine.tls.Mode).tool, c.sslMode);
    }
}

TEST(CommandLine, ConnectionValuesThatCannotWorkAreRefusedBeforeAnythingConnects) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-d", "host=db1 hots=db2"}, "invalid connection option \"hots\""},
        {{"-d", "postgresql://db1?sslmode"},
         "missing key/value separator \"=\" in URI query parameter: \"sslmode\""},
        {{"-p", "54x"}, "invalid integer value \"54x\" for connection option \"port\""},
        {{"-d", "service=nirgends"}, "definition of service \"nirgends\" not found"},
        {{"-d", "channel_binding=required"}, "invalid channel_binding value: \"required\""},
        {{"-d", "require_auth=scram"}, "invalid require_auth value: \"scram\""},
        {{"-d", "connect_timeout=10s"},
         "invalid integer value \"10s\" for connection option \"connect_timeout\""},
        {{"-d", "target_session_attrs=primaries"}, "invalid target_session_attrs value: \"primaries\""},
        {{"-d", "host=db1,db2 port=1,2,3"}, "could not match 3 port numbers to 2 hosts"},
        {{"-d", "host=db1,db2 hostaddr=10.0.0.1"}, "could not match 2 host names to 1 hostaddr values"},
        {{"-h", "db1,db2", "-p", "5432,x"}, "invalid integer value \"x\" for connection option \"port\""},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(Refusal(arguments, {{"PGSYSCONFDIR", "/nonexistent"}}), message);
    }
}

TEST(CommandLine, SeveralServersAreKeptInTheirOrderWithTheirAddressesPortsAndTarget) {
    const TCommandLine uri =
        Parse({"-d", "postgresql://db1:5432,db2:5433/x?target_session_attrs=read-write"});
    EXPECT_EQ(uri.adminLogin.server, "db1,db2");
    EXPECT_EQ(uri.adminLogin.port, 0) << "the ports travel as a list";
    EXPECT_EQ(uri.ports, "5432,5433");
    EXPECT_EQ(uri.targetSession, velmora::TPgTargetSession::ReadWrite);

    const TCommandLine environment = Parse({}, {{"PGHOST", "db1,db2"},
                                                {"PGHOSTADDR", "10.0.0.1,10.0.0.2"},
                                                {"PGPORT", "5433"},
                                                {"PGTARGETSESSIONATTRS", "prefer-standby"}});
    EXPECT_EQ(environment.adminLogin.server, "db1,db2");
    EXPECT_EQ(environment.hostAddresses, "10.0.0.1,10.0.0.2");
    EXPECT_EQ(environment.adminLogin.port, 5433) << "one port serves every host";
    EXPECT_EQ(environment.ports, "");
    EXPECT_EQ(environment.targetSession, velmora::TPgTargetSession::PreferStandby);

    const TCommandLine addressesOnly = Parse({"-d", "hostaddr=127.0.0.1,127.0.0.2"});
    EXPECT_EQ(addressesOnly.adminLogin.server, "127.0.0.1,127.0.0.2") << "the addresses stand for the hosts";
    EXPECT_EQ(addressesOnly.hostAddresses, "127.0.0.1,127.0.0.2");
    EXPECT_EQ(Parse({}).targetSession, velmora::TPgTargetSession::Any);
}

TEST(CommandLine, AuthenticationPolicyAndConnectTimeoutFromTheStringElseTheEnvironment) {
    const TCommandLine none = Parse({});
    EXPECT_EQ(none.auth.Binding(), velmora::TPgChannelBinding::Prefer);
    EXPECT_EQ(none.auth.RequireAuth(), "");
    EXPECT_EQ(none.connectTimeout, std::nullopt);

    const TCommandLine fromString =
        Parse({"-d", "channel_binding=require require_auth=!password connect_timeout=1"},
              {{"PGCHANNELBINDING", "disable"}, {"PGCONNECT_TIMEOUT", "30"}});
    EXPECT_EQ(fromString.auth.Binding(), velmora::TPgChannelBinding::Require);
    EXPECT_EQ(fromString.auth.RequireAuth(), "!password");
    EXPECT_EQ(fromString.connectTimeout, 2) << "below two seconds counts as two";

    const TCommandLine fromEnvironment =
        Parse({}, {{"PGCHANNELBINDING", "disable"}, {"PGREQUIREAUTH", "md5"}, {"PGCONNECT_TIMEOUT", "-1"}});
    EXPECT_EQ(fromEnvironment.auth.Binding(), velmora::TPgChannelBinding::Disable);
    EXPECT_EQ(fromEnvironment.auth.RequireAuth(), "md5");
    EXPECT_EQ(fromEnvironment.connectTimeout, 0) << "no limit";
    EXPECT_EQ(Parse({}, {{"PGCONNECT_TIMEOUT", "7"}}).connectTimeout, 7);
    EXPECT_EQ(Parse({}, {{"PGOPTIONS", "-c work_mem=8MB"}}).startupOptions, "-c work_mem=8MB");
    EXPECT_EQ(Parse({"-d", "options='-c a=b'"}, {{"PGOPTIONS", "-c x=y"}}).startupOptions, "-c a=b");
}

namespace {

// A subcommand that hands the installer's options on gets them one by one, written out in full,
// without its own options and its operand.
TEST(CommandLine, HandsOnTheOptionsThatAreNotTheSyntaxsOwn) {
    constexpr TOptionName own[] = {{"--jobs", 'j', true}, {"--json", 0, false}};
    const TCommandLine commandLine =
        ParseCommandLine({"-j4", "-h", "db1", "tenants.csv", "-wp5433", "--json", "--sslmode=require", "-U",
                          "--jobs", "--dbname", "postgres"},
                         {}, {.tenantOptions = false, .ownOptions = own, .operands = 1});
    EXPECT_THAT(commandLine.handedOn,
                testing::ElementsAre("--host=db1", "--no-password", "--port=5433", "--sslmode=require",
                                     "--username=--jobs", "--dbname=postgres"));
    EXPECT_THAT(commandLine.operands, testing::ElementsAre("tenants.csv"));
    EXPECT_EQ(commandLine.Value("--jobs"), "4");
}

} // namespace
