// The option file KORVA.ini: its fixed lines and their places, the port rule, the buffer sizes
// from the available memory, the Windows 2000 choice and MySQL.txt.
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/ScriptTexts.h"

#include <map>
#include <set>

using namespace korva;
using namespace korva::testing;

namespace {

const std::string kRule = "# ----------------------------------------------------------------------";
const std::string kSqlMode = "\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\"";

OptionFileInput input(const std::string& port = "3306") {
    return {port, kMySQLDir, "C:\\MySQL", "C:\\MySQL", "12/30/2026 3:27:40 AM"};
}

std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "the last line ends with CR LF";
    return lines;
}

// Every line that is not free comment text, by its number.
std::map<int, std::string> fixedLines(const std::string& port, const std::string& m1, const std::string& m2) {
    std::map<int, std::string> f = {
        {1, kRule},
        {2, "# MySQL Server Instance Configuration File"},
        {3, "# Created: 12/30/2026 3:27:40 AM"},
        {49, "[mysqld_safe]"},
        {50, "open-files-limit=4096"},
        {52, "[client]"},
        {54, "port=" + port},
        {56, "[mysql]"},
        {58, "default-character-set=latin1"},
        {61, "# SERVER SECTION"},
        {62, kRule},
        {63, "# "},
        {67, "# "},
        {68, "[mysqld]"},
        {70, "# The TCP/IP Port the MySQL Server will listen on"},
        {71, "port=" + port},
        {75, "basedir=\"C:/Program Files/MySQL/MySQL Server 5.1/\""},
        {78, "tmpdir=\"C:/MySQL/temp/\""},
        {81, "datadir=\"C:/MySQL/data/\""},
        {85, "default-character-set=latin1"},
        {88, "# default-storage-engine=INNODB"},
        {89, "default-storage-engine=MyISAM"},
        {91, "# Set the SQL mode to strict"},
        {92, "# sql-mode=" + kSqlMode},
        {93, "# sql-mode=\"TRADITIONAL\""},
        {94, "sql-mode=" + kSqlMode},
        {100, "max_connections=100"},
        {111, "query_cache_size=0M"},
        {118, "table_cache=256"},
        {124, "tmp_table_size=" + m1},
        {126, "max_heap_table_size=" + m1},
        {135, "thread_cache_size=16"},
        {150, "engine_condition_pushdown=1"},
        {152, "div_precision_increment=12"},
        {154, "# *** MyISAM Specific options"},
        {163, "# myisam_max_sort_file_size=100G"},
        {170, "myisam_sort_buffer_size=" + m1},
        {177, "key_buffer_size=" + m2},
        {186, "read_buffer_size=128K"},
        {187, "read_rnd_buffer_size=256K"},
        {193, "sort_buffer_size=256K"},
        {198, "bulk_insert_buffer_size=16M"},
        {208, "join_buffer_size=512K"},
        {209, "# *** INNODB Specific options ***"},
        {214, "skip-innodb"},
        {221, "innodb_additional_mem_pool_size=1M"},
        {231, "innodb_flush_log_at_trx_commit=1"},
        {237, "innodb_log_buffer_size=1M"},
        {247, "innodb_buffer_pool_size=8M"},
        {254, "innodb_log_file_size=5M"},
        {259, "innodb_thread_concurrency=8"},
        {261, "connect_timeout = 28800"},
        {263, "interactive_timeout = 28800"},
        {265, "net_read_timeout = 30"},
        {267, "net_write_timeout = 60"},
        {269, "wait_timeout = 28800"},
    };
    for (int blank :
         {48,  51,  53,  55,  57,  59,  60,  69,  72,  73,  76,  79,  82,  86,  90,  95,  101, 112, 119,
          125, 127, 136, 151, 153, 155, 164, 171, 178, 188, 199, 210, 215, 222, 232, 238, 248, 255})
        f[blank] = std::string(" ");
    return f;
}

