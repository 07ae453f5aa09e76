// "Tune MySQL": the server's variables against the option file's, the InnoDB question, the
// memory estimate and the rewrite of KORVA.ini. A host command answers for mysql.exe.
#include "tests/RegistryKeys.h"
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptCatalogue.h"

using namespace korva;
using namespace korva::testing;

namespace {

// What the server reports when it runs from the option file written on this machine (2 GiB free).
// An empty have_innodb: a newer server, which has neither it nor engine_condition_pushdown.
std::string variables(const std::string& innodb, const std::string& keyBuffer) {
    std::string out;
    auto row = [&](const std::string& name, const std::string& value) {
        if (innodb.empty() && (name == "have_innodb" || name == "engine_condition_pushdown"))
            return;
        out += "Variable_name\\tValue\\n" + name + "\\t" + value + "\\n";
    };
    row("have_innodb", innodb);
    row("sql_mode", "STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION");
    row("tmp_table_size", "214958080");
    row("key_buffer_size", keyBuffer);
    row("myisam_sort_buffer_size", "214958080");
    row("open_files_limit", "2048");
    row("table_open_cache", "256");
    row("read_buffer_size", "131072");
    row("read_rnd_buffer_size", "262144");
    row("join_buffer_size", "524288");
    row("max_heap_table_size", "214958080");
    row("bulk_insert_buffer_size", "16777216");
    row("engine_condition_pushdown", "ON");
    row("div_precision_increment", "12"); // myisam_use_mmap: a variable this server lacks prints nothing
    return out + "end\\nend\\n";
}

// afterVariables: shell text run once MyVariables.txt is written.
MachineBuilder server(const std::string& reported, const std::string& afterVariables = "") {
    MachineBuilder b = mysqlMachine();
    b.regString(kMySQL51On64, "Location", std::string(kMySQLDir) + "\\")
        .regString(kMySQL51On64, "Version", "5.1.32");
    b.regString(kMySQL51On64, "DataLocation", "C:\\MySQL");
    b.shellAssociation(".bat",
                       "case %1 in "
                       "*MyVariables.bat) printf '" +
                           reported + "' > MyVariables.txt " + afterVariables +
                           ";; "
                           "*MySQLMaxMemoryGB.bat) printf '*************************** 1. row "
                           "***************************\\nMAX_MEMORY_GB: 0.9557\\nend\\n' > "
                           "MySQLMaxMemoryGB.txt ;; "
                           "*) printf 'information_schema\\nmysql\\ntest\\n' > xtestMySQL.txt ;; esac");
    return b;
}

struct Bed : SuiteBed {
    explicit Bed(MachineBuilder b) : SuiteBed(std::move(b)) { suite.gHomeDir = "D:"; }
    bool exists(const std::string& p) { return machine().files().exists(p); }
};

TEST(TuneMySQL, MatchingServerNeedsNoChange) {
    Bed bed(server(variables("DISABLED", "429916160")));
    cmdTuneMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"MySQL has been tuned for KORVA. No change is needed.\r\n"
                                       "Maximum memory MySQL may use: 979 MB."});
    EXPECT_EQ(bed.win().ctl("lblMaxMemoryUsedByMySQL").caption(), "979 MB");
    EXPECT_EQ(bed.suite.status.gInnoDBEnabled, "No");
    EXPECT_FALSE(bed.suite.bTuningPending);
    EXPECT_FALSE(bed.exists("C:\\MySQL\\KORVA.ini"));
}

TEST(TuneMySQL, DifferencesRewriteTheOptionFile) {
    Bed bed(server(variables("YES", "8388608")));
    bed.ui.answer("Would you like to switch InnoDB off?", MsgResult::Yes);
    cmdTuneMySQL_Click(bed.suite);
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(
        bed.ui.boxes()[1].text,
        "MySQL has been tuned for KORVA. The following settings have been changed in KORVA.ini: have_innodb, "
        "key_buffer_size.\r\nMaximum memory MySQL may use: 979 MB.\r\nPlease restart the MySQL service (or "
        "restart your machine) for the new settings to take effect.");
    EXPECT_EQ(bed.suite.status.gInnoDBEnabled, "Yes");
    EXPECT_NE(bed.machine().files().readFile("C:\\MySQL\\KORVA.ini").find("key_buffer_size=410M\r\n"),
              std::string::npos);
    // The estimate counts InnoDB's buffers while it is on.
    EXPECT_NE(
        bed.machine().files().readFile("C:\\MySQL\\MySQLMaxMemoryGB.bat").find("@@innodb_buffer_pool_size"),
        std::string::npos);
}

