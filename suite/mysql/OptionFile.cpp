#include "korva/platform/Text.h"
#include "korva/platform/VbConvert.h"
#include "korva/platform/VbError.h"
#include "suite/core/ErrorReport.h"
#include "suite/scripts/ScriptTexts.h"

#include <cmath>
#include <initializer_list>

namespace korva {

namespace {

const std::string kRule = "# ----------------------------------------------------------------------";
const std::string kBlank = " "; // the option file's blank lines hold one space

struct Lines {
    LineList list;
    void add(const std::string& line) { list.push_back(line); }
    void add(std::initializer_list<const char*> block) {
        for (const char* l : block)
            list.emplace_back(l);
    }
    void blank(int n = 1) {
        for (int i = 0; i < n; ++i)
            list.push_back(kBlank);
    }
};

// The port both builders write: 3306 unless the box holds a number in range.
std::int16_t portNumber(Suite& s, const std::string& portText, const std::string& procedure) {
    if (portText.empty())
        return 3306;
    const std::string trimmed = vbTrim(portText);
    if (!vbParseNumber(trimmed)) {
        s.ui.msgBox("Error: There was an error attempting to use an invalid port number - " + trimmed +
                        ". Default 3306 will be used. " + vbErrorDescription(vberr::TypeMismatch) + " in " +
                        procedure + " of module Utility",
                    MsgButtons::OK, MsgWarning);
        return 3306;
    }
    try {
        return vbCInt(trimmed);
    } catch (const VbError&) {
        return 3306;
    }
}

std::string forwardSlashes(Suite& s, const std::string& folder) {
    return folder.empty() ? folder : ReplaceCharacter(s, folder, "\\", "/");
}

void checkDataFolder(Suite& s, const OptionFileInput& in, const std::string& procedure) {
    if (vbTrim(in.dataDirText) != in.dataDir)
        s.ui.msgBox("Warning: User specified MySQL directory not being used. MySQL may not be configured "
                    "correctly. (" +
                        procedure + " of module Utility)",
                    MsgButtons::OK, MsgWarning);
}

// The [client] and [mysql] sections and the start of [mysqld], up to its port, which both
// files share.
void clientAndServerStart(Lines& f, const std::string& port) {
    f.add("[client]");
    f.blank();
    f.add(port);
    f.blank();
    f.add("[mysql]");
    f.blank();
    f.add("default-character-set=latin1");
    f.blank(2);
    f.add("# SERVER SECTION");
    f.add(kRule);
    f.add({
        "# ",
        "# The server reads the options of the [mysqld] section below each time",
        "# it starts. Make sure the service was installed with --defaults-file",
        "# naming this file, or the server will not use these settings.",
        "# ",
    });
    f.add("[mysqld]");
    f.blank();
    f.add("# The TCP/IP Port the MySQL Server will listen on");
    f.add(port);
}

// The three folder settings; the data-folder warning comes between basedir and tmpdir.
void folderSettings(Suite& s, Lines& f, const OptionFileInput& in, const std::string& procedure) {
    const std::string base = forwardSlashes(s, in.mysqlDir);
    const std::string data = forwardSlashes(s, in.dataDir);
    f.add("# Path to the installation directory. Other paths are resolved relative to it.");
    f.add("basedir=\"" + base + "/\"");
    checkDataFolder(s, in, procedure);
    f.blank();
    f.add("# Path to the folder for temporary files");
    f.add("tmpdir=\"" + data + "/temp/\"");
    f.blank();
    f.add("# Path to the database root");
    f.add("datadir=\"" + data + "/data/\"");
}

std::string sizeMB(double megabytes) {
    return std::to_string(static_cast<long long>(vbRoundHalfEven(megabytes))) + "M";
}

} // namespace

std::optional<LineList> getMyini(Suite& s, const OptionFileInput& in, std::int32_t availableMB) {
    try {
        const std::string port = "port=" + std::to_string(portNumber(s, in.portText, "getMyini"));
        const std::string m1 = sizeMB(availableMB * 0.1);
        const std::string m2 = sizeMB(availableMB * 0.2);
        Lines f;
        f.add(kRule);
        f.add("# MySQL Server Instance Configuration File");
        f.add("# Created: " + in.created);
        f.add({
            "# ",
            "# Installation Instructions",
            "# ----------------------------------------------------------------------",
            "# ",
            "# On Linux, copy this file to /etc/my.cnf for options that apply to",
            "# every server on the machine, to the data directory's my.cnf for the",
            "# options of one server, or to ~/.my.cnf for those of a single user.",
            "# ",
            "# On Windows, keep this file with the server, in its installation or",
            "# data folder, and start the server with the option --defaults-file",
            "# naming this file, so that the server reads this file and no other",
            "# option file:",
            "# ",
            "#   mysqld --defaults-file=\"C:/MySQL/KORVA.ini\"",
            "# ",
            "# To run the server as a Windows service that reads this file, install",
            "# the service once from a command window with administrator rights:",
            "# ",
            "#   mysqld --install MySQL --defaults-file=\"C:/MySQL/KORVA.ini\"",
            "# ",
            "# and start it with \"net start MySQL\"; \"net stop MySQL\" stops it, and",
            "# \"mysqld --remove MySQL\" removes the service again.",
            "# ",
            "# Guidelines for editing this file",
            "# ----------------------------------------------------------------------",
            "# ",
            "# Options are grouped in sections. A section starts with its name in",
            "# square brackets; every option below it belongs to that program until",
            "# the next section begins.",
            "# ",
            "# Write one option per line as name=value. Lines that begin with \"#\"",
            "# are comments and are ignored, as are blank lines.",
            "# ",
            "# Sizes may carry the suffix K, M or G for kilobytes, megabytes and",
            "# gigabytes. Folder names are written with forward slashes.",
            "# ",
            "# A changed option takes effect the next time the server starts, so",
            "# restart the MySQL service after editing this file.",
            "# ",
            "# ",
            "# CLIENT SECTION",
            "# ----------------------------------------------------------------------",
            "# The [client] and [mysql] sections are read by the programs that connect",
            "# to the server; [mysqld_safe] by the script that starts it on Linux.",
        });
        f.blank();
        f.add("[mysqld_safe]");
        f.add("open-files-limit=4096");
        f.blank();
        clientAndServerStart(f, port);
        f.blank(2);
        folderSettings(s, f, in, "getMyini");
        f.blank();
        f.add({
            "# The character set used for a new schema or table when none is",
            "# named in its definition.",
        });
        f.add("default-character-set=latin1");
        f.blank();
        f.add({
            "# The storage engine used for a new table when none is named.",
            "# default-storage-engine=INNODB",
        });
        f.add("default-storage-engine=MyISAM");
        f.blank();
        f.add("# Set the SQL mode to strict");
        f.add("# sql-mode=\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\"");
        f.add("# sql-mode=\"TRADITIONAL\"");
        f.add("sql-mode=\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\"");
        f.blank();
        f.add({
            "# The largest number of sessions the server accepts at the same time.",
            "# One more connection is always kept back for an account with the",
            "# SUPER privilege, so that an administrator can still log in when all",
            "# others are in use.",
        });
        f.add("max_connections=100");
        f.blank();
        f.add({
            "# Query cache size: memory for the results of SELECT statements, kept",
            "# so that the same query is answered again without reading the tables.",
            "# Any change to a table drops its cached results, so the cache helps",
            "# only for tables that change rarely. If the status variable",
            "# \"Qcache_lowmem_prunes\" grows quickly, the cache is too small; if",
            "# most of it stays free, make it smaller.",
            "# A size of 0 turns the cache off, which suits a database that is",
            "# written about as often as it is read.",
            "# ",
        });
        f.add("query_cache_size=0M");
        f.blank();
        f.add({
            "# The number of open tables for all threads. Raising it raises the",
            "# number of file descriptors the server needs, so set open-files-limit",
            "# in the section [mysqld_safe] to at least 4096. If the status",
            "# variable Opened_tables grows quickly while the server is busy, raise",
            "# this value.",
        });
        f.add("table_cache=256");
        f.blank();
        f.add({
            "# The largest in-memory temporary table the server makes for a query.",
            "# A larger one is converted into a MyISAM table on disk. Raise it for",
            "# many or large GROUP BY results when the memory is there;",
            "# max_heap_table_size limits the MEMORY tables the same way.",
        });
        f.add("tmp_table_size=" + m1);
        f.blank();
        f.add("max_heap_table_size=" + m1);
        f.blank();
        f.add({
            "# The number of threads kept for reuse. When a client disconnects, its",
            "# thread is kept while fewer than thread_cache_size are cached, and",
            "# the next connection takes it instead of a new one. This saves the",
            "# thread creation when many short connections come in.",
            "# Compare the status variables Connections and Threads_created to see",
            "# how well the cache works.",
            "# ",
        });
        f.add("thread_cache_size=16");
        f.blank();
        f.add({
            "# Condition pushdown hands the WHERE conditions of a query on a table",
            "# of an engine that supports it (the cluster engine) down to that",
            "# engine, which then returns only the matching rows.",
            "# ",
            "# With it off, the server reads every row and tests the conditions",
            "# itself; with it on, the engine tests them where the data lives, so",
            "# fewer rows travel between the engine and the server.",
            "# ",
            "# Engines that cannot evaluate conditions ignore the setting, so it",
            "# does no harm to MyISAM tables.",
            "# ",
            "# 1 turns pushdown on, 0 turns it off; a session may change it with",
            "# SET engine_condition_pushdown.",
        });
        f.add("engine_condition_pushdown=1");
        f.blank();
        f.add("div_precision_increment=12");
        f.blank();
        f.add("# *** MyISAM Specific options");
        f.blank();
        f.add({
            "# The largest temporary file the server may use while it re-creates a",
            "# MyISAM index (REPAIR TABLE, ALTER TABLE or LOAD DATA INFILE). When",
            "# the file would grow larger, the index is built through the key cache",
            "# instead, which is much slower.",
            "# Keep enough free disk space in the temporary folder for a file of",
            "# this size.",
            "# ",
            "# myisam_max_sort_file_size=100G",
        });
        f.blank();
        f.add({
            "# The buffer given to each thread that sorts a MyISAM index while",
            "# REPAIR TABLE, CREATE INDEX or ALTER TABLE rebuild it. It is not used",
            "# when the index is rebuilt through the key cache (see above); a larger",
            "# buffer makes the sort faster.",
            "# ",
        });
        f.add("myisam_sort_buffer_size=" + m1);
        f.blank();
        f.add({
            "# Size of the key buffer, which caches the index blocks of MyISAM",
            "# tables for all threads. Only index blocks are cached here; data",
            "# blocks rely on the operating system's file cache, so leave memory",
            "# free for it too. On a machine that serves mainly MyISAM tables this",
            "# may be a large share of the memory.",
        });
        f.add("key_buffer_size=" + m2);
        f.blank();
        f.add({
            "# The buffer for a full scan of a MyISAM table: each thread that scans",
            "# a table in order gets one buffer of this size. If full table scans",
            "# are frequent, a larger buffer may help.",
            "# ",
            "# read_rnd_buffer_size: rows read in sorted order after a sort come",
            "# through this buffer, which saves disk seeks. A larger value helps",
            "# queries with ORDER BY.",
        });
        f.add("read_buffer_size=128K");
        f.add("read_rnd_buffer_size=256K");
        f.blank();
        f.add({
            "# The buffer given to each thread that sorts (ORDER BY, GROUP BY). If",
            "# the status variable Sort_merge_passes grows quickly, raise it. It is",
            "# allocated per connection, so keep it small when many clients connect",
            "# at once.",
        });
        f.add("sort_buffer_size=256K");
        f.add({
            "# MyISAM keeps a tree-like cache to speed up bulk inserts (INSERT ...",
            "# SELECT, INSERT with many rows, LOAD DATA INFILE). This is its size",
            "# per thread; 0 turns the cache off.",
            "# ",
        });
        f.add("bulk_insert_buffer_size=16M");
        f.blank();
        f.add({
            "# The buffer for joins that cannot use an index (full joins). Each",
            "# such join of two tables gets one buffer of this size per thread.",
            "# ",
            "# An index on the joined columns is usually the better way to make",
            "# such a join fast; a larger buffer helps only where no index can be",
            "# used.",
            "# ",
            "# ",
        });
        f.add("join_buffer_size=512K");
        f.add("# *** INNODB Specific options ***");
        f.blank();
        f.add({
            "# skip-innodb switches the InnoDB engine off and saves its memory. The",
            "# InnoDB settings below then take no effect; remove the option to use",
            "# InnoDB tables.",
        });
        f.add("skip-innodb");
        f.blank();
        f.add({
            "# The additional memory pool InnoDB uses for its data dictionary and",
            "# other internal structures. More tables need more memory here; when",
            "# the pool is too small, InnoDB takes memory from the operating system",
            "# and writes warnings to the error log.",
            "# ",
        });
        f.add("innodb_additional_mem_pool_size=1M");
        f.blank();
        f.add({
            "# With the value 1, InnoDB writes its log to disk at every commit, so a",
            "# committed transaction survives a crash. This is the safe setting.",
            "# ",
            "# With 0 the log is written about once a second, and with 2 it is",
            "# handed to the operating system at every commit and flushed once a",
            "# second. Both are faster, but a crash of the server (0) or of the",
            "# machine (0 and 2) may lose the last second of transactions.",
            "# ",
        });
        f.add("innodb_flush_log_at_trx_commit=1");
        f.blank();
        f.add({
            "# The buffer InnoDB uses for log data not yet on disk. It is written",
            "# when it is full or a transaction commits, so a larger buffer saves",
            "# disk writes for large transactions. A few megabytes are usually",
            "# enough.",
        });
        f.add("innodb_log_buffer_size=1M");
        f.blank();
        f.add({
            "# InnoDB keeps the data and indexes of its tables in this buffer pool,",
            "# unlike MyISAM, which caches only indexes. The larger it is, the less",
            "# InnoDB needs to read from disk.",
            "# ",
            "# On a machine that serves mostly InnoDB tables it may take a large",
            "# share of the physical memory, but not so much that the operating",
            "# system starts paging.",
            "# ",
        });
        f.add("innodb_buffer_pool_size=8M");
        f.blank();
        f.add({
            "# The size of each file of the log group. Larger log files mean fewer",
            "# checkpoints and less disk writing, but a longer recovery after a",
            "# crash; together they must stay below 4G. Changing the size needs a",
            "# clean shutdown and the removal of the old log files.",
            "# ",
        });
        f.add("innodb_log_file_size=5M");
        f.blank();
        f.add({
            "# The number of threads allowed inside the InnoDB kernel at once. Too",
            "# high a value may cause contention among the threads; twice the",
            "# number of processors and disks is a good start.",
        });
        f.add("innodb_thread_concurrency=8");
        f.add("#The number of seconds the server waits for a connect packet");
        f.add("connect_timeout = 28800");
        f.add("#The number of seconds the server waits for activity on an interactive connection");
        f.add("interactive_timeout = 28800");
        f.add("#The number of seconds to wait for more data from a connection before the read is aborted");
        f.add("net_read_timeout = 30");
        f.add("#The number of seconds to wait for a block to be written to a connection");
        f.add("net_write_timeout = 60");
        f.add("#The number of seconds the server waits for activity on an idle connection before closing it");
        f.add("wait_timeout = 28800");
        return std::move(f.list);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "getMyini", "Utility");
        return std::nullopt;
    }
}

std::optional<LineList> getMyini_short(Suite& s, const OptionFileInput& in) {
    try {
        const std::string port = "port=" + std::to_string(portNumber(s, in.portText, "getMyini_short"));
        Lines f;
        clientAndServerStart(f, port);
        f.add("skip-innodb");
        f.blank();
        folderSettings(s, f, in, "getMyini_short");
        f.blank();
        return std::move(f.list);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "getMyini_short", "Utility");
        return std::nullopt;
    }
}

LineList getTextMySQLTxt(const std::string& portText) {
    return {vbTrim(portText)};
}

} // namespace korva