TEST(getMyini, FixedLinesInTheirPlacesAndCommentsElsewhere) {
    MySQLBed bed;
    const auto lines = getMyini(bed.suite, input(), 2048);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 269u);
    const auto fixed = fixedLines("3306", "205M", "410M");
    const std::set<int> noBlankAfterHash = {260, 262, 264, 266, 268};
    for (int n = 1; n <= 269; ++n) {
        const std::string& line = (*lines)[static_cast<std::size_t>(n - 1)];
        if (auto it = fixed.find(n); it != fixed.end())
            EXPECT_EQ(line, it->second) << "line " << n;
        else if (noBlankAfterHash.count(n))
            EXPECT_TRUE(line.size() > 1 && line[0] == '#' && line[1] != ' ') << "line " << n << ": " << line;
        else
            EXPECT_TRUE(line.rfind("# ", 0) == 0) << "line " << n << ": " << line;
    }
    EXPECT_NE((*lines)[105].find("\"Qcache_lowmem_prunes\""), std::string::npos);
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(getMyini, DispatcherWritesTheListWithCrLfIntoTheDataFolder) {
    MySQLBed bed;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "KORVA.ini"));
    const auto expected = getMyini(bed.suite, input(), 2048); // the sample machine has 2 GiB free
    ASSERT_TRUE(expected);
    EXPECT_EQ(splitCrLf(bed.read("C:\\MySQL\\KORVA.ini")), *expected);
}

TEST(getMyini, BufferSizesFollowTheAvailableMemoryHalvesToEven) {
    struct Case {
        std::int32_t mb;
        const char* m1;
        const char* m2;
    };
    for (const Case& c : {Case{2048, "205M", "410M"}, Case{1025, "102M", "205M"}, Case{2045, "204M", "409M"},
                          Case{2055, "206M", "411M"}, Case{0, "0M", "0M"}}) {
        MySQLBed bed;
        const auto lines = getMyini(bed.suite, input(), c.mb);
        ASSERT_TRUE(lines);
        EXPECT_EQ((*lines)[123], std::string("tmp_table_size=") + c.m1) << c.mb;
        EXPECT_EQ((*lines)[125], std::string("max_heap_table_size=") + c.m1) << c.mb;
        EXPECT_EQ((*lines)[169], std::string("myisam_sort_buffer_size=") + c.m1) << c.mb;
        EXPECT_EQ((*lines)[176], std::string("key_buffer_size=") + c.m2) << c.mb;
    }
}

TEST(getMyini, PortRule) {
    struct Case {
        const char* text;
        const char* port;
        bool warned;
    };
    const Case cases[] = {
        {"", "3306", false},      {"3307", "3307", false},   {" 3308 ", "3308", false},
        {"3,307", "3307", false}, {"3306.5", "3306", false}, {"3307.5", "3308", false},
        {"40000", "3306", false}, {"abc", "3306", true},     {"  ", "3306", true},
    };
    for (const auto& c : cases) {
        for (bool full : {true, false}) {
            MySQLBed bed;
            const auto lines =
                full ? getMyini(bed.suite, input(c.text), 2048) : getMyini_short(bed.suite, input(c.text));
            ASSERT_TRUE(lines);
            const std::string want = std::string("port=") + c.port;
            EXPECT_EQ((*lines)[full ? 53 : 2], want) << "'" << c.text << "'";
            EXPECT_EQ((*lines)[full ? 70 : 19], want) << "'" << c.text << "'";
            ASSERT_EQ(bed.ui.boxes().size(), c.warned ? 1u : 0u) << "'" << c.text << "'";
        }
    }
    MySQLBed bed;
    ASSERT_TRUE(getMyini(bed.suite, input("abc"), 2048));
    EXPECT_EQ(bed.ui.boxes()[0].text,
              "Error: There was an error attempting to use an invalid port number - abc. "
              "Default 3306 will be used. Type mismatch in getMyini of module Utility");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);

    MySQLBed overflowing;
    ASSERT_TRUE(getMyini_short(overflowing.suite, input("1.7976931348623157e309")));
    EXPECT_EQ(overflowing.boxTexts(),
              std::vector<std::string>{"Error: There was an error attempting to use an "
                                       "invalid port number - 1.7976931348623157e309. "
                                       "Default 3306 will be used. Overflow in "
                                       "getMyini_short of module Utility"});
}