TEST(TuneMySQL, KeepingInnoDBLeavesTheOptionFile) {
    Bed bed(server(variables("YES", "8388608")));
    bed.ui.answer("Would you like to switch InnoDB off?", MsgResult::No);
    cmdTuneMySQL_Click(bed.suite);
    EXPECT_FALSE(bed.exists("C:\\MySQL\\KORVA.ini"));
    EXPECT_NE(bed.boxTexts().back().find("KORVA.ini has not been changed"), std::string::npos);
}

TEST(TuneMySQL, NeedsAWorkingServer) {
    Bed absent(mysqlMachine());
    cmdTuneMySQL_Click(absent.suite);
    EXPECT_EQ(absent.boxTexts(),
              std::vector<std::string>{"Cannot tune MySQL because MySQL 5.1.32 has not been installed."});
    EXPECT_TRUE(absent.suite.bTuningPending);

    MachineBuilder b = mysqlMachine();
    b.regString(kMySQL51On64, "Location", kMySQLDir)
        .regString(kMySQL51On64, "Version", "5.1.32")
        .regString(kMySQL51On64, "DataLocation", "C:\\MySQL");
    Bed stopped(b);
    cmdTuneMySQL_Click(stopped.suite);
    ASSERT_EQ(stopped.ui.boxes().size(), 1u);
    EXPECT_EQ(stopped.ui.boxes()[0].text.rfind("Cannot tune MySQL because MySQL is not running", 0), 0u);
    EXPECT_FALSE(stopped.exists("C:\\MySQL\\MyVariables.bat"));
}

const char* const kMaxMemory = R"(@echo off
echo erasing file MySQLMaxMemoryGB.bat...
C:
CD \
if exist "C:\MySQL\MySQLMaxMemoryGB.txt" erase /Q "C:\MySQL\MySQLMaxMemoryGB.txt"
if exist "C:\MySQL\MyVariables.bat" erase /Q "C:\MySQL\MyVariables.bat"
echo File deleted.
echo Creating file MySQLMaxMemoryGB.txt.
"C:\Program Files\MySQL\MySQL Server 5.1\bin\mysql.exe" -e "SELECT ( @@key_buffer_size + @@query_cache_size + @@tmp_table_size + @@max_heap_table_size + @@bulk_insert_buffer_size + (@@max_connections - 1) * ( @@read_buffer_size + @@read_rnd_buffer_size + @@sort_buffer_size + @@join_buffer_size + @@binlog_cache_size + @@thread_stack )  ) / 1073741824 AS MAX_MEMORY_GB \G;" >> "C:\MySQL\MySQLMaxMemoryGB.txt"
echo end >> "C:\MySQL\MySQLMaxMemoryGB.txt"
echo Creating file ..., wait...
goto end
:ErrorFound
echo Error: file 'MySQLMaxMemoryGB.txt' not found.
:end
echo Done.
exit
)";

TEST(TuningScripts, ByteForByte) {
    MySQLBed bed;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "MySQLMaxMemoryGB.bat"));
    EXPECT_EQ(bed.read("C:\\MySQL\\MySQLMaxMemoryGB.bat"), crlf(kMaxMemory));

    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "MyVariables.bat"));
    const std::string head =
        crlf("@echo off\necho erasing file MyVariables.txt...\nC:\nCD \\\n"
             "if exist \"C:\\MySQL\\MyVariables.txt\" erase /Q \"C:\\MySQL\\MyVariables.txt\"\n"
             "if exist \"C:\\MySQL\\MySQLMaxMemoryGB.bat\" erase /Q "
             "\"C:\\MySQL\\MySQLMaxMemoryGB.bat\"\n"
             "echo File deleted.\necho Creating file MyVariables.txt.\n");
    std::string expected = head;
    for (const char* x :
         {"show variables like 'have_innodb';", "show variables like 'sql_mode';",
          "show variables like 'tmp_table_size';", "show variables like 'key_buffer_size';",
          "show variables like 'myisam_sort_buffer_size';", "show variables like 'open_files_limit';",
          "show variables like 'table_open_cache';", "show variables like 'read_buffer_size';",
          "show variables like 'read_rnd_buffer_size';", "show variables like 'myisam_use_mmap';",
          "show variables like 'join_buffer_size';", "show variables like 'max_heap_table_size';",
          "show variables like 'bulk_insert_buffer_size';",
          "show variables like 'engine_condition_pushdown';",
          "show variables like 'div_precision_increment';", "select 'end';"})
        expected += "\"C:\\Program Files\\MySQL\\MySQL Server 5.1\\bin\\mysql.exe\" -e \"" + std::string(x) +
                    "\" >> \"C:\\MySQL\\MyVariables.txt\"\r\n";
    expected +=
        crlf("echo Creating file ..., wait...\ngoto end\n:ErrorFound\necho Error: file 'MyVariables.txt' not "
             "found.\n:end\necho Done.\nexit\n");
    EXPECT_EQ(bed.read("C:\\MySQL\\MyVariables.bat"), expected);
}

// The check has to have checked something, and only a real rewrite is "tuned".
TEST(TuneMySQL, OnlyACheckThatWasMadeCounts) {
    struct Case {
        std::string reported;
        MsgResult innodbAnswer;
        std::string box; // the last box
        bool pending;
    };
    const std::string memory = "Maximum memory MySQL may use: 979 MB.";
    const Case cases[] = {
        {"end\\nend\\n", MsgResult::No,
         "Warning: Unable to tune MySQL. None of the settings KORVA checks could be read from file "
         "'C:\\MySQL\\MyVariables.txt'. KORVA.ini has not been changed.",
         true},
        // Only a variable that is not compared: nothing was checked.
        {"Variable_name\\tValue\\nopen_files_limit\\t2048\\nend\\nend\\n", MsgResult::No,
         "Warning: Unable to tune MySQL. None of the settings KORVA checks could be read from file "
         "'C:\\MySQL\\MyVariables.txt'. KORVA.ini has not been changed.",
         true},
        {variables("", "429916160"), MsgResult::No,
         "MySQL has been tuned for KORVA. No change is needed.\r\n" + memory +
             "\r\nNot applicable to this server: have_innodb, engine_condition_pushdown.",
         false},
        {variables("YES", "429916160"), MsgResult::No,
         "MySQL settings match those recommended for KORVA, except that InnoDB is enabled.\r\nKORVA.ini has "
         "not been changed, so that InnoDB stays enabled.\r\n" +
             memory,
         false},
    };
    for (const auto& c : cases) {
        Bed bed(server(c.reported));
        bed.ui.answer("Would you like to switch InnoDB off?", c.innodbAnswer);
        cmdTuneMySQL_Click(bed.suite);
        ASSERT_FALSE(bed.ui.boxes().empty()) << c.reported;
        EXPECT_EQ(bed.ui.boxes().back().text, c.box);
        EXPECT_EQ(bed.suite.bTuningPending, c.pending) << c.box;
        EXPECT_FALSE(bed.exists("C:\\MySQL\\KORVA.ini"));
    }
}

TEST(TuneMySQL, AScriptThatHasNotEndedChangesNothing) {
    Bed bed(server(variables("DISABLED", "8388608"), "; sleep 2"));
    bed.suite.settings.scriptWaitSeconds = 1;
    cmdTuneMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"Warning: Unable to tune MySQL. MySQL did not answer in "
                                       "time. KORVA.ini has not been changed."});
    EXPECT_TRUE(bed.suite.bTuningPending);
    EXPECT_FALSE(bed.exists("C:\\MySQL\\KORVA.ini"));
}

// Another suite tuning on the machine: its query files are left alone, nothing is changed.
TEST(TuneMySQL, AnotherSuitesTuningIsNotDisturbed) {
    Bed bed(server(variables("DISABLED", "8388608")));
    bed.suite.settings.scriptWaitSeconds = 1;
    bed.machine().files().writeFileAtomic("C:\\MySQL\\MyVariables.txt", "theirs");
    const FileLock theirs =
        bed.machine().files().lock("C:\\MySQL\\MyVariables.lock", std::chrono::milliseconds(0));
    ASSERT_TRUE(theirs.held());
    cmdTuneMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"Warning: Unable to tune MySQL. Another program on this "
                                       "machine is tuning MySQL. KORVA.ini has not been changed."});
    EXPECT_EQ(bed.machine().files().readFile("C:\\MySQL\\MyVariables.txt"), "theirs");
    EXPECT_TRUE(bed.suite.bTuningPending);
    EXPECT_FALSE(bed.exists("C:\\MySQL\\KORVA.ini"));
}