TEST(getMyini, DataFolderWarningStillUsesTheStatusValue) {
    for (bool full : {true, false}) {
        MySQLBed bed;
        OptionFileInput in = input();
        in.dataDirText = "D:\\Data";
        const auto lines = full ? getMyini(bed.suite, in, 2048) : getMyini_short(bed.suite, in);
        ASSERT_TRUE(lines);
        const std::string proc = full ? "getMyini" : "getMyini_short";
        EXPECT_EQ(bed.boxTexts(),
                  std::vector<std::string>{"Warning: User specified MySQL directory not being used. "
                                           "MySQL may not be configured correctly. (" +
                                           proc + " of module Utility)"});
        EXPECT_EQ((*lines)[full ? 80 : 29], "datadir=\"C:/MySQL/data/\"");
    }
    MySQLBed quiet;
    OptionFileInput in = input();
    in.dataDirText = "  C:\\MySQL  ";
    ASSERT_TRUE(getMyini(quiet.suite, in, 2048));
    EXPECT_TRUE(quiet.ui.boxes().empty());
}

TEST(getMyini_short, WrittenOnWindows2000Only) {
    struct Case {
        int major, minor;
        std::size_t lines;
    };
    for (const Case& c : {Case{5, 0, 31}, Case{5, 1, 269}, Case{6, 1, 269}, Case{0, 0, 269}}) {
        MySQLBed bed;
        bed.suite.gWinMajorVersion = c.major;
        bed.suite.gWinMinorVersion = c.minor;
        ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "KORVA.ini"));
        EXPECT_EQ(splitCrLf(bed.read("C:\\MySQL\\KORVA.ini")).size(), c.lines) << c.major << "." << c.minor;
    }
}

TEST(getMyini_short, ByteForByte) {
    MySQLBed bed;
    bed.suite.gWinMajorVersion = 5;
    ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "KORVA.ini"));
    const auto lines = splitCrLf(bed.read("C:\\MySQL\\KORVA.ini"));
    const auto full = getMyini(bed.suite, input(), 2048);
    ASSERT_TRUE(full);
    std::vector<std::string> expected = {
        "[client]", " ", "port=3306", " ", "[mysql]", " ", "default-character-set=latin1", " ", " "};
    expected.insert(expected.end(), full->begin() + 60, full->begin() + 67); // the same server-section block
    for (const char* l : {"[mysqld]", " ", "# The TCP/IP Port the MySQL Server will listen on", "port=3306",
                          "skip-innodb", " "})
        expected.emplace_back(l);
    expected.push_back((*full)[73]);
    expected.push_back("basedir=\"C:/Program Files/MySQL/MySQL Server 5.1/\"");
    expected.push_back(" ");
    expected.push_back((*full)[76]);
    expected.push_back("tmpdir=\"C:/MySQL/temp/\"");
    expected.push_back(" ");
    expected.push_back((*full)[79]);
    expected.push_back("datadir=\"C:/MySQL/data/\"");
    expected.push_back(" ");
    EXPECT_EQ(lines, expected);
}

TEST(MySQLTxt, HoldsTheTrimmedPortTextAsTyped) {
    for (const auto& [typed, written] : std::vector<std::pair<std::string, std::string>>{
             {" 3307 ", "3307\r\n"}, {"abc", "abc\r\n"}, {"", "\r\n"}}) {
        MySQLBed bed;
        bed.win().ctl("txtPortNumber").setText(typed);
        ASSERT_TRUE(CreateSelectedTextFile(bed.suite, "MySQL.txt"));
        EXPECT_EQ(bed.inMySQL("MySQL.txt"), written) << typed;
    }
}

} // namespace