// The server runs the file's values; memory available now (less than when the file was written)
// is no reason to rewrite it.
TEST(TuneMySQL, TheOptionFileIsTheReference) {
    std::string written;
    {
        MySQLBed first;
        ASSERT_TRUE(CreateSelectedTextFile(first.suite, "KORVA.ini"));
        written = first.read("C:\\MySQL\\KORVA.ini");
        ASSERT_NE(written.find("key_buffer_size=410M\r\n"), std::string::npos);
    }
    MachineBuilder b = server(variables("DISABLED", "429916160"));
    b.memory(4294967296ULL, 1500000000ULL).file("C:\\MySQL\\KORVA.ini", written);
    Bed bed(b);
    cmdTuneMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"MySQL has been tuned for KORVA. No change is needed.\r\n"
                                       "Maximum memory MySQL may use: 979 MB."});
    EXPECT_EQ(bed.machine().files().readFile("C:\\MySQL\\KORVA.ini"), written);
}

// The server runs other values than the file holds (changed at run time, or the file edited
// under it): the file already says what KORVA wants, so it stays byte for byte, and the box
// names the settings a restart of the service brings back.
TEST(TuneMySQL, ARewriteChangesOnlyWhatDiffers) {
    std::string written;
    {
        MySQLBed first;
        ASSERT_TRUE(CreateSelectedTextFile(first.suite, "KORVA.ini"));
        written = first.read("C:\\MySQL\\KORVA.ini");
    }
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string matching = variables("DISABLED", "429916160");
    const std::string restart =
        "\r\nMaximum memory MySQL may use: 979 MB.\r\nPlease restart the MySQL service (or restart your "
        "machine) for ";
    struct Case {
        std::string reported, file, box, after; // after: the option file afterwards
    };
    const std::string noSkip = replaced(written, "\r\nskip-innodb\r\n", "\r\n");
    const Case cases[] = {
        {replaced(matching, "\\tSTRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION", "\\tANSI"),
         written,
         "KORVA.ini already holds the settings recommended for KORVA and has not been changed.\r\nMySQL runs "
         "with other values than KORVA.ini holds for: sql_mode." +
             restart + "the settings of KORVA.ini to take effect.",
         written},
        {variables("DISABLED", "8388608"), written,
         "KORVA.ini already holds the settings recommended for KORVA and has not been changed.\r\nMySQL runs "
         "with other values than KORVA.ini holds for: key_buffer_size." +
             restart + "the settings of KORVA.ini to take effect.",
         written},
        // InnoDB on although the file switches it off: nothing to ask, nothing to write.
        {variables("YES", "429916160"), written,
         "KORVA.ini already holds the settings recommended for KORVA and has not been changed.\r\nMySQL runs "
         "with other values than KORVA.ini holds for: have_innodb." +
             restart + "the settings of KORVA.ini to take effect.",
         written},
        // A file without skip-innodb gets that one line; its sizes stay.
        {variables("YES", "8388608"), noSkip,
         "MySQL has been tuned for KORVA. The following settings have been changed in KORVA.ini: "
         "have_innodb.\r\nMySQL runs with other values than KORVA.ini holds for: key_buffer_size." +
             restart + "the new settings to take effect.",
         replaced(noSkip, "\r\n[mysqld]\r\n", "\r\n[mysqld]\r\nskip-innodb\r\n")},
    };
    for (const auto& c : cases) {
        MachineBuilder b = server(c.reported);
        b.memory(4294967296ULL, 1500000000ULL).file("C:\\MySQL\\KORVA.ini", c.file);
        Bed bed(b);
        bed.ui.answer("Would you like to switch InnoDB off?", MsgResult::Yes);
        cmdTuneMySQL_Click(bed.suite);
        ASSERT_FALSE(bed.ui.boxes().empty());
        EXPECT_EQ(bed.ui.boxes().back().text, c.box);
        EXPECT_EQ(bed.machine().files().readFile("C:\\MySQL\\KORVA.ini"), c.after) << c.box;
        EXPECT_FALSE(bed.suite.bTuningPending);
    }
}

// On Windows 2000 the short option file sets none of the compared variables: checked, not tuned.
TEST(TuneMySQL, TheShortFileIsCheckedNotTuned) {
    MachineBuilder b = server(variables("", "429916160"));
    b.windows(5, 0);
    Bed bed(b);
    bed.suite.gWinMajorVersion = 5;
    bed.suite.gWinMinorVersion = 0;
    cmdTuneMySQL_Click(bed.suite);
    EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{
                                  "MySQL has been checked for KORVA. No change is needed. On this version "
                                  "of Windows KORVA.ini is the short option file, which sets no sizes to "
                                  "tune.\r\nMaximum memory MySQL may use: 979 MB.\r\nNot applicable to "
                                  "this server: have_innodb."});
    EXPECT_FALSE(bed.suite.bTuningPending);
}

} // namespace
